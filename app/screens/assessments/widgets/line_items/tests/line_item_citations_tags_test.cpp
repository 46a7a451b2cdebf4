// The citations a line item shows with their labels, details and keys, and its tags.
#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

using vondi::LineItemCitation;
using line_item_fixtures::item;

vondi::AssessmentMeasurement measured(const std::string& id, std::vector<std::string> annotations, double value = 12,
                                      std::string unit = "m2") {
    vondi::AssessmentMeasurement measurement(id, "", value, std::move(unit));
    for (const std::string& annotation : annotations) {
        vondi::SourceAnchor anchor("anchor-" + annotation);
        anchor.annotationId = annotation;
        anchor.fileId = "f1";
        anchor.pageNumber = 2;
        measurement.sourceAnchors.push_back(anchor);
    }
    return measurement;
}

TEST(LineItemCitations, StoredCitationsThenUncitedMeasurements) {
    auto line = item("li");
    LineItemCitation stored("c1");
    stored.annotationId = "a1";
    line->citations = {stored};
    line->measurements = {measured("m1", {"a1", "a2", "a2"})};
    const auto shown = lineItemCitationsForDisplay(*line).all();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], stored);
    EXPECT_EQ(shown[1].id, "measurement_a2");
    EXPECT_EQ(shown[1].type, "measurement");
    EXPECT_EQ(shown[1].fileId, "f1");
    EXPECT_EQ(shown[1].pageNumber, 2);
    EXPECT_TRUE(shown[1].sourceAnchor);
}

// Built straight from the anchors, the shown citations are those their
// references give, in the references' order: derived measurements, an anchor
// known by its own id, an empty annotation, blank labels and padded units.
TEST(LineItemCitations, AnchorsCiteAsTheirReferencesWould) {
    auto line = item("li");
    LineItemCitation stored("c1");
    stored.annotationId = "a1";
    LineItemCitation unannotated("c2");
    unannotated.annotationId = "";
    line->citations = {stored, unannotated};
    vondi::AssessmentMeasurement top = measured("m1", {"a1", "a2", ""}, 3, " m ");
    top.label = " ";
    vondi::SourceAnchor byId("s3");
    byId.pageId = "p3";
    byId.imageId = "i3";
    top.sourceAnchors.push_back(byId);
    vondi::AssessmentMeasurement source = measured("m2", {"a2", "a4"}, 0.1, "");
    source.label = "Slab";
    source.derivedFrom = {measured("m1", {"a5"})};
    top.derivedFrom = {source};
    vondi::AssessmentMeasurement padded = measured("m3", {"a4", "a6", "a7"});
    padded.label = "  Wall ";
    line->measurements = {top, padded};
    for (int i = 0; i < 12; ++i) line->measurements.push_back(measured("n" + std::to_string(i), {"b" + std::to_string(i % 10)}));

    std::vector<LineItemCitation> expected = line->citations;
    std::vector<std::string> seen = {"a1"};
    for (const vondi::MeasurementRef& ref : line->sourceMeasurementRefs()) {
        if (ref.annotationId.empty() || std::find(seen.begin(), seen.end(), ref.annotationId) != seen.end()) continue;
        seen.push_back(ref.annotationId);
        expected.push_back(lineItemCitationFromMeasurementRef(ref));
    }
    ASSERT_EQ(expected.size(), 2u + 5u + 10u);
    const DisplayedCitations shown = lineItemCitationsForDisplay(*line);
    EXPECT_EQ(shown.all(), expected);
    // The labels read off the parts are those of the made citations.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown.label(i), labelForLineItemCitation(expected[i])) << i;
        EXPECT_EQ(shown.isStored(i), i < 2) << i;
    }
}

