/*
 * Groups labour rows by trade, ranks the trades by cost and words the figures shown for them.
 * rollUpByTrade builds the rollups, and each sums its own rows once as it is made. rankTrades then
 * cuts the ranking at kTopTradeCount. The table's selection, the colour slots and the share
 * entries all read that same cut, so they agree on which trades belong to Other. No function keeps
 * state between calls, and the places from visibleTradeIndices hold only for the RankedTrades they
 * were taken from.
 */
#include "app/screens/assessments/tender/widgets/labour_summary_text.h"

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace quillory {

std::string humanize(std::string_view key) {
    std::string text(key);
    std::replace(text.begin(), text.end(), '_', ' ');
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    // With nothing but blanks, first is the end and last is the beginning, so building a string
    // from them would run backwards. The comparison turns that case into an empty string, which
    // then reads "Unassigned".
    text = first < last ? std::string(first, last) : std::string();
    if (text.empty()) return "Unassigned";
    // A first byte that starts no valid character is left as it is.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        // The GLib character calls below need valid UTF-8, so broken text gets at most its first
        // byte raised, and only when that byte is ASCII.
        if (static_cast<unsigned char>(text[0]) < 0x80) text[0] = g_ascii_toupper(text[0]);
        return text;
    }
    const gunichar head = g_utf8_get_char(text.data());
    const char* rest = g_utf8_next_char(text.data());
    std::array<char, 6> upper{};
    // The capital can take a different number of bytes than the small letter, so the text is put
    // together anew rather than overwritten. g_unichar_to_utf8 writes no terminating NUL, hence
    // the explicit length. Reading rest up to a NUL loses nothing, because the validation above
    // rejects text with a NUL inside.
    const int length = g_unichar_to_utf8(g_unichar_toupper(head), upper.data());
    return std::string(upper.data(), static_cast<std::size_t>(length)) + std::string(rest);
}

TradeRollup::TradeRollup(std::string tradeKey, std::vector<vondi::LabourSummaryRow> tradeRows)
    : key(std::move(tradeKey)), rows(std::move(tradeRows)) {
    // This loop reads the member rows; the parameter tradeRows has already been moved from.
    for (const auto& row : rows) {
        hours += row.hours;
        personDays += row.personDays;
        cost += row.cost;
        costShare += row.costShare;
        productiveHours += row.productive.hours;
        nonProductiveHours += row.nonProductive.hours;
    }
}

std::vector<vondi::MaterialUsage> TradeRollup::tasks() const {
    std::vector<vondi::MaterialUsage> all;
    // Every call copies all the tasks again, so a caller that needs them repeatedly should keep
    // the result.
    for (const auto& row : rows) all.insert(all.end(), row.children.begin(), row.children.end());
    return all;
}

vondi::LabourSummaryRow::TimeTypes TradeRollup::timeTypes() const {
    vondi::LabourSummaryRow::TimeTypes merged;
    for (const auto& row : rows) {
        for (const auto& [type, split] : row.timeTypes) {
            auto found = merged.find(type);
            if (found == merged.end()) {
                // The first row with a type brings its whole split, and later rows add to it:
                // "normal" at 10 h and then 5 h ends as one entry of 15 h.
                merged.emplace(type, split);
            } else {
                found->second.hours += split.hours;
                found->second.cost += split.cost;
            }
        }
    }
    return merged;
}

std::size_t TradeRollup::notInHoursCount() const {
    std::size_t count = 0;
    for (const auto& row : rows) count += row.notInHours.size();
    return count;
}

std::vector<TradeRollup> rollUpByTrade(const std::vector<vondi::LabourSummaryRow>& rows) {
    std::vector<std::pair<std::string, std::vector<vondi::LabourSummaryRow>>> groups;
    std::map<std::string, std::size_t> slotOf;
    for (const auto& row : rows) {
        // The next free slot is offered for every row, but emplace keeps the old one when the
        // trade is known. Rows of trades A, B, A get slots 0, 1, 0, so the groups stay in
        // first-met order although the map itself is sorted by key.
        const auto [at, added] = slotOf.emplace(row.trade, groups.size());
        if (added) groups.emplace_back(row.trade, std::vector<vondi::LabourSummaryRow>{});
        groups[at->second].second.push_back(row);
    }
    std::vector<TradeRollup> rollups;
    rollups.reserve(groups.size());
    for (auto& [trade, tradeRows] : groups) rollups.emplace_back(trade, std::move(tradeRows));
    std::stable_sort(rollups.begin(), rollups.end(),
                     [](const TradeRollup& a, const TradeRollup& b) { return a.cost > b.cost; });
    return rollups;
}

RankedTrades rankTrades(const std::vector<vondi::LabourSummaryRow>& rows) {
    RankedTrades ranked;
    ranked.all = rollUpByTrade(rows);
    // With fewer than five trades the cut falls at the end and rest stays empty: 7 trades split
    // into 5 and 2, 3 trades into 3 and 0.
    const std::size_t split = std::min(kTopTradeCount, ranked.all.size());
    ranked.top.assign(ranked.all.begin(), ranked.all.begin() + static_cast<std::ptrdiff_t>(split));
    ranked.rest.assign(ranked.all.begin() + static_cast<std::ptrdiff_t>(split), ranked.all.end());
    return ranked;
}

