// The reference resolver over an assessment's line items: what each id reads
// as and which event a tap raises.

#include "app/screens/assessments/document/assessment_references.h"

#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using quillory::assessmentReferenceEvents;
using quillory::remoteUiAssessmentReferences;
using vondi::LineItem;
using vondi::LineItemPtr;

struct Raised {
    std::string name;
    std::string key;
    std::string id;
    bool operator==(const Raised&) const = default;
};

class AssessmentReferencesTest : public ::testing::Test {
protected:
    vondi::RemoteUiEventCallback recorder() {
        return [this](const std::string& name, const vondi::RemoteUiMap& args) {
            ASSERT_EQ(args.size(), 1u);
            raised_.push_back({name, args[0].first, args[0].second.text() ? *args[0].second.text() : "?"});
        };
    }
    std::vector<Raised> raised_;
};

LineItemPtr item(std::string id, std::optional<std::string> name = std::nullopt) {
    auto out = std::make_shared<LineItem>(std::move(id));
    out->name = std::move(name);
    return out;
}

vondi::AssessmentMeasurement measurement(std::string resultId, std::string label, std::string annotationId) {
    vondi::AssessmentMeasurement m(std::move(resultId), std::move(label), 2, "m");
    vondi::SourceAnchor anchor;
    anchor.id = "anchor-" + annotationId;
    anchor.annotationId = std::move(annotationId);
    m.sourceAnchors = {anchor};
    return m;
}

// Two top-level items; the first has a child sharing an id with the second's
// citation, and a dependency; the second holds citations and a measurement.
std::vector<LineItemPtr> assessment() {
    auto first = item("l1", "  Framing ");
    first->childLineItems = {item("shared", " ")};
    auto dependency = item("dep");
    vondi::LineItemCitation depCitation("dep-citation");
    depCitation.label = "Dependency source";
    dependency->citations = {depCitation};
    first->dependencyLineItems = {dependency};
    auto second = item("l2", "Cladding");
    vondi::LineItemCitation sharedCitation("shared");
    sharedCitation.label = "Plan";
    vondi::LineItemCitation bare("c-bare");
    vondi::LineItemCitation fileOnly("c-file");
    fileOnly.label = "  ";
    fileOnly.fileName = " plan.pdf ";
    second->citations = {sharedCitation, bare, fileOnly};
    second->measurements = {measurement("r1", "", "a1")};
    return {first, second};
}

TEST_F(AssessmentReferencesTest, LabelsAndEventsOfEveryKindOfRecord) {
    const auto resolve = remoteUiAssessmentReferences(std::nullopt, assessment(), recorder(), assessmentReferenceEvents());
    struct Row {
        std::string id;
        std::string label;
        Raised raised;
    };
    const std::vector<Row> rows = {
        {"l1", "Framing", {"openItem", "itemId", "l1"}},
        {"shared", "line item", {"openItem", "itemId", "shared"}},
        {"dep", "line item", {"openItem", "itemId", "dep"}},
        {"l2", "Cladding", {"openItem", "itemId", "l2"}},
        {"dep-citation", "Dependency source", {"openCitation", "citationId", "dep-citation"}},
        {"c-bare", "source", {"openCitation", "citationId", "c-bare"}},
        {"c-file", "plan.pdf", {"openCitation", "citationId", "c-file"}},
        {"r1", "measurement", {"focusMeasurement", "measurementId", "r1"}},
        {"a1", "measurement", {"focusMeasurement", "measurementId", "a1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const auto reference = (*resolve)(row.id);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->label, row.label);
        ASSERT_TRUE(reference->onTap);
        raised_.clear();
        reference->onTap();
        EXPECT_EQ(raised_, std::vector<Raised>{row.raised});
    }
    EXPECT_FALSE((*resolve)("unknown"));
    EXPECT_FALSE((*resolve)(""));
}

TEST_F(AssessmentReferencesTest, ExplicitItemsLimitTheSourcesButNotTheLineItems) {
    const auto items = assessment();
    const auto resolve =
        remoteUiAssessmentReferences(std::vector<LineItemPtr>{items[0]->dependencyLineItems[0]}, items, recorder(),
                                     assessmentReferenceEvents());
    EXPECT_TRUE((*resolve)("dep-citation"));
    EXPECT_FALSE((*resolve)("c-bare"));
    EXPECT_FALSE((*resolve)("r1"));
    for (const char* id : {"l1", "shared", "dep", "l2"}) EXPECT_TRUE((*resolve)(id)) << id;

    const auto nothing = remoteUiAssessmentReferences(std::nullopt, {}, recorder(), assessmentReferenceEvents());
    EXPECT_FALSE((*nothing)("l1"));
}

TEST_F(AssessmentReferencesTest, EventsOutsideTheSetAreWordsAndNoCallbackTapsNothing) {
    const auto plain = remoteUiAssessmentReferences(std::nullopt, assessment(), recorder(), {"openItem"});
    ASSERT_TRUE((*plain)("c-bare"));
    EXPECT_FALSE((*plain)("c-bare")->onTap);
    EXPECT_TRUE((*plain)("l1")->onTap);

    const auto silent = remoteUiAssessmentReferences(std::nullopt, assessment(), nullptr, assessmentReferenceEvents());
    ASSERT_TRUE((*silent)("l1")->onTap);
    (*silent)("l1")->onTap();
    EXPECT_TRUE(raised_.empty());
}

}  // namespace
