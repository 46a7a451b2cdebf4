// The link rules between measurements and line items, the unit table and the
// measured totals; also the staged change key.
#include "app/models/measurement_batch.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillory;

namespace {

AssessmentMeasurementListItem result(std::string id, double value, std::string unit, std::string label = {}) {
    AssessmentMeasurementListItem m;
    m.id = std::move(id);
    m.value = value;
    m.hasValue = true;
    m.unit = std::move(unit);
    m.label = label.empty() ? m.id : std::move(label);
    return m;
}

vondi::LineItemPtr lineItem(std::string id, std::optional<std::string> unit = {}, std::optional<double> quantity = {},
                            std::optional<std::string> type = {}) {
    auto item = std::make_shared<vondi::LineItem>(std::move(id));
    item->unit = std::move(unit);
    item->quantity = quantity;
    item->lineItemType = std::move(type);
    return item;
}

MeasuredResultsTotal totalOf(std::optional<std::string> unit, const std::vector<AssessmentMeasurementListItem>& list) {
    MeasurementResultList results;
    for (const auto& m : list) results.push_back(&m);
    return measuredResultsTotal(unit, results);
}

std::vector<std::string> idsOf(const std::vector<vondi::LineItemPtr>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->id);
    return out;
}

}  // namespace

TEST(MeasurementUnits, EveryTokenLeadsToItsRow) {
    for (const auto& entry : measurementUnitTokens()) {
        SCOPED_TRACE(std::string(entry.token));
        const auto row = measurementUnitDimension(entry.token);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->unit, entry.row.unit);
        EXPECT_EQ(row->dimension, entry.row.dimension);
        EXPECT_EQ(row->factor, entry.row.factor);
        EXPECT_EQ(normalizeMeasurementUnit(entry.token), entry.row.unit);
    }
    EXPECT_EQ(measurementUnitTokens().size(), 56u);
}

TEST(MeasurementUnits, NormalisingAndLookupEdgeCases) {
    struct Case {
        std::optional<std::string> unit;
        std::string normalised;
        std::optional<std::string> row;
    };
    const std::vector<Case> cases = {
        {"  M²  ", "m2", "m2"},
        {"Sq Yd", "sqyd", "sqyd"},
        {"Nos", "each", "each"},
        {"No.", "each", "each"},
        {"m-3", "m3", "m3"},
        {"bag s", "bags", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"   ", "", std::nullopt},
        {"ft³", "ft³", std::nullopt},
        {"LF", "ft", "ft"},
        {"Sq. M", "m2", "m2"},
        {"m^2", "m2", "m2"},
        {"cu-m", "m3", "m3"},
        {"Lin.M", "m", "m"},
        {"square metres", "m2", "m2"},
        {"Sq Ft", "sqft", "sqft"},
        {"ft²", "sqft", "sqft"},
        {"Bags", "bags", std::nullopt},
        // A no-break space is a blank.
        {"sq\u00a0m", "m2", "m2"},
        // Malformed bytes become U+FFFD and match nothing.
        {std::string("m\xff"), "m\xef\xbf\xbd", std::nullopt},
        // So does a NUL byte ("\u0000" in the JSON): it is no part of "m".
        {std::string("m\0", 2), "m\xef\xbf\xbd", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.value_or("<none>"));
        const std::optional<std::string_view> unit = c.unit ? std::optional<std::string_view>(*c.unit) : std::nullopt;
        EXPECT_EQ(normalizeMeasurementUnit(unit), c.normalised);
        const auto row = measurementUnitDimension(unit);
        EXPECT_EQ(row ? std::optional<std::string>(std::string(row->unit)) : std::nullopt, c.row);
    }
}

