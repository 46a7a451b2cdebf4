#include "app/screens/dashboard/widgets/components/stats_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using quillory::DashboardStats;
using quillory::DashboardWorkingHours;
using quillory::FigureLoad;

TEST(StatsFiguresTest, CountChangeHasItsTrueSignForEveryPairOfCounts) {
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t thisMonth;
        std::int64_t lastMonth;
        const char* text;
        bool rose;
    };
    for (const Case& c : {Case{12, 15, "-3", false}, Case{15, 15, "+0", true}, Case{15, 12, "+3", true},
                          Case{top, -top, "+18446744073709551614", true}, Case{-top, top, "-18446744073709551614", false},
                          Case{top, bottom, "+18446744073709551615", true}, Case{bottom, top, "-18446744073709551615", false},
                          Case{bottom, bottom, "+0", true}}) {
        SCOPED_TRACE(testing::Message() << c.thisMonth << " against " << c.lastMonth);
        EXPECT_EQ(quillory::countChangeText(c.thisMonth, c.lastMonth), c.text);
        EXPECT_EQ(quillory::countRose(c.thisMonth, c.lastMonth), c.rose);
    }
}

TEST(StatsFiguresTest, FourCardsInOrderWithTheirTexts) {
    DashboardStats stats;
    stats.assessmentsThisMonth = 12;
    stats.assessmentsLastMonth = 15;
    stats.lineItemsThisMonth = 3;
    const auto cards = quillory::dashboardStatsCards(stats, FigureLoad::ready, {7.24, 9.5});
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].title, "Assessments");
    EXPECT_EQ(cards[0].value, "12");
    EXPECT_EQ(cards[0].subtitle, "-3 from last month");
    EXPECT_EQ(cards[0].isPositive, false);
    EXPECT_EQ(cards[1].title, "Line Items");
    EXPECT_EQ(cards[1].subtitle, "+3 from last month");
    EXPECT_EQ(cards[2].title, "Files & Images");
    EXPECT_EQ(cards[2].value, "0");
    EXPECT_EQ(cards[2].subtitle, "+0 from last month");
    EXPECT_EQ(cards[2].isPositive, true);
    EXPECT_EQ(cards[3].title, "Time Created by Oxa");
    EXPECT_EQ(cards[3].value, "7.2h");
    EXPECT_EQ(cards[3].changeText, "-2.3h");
    EXPECT_EQ(cards[3].subtitle, "-2.3h from last month");
    EXPECT_EQ(cards[3].isPositive, false);
}

TEST(StatsFiguresTest, TimeCardInEachStateOfTheHours) {
    struct Case {
        FigureLoad load;
        DashboardWorkingHours hours;
        const char* value;
        const char* subtitle;
        std::optional<std::string> changeText;
        bool rose;
        bool loading;
    };
    for (const Case& c : {
             Case{FigureLoad::loading, {}, "\u2026", "Calculating\u2026", std::nullopt, true, true},
             Case{FigureLoad::failed, {}, "--h", "Unavailable", std::nullopt, true, false},
             Case{FigureLoad::ready, {1.25, 0}, "1.3h", "+1.3h from last month", "+1.3h", true, false},
             Case{FigureLoad::ready, {-1.25, 0}, "-1.3h", "-1.3h from last month", "-1.3h", false, false},
             Case{FigureLoad::ready, {1e300, 0}, nullptr, nullptr, std::nullopt, true, false},
             Case{FigureLoad::ready, {1.7e308, -1.7e308}, nullptr, "+infh from last month", "+infh", true, false},
         }) {
        const auto time = quillory::dashboardStatsCards({}, c.load, c.hours)[3];
        SCOPED_TRACE(time.value);
        if (c.value) EXPECT_EQ(time.value, c.value);
        if (c.subtitle) EXPECT_EQ(time.subtitle, c.subtitle);
        if (c.changeText) EXPECT_EQ(time.changeText, c.changeText);
        if (c.load != FigureLoad::ready) EXPECT_EQ(time.changeText, std::nullopt);
        EXPECT_EQ(time.isPositive, c.rose);
        EXPECT_EQ(time.isLoading, c.loading);
    }
    // A huge figure prints whole, in plain digits.
    const auto huge = quillory::dashboardStatsCards({}, FigureLoad::ready, {1e300, 0})[3];
    EXPECT_EQ(huge.value, "1" + std::string(300, '0') + ".0h");
}

TEST(StatsFiguresTest, RowNeedsTwoHundredPixelsACardAndItsGaps) {
    EXPECT_EQ(quillory::statsRowMinimumWidth(4, quillory::statsCardGap(768)), 848);
    EXPECT_EQ(quillory::statsRowMinimumWidth(4, quillory::statsCardGap(767)), 830);
}

}  // namespace
