// Arbitrary bodies as the ledger connection list: the reader fails only with
// a parse or type error, keeps at most one row per list entry, and every row
// gives a provider, a status and a trimmed, non-empty project text; the count
// text names the rows.

#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"
#include "vondi_common/settings/widgets/ledger_connections.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vondi::Json body;
    try {
        body = vondi::Json::parse(text);
    } catch (const vondi::Json::exception&) {
        return 0;
    }
    std::vector<vondi::LedgerConnectionRow> rows;
    try {
        rows = vondi::readLedgerConnections(body);
    } catch (const vondi::TypeError&) {
        require(!body.is_object() || (body.contains("items") && !body["items"].is_null() && !body["items"].is_array()),
                "a type error for a readable body");
        return 0;
    }
    const vondi::Json* items = body.is_object() && body.contains("items") ? &body["items"] : nullptr;
    require(rows.size() <= (items && items->is_array() ? items->size() : 0), "more rows than entries");
    for (const auto& row : rows) {
        const std::string project = vondi::ledgerProjectText(row.projectName);
        require(!project.empty() && !blank(project.front()) && !blank(project.back()), "an untrimmed project text");
    }
    const std::string count = vondi::ledgerConnectionCountText(rows.size());
    require(count == (rows.size() == 1 ? std::string("1 connection") : std::to_string(rows.size()) + " connections"),
            "a wrong count text");
    return 0;
}
