// The texts and sums behind the measurements panel's rows, tiles and totals.
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "app/services/api/assessment_measurements_api.h"

#include "measurement_records_fixture.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

using measurement_records_testing::measured;

AssessmentMeasurementListItem placeholder(std::string unit) {
    auto m = measured(0, std::move(unit));
    m.status = "to_measure";
    return m;
}

}  // namespace

TEST(MeasurementPanelFigures, SectionSummary) {
    struct Case {
        const char* what;
        std::vector<AssessmentMeasurementListItem> measurements;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"m with lm is one unit", {measured(2, "m"), measured(1.5, "lm")}, "2 · 3.50 m"},
        {"m with m2 gives the count", {measured(2, "m"), measured(1, "m2")}, "2"},
        {"placeholders only", {placeholder("m2"), placeholder("m2"), placeholder("sqm")}, "3 · to measure"},
        {"measured and to measure",
         {measured(40, "m2"), measured(2.5, "m2"), measured(0, "m2"), placeholder("m2"), placeholder("m2")},
         "5 · 42.50 m2 · 2 to measure"},
        {"no unit at all", {measured(2, "")}, "1 · 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(measurementSectionSummary(c.measurements), c.summary) << c.what;
}

TEST(MeasurementPanelFigures, RowAndLinkTexts) {
    EXPECT_EQ(measurementOriginLine("read"), "From schedule");
    EXPECT_EQ(measurementOriginLine("stated"), "Stated");
    EXPECT_EQ(measurementOriginLine("derived"), "Derived");
    EXPECT_EQ(measurementOriginLine("missing"), "Drawing mark deleted");
    EXPECT_EQ(measurementOriginLine("mark"), std::nullopt);
    EXPECT_EQ(measurementOriginLine(std::nullopt), std::nullopt);

    struct Count {
        int links, staged;
        std::string text, tooltip;
    };
    for (const auto& c : std::vector<Count>{{2, 0, "Feeds 2 line items", "Feeds 2 line items"},
                                            {1, 1, "Feeds 1+1 line items", "Feeds 1 line item"},
                                            {0, 1, "Feeds 0+1 line item", "Feeds 0 line items"},
                                            {1, 0, "Feeds 1 line item", "Feeds 1 line item"}}) {
        EXPECT_EQ(linkCountText(c.links, c.staged), c.text);
        EXPECT_EQ(linkCountTooltip(c.links), c.tooltip);
    }

    EXPECT_EQ(quantityWithUnit(std::nullopt, std::nullopt), "—");
    EXPECT_EQ(quantityWithUnit(3.5, " m "), "3.50  m");
    EXPECT_EQ(quantityWithUnit(3, std::nullopt), "3");
    EXPECT_EQ(toMeasureTooltip(1), "1 planned row is still to measure.");
    EXPECT_EQ(toMeasureTooltip(2), "2 planned rows are still to measure.");
    EXPECT_EQ(skipScopeNote(3), "(applies to all 3 marks)");
    EXPECT_EQ(skipScopeNote(1), std::nullopt);
    EXPECT_EQ(elsewhereText(1), "1 measurement is on other pages.");
    EXPECT_EQ(elsewhereText(4), "4 measurements are on other pages.");
}

TEST(MeasurementPanelFigures, DriftReadings) {
    struct Case {
        std::optional<double> quantity;
        double measured;
        bool grows;
        std::optional<std::string> percent;
    };
    const std::vector<Case> cases = {
        {10, 12.5, true, "(+25.0%)"},
        {10, 8, false, "(-20.0%)"},
        {0, 3, true, std::nullopt},
        {std::nullopt, 3, true, std::nullopt},
        {10, 10, false, "(+0.0%)"},
    };
    for (const auto& c : cases) {
        const QuantityDrift drift{c.quantity, c.measured, "m"};
        EXPECT_EQ(driftGrows(drift), c.grows) << c.measured;
        EXPECT_EQ(driftPercentText(drift), c.percent) << c.measured;
    }
}

TEST(MeasurementPanelFigures, Totals) {
    auto blank = measured(4, "nr", "  ");
    const auto totals = measurementTotals({measured(1500, "mm"), measured(2, "m"), measured(10, "sqft"),
                                           measured(1, "m2"), measured(3, "each", " Downlight "), blank,
                                           measured(2, "no", "Downlight"), placeholder("m")});
    EXPECT_EQ(formatQuantity(totals.length), "3.50");
    EXPECT_EQ(formatQuantity(totals.area), "1.93");
    ASSERT_EQ(totals.counts.size(), 2u);
    EXPECT_EQ(countTotalLine(totals.counts[0]), "Downlight 5");
    EXPECT_EQ(countTotalLine(totals.counts[1]), "each 4");
    EXPECT_EQ(totals.untotalledLine(), std::nullopt);

    auto other = measurementTotals({measured(1, "m3"), measured(1, "kg"), measured(1, "Bags"), measured(2, "kg")});
    EXPECT_EQ(other.untotalledLine(), "4 rows in other units (m3, kg, bags) not totalled");
    other = measurementTotals({measured(1, "m3"), measured(1, "kg"), measured(1, "bags"), measured(1, " ")});
    EXPECT_EQ(other.untotalledLine(), "4 rows in other units (m3, kg, bags, …) not totalled");
    EXPECT_EQ(measurementTotals({measured(1, "t")}).untotalledLine(), "1 row in another unit (t) not totalled");
    EXPECT_EQ(measurementTotals({measured(1, "")}).untotalledLine(), "1 row in another unit (no unit) not totalled");
    EXPECT_EQ(measurementTotals({measured(1, "\u00a0")}).untotalledLine(),
              "1 row in another unit (no unit) not totalled");

    EXPECT_TRUE(measurementTotals({placeholder("m"), placeholder("kg")}).empty());

    const auto sorted = sortedCountTotals({{"wall", 1}, {"Basin", 2}, {"apron", 3}, {"Zed", 4}, {"door", 5}});
    std::vector<std::string> names;
    for (const auto& c : sorted) names.push_back(c.label);
    EXPECT_EQ(names, (std::vector<std::string>{"apron", "Basin", "door", "wall", "Zed"}));
}

TEST(MeasurementPanelFigures, PageLabel) {
    const std::map<std::string, std::string> names = {{"f1", "Plan A"}, {"a#b", "Odd"}};
    EXPECT_EQ(measurementPageLabel("f1#3", names), "Plan A · p3");
    EXPECT_EQ(measurementPageLabel("gone#3", names), "Drawing · p3");
    EXPECT_EQ(measurementPageLabel("a#b#7", names), "Odd · p7");
    EXPECT_EQ(measurementPageLabel("#0", names), "Drawing · p0");
}
