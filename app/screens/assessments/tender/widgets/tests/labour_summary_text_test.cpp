#include "app/screens/assessments/tender/widgets/labour_summary_text.h"

#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using vondi::Json;
using vondi::LabourSummaryRow;

LabourSummaryRow row(const std::string& trade, double cost, double hours = 0, double share = 0) {
    LabourSummaryRow r;
    r.trade = trade;
    r.cost = cost;
    r.hours = hours;
    r.costShare = share;
    return r;
}

std::vector<std::string> keysOf(const std::vector<TradeRollup>& rollups) {
    std::vector<std::string> keys;
    for (const auto& r : rollups) keys.push_back(r.key);
    return keys;
}

TEST(LabourRollUp, GroupsByExactTradeInSummaryOrderAndRanksByCost) {
    auto a1 = row("A", 100, 2, 0.2);
    a1.grade = "first";
    auto a2 = row("A", 50, 1, 0.1);
    a2.grade = "third";
    const auto rollups = rollUpByTrade({a1, row("B", 120, 3, 0.3), a2});
    ASSERT_EQ(keysOf(rollups), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rollups[0].rows.size(), 2u);
    EXPECT_EQ(rollups[0].rows[0].grade, "first");
    EXPECT_EQ(rollups[0].rows[1].grade, "third");
    EXPECT_DOUBLE_EQ(rollups[0].cost, 150);
    EXPECT_DOUBLE_EQ(rollups[0].hours, 3);
    EXPECT_NEAR(rollups[0].costShare, 0.3, 1e-12);

    // Letter case makes two trades; an absent trade and an empty one are one.
    const Json reply = Json{{"groups", Json::array({Json{{"trade", "Plumber"}, {"cost", 5}},
                                                    Json{{"trade", "plumber"}, {"cost", 4}},
                                                    Json{{"cost", 3}, {"hours", 1}},
                                                    Json{{"trade", ""}, {"hours", 2}}})}};
    const auto decoded = vondi::LabourSummary::fromJson(reply);
    const auto mixed = rollUpByTrade(decoded.groups);
    ASSERT_EQ(keysOf(mixed), (std::vector<std::string>{"Plumber", "plumber", ""}));
    // Absent numbers add nothing.
    EXPECT_DOUBLE_EQ(mixed[2].cost, 3);
    EXPECT_DOUBLE_EQ(mixed[2].hours, 3);
    EXPECT_DOUBLE_EQ(mixed[2].personDays, 0);
}

TEST(LabourRollUp, TasksTimeTypesAndEntriesNotInHoursComeFromEveryRow) {
    auto first = row("Carpenter", 10);
    first.timeTypes.emplace("overtime", vondi::LabourTimeSplit{2, 100});
    first.timeTypes.emplace("normal", vondi::LabourTimeSplit{8, 300});
    first.children.push_back(vondi::MaterialUsage{.uid = "li-1", .name = "Frame"});
    first.notInHours.push_back(vondi::MaterialUsage{.uid = "li-9"});
    auto second = row("Carpenter", 5);
    second.timeTypes.emplace("normal", vondi::LabourTimeSplit{1, 40});
    second.timeTypes.emplace("public_holiday", vondi::LabourTimeSplit{0, 60});
    second.children.push_back(vondi::MaterialUsage{.uid = "li-1", .name = "Frame"});
    second.notInHours.push_back(vondi::MaterialUsage{.uid = "li-8"});
    second.notInHours.push_back(vondi::MaterialUsage{.uid = "li-7"});
    const TradeRollup rollup("Carpenter", {first, second});

    EXPECT_EQ(rollup.tasks().size(), 2u) << "a usage under two grades is there twice";
    const auto merged = rollup.timeTypes();
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged.begin()->first, "overtime") << "first-met order";
    EXPECT_DOUBLE_EQ(merged.find("normal")->second.hours, 9);
    EXPECT_DOUBLE_EQ(merged.find("normal")->second.cost, 340);
    EXPECT_EQ(rollup.notInHoursCount(), 3u);

    // Listed: the known four first, and no type without hours even when it costs.
    const auto listed = listedTimeTypes(rollup);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, "normal");
    EXPECT_EQ(listed[1].first, "overtime");
}

