#include "app/screens/assessments/line_item_document_data.h"

#include "testing/locales.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/currency_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quillory;
using vondi::LineItem;
using vondi::RemoteUiList;
using vondi::RemoteUiValue;

namespace {

const vondi::CurrencyFormat kDollar{std::nullopt, "$"};
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The datasets as the document sees them: absent values dropped.
struct Sets {
    explicit Sets(const LineItem& item) : map(vondi::sanitizeRemoteUiMap(lineItemRemoteUiData(item, kDollar))) {}
    const RemoteUiValue* at(const std::string& set) const {
        for (const auto& [k, v] : map) {
            if (k == set) return &v;
        }
        return nullptr;
    }
    // The text under key of the map dataset, or none when the key is missing.
    std::optional<std::string> text(const std::string& set, const std::string& key) const {
        const RemoteUiValue* value = at(set) ? at(set)->find(key) : nullptr;
        if (!value) return std::nullopt;
        return value->text() ? *value->text() : std::string("<not a text>");
    }
    const RemoteUiList& list(const std::string& set) const { return *at(set)->list(); }
    vondi::RemoteUiMap map;
};

std::optional<std::string> textOf(const RemoteUiValue& record, const std::string& key) {
    const RemoteUiValue* value = record.find(key);
    if (!value || !value->text()) return std::nullopt;
    return *value->text();
}

vondi::SourceAnchor anchor(std::string id) {
    vondi::SourceAnchor a;
    a.id = std::move(id);
    return a;
}

}  // namespace

