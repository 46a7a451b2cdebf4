#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include "app/models/traced_region.h"

#include <functional>

namespace quillory::mark_editor_test {
namespace {

using vondi::AnnotationPiece;
using vondi::FreeformAnnotation;
using vondi::RectangleAnnotation;

AnnotationPiece handArc(MarkPoint a, MarkPoint through, MarkPoint b) {
    return *fitArcThroughPoints(a, through, b, {1, 1});
}

// One drag per row on mark 0 (selected): what it leaves and what the end
// call records.
struct DragCase {
    const char* name;
    std::vector<AnnotationPtr> marks;
    std::function<void(PdfMeasurementEditorController&)> drag;
    bool label;
    // Whether a step was recorded (one undo entry, one save, and for a
    // shape drag one settle).
    bool recorded;
    std::function<void(const std::vector<AnnotationPtr>&)> check;
};

TEST(MarkEditorManipulation, DragsAreOneStepRecordedOnlyWhenSomethingMoved) {
    const Json traced = Json::object({{"type", "polygon"},
                                      {"tracedPolylineIndex", 2},
                                      {"edgeFit", Json::array({"ink", "ink", "none", "ink"})},
                                      {"holes", Json::array()},
                                      {"curves", Json::array({Json::object({{"kind", "moveto"}, {"x", 0.1}, {"y", 0.2}})})},
                                      {"snap", Json::object()},
                                      {"sourceCandidate", Json::object()}});
    Json withPieces = traced;
    withPieces["pieces"] = annotationPiecesToJson({handArc({0.1, 0.1}, {0.2, 0.05}, {0.3, 0.1})});
    const std::vector<MarkPoint> square{{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}};
    const Json pageSpace = Json::object({{"type", "polygon"}, {"holes", Json::array()}, {"pageSpace", Json::object()}});
    const auto translate = [](MarkPoint d) {
        return [=](PdfMeasurementEditorController& c) { c.translateSelected(d); };
    };

    const std::vector<DragCase> cases = {
        {"a drag that moves nothing", {line("a", {0.1, 0.1}, {0.2, 0.2})},
         [](auto& c) {
             c.translateSelected({0, 0});
             c.resizeSelectedHandle(5, {0.5, 0.5});
         },
         false, false, nullptr},
        {"a group is kept on the page",
         {line("a", {0.1, 0.1}, {0.5, 0.5}, {{"group", "g"}}), line("b", {0.6, 0.1}, {0.95, 0.2}, {{"group", "g"}})},
         translate({0.2, 0}), false, true,
         [](const auto& m) {
             EXPECT_NEAR(dynamic_cast<const vondi::LinearAnnotation&>(*m[0]).startPoint.x, 0.15, 1e-12);
             EXPECT_NEAR(dynamic_cast<const vondi::LinearAnnotation&>(*m[1]).endPoint.x, 1, 1e-12);
         }},
        {"a group wider than the page moves only down",
         {rect("a", {0.9, 0.1, -0.05, 0.2}, {{"group", "g"}}), line("b", {0.5, 0.1}, {1.02, 0.2}, {{"group", "g"}})},
         translate({0.2, 0.1}), false, true,
         [](const auto& m) {
             EXPECT_EQ(dynamic_cast<const RectangleAnnotation&>(*m[0]).rectangle.left, 0.9);
             EXPECT_NEAR(dynamic_cast<const RectangleAnnotation&>(*m[0]).rectangle.top, 0.2, 1e-12);
         }},
        {"a traced mark carries its drawn geometry", {freeform("a", square, true, withPieces)}, translate({0.1, 0.05}),
         false, true,
         [&](const auto& m) {
             const Json& md = m[0]->metadata;
             EXPECT_FALSE(md.contains("snap"));
             EXPECT_FALSE(md.contains("sourceCandidate"));
             EXPECT_NEAR(md["curves"][0]["x"].template get<double>(), 0.2, 1e-12);
             EXPECT_NEAR(md["curves"][0]["y"].template get<double>(), 0.25, 1e-12);
             const auto pieces = vondi::annotationPieces(md);
             ASSERT_EQ(pieces.size(), 1u);
             EXPECT_NEAR(pieces[0].start.x, 0.2, 1e-12);
             const AnnotationPiece before = vondi::annotationPieces(withPieces)[0];
             EXPECT_NEAR(pieces[0].centre->x, before.centre->x + 0.1, 1e-12);
             EXPECT_NEAR(pieces[0].centre->y, before.centre->y + 0.05, 1e-12);
             EXPECT_EQ(pieces[0].sweepDegrees, before.sweepDegrees);
         }},
        {"a rectangle's corner dragged past the opposite side flips it", {rect("a", {0.2, 0.2, 0.4, 0.4})},
         [](auto& c) { c.resizeSelectedHandle(0, {0.5, 0.1}); }, false, true,
         [](const auto& m) {
             EXPECT_EQ(dynamic_cast<const RectangleAnnotation&>(*m[0]).rectangle, (MarkRect{0.4, 0.1, 0.5, 0.4}));
         }},
        {"a traced vertex moved by hand", {freeform("a", square, true, traced)},
         [](auto& c) { c.resizeSelectedHandle(2, {0.35, 0.35}); }, false, true,
         [](const auto& m) {
             EXPECT_EQ(m[0]->metadata.dump(), R"({"type":"polygon","userCorrected":true})");
             EXPECT_EQ(pointsOf(m[0])[2], (MarkPoint{0.35, 0.35}));
         }},
        {"a page-space vertex keeps its holes", {freeform("a", square, true, pageSpace)},
         [](auto& c) { c.resizeSelectedHandle(2, {0.35, 0.35}); }, false, true,
         [](const auto& m) { EXPECT_TRUE(m[0]->metadata.contains("holes")); }},
        {"bending side 2 of a rectangle-shaped polygon", {freeform("a", square, true, {{"type", "polygon"}})},
         [](auto& c) { c.dragBulgeHandle(2, {0.2, 0.4}); }, false, true,
         [&](const auto& m) {
             EXPECT_EQ(pointsOf(m[0]), square);
             const auto pieces = vondi::annotationPieces(m[0]->metadata);
             ASSERT_EQ(pieces.size(), 4u);
             for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pieces[i].isArc, i == 2) << i;
             EXPECT_EQ(m[0]->metadata["userCorrected"], Json(true));
         }},
        {"a label dragged back near its anchor", {freeform("a", square, true, {{"labelOffset", {{"dx", 0.1}, {"dy", 0}}}})},
         [](auto& c) { c.moveLabelBy(0, {-0.097, 0.002}); }, true, true,
         [](const auto& m) { EXPECT_FALSE(m[0]->metadata.contains("labelOffset")); }},
        {"a label moved away", {freeform("a", square, true)}, [](auto& c) { c.moveLabelBy(0, {0.1, 0}); }, true, true,
         [](const auto& m) { EXPECT_EQ(m[0]->metadata.dump(), R"({"labelOffset":{"dx":0.1,"dy":0.0}})"); }},
        {"an oval's label has no anchor", {oval("a", {0.1, 0.1, 0.2, 0.2})}, [](auto& c) { c.moveLabelBy(0, {0.1, 0}); },
         true, false, nullptr},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start(c.marks);
        e->pageSize = {1, 1};
        e->select(0);
        e.log.clear();
        e->beginMove();
        c.drag(e.editor);
        const int notified = static_cast<int>(e.log.size());
        EXPECT_EQ(notified > 0, c.recorded);
        EXPECT_EQ(e.effects(), (Effects{notified, 0, 0, 0}));
        c.label ? e->endLabelMove() : e->endMove();
        EXPECT_EQ(e.effects(), (Effects{notified, c.recorded ? 1 : 0, c.recorded ? 1u : 0u, 0}));
        EXPECT_EQ(e.settled.size(), c.recorded && !c.label ? 1u : 0u);
        if (c.check) c.check(e->annotations());
        if (!c.recorded) continue;
        if (!c.label) EXPECT_EQ(e.settled.front(), e->annotations()[0]);
        e->undo();
        EXPECT_EQ(e->annotations(), c.marks);
    }
}

TEST(MarkEditorManipulation, VerticesAreInsertedAndDeletedInOneStep) {
    const std::vector<MarkPoint> tri{{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}};
    const std::vector<MarkPoint> quad{{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {0.1, 0.3}};
    Json handArcs = Json::object({{"type", "polygon"}});
    std::vector<AnnotationPiece> sides;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        const MarkPoint a = quad[i];
        const MarkPoint b = quad[(i + 1) % quad.size()];
        sides.push_back(handArc(a, {(a.x + b.x) / 2 + 0.01, (a.y + b.y) / 2 + 0.01}, b));
    }
    handArcs["pieces"] = annotationPiecesToJson(sides);
    struct Case {
        const char* name;
        AnnotationPtr mark;
        std::function<void(PdfMeasurementEditorController&)> edit;
        std::size_t pointsAfter;
        std::function<void(const AnnotationPtr&)> check;
    };
    const std::vector<Case> cases = {
        {"a triangle keeps its three", freeform("a", tri, true), [](auto& c) { c.deleteVertex(0); }, 3, nullptr},
        {"a two-point polyline keeps its two", freeform("a", {{0.1, 0.1}, {0.2, 0.2}}, false),
         [](auto& c) { c.deleteVertex(1); }, 2, nullptr},
        {"a quadrilateral becomes a triangle", freeform("a", quad, true), [](auto& c) { c.deleteVertex(3); }, 3,
         nullptr},
        {"an index outside the points", freeform("a", quad, true), [](auto& c) { c.insertVertexOnEdge(4, {0.5, 0.5}); },
         4, nullptr},
        {"inserting into hand arcs drops their pieces", freeform("a", quad, true, handArcs),
         [](auto& c) { c.insertVertexOnEdge(1, {0.35, 0.2}); }, 5,
         [](const AnnotationPtr& m) {
             EXPECT_FALSE(m->metadata.contains("pieces"));
             EXPECT_EQ(pointsOf(m)[2], (MarkPoint{0.35, 0.2}));
             EXPECT_EQ(m->metadata["userCorrected"], Json(true));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.start({c.mark});
        e->pageSize = {1, 1};
        e->select(0);
        e.log.clear();
        c.edit(e.editor);
        const bool changed = c.pointsAfter != pointsOf(c.mark).size();
        EXPECT_EQ(e.effects(), changed ? (Effects{1, 1, 1, 0}) : (Effects{0, 0, 0, 0}));
        EXPECT_EQ(pointsOf(e->annotations()[0]).size(), c.pointsAfter);
        EXPECT_EQ(e.settled.size(), changed ? 1u : 0u);
        if (c.check) c.check(e->annotations()[0]);
    }
}

TEST(MarkEditorManipulation, ArcChainJointsAndBulges) {
    // A closed chain: an arc from joint 0 to joint 1, straight back.
    Editor e;
    e.start({});
    e->pageSize = {600, 800};
    e->setTool(PdfMeasureTool::arc);
    e->addArcPoint({0.2, 0.5});
    e->addArcPoint({0.3, 0.4});
    e->addArcPoint({0.4, 0.5});
    e->closeArcChain();
    ASSERT_EQ(e->annotations().size(), 1u);
    e->setTool(PdfMeasureTool::select);
    e->select(0);
    ASSERT_GT(pointsOf(e->annotations()[0]).size(), 2u);
    const auto handles = e->bulgeHandleMidpoints();
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_NEAR(handles[1].x, 0.3, 1e-12);

    e->beginMove();
    e->resizeSelectedHandle(1, {0.5, 0.5});
    e->endMove();
    const auto pieces = vondi::annotationPieces(e->annotations()[0]->metadata);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].end, (MarkPoint{0.5, 0.5}));
    EXPECT_TRUE(pieces[0].isArc);
    EXPECT_EQ(pointsOf(e->annotations()[0]), flattenAnnotationPieces(pieces, true, {600, 800}));

    // Stored pieces beyond a full turn cannot be drawn: the mark keeps its points.
    Json huge = Json::object({{"pieces", Json::array({Json::object({{"kind", "arc"},
                                                                   {"from", "hand"},
                                                                   {"start", Json::array({0.1, 0.1})},
                                                                   {"end", Json::array({0.2, 0.1})},
                                                                   {"centre", Json::array({0.15, 0.1})},
                                                                   {"sweep_degrees", 1e9}})})}});
    const std::vector<MarkPoint> plain{{0.1, 0.1}, {0.15, 0.2}, {0.2, 0.1}};
    Editor f;
    f.start({freeform("a", plain, false, huge)});
    f->pageSize = {600, 800};
    f->select(0);
    f->beginMove();
    f->resizeSelectedHandle(1, {0.15, 0.25});
    f->endMove();
    EXPECT_EQ(pointsOf(f->annotations()[0]).size(), 3u);
    EXPECT_EQ(pointsOf(f->annotations()[0])[1], (MarkPoint{0.15, 0.25}));
}

}  // namespace
}  // namespace quillory::mark_editor_test