TEST(LabourRollUp, TopFiveOtherAndWhatTheTableLists) {
    std::vector<LabourSummaryRow> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(row("t" + std::to_string(i), 600 - 100 * i, 1, 0.1));
    struct Case {
        std::size_t trades;
        std::optional<std::string> selected;
        bool showAll;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {5, std::nullopt, false, {"t0", "t1", "t2", "t3", "t4"}},
        {6, std::nullopt, false, {"t0", "t1", "t2", "t3", "t4"}},
        {6, std::nullopt, true, {"t0", "t1", "t2", "t3", "t4", "t5"}},
        {6, kOtherShareKey, false, {"t5"}},
        {6, std::string("t2"), true, {"t2"}},
        {6, std::string("gone"), false, {}},
    };
    for (const auto& c : cases) {
        const auto ranked = rankTrades({rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(c.trades)});
        EXPECT_EQ(keysOf(visibleRollups(ranked, c.selected, c.showAll)), c.listed) << c.trades;
        const auto entries = shareEntries(ranked);
        if (c.trades == 5) {
            EXPECT_EQ(entries.size(), 5u) << "no Other entry";
        } else {
            ASSERT_EQ(entries.size(), 6u);
            EXPECT_EQ(entries.back().key, kOtherShareKey);
            EXPECT_EQ(entries.back().label, "Other (1)");
            EXPECT_EQ(entries.back().slot, 5);
            EXPECT_EQ(tradeSlot(ranked, "t5"), 5) << "trades after the top five share the Other colour";
        }
        EXPECT_EQ(tradeSlot(ranked, "t1"), 1);
    }
    EXPECT_NE(kOtherShareKey, "other");
}

TEST(LabourTexts, ReadAsTheTabShowsThem) {
    struct Case {
        std::string shown;
        std::string expected;
    };
    vondi::MaterialUsage noHours;
    vondi::MaterialUsage zeroHours;
    zeroHours.labourHours = 0;
    zeroHours.sellCost = 40;
    vondi::MaterialUsage someHours;
    someHours.labourHours = 12.5;
    someHours.sellCost = 1062.5;
    const std::vector<Case> cases{
        {humanize("public_holiday"), "Public holiday"},
        {humanize("  "), "Unassigned"},
        {humanize(""), "Unassigned"},
        {humanize("HVAC"), "HVAC"},
        {humanize("électricien"), "Électricien"},
        {labourHoursText(1234.56), "1,234.6"},
        {labourShareText(0.1234), "12.3%"},
        {labourShareText(0.12), "12%"},
        {labourShareText(0.1255), "12.6%"},
        {labourShareText(0), "0%"},
        {labourShareText(0.25), "25%"},
        {labourRateText(500, 0), "—"},
        {labourRateText(850, 10), "$85.00/h"},
        {labourTaskHoursText(noHours), "Hours unavailable"},
        {labourTaskHoursText(zeroHours), "0.0 h"},
        {labourTaskHoursText(someHours), "12.5 h · $85.00/h"},
        {notInHoursText(1), "1 entry could not be converted to hours"},
        {notInHoursText(2), "2 entries could not be converted to hours"},
        {tradeCountText(1), "1 trade"},
        {tradeCountText(3), "3 trades"},
        {taskCountText(1), "1 task"},
        {taskCountText(11), "11 tasks"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
    // A first byte that starts no character stays as it was; the text stays as valid as it came.
    const std::string broken = humanize("\xC3x_y");
    EXPECT_EQ(broken, "\xC3x y");
    EXPECT_TRUE(g_utf8_validate(humanize("ß_x").c_str(), -1, nullptr));
}

}  // namespace
}  // namespace quillory