TEST(LineItemDocumentData, QuantitiesRoundToThreeDecimalsWhateverTheProcessLocale) {
    struct Case {
        std::optional<double> value;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {{1234.5678, "1,234.568"}, {2.0, "2"}, {0.0004, "0"}, {-0.0004, "0"},
                                     {1.0005, "1"}, {1.2345, "1.234"}, {-2.0015, "-2.002"}, {1e20, "100,000,000,000,000,000,000"},
                                     {-1234567.25, "-1,234,567.25"}, {kInf, std::nullopt}, {kNaN, std::nullopt},
                                     {std::nullopt, std::nullopt}};
    auto check = [&cases] {
        for (const Case& c : cases) {
            EXPECT_EQ(formatDetailsQuantity(c.value), c.text) << (c.value ? *c.value : -1);
            LineItem item("li");
            item.quantity = c.value;
            EXPECT_EQ(Sets(item).text("lineItem.commercial", "quantity"), c.text);
        }
    };
    check();
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!testing_support::providePrivateLocale("de_DE") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    check();
    LineItem money("li");
    money.unitPrice = 1234.5;
    money.margin = 0.125;
    const Sets sets(money);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(sets.text("lineItem.commercial", "unit_price"), "$1,234.50");
    EXPECT_EQ(sets.text("lineItem.commercial", "margin"), "12.5%");
}

TEST(LineItemDocumentData, MoneyAndPercentTexts) {
    struct Case {
        std::optional<double> unitPrice, groupCost, margin, discount;
        std::optional<std::string> unitPriceText, groupCostText, marginText, markupText, discountText;
    };
    const std::vector<Case> cases = {
        {1234.5, -20, 0.2, 0.05, "$1,234.50", "$-20.00", "20%", "25%", "5%"},
        {0, kInf, 0.125, kNaN, "$0.00", std::nullopt, "12.5%", "14.3%", std::nullopt},
        {kNaN, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, "100%", std::nullopt, std::nullopt},
        {std::nullopt, 0.005, 1.5, 0, std::nullopt, "$0.01", "150%", std::nullopt, "0%"},
        // Rounded on the binary value: 0.0115 is 1.149999...%.
        {std::nullopt, std::nullopt, 0.0115, std::nullopt, std::nullopt, std::nullopt, "1.1%", "1.2%", std::nullopt},
        {std::nullopt, std::nullopt, kInf, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        LineItem item("li");
        item.unitPrice = c.unitPrice;
        item.groupCost = c.groupCost;
        item.margin = c.margin;
        item.discount = c.discount;
        item.storedCost = 7;
        const Sets sets(item);
        EXPECT_EQ(sets.text("lineItem.commercial", "unit_price"), c.unitPriceText);
        EXPECT_EQ(sets.text("lineItem.commercial", "unitPrice"), c.unitPriceText);
        EXPECT_EQ(sets.text("lineItem.commercial", "group_cost"), c.groupCostText);
        EXPECT_EQ(sets.text("lineItem.commercial", "groupCost"), c.groupCostText);
        EXPECT_EQ(sets.text("lineItem.commercial", "margin"), c.marginText);
        EXPECT_EQ(sets.text("lineItem.commercial", "markup"), c.markupText);
        EXPECT_EQ(sets.text("lineItem.commercial", "discount"), c.discountText);
        EXPECT_EQ(sets.text("lineItem.commercial", "cost"), "$7.00");
    }
}

TEST(LineItemDocumentData, CommercialKeysInOrderWithTheirAliasesAlwaysSet) {
    LineItem item("li");
    item.quantity = 3;
    item.unit = "  m2 ";
    item.costSource = "MEASURED";
    item.qtySource = " abc_def ";
    item.costGrounding = "inferred";
    item.qtyGrounding = "SOMETHING_NEW";
    item.sourceRef = " ref ";
    item.locationRef = " ";
    const DetailsFieldValues fields = detailsFieldValuesForLineItem(item, kDollar);
    const DetailsFieldValues expected = {{"quantity", "3"},           {"unit", "m2"},
                                         {"cost_source", "Measured"}, {"qty_source", "Abc def"},
                                         {"cost_grounding", "Inferred"}, {"qty_grounding", "Something new"},
                                         {"source_ref", "ref"}};
    EXPECT_EQ(fields, expected);

    const auto raw = lineItemRemoteUiData(item, kDollar);
    ASSERT_EQ(raw.size(), 7u);
    const std::vector<std::string> names = {"lineItem.identity",  "lineItem.commercial", "lineItem.provenance",
                                            "item.citations",     "item.measurements",   "item.relationships",
                                            "item.compliance"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(raw[i].first, names[i]);
    // The six aliases follow the fields, even where their sources are missing.
    const vondi::RemoteUiMap commercial = *vondi::sanitizeRemoteUiValue(raw[1].second).map();
    std::vector<std::string> keys;
    for (const auto& [k, v] : commercial) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"quantity", "unit", "cost_source", "qty_source", "cost_grounding",
                                              "qty_grounding", "source_ref", "costSource", "quantitySource",
                                              "costGrounding", "quantityGrounding"}));

    const Sets sets(item);
    EXPECT_EQ(sets.text("lineItem.commercial", "costSource"), "Measured");
    EXPECT_EQ(sets.text("lineItem.provenance", "costSource"), "Measured");
    EXPECT_EQ(sets.text("lineItem.provenance", "quantitySource"), "Abc def");
    EXPECT_EQ(sets.text("lineItem.commercial", "costGrounding"), "Inferred");
    EXPECT_EQ(sets.text("lineItem.provenance", "costGrounding"),
              "Inferred - fixed by other stated facts in this assessment");
    EXPECT_EQ(sets.text("lineItem.provenance", "quantityGrounding"), "Something new");
    EXPECT_EQ(sets.text("lineItem.provenance", "locationRef"), " ");
    EXPECT_EQ(sets.text("lineItem.identity", "name"), "Unnamed line item");
    EXPECT_EQ(sets.text("lineItem.identity", "type"), std::nullopt);
}

TEST(LineItemDocumentData, GroundingBands) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"GROUNDED", "Grounded - measured, printed on the source, or user-supplied"},
        {" inferred ", "Inferred - fixed by other stated facts in this assessment"},
        {"Assumed", "Assumed - convention or a match from outside this assessment"},
        {"ALLOWED", "Allowance - provisional, not yet fixed by evidence"},
        {"PARTLY_KNOWN", "Partly known"},
        {"  ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [token, label] : cases) EXPECT_EQ(groundingBandLabel(token), label);
}