TEST(LineItemCitations, FromMeasurementReferences) {
    vondi::MeasurementRef ref("a9");
    ref.value = 12;
    ref.unit = " m2 ";
    LineItemCitation citation = lineItemCitationFromMeasurementRef(ref);
    EXPECT_EQ(citation.label, "Measurement 12.0 m2");
    EXPECT_EQ(citation.excerpt, "Measured quantity: 12.0 m2");
    EXPECT_EQ(citation.annotationId, "a9");

    ref.value = 2.5;
    ref.unit = std::nullopt;
    EXPECT_EQ(lineItemCitationFromMeasurementRef(ref).label, "Measurement 2.5");
    ref.value = std::nullopt;
    citation = lineItemCitationFromMeasurementRef(ref);
    EXPECT_EQ(citation.label, "Measurement");
    EXPECT_FALSE(citation.excerpt);
    ref.label = "North wall";
    EXPECT_EQ(lineItemCitationFromMeasurementRef(ref).label, "North wall");

    // A value reads in its shortest form spelled out without an exponent, ".0" on a whole one.
    const std::pair<double, const char*> values[] = {
        {12.5, "12.5"}, {-3, "-3.0"}, {-0.0, "0.0"}, {0.0001, "0.0001"}, {1e-7, "0.0000001"}, {0.05, "0.05"},
        {-0.000001, "-0.000001"}, {2.675, "2.675"}, {123456789.5, "123456789.5"}, {999999999.999999, "999999999.999999"},
        {0.1 + 0.2, "0.30000000000000004"}, {999999999999999.9, "999999999999999.9"}, {1e15, "1000000000000000.0"},
        {1e22, "10000000000000000000000.0"}, {123456789012345678901.0, "123456789012345683968.0"},
    };
    ref.label = std::nullopt;
    for (const auto& [value, text] : values) {
        ref.value = value;
        EXPECT_EQ(lineItemCitationFromMeasurementRef(ref).label, std::string("Measurement ") + text) << text;
    }
}

struct CitationCase {
    const char* what;
    LineItemCitation citation;
    std::string label;
    std::string icon;
    std::vector<std::string> details;
};

LineItemCitation citationWith(void (*fill)(LineItemCitation&)) {
    LineItemCitation c;
    fill(c);
    return c;
}

TEST(LineItemCitations, LabelIconDetailsAndTooltip) {
    const std::vector<CitationCase> cases = {
        {"file and page", citationWith([](LineItemCitation& c) {
             c.fileName = "plan.pdf";
             c.pageNumber = 3;
         }),
         "plan.pdf p.3", "description", {"plan.pdf"}},
        {"page only", citationWith([](LineItemCitation& c) { c.pageNumber = 3; }), "Page 3", "description",
         {"Page 3"}},
        {"model view and file", citationWith([](LineItemCitation& c) {
             c.type = "bim_page";
             c.fileName = "model.ifc";
             c.bimView = " Level 1 ";
         }),
         "model.ifc — Level 1", "apartment", {"model.ifc"}},
        {"a label with p. hides the page", citationWith([](LineItemCitation& c) {
             c.label = " Workshop.pdf ";
             c.pageNumber = 4;
             c.excerpt = " Slab 100 mm ";
         }),
         "Workshop.pdf", "description", {"Slab 100 mm"}},
        {"model page", citationWith([](LineItemCitation& c) { c.bimPageId = "b1"; }), "BIM view", "description", {}},
        {"web source", citationWith([](LineItemCitation& c) {
             c.type = "web_url";
             c.sourceUrl = "https://example.com/rates";
         }),
         "Source", "link", {}},
        {"photo", citationWith([](LineItemCitation& c) {
             c.type = "assessment_image";
             c.imageId = "img";
         }),
         "Photo", "image", {}},
        {"user rate", citationWith([](LineItemCitation& c) { c.type = "user_rate"; }), "Citation", "link", {}},
        {"measurement", citationWith([](LineItemCitation& c) { c.type = "measurement"; }), "Citation", "straighten",
         {}},
    };
    for (const CitationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string label = labelForLineItemCitation(c.citation);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(iconForLineItemCitation(c.citation), c.icon);
        EXPECT_EQ(detailPartsForLineItemCitation(c.citation, label), c.details);
        std::string tooltip = label;
        for (const std::string& part : c.details) tooltip += "\n" + part;
        EXPECT_EQ(tooltipForLineItemCitation(c.citation, label), tooltip);
    }
}

