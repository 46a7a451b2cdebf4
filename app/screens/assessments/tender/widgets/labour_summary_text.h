#pragma once

// What the labour summary tab reads out of a labour schedule, without GTK:
// the roll-up by trade, the entries of the cost share, which trades the table
// lists, and the texts its rows show. The tab, its trade rows and its cost
// share all take their words from here.

#include "vondi_common/models/resource_schedule.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// The pane kit's tones (pane_kit_format.h).
enum class PaneTone;

// The display form of a trade, grade or time-type key: "_" read as a blank,
// trimmed, the first letter (not byte) upper-cased; "Unassigned" when empty.
std::string humanize(std::string_view key);

// The share key of every trade after the top five. No trade key can equal it.
inline const std::string kOtherShareKey = std::string(1, '\0') + "other";
inline constexpr std::size_t kTopTradeCount = 5;

// One trade of the summary; its sums are taken once, when it is made.
struct TradeRollup {
    TradeRollup(std::string key, std::vector<vondi::LabourSummaryRow> rows);

    std::string key;
    std::vector<vondi::LabourSummaryRow> rows;
    double hours = 0;
    double personDays = 0;
    double cost = 0;
    double costShare = 0;
    double productiveHours = 0;
    double nonProductiveHours = 0;

    // Every row's tasks, in row order (a usage under two grades is there twice).
    std::vector<vondi::MaterialUsage> tasks() const;
    // Each time type's hours and cost summed over the rows, keys in first-met order.
    vondi::LabourSummaryRow::TimeTypes timeTypes() const;
    std::size_t notInHoursCount() const;
};

// The rows grouped by their exact trade, in first-met order, then ranked by
// cost, highest first (equal costs keep that order).
std::vector<TradeRollup> rollUpByTrade(const std::vector<vondi::LabourSummaryRow>& rows);

// The trades ranked, split into the top five and the rest.
struct RankedTrades {
    std::vector<TradeRollup> all;
    std::vector<TradeRollup> top;
    std::vector<TradeRollup> rest;
};
RankedTrades rankTrades(const std::vector<vondi::LabourSummaryRow>& rows);

// The trades the table lists for a selection (a trade key, kOtherShareKey or
// none) and the show-all flag.
std::vector<TradeRollup> visibleRollups(const RankedTrades& ranked, const std::optional<std::string>& selected,
                                        bool showAll);
// The same as places in ranked.all, for a caller that copies no trade.
std::vector<std::size_t> visibleTradeIndices(const RankedTrades& ranked, const std::optional<std::string>& selected,
                                             bool showAll);

// A share key as it goes into a widget name: a name ends at a NUL, which
// would give the Other entry the empty trade's name, so it reads "␀" there.
std::string shareNameKey(const std::string& key);

// A trade's colour slot: its place among the top five, else 5.
int tradeSlot(const RankedTrades& ranked, const std::string& key);

// One segment and chip of the cost share.
struct ShareEntry {
    std::string key;
    std::string label;
    double share = 0;
    int slot = 0;
};
std::vector<ShareEntry> shareEntries(const RankedTrades& ranked);

// Texts, all in the en_NZ pattern whatever the process locale.
// 1234.56 → "1,234.6" (no unit).
std::string labourHoursText(double hours);
// Rounded to three decimals first: 0.1234 → "12.3%", 0.12 → "12%".
std::string labourShareText(double fraction);
// "—" at exactly zero hours, else the rate and "/h".
std::string labourRateText(double cost, double hours);
// "Hours unavailable"; "0.0 h"; "12.5 h · $85.00/h".
std::string labourTaskHoursText(const vondi::MaterialUsage& task);
// "1 entry could not be converted to hours", "2 entries …".
std::string notInHoursText(std::size_t count);
// "1 trade", "3 trades".
std::string tradeCountText(std::size_t count);
// "1 task", "3 tasks".
std::string taskCountText(std::size_t count);

// One headline figure of the summary, as the stat strip shows it.
struct LabourStat {
    std::string label;
    std::string value;
    std::string detail;
    // Neutral unless set.
    PaneTone tone{};
    char32_t icon = 0;
    std::optional<std::string> valueKey;
};
// Labour cost with the number of trades, hours with person-days, and the
// non-productive share of cost; sums over the rows, money with symbol.
std::vector<LabourStat> labourStats(const vondi::LabourSummary& summary, std::string_view symbol);

// The time types a trade row lists, with their summed hours above zero:
// "normal", "overtime", "night", "weekend" first, then the others in order.
std::vector<std::pair<std::string, vondi::LabourTimeSplit>> listedTimeTypes(const TradeRollup& rollup);

}  // namespace quillory
