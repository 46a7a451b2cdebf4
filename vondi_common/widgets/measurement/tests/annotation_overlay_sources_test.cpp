/*
 * Checks how marks from several measurement results are gathered into one page overlay, and how
 * that overlay is searched, filtered and keyed. The tests build marks from short fixtures, wrap
 * them in numbered results and compare the ids that come out, so a failure shows which mark was
 * lost, kept or moved. Marks whose source is "file_index" go to the index list, where duplicate
 * detections merge; the rest stay in the own list untouched. The id sets for CAD and detected
 * marks are checked beside the two lists, because merging and filtering must keep all of them in
 * step.
 */
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"

#include <gtest/gtest.h>

namespace vondi {
namespace {

// Used as a measurement method, bare or with a "cad-" prefix; both forms count as a detection in
// the tests below.
constexpr const char* kDetector = "kez4-symbol-detector";

// Field order matters, because the cases fill this struct by position. Fixtures that stop after
// the group share the label "Outlet" and the same box, so they are candidates for merging unless a
// case says otherwise.
struct MarkFixture {
    std::string id;
    std::optional<std::string> method;
    std::optional<std::string> group;
    std::string label = "Outlet";
    MarkRect box = {0.1, 0.1, 0.2, 0.2};
    bool index = true;
};

// Leaves out whatever the fixture leaves out: without a method the mark has no measurement at all,
// and without a group the metadata key is absent rather than empty.
AnnotationPtr mark(const MarkFixture& fixture) {
    auto m = std::make_shared<RectangleAnnotation>(fixture.id, AnnotationPaint{}, fixture.box, AnnotationType::rectangle);
    m->label = fixture.label;
    if (fixture.index) m->source = "file_index";
    if (fixture.method) {
        MarkMeasurement measurement;
        measurement.id = fixture.id + "-m";
        measurement.method = fixture.method;
        m->measurements.push_back(measurement);
    }
    if (fixture.group) m->metadata["visualSearchGroup"] = *fixture.group;
    return m;
}

std::vector<std::string> idsOf(const std::vector<AnnotationPtr>& marks) {
    std::vector<std::string> ids;
    for (const AnnotationPtr& m : marks) ids.push_back(m->id);
    return ids;
}

// Numbers the results from 1 in the order given, so a test can tell which result supplied
// `resultId`. Page id, paper format, physical size and scale are the same for all tests.
AnnotationOverlayData overlayOf(std::vector<std::vector<AnnotationPtr>> resultMarks) {
    std::vector<ImageMeasurementResultPtr> results;
    int n = 0;
    for (auto& marks : resultMarks) {
        auto result = std::make_shared<ImageMeasurementResult>("result-" + std::to_string(++n));
        result->annotations = std::move(marks);
        results.push_back(result);
    }
    return annotationOverlayFromResults("page-1", results, "A1", {841, 594}, 100);
}

// With no results there is no `resultId`, yet page id, scale and paper format still come through,
// since they are passed in and not read from a result.
TEST(OverlaySources, NoResults) {
    const AnnotationOverlayData data = overlayOf({});
    EXPECT_EQ(data.pageUid, "page-1");
    EXPECT_TRUE(data.annotations.empty());
    EXPECT_TRUE(data.indexAnnotations.empty());
    EXPECT_TRUE(data.cadDerivedIds.empty());
    EXPECT_TRUE(data.symbolDetectorIds.empty());
    EXPECT_EQ(data.resultId, std::nullopt);
    EXPECT_EQ(data.scaleDenominator, 100);
    EXPECT_EQ(data.paperFormat, "A1");
}

// The rows fix the merge rule. Two index marks merge when both are detections with the same box
// and the same label after trimming and ignoring case. The first one stays, unless it has no group
// and the later one has: in the second row "b" takes the slot of "a", giving b, x and not x, b.
TEST(OverlaySources, MergingAndSets) {
    const struct {
        const char* what;
        std::vector<MarkFixture> marks;
        std::vector<std::string> own;
        std::vector<std::string> index;
        // Ids of CAD marks in the index list, including a mark that merging dropped: two merged
        // CAD detections leave one mark but two ids here.
        std::vector<std::string> cad;
        // Holds kept detections that have a group. In the first row "a" comes from the detector
        // but has no group, so this list is empty.
        std::vector<std::string> detected;
    } cases[] = {
        {"label case and blanks merge, the first wins",
         {{"a", kDetector, std::nullopt, "Outlet"}, {"b", kDetector, std::nullopt, "  outLET "}},
         {}, {"a"}, {}, {}},
        {"a later group replaces a kept mark without one, in its place",
         {{"a", kDetector, std::nullopt}, {"x", "manual", std::nullopt}, {"b", kDetector, "G1"}},
         {}, {"b", "x"}, {}, {"b"}},
        {"both grouped: the first stays even with another group",
         {{"a", kDetector, "G1"}, {"b", kDetector, "G2"}},
         {}, {"a"}, {}, {"a"}},
        {"another box does not merge",
         {{"a", kDetector, "G1"}, {"b", kDetector, "G1", "Outlet", {0.1, 0.1, 0.2, 0.3}}},
         {}, {"a", "b"}, {}, {"a", "b"}},
        {"-0 and 0 are one place",
         {{"a", kDetector, std::nullopt, "Outlet", {0.0, 0.1, 0.2, 0.2}},
          {"b", kDetector, "G1", "Outlet", {-0.0, 0.1, 0.2, 0.2}}},
         {}, {"b"}, {}, {"b"}},
        {"the CAD detector is a detection and CAD; a dropped mark keeps its CAD id",
         {{"a", std::string("cad-") + kDetector, "G1"}, {"b", std::string("cad-") + kDetector, "G1"}},
         {}, {"a"}, {"a", "b"}, {"a"}},
        {"marks without a detection are never merged",
         {{"a", "cad-lines", std::nullopt}, {"b", "cad-lines", std::nullopt}, {"c", std::nullopt, std::nullopt}},
         {}, {"a", "b", "c"}, {"a", "b"}, {}},
        {"own marks stay apart and out of the sets",
         {{"o", std::string("cad-") + kDetector, "G1", "Outlet", {0.1, 0.1, 0.2, 0.2}, false},
          {"p", std::string("cad-") + kDetector, "G1", "Outlet", {0.1, 0.1, 0.2, 0.2}, false}},
         {"o", "p"}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<AnnotationPtr> marks;
        for (const MarkFixture& fixture : c.marks) marks.push_back(mark(fixture));
        // All marks of a row go into a single result, so merging is tested within one result and
        // `resultId` is "result-1" throughout.
        const AnnotationOverlayData data = overlayOf({marks});
        EXPECT_EQ(idsOf(data.annotations), c.own) << c.what;
        EXPECT_EQ(idsOf(data.indexAnnotations), c.index) << c.what;
        EXPECT_EQ(data.cadDerivedIds.ids(), c.cad) << c.what;
        EXPECT_EQ(data.symbolDetectorIds.ids(), c.detected) << c.what;
        EXPECT_EQ(data.resultId, "result-1") << c.what;
    }
}

TEST(OverlaySources, OwnMarksInResultOrder) {
    // The index mark "i" sits between the two own marks in reading order but must not appear among
    // them; `resultId` names the first of the two results.
    const AnnotationOverlayData data = overlayOf({{mark({"a", {}, {}, "", {}, false}), mark({"i", kDetector, "G"})},
                                                  {mark({"b", {}, {}, "", {}, false})}});
    EXPECT_EQ(idsOf(data.annotations), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(data.resultId, "result-1");
}

TEST(OverlaySources, VisualSearchMatches) {
    // The boxes all differ, so nothing merges and the positions 0 to 4 used below stand for a to
    // e.
    const AnnotationOverlayData data = overlayOf({{
        mark({"a", kDetector, "Sockets", "Outlet", {0.1, 0.1, 0.2, 0.2}}),
        mark({"b", kDetector, "  Sockets ", "Outlet", {0.5, 0.5, 0.6, 0.6}}),
        mark({"c", kDetector, "sockets", "Outlet", {0.7, 0.7, 0.8, 0.8}}),
        mark({"d", kDetector, std::nullopt, "Outlet", {0.3, 0.3, 0.4, 0.4}}),
        mark({"e", "manual", "Sockets", "Outlet", {0.3, 0.7, 0.4, 0.8}}),
    }});
    // Group names are compared after trimming but with case kept: "  Sockets " finds "Sockets",
    // while "sockets" matches just itself. The mark that was asked about is part of its own
    // matches, and "e" is left out because its method is manual.
    EXPECT_EQ(idsOf(visualSearchMatches(data, *data.indexAnnotations[1])), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(idsOf(visualSearchMatches(data, *data.indexAnnotations[2])), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(visualSearchMatches(data, *data.indexAnnotations[3]).empty()) << "detected without a group";
    EXPECT_TRUE(visualSearchMatches(data, *data.indexAnnotations[4]).empty()) << "grouped but not detected";

    // A group that is not a text is no group.
    auto numbered = std::static_pointer_cast<Annotation>(mark({"n", kDetector, std::nullopt}));
    numbered->metadata["visualSearchGroup"] = 7;
    EXPECT_EQ(visualSearchGroup(*numbered), std::nullopt);
}

TEST(OverlaySources, Filtering) {
    // The different label "Other" keeps "b" from merging into "a", which has the same box;
    // otherwise the filter would have one index mark to work on.
    const AnnotationOverlayData data = overlayOf({{mark({"own", {}, {}, "", {}, false}),
                                                   mark({"a", std::string("cad-") + kDetector, "G"}),
                                                   mark({"b", kDetector, "G", "Other"})}});
    // An empty set of ids keeps no marks. The page facts and the result id must survive, as they
    // describe the page and not its marks.
    const AnnotationOverlayData none = filterAnnotationOverlay(data, {});
    EXPECT_TRUE(none.annotations.empty());
    EXPECT_TRUE(none.indexAnnotations.empty());
    EXPECT_TRUE(none.cadDerivedIds.empty());
    EXPECT_TRUE(none.symbolDetectorIds.empty());
    EXPECT_EQ(none.pageUid, "page-1");
    EXPECT_EQ(none.scaleDenominator, 100);
    EXPECT_EQ(none.paperFormat, "A1");
    EXPECT_EQ(none.physicalPageSizeMM, (MarkSize{841, 594}));
    EXPECT_EQ(none.resultId, "result-1");

    // The ids name marks of both lists at once. "a" was the sole CAD mark, so the CAD set must
    // become empty along with it.
    const AnnotationOverlayData some = filterAnnotationOverlay(data, {"b", "own"});
    EXPECT_EQ(idsOf(some.annotations), (std::vector<std::string>{"own"}));
    EXPECT_EQ(idsOf(some.indexAnnotations), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(some.cadDerivedIds.empty());
    EXPECT_EQ(some.symbolDetectorIds.ids(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(data.indexAnnotations.size(), 2u) << "the input is unchanged";
}

TEST(OverlaySources, InstanceKeys) {
    // The line runs from right to left, and its key still lists the smaller x and y first: 0.1,
    // 0.25, 0.5, 0.75. A line drawn the other way round therefore gets the same key.
    auto line = std::make_shared<LinearAnnotation>("l", AnnotationPaint{}, MarkPoint{0.5, 0.25}, MarkPoint{0.1, 0.75},
                                                   AnnotationType::doubleArrow);
    line->label = " Door ";
    EXPECT_EQ(symbolInstanceKey(*line), "doubleArrow:door:0.1:0.25:0.5:0.75");
    // A rectangle's coordinates are not put in order: 0.3 stays ahead of 0.1. Negative zero is
    // written as 0.0, so both zeros give one key, and a third is written with enough digits to
    // keep near values apart.
    auto rect = mark({"r", kDetector, {}, "X", {0.3, -0.0, 0.1, 1.0 / 3}});
    EXPECT_EQ(symbolInstanceKey(*rect), "rectangle:x:0.3:0.0:0.1:0.3333333333333333");

    MarkMeasurement m;
    EXPECT_EQ(baseMeasurementMethod(m), std::nullopt);
    // One "cad-" prefix is removed, not all of them, so "cad-cad-x" becomes "cad-x", which is no
    // detector method.
    m.method = "cad-cad-x";
    EXPECT_EQ(baseMeasurementMethod(m), "cad-x");
    EXPECT_FALSE(isSymbolDetection(m));
}

}  // namespace
}  // namespace vondi
