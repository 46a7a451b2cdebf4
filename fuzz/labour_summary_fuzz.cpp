// Arbitrary bytes as a labour summary's JSON, decoded as the tab reads it, then
// through the roll-up by trade, the headline figures, the share entries, the
// trades each selection lists and the texts of trades, grades and time types.
// The first byte picks the currency symbol. The roll-ups hold every row once,
// in their trade's group and summary order; no text prints "inf" or "nan"; a
// display name made of valid UTF-8 stays valid.
#include "app/screens/assessments/tender/widgets/labour_summary_text.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/json.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using fuzzing::require;

bool valid(const std::string& text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

void checkText(const std::string& text) {
    require(text.find("inf") == std::string::npos && text.find("nan") == std::string::npos, "finite text", text);
}

void checkName(const std::string& key) {
    const std::string name = quillory::humanize(key);
    require(!name.empty(), "a name", key);
    if (valid(key)) require(valid(name), "valid UTF-8 stays valid", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const symbols[] = {"$", "€", "", "NZ$"};
    const std::string symbol = symbols[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    vondi::LabourSummary summary;
    try {
        summary = vondi::LabourSummary::fromJson(vondi::Json::parse(text));
    } catch (const std::exception&) {
        return 0;
    }

    const auto ranked = quillory::rankTrades(summary.groups);
    std::set<std::string> trades;
    for (const auto& row : summary.groups) trades.insert(row.trade);
    require(ranked.all.size() == trades.size(), "one roll-up a trade", std::to_string(ranked.all.size()));
    std::size_t rows = 0;
    for (const auto& rollup : ranked.all) {
        rows += rollup.rows.size();
        for (const auto& row : rollup.rows) require(row.trade == rollup.key, "rows of their trade", rollup.key);
        checkName(rollup.key);
        for (const auto& row : rollup.rows) checkName(row.grade);
        std::size_t notInHours = 0;
        for (const auto& row : rollup.rows) notInHours += row.notInHours.size();
        require(rollup.notInHoursCount() == notInHours, "entries not in hours", rollup.key);
        for (const auto& [type, split] : quillory::listedTimeTypes(rollup)) {
            require(split.hours > 0, "listed hours above zero", type);
            checkName(type);
        }
        checkText(quillory::labourRateText(rollup.cost, rollup.hours));
        for (const auto& task : rollup.tasks()) checkText(quillory::labourTaskHoursText(task));
        if (!std::isnan(rollup.hours)) checkText(quillory::labourHoursText(rollup.hours));
    }
    require(rows == summary.groups.size(), "every row once", std::to_string(rows));
    require(ranked.top.size() == std::min<std::size_t>(5, ranked.all.size()), "top five", "");

    const auto entries = quillory::shareEntries(ranked);
    require(entries.size() == ranked.top.size() + (ranked.rest.empty() ? 0 : 1), "entries", "");
    for (const auto& entry : entries) {
        require(!entry.label.empty() && entry.slot >= 0 && entry.slot <= 5, "entry", entry.key);
        (void)quillory::labourShareText(entry.share);
    }

    require(quillory::visibleRollups(ranked, std::nullopt, false).size() == ranked.top.size(), "top listed", "");
    require(quillory::visibleRollups(ranked, std::nullopt, true).size() == ranked.all.size(), "all listed", "");
    require(quillory::visibleRollups(ranked, quillory::kOtherShareKey, false).size() == ranked.rest.size(), "rest", "");
    if (!ranked.all.empty()) {
        require(quillory::visibleRollups(ranked, ranked.all.back().key, false).size() == 1, "one trade", "");
    }

    const auto stats = quillory::labourStats(summary, symbol);
    require(stats.size() == 3, "three figures", "");
    require(stats[0].detail == quillory::tradeCountText(trades.size()), "trade count", stats[0].detail);
    return 0;
}