std::vector<std::size_t> visibleTradeIndices(const RankedTrades& ranked, const std::optional<std::string>& selected,
                                             bool showAll) {
    std::vector<std::size_t> chosen;
    const auto range = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) chosen.push_back(i);
    };
    // The top five and the rest are the front and the back of all.
    if (selected == kOtherShareKey) {
        // Selecting Other lists all of the rest, whatever showAll says.
        range(ranked.top.size(), ranked.all.size());
    } else if (!selected) {
        range(0, showAll ? ranked.all.size() : ranked.top.size());
    } else {
        for (std::size_t i = 0; i < ranked.all.size(); ++i) {
            // Keys are unique after the roll-up, so this finds one trade at most. A selected key
            // that the data no longer holds gives an empty list.
            if (ranked.all[i].key == *selected) chosen.push_back(i);
        }
    }
    return chosen;
}

std::vector<TradeRollup> visibleRollups(const RankedTrades& ranked, const std::optional<std::string>& selected,
                                        bool showAll) {
    std::vector<TradeRollup> chosen;
    for (const std::size_t i : visibleTradeIndices(ranked, selected, showAll)) chosen.push_back(ranked.all[i]);
    return chosen;
}

std::string shareNameKey(const std::string& key) {
    std::string name;
    for (const char c : key) {
        if (c == '\0') name += "\u2400";
        else name += c;
    }
    return name;
}

int tradeSlot(const RankedTrades& ranked, const std::string& key) {
    for (std::size_t i = 0; i < ranked.top.size(); ++i) {
        if (ranked.top[i].key == key) return static_cast<int>(i);
    }
    // A trade in the rest and an unknown key both land here, on the slot that shareEntries gives
    // to Other.
    return static_cast<int>(kTopTradeCount);
}

std::vector<ShareEntry> shareEntries(const RankedTrades& ranked) {
    std::vector<ShareEntry> entries;
    for (std::size_t i = 0; i < ranked.top.size(); ++i) {
        const auto& rollup = ranked.top[i];
        entries.push_back({rollup.key, humanize(rollup.key), rollup.costShare, static_cast<int>(i)});
    }
    // Without this check a summary of five trades or fewer would show an "Other (0)" entry.
    if (!ranked.rest.empty()) {
        double share = 0;
        for (const auto& rollup : ranked.rest) share += rollup.costShare;
        entries.push_back({kOtherShareKey, "Other (" + std::to_string(ranked.rest.size()) + ")", share,
                           static_cast<int>(kTopTradeCount)});
    }
    return entries;
}

std::string labourHoursText(double hours) { return QsFormat().quantity("hr", hours); }

std::string labourShareText(double fraction) { return QsFormat().percent(roundPaneShare(fraction)); }

std::string labourRateText(double cost, double hours) {
    if (hours == 0) return std::string(kPaneNoFigure);
    return QsFormat().rate(cost / hours) + "/h";
}

std::string labourTaskHoursText(const vondi::MaterialUsage& task) {
    // Missing hours are not the same as zero hours: zero is shown as a figure, only without a
    // rate, since there is nothing to divide by.
    if (!task.labourHours) return "Hours unavailable";
    const double hours = *task.labourHours;
    std::string text = labourHoursText(hours) + " h";
    if (hours > 0) text += " · " + QsFormat().rate(task.sellCost / hours) + "/h";
    return text;
}

std::string notInHoursText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries") + " could not be converted to hours";
}

std::string tradeCountText(std::size_t count) { return std::to_string(count) + (count == 1 ? " trade" : " trades"); }

std::string taskCountText(std::size_t count) { return std::to_string(count) + (count == 1 ? " task" : " tasks"); }

std::vector<LabourStat> labourStats(const vondi::LabourSummary& summary, std::string_view symbol) {
    // A trade has a row for each of its grades, so the set counts distinct trades, not rows.
    std::set<std::string> trades;
    double hours = 0;
    double personDays = 0;
    double nonProductiveHours = 0;
    for (const auto& row : summary.groups) {
        trades.insert(row.trade);
        hours += row.hours;
        personDays += row.personDays;
        nonProductiveHours += row.nonProductive.hours;
    }
    return {
        {.label = "Labour cost",
         .value = formatPaneMoney(summary.labourCost, symbol),
         .detail = tradeCountText(trades.size()),
         .tone = PaneTone::primary,
         .icon = 0xE0EE,  // hard-hat
         .valueKey = "labour_total_cost"},
        {.label = "Hours",
         .value = labourHoursText(hours),
         .detail = formatPaneNumber(personDays) + " person-days",
         .tone = PaneTone::neutral,
         .icon = 0xE087,  // clock
         .valueKey = "labour_total_hours"},
        {.label = "Non-productive",
         .value = labourShareText(summary.nonProductiveCostShare),
         .detail = "of cost · " + labourHoursText(nonProductiveHours) + " h",
         .tone = summary.nonProductiveCostShare > 0.15 ? PaneTone::warning : PaneTone::neutral,
         .icon = 0xE193},  // triangle-alert
    };
}

std::vector<std::pair<std::string, vondi::LabourTimeSplit>> listedTimeTypes(const TradeRollup& rollup) {
    static constexpr std::array<std::string_view, 4> known{"normal", "overtime", "night", "weekend"};
    const auto merged = rollup.timeTypes();
    std::vector<std::pair<std::string, vondi::LabourTimeSplit>> listed;
    for (const std::string_view type : known) {
        const auto found = merged.find(type);
        if (found != merged.end() && found->second.hours > 0) listed.emplace_back(found->first, found->second);
    }
    // The second pass adds the types outside the fixed four. Merged keys night, training, normal,
    // all with hours, come out as normal, night, training. A type with no hours is dropped in both
    // passes, even if it has a cost.
    for (const auto& [type, split] : merged) {
        const bool isKnown = std::find(known.begin(), known.end(), type) != known.end();
        if (!isKnown && split.hours > 0) listed.emplace_back(type, split);
    }
    return listed;
}

}  // namespace quillory