TEST(MeasurementFigures, FormatQuantity) {
    const std::vector<std::pair<std::optional<double>, std::string>> cases = {
        {std::nullopt, "—"}, {3.0, "3"},    {2.5, "2.50"},   {1.234, "1.23"}, {-4.0, "-4"},
        {-0.0, "0"},         {12.0, "12"},  {0.333, "0.33"}, {1234567.0, "1234567"},
        {std::numeric_limits<double>::infinity(), "—"},      {std::nan(""), "—"}, {-0.001, "0.00"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatQuantity(value), text) << value.value_or(-999);
}

TEST(MeasurementFigures, QuantityMatchesFigure) {
    struct Case {
        std::optional<double> quantity;
        double figure;
        bool agrees;
    };
    const std::vector<Case> cases = {
        {0, 0, true},      {0, 0.001, false},       {100, 100.5, true},   {100, 100.6, false},
        {-10, -10.04, true}, {std::nullopt, 0, false}, {std::nan(""), 1, false},
        {std::nan(""), 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quantityMatchesFigure(c.quantity, c.figure), c.agrees) << c.quantity.value_or(-1) << " " << c.figure;
}

TEST(MeasurementTotals, MeasuredResultsTotal) {
    struct Case {
        const char* what;
        std::optional<std::string> unit;
        std::vector<AssessmentMeasurementListItem> results;
        std::optional<double> total;
        std::optional<std::string> mismatch;
    };
    const std::vector<Case> cases = {
        {"nothing to sum, even without a unit", std::nullopt, {}, std::nullopt, std::nullopt},
        {"blank unit", " ", {result("a", 1, "m")}, std::nullopt,
         "This row has no unit, so the measured figure cannot be compared with it."},
        {"a no-break space is blank too", "\u00a0", {result("a", 1, "m")}, std::nullopt,
         "This row has no unit, so the measured figure cannot be compared with it."},
        {"unknown line-item unit", " Bags ", {result("a", 1, "m")}, std::nullopt,
         "Priced per \"Bags\", a unit the take-off cannot convert."},
        {"unknown result unit names the first failure", "m",
         {result("a", 1, "m"), result("b", 1, " furlong ", "Fence"), result("c", 1, "m3", "Later")}, std::nullopt,
         "\"Fence\" is measured in \"furlong\", a unit the take-off cannot convert."},
        {"dimension mismatch", "each", {result("a", 2, "nr"), result("b", 3, "m", "Kerb"), result("c", 1, "zz")},
         std::nullopt, "Priced per each (a count) but \"Kerb\" is measured in m (a length)."},
        {"mass per t", "t", {result("a", 500, "kg")}, 0.5, std::nullopt},
        {"lengths per lm", "lm", {result("a", 1500, "mm"), result("b", 2.5, "m")}, 4.0, std::nullopt},
        {"counts sum raw", "each", {result("a", 2, "nr"), result("b", 3, "no")}, 5.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = totalOf(c.unit, c.results);
        EXPECT_EQ(got.mismatch, c.mismatch);
        ASSERT_EQ(got.total.has_value(), c.total.has_value());
        if (c.total) EXPECT_NEAR(*got.total, *c.total, 1e-12);
    }
    const auto area = totalOf("m2", {result("a", 10, "sqft"), result("b", 1, "m2")});
    ASSERT_TRUE(area.total);
    EXPECT_NEAR(*area.total, 1.9290304, 1e-12);
}

TEST(MeasurementComparison, ResultsBackingAndDrift) {
    auto placeholder = result("p", 0, "m");
    placeholder.hasValue = false;
    auto toMeasure = result("q", 4, "m");
    toMeasure.status = "to_measure";
    auto a = result("A", 2, "m");
    auto b = result("B", 3, "m");
    b.derivedFromIds = {"A"};
    auto estimate = result("E", 100, "m");
    estimate.method = "  Estimate ";
    for (auto* m : {&placeholder, &toMeasure, &a, &b, &estimate}) m->lineItemIds = {"li"};

    const auto item = lineItem("li", "m", 3.0);
    auto cmp = lineItemMeasurementComparison(item, {placeholder, toMeasure, a, b, estimate});
    EXPECT_EQ(cmp.toMeasureCount, 2);
    EXPECT_FALSE(cmp.drift) << "only B is summed, and 3 agrees";
    EXPECT_FALSE(cmp.unitMismatch());

    cmp = lineItemMeasurementComparison(item, {a, estimate});
    ASSERT_TRUE(cmp.drift) << "A is summed when B is absent";
    EXPECT_EQ(cmp.drift->measured, 2.0);
    EXPECT_EQ(cmp.drift->quantity, 3.0);
    EXPECT_EQ(cmp.drift->unit, "m");

    // The link holds from the line item's own side.
    auto unlinked = result("U", 7, "m");
    const auto owner = lineItem("own", " m ");
    vondi::AssessmentMeasurement own;
    own.id = "U";
    owner->measurements.push_back(own);
    EXPECT_TRUE(lineItemBacksMeasurement(*owner, unlinked));
    EXPECT_FALSE(lineItemBacksMeasurement(*item, unlinked));
    cmp = lineItemMeasurementComparison(owner, {unlinked});
    ASSERT_TRUE(cmp.drift) << "no quantity with a total always drifts";
    EXPECT_EQ(cmp.drift->quantity, std::nullopt);
    EXPECT_EQ(cmp.drift->unit, "m");

    // Drift never comes with a mismatch or a blank unit.
    for (const std::optional<std::string>& unit : {std::optional<std::string>("kg"), std::optional<std::string>(" "),
                                                   std::optional<std::string>()}) {
        const auto other = lineItem("li", unit, 1.0);
        cmp = lineItemMeasurementComparison(other, {a});
        EXPECT_FALSE(cmp.drift);
        EXPECT_TRUE(cmp.unitMismatch());
    }
}

TEST(MeasurementComparison, TreesAndLinkedLineItems) {
    // LABOUR under a group, with a lower-case material grandchild.
    const auto group = lineItem("group", {}, {}, "GROUP");
    const auto labour = lineItem("labour", {}, {}, "LABOUR");
    const auto material = lineItem("mat", {}, {}, "material");
    labour->childLineItems = {material};
    group->childLineItems = {labour};
    EXPECT_EQ(idsOf(materialRowsUnder(*group)), (std::vector<std::string>{"mat"}));

    const auto A = lineItem("A", "m", 5.0), B = lineItem("B", "m", 2.0), C = lineItem("C"), D = lineItem("D", "m");
    B->childLineItems = {C};
    A->childLineItems = {B};
    const std::vector<vondi::LineItemPtr> roots = {A, D};
    EXPECT_EQ(idsOf(flattenLineItems(roots)), (std::vector<std::string>{"A", "B", "C", "D"}));

    auto m = result("m1", 2, "m");
    m.lineItemIds = {"D", "missing", "B", "D"};
    const auto linked = linkedLineItemsForMeasurement(m, roots, {m});
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].item->id, "B");
    EXPECT_FALSE(linked[0].drift);
    EXPECT_EQ(linked[1].item->id, "D");
    ASSERT_TRUE(linked[1].drift);

    auto orphan = result("m2", 2, "m");
    orphan.lineItemIds = {"missing"};
    EXPECT_TRUE(linkedLineItemsForMeasurement(orphan, roots, {orphan}).empty());
}

TEST(MeasurementBatch, KeyJoinsKindAndIds) {
    MeasurementBatchChange change;
    change.kind = MeasurementBatchChangeKind::unlink;
    change.measurementId = "m1";
    change.lineItemId = "li";
    EXPECT_EQ(change.key(), "unlink:m1:li");
    change.kind = MeasurementBatchChangeKind::quantity;
    EXPECT_EQ(change.key(), "quantity:m1:li");
}
