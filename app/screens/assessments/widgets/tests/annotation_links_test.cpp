/*
 * Checks how annotation marks are tied to line items and to each other: which items refer to a
 * mark, and which marks share its page. Small builders make item trees and references, and the
 * tests compare complete id lists, so order and repeats count as well as membership.
 */
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

namespace {

using namespace vondi;

LineItemPtr lineItem(std::string id, std::vector<std::string> annotationIds = {},
                     std::vector<LineItemPtr> children = {}) {
    auto item = std::make_shared<LineItem>(std::move(id));
    AssessmentMeasurement measurement("q-" + item->id, "Area", 1, "m2");
    for (std::string& annotationId : annotationIds) {
        SourceAnchor anchor;
        // The anchor's id is built before annotationId is moved from; the other way round it could
        // be made from an emptied string.
        anchor.id = "anchor-" + annotationId;
        anchor.annotationId = std::move(annotationId);
        measurement.sourceAnchors.push_back(std::move(anchor));
    }
    // An item without annotation ids gets no measurement at all, rather than one without anchors.
    if (!measurement.sourceAnchors.empty()) item->measurements.push_back(std::move(measurement));
    item->childLineItems = std::move(children);
    return item;
}

std::vector<std::string> idsOf(const std::vector<LineItemPtr>& items) {
    std::vector<std::string> ids;
    for (const LineItemPtr& item : items) ids.push_back(item->id);
    return ids;
}

TEST(AnnotationLinks, LinkedItemsAreFoundInWalkOrder) {
    const std::vector<LineItemPtr> items{
        lineItem("parent", {}, {lineItem("child", {"m1"}), lineItem("other child", {"m2"})}),
        lineItem("direct", {"m2", "m1"}),
        lineItem("listed"),
        lineItem("group", {"m1"}, {lineItem("grandparent", {}, {lineItem("deep", {"m1"})})}),
    };
    struct Case {
        const char* name;
        std::string annotationId;
        std::set<std::string> alsoLinked;
        std::vector<std::string> expected;
    };
    // A parent comes before its children. For m1 the walk passes over parent, takes child and
    // direct, then group, and finally deep two levels below it. For m2, parent and listed come in
    // through alsoLinked yet keep their place in the walk.
    const Case cases[] = {
        {"a child is included while its parent is not", "m1", {}, {"child", "direct", "group", "deep"}},
        {"listed items need no reference", "m2", {"listed", "parent"}, {"parent", "other child", "direct", "listed"}},
        {"nothing refers to an unknown mark", "m9", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idsOf(linkedLineItemsForAnnotation(c.annotationId, items, c.alsoLinked)), c.expected) << c.name;
        // The index a list's rows share gives the same items in the same order.
        EXPECT_EQ(idsOf(LinkedLineItemsIndex(items).linkedTo(c.annotationId, c.alsoLinked)), c.expected) << c.name;
    }
}

MeasurementRef ref(std::string annotationId, std::optional<std::string> pageId, std::optional<std::string> imageId) {
    MeasurementRef r(std::move(annotationId));
    r.pageId = std::move(pageId);
    r.imageId = std::move(imageId);
    return r;
}

TEST(AnnotationLinks, MarksOnTheSamePageGoByPageThenImageThenMark) {
    const std::vector<MeasurementRef> refs{ref("a", "p1", "i1"), ref("b", "p1", std::nullopt), ref("c", "p2", "i1"),
                                           ref("d", std::nullopt, "i1"), ref("a", "p1", std::nullopt),
                                           ref("e", std::nullopt, std::nullopt)};
    using Ids = std::vector<std::string>;
    // Page p1 matches a, b and a again, and the repeat is dropped. c and d share image i1 but have
    // another page or none, so they stay out.
    EXPECT_EQ(annotationIdsOnSamePage(ref("x", "p1", "i1"), refs), (Ids{"a", "b"})) << "the page id comes first";
    // Without a page the image decides, even for listed references that have a page: a, c and d
    // carry i1.
    EXPECT_EQ(annotationIdsOnSamePage(ref("x", std::nullopt, "i1"), refs), (Ids{"a", "c", "d"}));
    EXPECT_EQ(annotationIdsOnSamePage(ref("e", std::nullopt, std::nullopt), refs), (Ids{"e"}));
    EXPECT_EQ(annotationIdsOnSamePage(ref("z", std::nullopt, std::nullopt), refs), Ids{})
        << "a bare reference finds only a listed reference to its own mark";
}

}  // namespace