TEST(LineItemDocumentData, MeasurementRecords) {
    LineItem item("li");
    vondi::AssessmentMeasurement area("r1", "Floor area", 12.5, " m2 ");
    area.method = "method";
    auto onPage = anchor("a1");
    onPage.pageId = "  p1 ";
    onPage.imageId = std::string("i0");
    onPage.pageNumber = 3;
    auto onImage = anchor("a2");
    onImage.pageId = " ";
    onImage.imageId = std::string("i7");
    area.sourceAnchors = {onPage, onImage};
    vondi::AssessmentMeasurement bare("", "", 1.0, "");
    auto nowhere = anchor("a3");
    nowhere.pageNumber = 4;
    bare.sourceAnchors = {nowhere};
    vondi::AssessmentMeasurement infinite("r4", "Edge", kInf, "m");
    auto plain = anchor("a4");
    infinite.sourceAnchors = {plain};
    item.measurements = {area, bare, infinite};

    const Sets sets(item);
    const RemoteUiList& records = sets.list("item.measurements");
    ASSERT_EQ(records.size(), 4u);
    struct Expect {
        std::optional<std::string> id, ref, label, value, unit, subtitle;
    };
    const std::vector<Expect> expected = {
        {"r1", "assessment-page:p1", "Floor area", "12.5 m2", " m2 ", "page 3 - method"},
        {"r1", "assessment-image:i7", "Floor area", "12.5 m2", " m2 ", "method"},
        {"a3", std::nullopt, "Measurement", "1", "", "page 4"},
        {"r4", std::nullopt, "Edge", std::nullopt, "m", std::nullopt},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textOf(records[i], "id"), expected[i].id);
        EXPECT_EQ(textOf(records[i], "ref"), expected[i].ref);
        EXPECT_EQ(textOf(records[i], "label"), expected[i].label);
        EXPECT_EQ(textOf(records[i], "value"), expected[i].value);
        EXPECT_EQ(textOf(records[i], "unit"), expected[i].unit);
        EXPECT_EQ(textOf(records[i], "subtitle"), expected[i].subtitle);
    }
    EXPECT_EQ(textOf(records[0], "pageId"), "  p1 ");
    EXPECT_EQ(textOf(records[1], "annotationId"), "a2");
}

