/*
 * Loads the company's ledger connections and turns the JSON reply into rows. The fetch awaits one
 * GET and passes its body to the reader, which needs no network and so can be tested alone. A
 * reply of the wrong outer shape throws, while a bad entry costs only that entry and a bad field
 * only that field.
 */
#include "vondi_common/settings/widgets/ledger_connections.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"

namespace vondi {

namespace {

// A text member, or none when it is missing or holds something else.
std::optional<std::string> textOf(const Json& object, const char* key) {
    const Json* member = presentMember(object, key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

std::vector<LedgerConnectionRow> readLedgerConnections(const Json& body) {
    requireObject(body, "ledger connections reply");
    std::vector<LedgerConnectionRow> rows;
    const Json* items = presentMember(body, "items");
    if (!items) return rows;
    if (!items->is_array()) throw TypeError("Ledger connections reply has no \"items\" list");
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Json& item = items->at(i);
        if (!item.is_object()) continue;
        LedgerConnectionRow row;
        // A field that is missing or not text keeps the struct's default: {"status": 5} still
        // gives a row, with "DISCONNECTED".
        if (auto provider = textOf(item, "provider")) row.provider = *provider;
        if (auto status = textOf(item, "status")) row.status = *status;
        row.projectName = textOf(item, "projectName");
        rows.push_back(std::move(row));
    }
    return rows;
}

engine::Future<std::vector<LedgerConnectionRow>> fetchLedgerConnections(std::shared_ptr<HttpClientWrapper> http) {
    // The coroutine holds its own shared pointer, so the client outlives the wait.
    HttpResponse reply = co_await http->get(apiUrl({"finance", "ledger-connections"}),
                                            {.operationName = "ovrinFinanceCompanyLedgerConnections"});
    co_return readLedgerConnections(reply.json());
}

}  // namespace vondi
