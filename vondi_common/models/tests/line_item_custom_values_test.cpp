#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vondi;

namespace {

LineItem withValues(std::optional<std::string> text) {
    LineItem item("li");
    item.customFieldValues = std::move(text);
    return item;
}

TEST(LineItemCustomValues, UnreadableDocumentsReadAsEmpty) {
    for (const std::optional<std::string>& text : std::vector<std::optional<std::string>>{
             std::nullopt, "", "not json", "[1,2]", "42", R"({"fields":)"}) {
        LineItem item = withValues(text);
        EXPECT_EQ(item.customFieldValuesMap(), Json::object()) << text.value_or("<none>");
        EXPECT_TRUE(item.materialSpec().empty());
        EXPECT_FALSE(item.labourKind() || item.purchaseSupplier() || item.purchaseProductId() ||
                     item.purchaseUnitPrice());
    }
    // A document deeper than anything real is still just text to skip, not a crash.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(withValues(deep).customFieldValuesMap(), Json::object());
    // The same nesting inside a field of an object document: copying or
    // encoding it would recurse once per level.
    LineItem nested = withValues(R"({"v":2,"fields":{"a":)" + deep + "}}");
    EXPECT_EQ(nested.customFieldValuesMap(), Json::object());
    EXPECT_EQ(nested.setCustomFieldValue("b", 1), R"({"v":1,"fields":{"b":1}})");
    // Ordinary nesting, and brackets inside texts, still read.
    EXPECT_EQ(withValues(R"({"fields":{"a":[[{"b":"[[[{{{"}]]}})").customFieldValuesMap(),
              Json::parse(R"({"a":[[{"b":"[[[{{{"}]]})"));
}

TEST(LineItemCustomValues, ReservedValues) {
    struct Case {
        const char* document;
        std::optional<std::string> labourKind;
        std::optional<double> unitPrice;
    };
    const Case cases[] = {
        {R"({"labour_kind":"  skilled  ","price_per_unit":12})", "skilled", 12.0},
        {R"({"labour_kind":"   ","price_per_unit":" 12.5 "})", std::nullopt, 12.5},
        {R"({"labour_kind":7,"price_per_unit":"twelve dollars"})", std::nullopt, std::nullopt},
        {R"({"labour_kind":null,"price_per_unit":true})", std::nullopt, std::nullopt},
        {R"({"price_per_unit":"1e2"})", std::nullopt, 100.0},
    };
    for (const Case& c : cases) {
        LineItem item = withValues(c.document);
        EXPECT_EQ(item.labourKind(), c.labourKind) << c.document;
        EXPECT_EQ(item.purchaseUnitPrice(), c.unitPrice) << c.document;
    }
    LineItem item = withValues(
        R"({"supplier":" Acme ","product_id":"p9","material_spec":{"grade":"C24","length":4.8,"finish":"planed"}})");
    EXPECT_EQ(item.purchaseSupplier(), "Acme");
    EXPECT_EQ(item.purchaseProductId(), "p9");
    EXPECT_EQ(item.materialSpec(), (MaterialSpec{{"grade", "C24"}, {"finish", "planed"}}));
    EXPECT_TRUE(withValues(R"({"material_spec":["grade"]})").materialSpec().empty());
}

TEST(LineItemCustomValues, SetAndRemoveProduceNewDocuments) {
    struct Case {
        std::optional<std::string> before;
        const char* field;
        std::optional<Json> value;  // none removes
        const char* after;
    };
    const Case cases[] = {
        {std::nullopt, "f1", Json(5), R"({"v":1,"fields":{"f1":5}})"},
        {"garbage", "f1", Json("x"), R"({"v":1,"fields":{"f1":"x"}})"},
        // Other keys survive; "v" goes last when it was missing.
        {R"({"product_id":"p","fields":{"a":1}})", "a", std::nullopt, R"({"product_id":"p","fields":{},"v":1})"},
        // A list under "fields" is replaced; the version is kept.
        {R"({"v":3,"fields":["x"]})", "f", Json::array({"a", "b"}), R"({"v":3,"fields":{"f":["a","b"]}})"},
        // An existing field keeps its place; a null version becomes 1 in place.
        {R"({"v":null,"fields":{"a":1,"b":2}})", "a", Json{{"k", true}}, R"({"v":1,"fields":{"a":{"k":true},"b":2}})"},
        {R"({"v":3,"fields":{"a":1}})", "missing", std::nullopt, R"({"v":3,"fields":{"a":1}})"},
    };
    for (const Case& c : cases) {
        LineItem item = withValues(c.before);
        std::string after = c.value ? item.setCustomFieldValue(c.field, *c.value) : item.removeCustomFieldValue(c.field);
        EXPECT_EQ(after, c.after) << c.before.value_or("<none>");
        EXPECT_EQ(item.customFieldValues, c.before) << "the line itself is not changed";
    }
    EXPECT_EQ(withValues(R"({"fields":{"f1":"a","f2":[1]}})").customFieldValuesMap(),
              Json::parse(R"({"f1":"a","f2":[1]})"));
    // Text that is not UTF-8 has no JSON form.
    EXPECT_THROW(withValues(std::nullopt).setCustomFieldValue("f", Json("\xff\xfe")), ArgumentError);
}

TEST(LineItemDerived, FindingsGroupsAndLastEditor) {
    LineItemPtr item = readLineItem(
        R"({"lineItemType":"group","findings":[{"type":"OTHER"},{"type":"LUMP_SUM_NOT_SPLIT","note":"first"},)"
        R"({"type":"LUMP_SUM_NOT_SPLIT","note":"second"}],)"
        R"("modifiedBy":[{"id":"e1","user":{"id":"u1"}},{"id":"e2","user":{"id":"u2"}}]})");
    EXPECT_FALSE(item->isGroupItem());
    ASSERT_TRUE(item->lumpSumNotSplit());
    EXPECT_EQ(item->lumpSumNotSplit()->note, "first");
    ASSERT_NE(item->lastModifiedByUser(), nullptr);
    EXPECT_EQ(item->lastModifiedByUser()->id, "u2");

    LineItemPtr plain = readLineItem(R"({"lineItemType":"GROUP","modifiedBy":[{"id":"e1"}]})");
    EXPECT_TRUE(plain->isGroupItem());
    EXPECT_FALSE(plain->lumpSumNotSplit());
    EXPECT_EQ(plain->lastModifiedByUser(), nullptr);
    EXPECT_EQ(readLineItem("{}")->lastModifiedByUser(), nullptr);
}

std::vector<std::string> refIds(const LineItem& item) {
    std::vector<std::string> out;
    for (const MeasurementRef& ref : item.sourceMeasurementRefs()) out.push_back(*ref.resultId + ":" + ref.annotationId);
    return out;
}

TEST(LineItemDerived, SourceMeasurementRefsFollowEachMeasurementOnce) {
    // A derives from B; B is also listed on its own; C derives from itself.
    LineItemPtr item = readLineItem(R"({"measurements":[
        {"id":"A","label":"Area","value":12.5,"unit":"m2","method":"takeoff",
         "sourceAnchors":[{"id":"anchorA","annotationId":"markA","pageId":"p1","pageNumber":2,"colour":"#f00"}],
         "derivedFrom":[{"id":"B","sourceAnchors":[{"id":"anchorB"}]}]},
        {"id":"B","sourceAnchors":[{"id":"anchorB"}]},
        {"id":"C","sourceAnchors":[{"id":"anchorC"}],"derivedFrom":[{"id":"C","sourceAnchors":[{"id":"again"}]}]},
        {"id":"","sourceAnchors":[{"id":"x1"}]},
        {"id":"","sourceAnchors":[{"id":"x2"}]},
        {"id":"D"}]})");
    EXPECT_EQ(refIds(*item), (std::vector<std::string>{"A:markA", "B:anchorB", "C:anchorC", ":x1", ":x2"}));
    const MeasurementRef first = item->sourceMeasurementRefs().front();
    EXPECT_EQ(first.label, "Area");
    EXPECT_EQ(first.source, "takeoff");
    EXPECT_EQ(first.value, 12.5);
    EXPECT_EQ(first.unit, "m2");
    EXPECT_EQ(first.pageId, "p1");
    EXPECT_EQ(first.pageNumber, 2);
    EXPECT_EQ(first.colour, "#f00");
    ASSERT_TRUE(first.sourceAnchor);
    EXPECT_EQ(first.sourceAnchor->id, "anchorA");
}

TEST(LineItemDerived, AggregateMargin) {
    struct Case {
        std::optional<double> costBeforeMargin;
        double total;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {80, 100, 0.2},   {120, 100, -0.2},          {100, 100, std::nullopt},
        {std::nullopt, 100, std::nullopt}, {0, 100, std::nullopt}, {-5, 100, std::nullopt},
        {80, 0, std::nullopt},             {80, 1e-10, std::nullopt}, {80, std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        auto margin = LineItem::aggregateMargin(c.costBeforeMargin, c.total);
        ASSERT_EQ(margin.has_value(), c.expected.has_value()) << c.costBeforeMargin.value_or(-1) << "/" << c.total;
        if (margin) {
            EXPECT_NEAR(*margin, *c.expected, 1e-12);
        }
    }
}

}  // namespace