TEST(LineItemDocumentData, CitationRecords) {
    LineItem item("li");
    vondi::LineItemCitation bare("c1");
    vondi::LineItemCitation filePage("c2");
    filePage.fileName = "plan.pdf";
    filePage.pageNumber = 3;
    filePage.excerpt = std::string("Walls");
    vondi::LineItemCitation url("c3");
    url.sourceUrl = "https://example.test/a";
    url.fileName = "  ";
    vondi::LineItemCitation emptyLabel("c4");
    emptyLabel.label = "";
    emptyLabel.fileName = "ignored.pdf";
    vondi::LineItemCitation pageOnly("c5");
    pageOnly.pageNumber = 9;
    pageOnly.sourceUrl = "https://example.test/b";
    item.citations = {bare, filePage, url, emptyLabel, pageOnly};

    const Sets sets(item);
    const RemoteUiList& records = sets.list("item.citations");
    ASSERT_EQ(records.size(), 5u);
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> expected = {
        {"Source citation", std::nullopt},
        {"plan.pdf", "plan.pdf - page 3"},
        {"  ", "https://example.test/a"},
        {"", "ignored.pdf"},
        {"Source citation", "page 9"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(textOf(records[i], "label"), expected[i].first) << i;
        EXPECT_EQ(textOf(records[i], "subtitle"), expected[i].second) << i;
    }
    EXPECT_EQ(textOf(records[1], "excerpt"), "Walls");
    ASSERT_NE(records[1].find("pageNumber"), nullptr);
    EXPECT_EQ(*records[1].find("pageNumber")->integer(), 3);
}

TEST(LineItemDocumentData, RelationshipsAndCompliance) {
    LineItem item("li");
    item.damageItem = std::make_shared<vondi::DamageItem>("d1");
    item.parentLineItem = std::make_shared<LineItem>("p1");
    auto named = std::make_shared<LineItem>("c1");
    named->name = "Framing";
    item.childLineItems = {named, std::make_shared<LineItem>("c2")};
    item.dependencyLineItems = {std::make_shared<LineItem>("x1")};

    Sets sets(item);
    const RemoteUiList& relations = sets.list("item.relationships");
    const std::vector<std::vector<std::string>> expected = {{"d1", "Related damage item", "damageItem"},
                                                            {"p1", "Parent line item", "parent"},
                                                            {"c1", "Framing", "child"},
                                                            {"c2", "Child line item", "child"},
                                                            {"x1", "Dependency", "dependency"}};
    ASSERT_EQ(relations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(textOf(relations[i], "id"), expected[i][0]);
        EXPECT_EQ(textOf(relations[i], "label"), expected[i][1]);
        EXPECT_EQ(textOf(relations[i], "type"), expected[i][2]);
    }
    EXPECT_TRUE(sets.list("item.compliance").empty());

    vondi::CodeCompliance ok("k1", "NZBC B1");
    ok.status = vondi::ComplianceStatus::compliant;
    ok.description = "Structure";
    vondi::CodeCompliance bad("k2", "E2");
    bad.status = vondi::ComplianceStatus::nonCompliant;
    vondi::CodeCompliance needed("k3", "H1");
    needed.status = vondi::ComplianceStatus::required;
    vondi::CodeCompliance none("k4", "G4");
    item.codeCompliances = std::vector<vondi::CodeCompliance>{ok, bad, needed, none};
    const Sets withCompliance(item);
    const RemoteUiList& compliance = withCompliance.list("item.compliance");
    ASSERT_EQ(compliance.size(), 4u);
    const std::vector<std::optional<std::string>> statuses = {"COMPLIANT", "NON_COMPLIANT", "REQUIRED", std::nullopt};
    for (std::size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(textOf(compliance[i], "status"), statuses[i]);
    EXPECT_EQ(textOf(compliance[0], "label"), "NZBC B1");
    EXPECT_EQ(textOf(compliance[0], "excerpt"), "Structure");
}

TEST(LineItemDocumentData, LookupsTakeTheFirstMatchInOrder) {
    auto first = std::make_shared<LineItem>("l1");
    vondi::AssessmentMeasurement early("r-early", "Early", 1, "m");
    auto byAnnotation = anchor("x");
    early.sourceAnchors = {byAnnotation};
    first->measurements = {early};
    first->citations = {vondi::LineItemCitation("c1")};
    auto second = std::make_shared<LineItem>("l2");
    vondi::AssessmentMeasurement late("x", "Late", 2, "m");
    auto a = anchor("a-late");
    late.sourceAnchors = {a};
    vondi::AssessmentMeasurement twin("r-early", "Twin", 3, "m");
    twin.sourceAnchors = {anchor("a-twin")};
    second->measurements = {late, twin};
    vondi::LineItemCitation again("c1");
    again.label = "second";
    second->citations = {again, vondi::LineItemCitation("c2")};
    const std::vector<vondi::LineItemPtr> items = {nullptr, first, second};

    // The earlier reference matches "x" by its annotation id before the later one by its result id.
    ASSERT_TRUE(remoteUiMeasurementById(items, "x"));
    EXPECT_EQ(remoteUiMeasurementById(items, "x")->label, "Early");
    EXPECT_EQ(remoteUiMeasurementById(items, "r-early")->label, "Early");
    EXPECT_EQ(remoteUiMeasurementById(items, "a-twin")->label, "Twin");
    EXPECT_FALSE(remoteUiMeasurementById(items, "nope"));
    EXPECT_FALSE(remoteUiMeasurementById(items, ""));
    ASSERT_TRUE(remoteUiCitationById(items, "c1"));
    EXPECT_FALSE(remoteUiCitationById(items, "c1")->label);
    EXPECT_TRUE(remoteUiCitationById(items, "c2"));
    EXPECT_FALSE(remoteUiCitationById(items, "c3"));
}

TEST(LineItemDocumentData, DocumentDataRegroupsTheSameValues) {
    LineItem item("li");
    item.name = "";
    item.citations = {vondi::LineItemCitation("c1")};
    item.childLineItems = {std::make_shared<LineItem>("c2")};
    const auto flat = vondi::sanitizeRemoteUiMap(lineItemRemoteUiData(item, kDollar));
    const auto grouped = vondi::sanitizeRemoteUiMap(lineItemDocumentData(item, kDollar));
    ASSERT_EQ(grouped.size(), 2u);
    ASSERT_EQ(grouped[0].first, "lineItem");
    ASSERT_EQ(grouped[1].first, "item");
    const std::vector<std::pair<std::string, std::string>> lineItemKeys = {
        {"identity", "lineItem.identity"},         {"commercial", "lineItem.commercial"},
        {"provenance", "lineItem.provenance"},     {"relationships", "item.relationships"},
        {"citations", "item.citations"},           {"measurements", "item.measurements"},
        {"compliance", "item.compliance"}};
    auto flatValue = [&flat](const std::string& name) {
        for (const auto& [k, v] : flat) {
            if (k == name) return v;
        }
        return RemoteUiValue();
    };
    std::vector<std::string> keys;
    for (const auto& [key, name] : lineItemKeys) {
        ASSERT_NE(grouped[0].second.find(key), nullptr) << key;
        EXPECT_EQ(*grouped[0].second.find(key), flatValue(name)) << key;
        keys.push_back(key);
    }
    EXPECT_EQ(grouped[0].second.map()->size(), 7u);
    EXPECT_EQ(grouped[1].second.map()->size(), 4u);
    for (std::size_t i = 3; i < lineItemKeys.size(); ++i) {
        EXPECT_EQ(*grouped[1].second.find(lineItemKeys[i].first), flatValue(lineItemKeys[i].second));
    }
    EXPECT_EQ(*grouped[0].second.find("identity")->find("name")->text(), "");
}