TEST(LineItemCitations, KeysByIdElseTargetAndPage) {
    LineItemCitation withId("c7");
    EXPECT_EQ(keyForLineItemCitation(withId), "line_item_citation_c7");
    LineItemCitation a, b;
    a.fileId = b.fileId = "f1";
    a.pageNumber = b.pageNumber = 3;
    EXPECT_EQ(keyForLineItemCitation(a), keyForLineItemCitation(b));
    EXPECT_EQ(keyForLineItemCitation(a).rfind("line_item_citation_source_", 0), 0u);
    EXPECT_EQ(keyForLineItemCitation(a).substr(keyForLineItemCitation(a).size() - 2), "_3");
    b.pageNumber = 4;
    EXPECT_NE(keyForLineItemCitation(a), keyForLineItemCitation(b));
    LineItemCitation web;
    web.type = "web_url";
    web.sourceUrl = "  ";
    EXPECT_EQ(keyForLineItemCitation(web).rfind("line_item_citation_web_url_", 0), 0u);
    EXPECT_EQ(keyForLineItemCitation(web).substr(keyForLineItemCitation(web).size() - 2), "_0");
}

std::vector<std::string> keysOf(const std::vector<LineItemTag>& tags) {
    std::vector<std::string> keys;
    for (const LineItemTag& tag : tags) keys.push_back(tag.key);
    return keys;
}
std::vector<std::string> labelsOf(const std::vector<LineItemTag>& tags) {
    std::vector<std::string> labels;
    for (const LineItemTag& tag : tags) labels.push_back(tag.label);
    return labels;
}

TEST(LineItemTags, ParsedNormalisedMatchedAndOrderedForDisplay) {
    const auto tags = parseLineItemTags("Soq, client_request  client-request,Demo");
    EXPECT_EQ(keysOf(tags), (std::vector<std::string>{"soq", "client-request", "demolition"}));
    EXPECT_EQ(labelsOf(tags), (std::vector<std::string>{"SOQ", "Client Request", "Demolition & Strip-out"}));
    ASSERT_NE(tags[2].category, nullptr);

    auto line = item("li", "MATERIAL");
    line->tags = "Soq, client_request  client-request,Demo";
    EXPECT_EQ(labelsOf(lineItemTagsForDisplay(*line)),
              (std::vector<std::string>{"SOQ", "Demolition & Strip-out", "Client Request"}));

    EXPECT_TRUE(parseLineItemTags(", ,\t,\n ").empty());
    EXPECT_TRUE(parseLineItemTags(std::nullopt).empty());
    EXPECT_EQ(labelsOf(parseLineItemTags("site-clean-up x\u00a0--é-")),
              (std::vector<std::string>{"Site Clean Up", "X", "É"}));

    auto labour = item("li2", "LABOUR");
    labour->tags = "labour urgent";
    EXPECT_EQ(keysOf(lineItemTags(*labour)), (std::vector<std::string>{"labour", "urgent"}));
    EXPECT_EQ(keysOf(lineItemTagsForDisplay(*labour)), (std::vector<std::string>{"urgent"}));

    // The own type is compared as written, not as the category it names; read twice, the same.
    auto demo = item("li3", "Demo");
    demo->tags = "demo soq, Demo";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(keysOf(lineItemTagsForDisplay(*demo)), (std::vector<std::string>{"soq", "demolition"}));
    }
}

TEST(LineItemTags, NormalisingAndColours) {
    EXPECT_EQ(normalizeTag("__a--b__"), "a-b");
    EXPECT_EQ(normalizeTag(" A_-_B "), "a-b");
    EXPECT_EQ(normalizeTag("---"), "");
    EXPECT_EQ(lineItemTagColor(false, "a"), 0xFF1D4ED8u);
    EXPECT_EQ(lineItemTagColor(true, "a"), 0xFF93C5FDu);
    // Hashed over UTF-16 code units: "é" is 0xE9 (index 1), "😀" is two units.
    EXPECT_EQ(lineItemTagColor(false, "\u00e9"), lineItemTagColor(false, "a"));
    const std::uint32_t h = ((0xD83Du * 31u) + 0xDE00u) & 0x7FFFFFFFu;
    const vondi::Argb palette[] = {0xFF0F766E, 0xFF1D4ED8, 0xFF7C3AED, 0xFFBE123C,
                                   0xFFB45309, 0xFF047857, 0xFF0369A1, 0xFF9D174D};
    EXPECT_EQ(lineItemTagColor(false, "\U0001F600"), palette[h % 8]);
    EXPECT_EQ(lineItemTagColor(false, "client-request"), lineItemTagColor(false, "client-request"));
}

}  // namespace
}  // namespace quillory
