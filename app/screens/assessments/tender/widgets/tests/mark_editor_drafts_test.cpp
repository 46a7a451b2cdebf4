#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"

#include "app/models/traced_region.h"
#include "engine/async/clock.h"

#include <cmath>
#include <functional>

namespace quillory::mark_editor_test {
namespace {

using vondi::AnnotationPiece;
using vondi::FreeformAnnotation;
using vondi::LinearAnnotation;
using vondi::RectangleAnnotation;

std::vector<AnnotationPiece> piecesOf(const AnnotationPtr& mark) { return vondi::annotationPieces(mark->metadata); }

// One draft per row: `place` builds it (its notifications are not counted),
// `commit` ends it; the row states what the list, the history and the
// callbacks hold after it.
struct DraftCase {
    const char* name;
    PdfMeasureTool tool;
    vondi::MarkSize page;
    std::function<void(PdfMeasurementEditorController&)> place;
    std::function<void(PdfMeasurementEditorController&)> commit;
    // Empty when no mark is made.
    std::string metadataType;
    Effects effects;
    bool draftLeft;
    std::function<void(const AnnotationPtr&)> check;
};

TEST(MarkEditorDrafts, EachCommitIsOneStepThatSettlesOnce) {
    const auto drag = [](MarkPoint a, MarkPoint b) {
        return [=](PdfMeasurementEditorController& c) {
            c.beginDraft(a);
            c.updateDraft(b);
        };
    };
    const auto clicks = [](std::vector<MarkPoint> points, void (PdfMeasurementEditorController::*add)(MarkPoint)) {
        return [=](PdfMeasurementEditorController& c) {
            for (MarkPoint p : points) (c.*add)(p);
        };
    };
    const auto arcs = [&](std::vector<MarkPoint> points) {
        return clicks(std::move(points), &PdfMeasurementEditorController::addArcPoint);
    };
    const auto commitDraft = [](PdfMeasurementEditorController& c) { c.commitDraft(); };
    const vondi::MarkSize page{600, 800};
    const Effects step{1, 1, 1, 0};
    const Effects none{0, 0, 0, 0};

    const std::vector<DraftCase> cases = {
        {"a line keeps its direction", PdfMeasureTool::line, page, drag({0.2, 0.5}, {0.1, 0.5}), commitDraft, "",
         step, false,
         [](const AnnotationPtr& m) {
             const auto& l = dynamic_cast<const LinearAnnotation&>(*m);
             EXPECT_EQ(l.startPoint, (MarkPoint{0.2, 0.5}));
             EXPECT_EQ(l.endPoint, (MarkPoint{0.1, 0.5}));
             EXPECT_EQ(m->metadata.dump(), R"({"layer":"Walls"})");
         }},
        {"a rectangle normalises", PdfMeasureTool::rectangle, page, drag({0.3, 0.4}, {0.1, 0.2}), commitDraft, "",
         step, false,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(dynamic_cast<const RectangleAnnotation&>(*m).rectangle, (MarkRect{0.1, 0.2, 0.3, 0.4}));
         }},
        {"a boundary takes no layer", PdfMeasureTool::boundary, page, drag({0.1, 0.1}, {0.2, 0.2}), commitDraft,
         "boundary", step, false, [](const AnnotationPtr& m) { EXPECT_EQ(m->metadata.dump(), R"({"type":"boundary"})"); }},
        {"another tool's drag only ends", PdfMeasureTool::polygon, page, drag({0.1, 0.1}, {0.2, 0.2}), commitDraft,
         "", {1, 1, 0, 0}, false, nullptr},
        {"a circle stays round on a page that is not square", PdfMeasureTool::circle, page,
         drag({0.5, 0.5}, {0.5, 0.6}), [](PdfMeasurementEditorController& c) { c.commitCircleDraft({0.5, 0.5}, {0.5, 0.6}); },
         "circle", step, false,
         [](const AnnotationPtr& m) {
             const auto pieces = piecesOf(m);
             ASSERT_EQ(pieces.size(), 2u);
             EXPECT_NEAR(pieces[0].start.x, 0.5 + 80.0 / 600, 1e-12);
             EXPECT_NEAR(pieces[0].end.x, 0.5 - 80.0 / 600, 1e-12);
             EXPECT_EQ(pieces[1].start, pieces[0].end);
             EXPECT_EQ(pieces[1].end, pieces[0].start);
             for (const auto& p : pieces) {
                 EXPECT_EQ(p.sweepDegrees, 180);
                 EXPECT_NEAR(*p.radiusPts, 80, 1e-9);
                 EXPECT_TRUE(p.isHand());
             }
             const auto& f = dynamic_cast<const FreeformAnnotation&>(*m);
             EXPECT_TRUE(f.isClosed);
             ASSERT_EQ(f.points.size(), 32u);
             for (MarkPoint p : f.points) EXPECT_NEAR(std::hypot((p.x - 0.5) * 600, (p.y - 0.5) * 800), 80, 1e-9);
         }},
        {"a circle whose rim is its centre", PdfMeasureTool::circle, page, drag({0.5, 0.5}, {0.5, 0.5}),
         [](PdfMeasurementEditorController& c) { EXPECT_EQ(c.commitCircleDraft({0.5, 0.5}, {0.5, 0.5}), nullptr); },
         "", none, true, nullptr},
        {"a circle on a zero page", PdfMeasureTool::circle, {0, 0}, drag({0.5, 0.5}, {0.5, 0.6}),
         [](PdfMeasurementEditorController& c) { EXPECT_EQ(c.commitCircleDraft({0.5, 0.5}, {0.5, 0.6}), nullptr); },
         "", none, true, nullptr},
        {"a polygon of three", PdfMeasureTool::polygon, page,
         clicks({{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, &PdfMeasurementEditorController::addPolygonVertex),
         [](PdfMeasurementEditorController& c) { c.closePolygon(); }, "polygon", step, false,
         [](const AnnotationPtr& m) {
             EXPECT_EQ(dynamic_cast<const FreeformAnnotation&>(*m).points.size(), 3u);
             EXPECT_EQ(m->metadata.dump(), R"({"type":"polygon","layer":"Walls"})");
         }},
        {"a polygon of two does not close", PdfMeasureTool::polygon, page,
         clicks({{0.1, 0.1}, {0.2, 0.1}}, &PdfMeasurementEditorController::addPolygonVertex),
         [](PdfMeasurementEditorController& c) { c.closePolygon(); }, "", none, true, nullptr},
        {"two joints joined by an arc close", PdfMeasureTool::arc, page, arcs({{0.2, 0.5}, {0.3, 0.4}, {0.4, 0.5}}),
         [](PdfMeasurementEditorController& c) {
             EXPECT_TRUE(c.canCloseArcChain());
             c.closeArcChain();
         },
         "polygon", step, false,
         [](const AnnotationPtr& m) {
             const auto pieces = piecesOf(m);
             ASSERT_EQ(pieces.size(), 2u);
             EXPECT_TRUE(pieces[0].isArc);
             EXPECT_FALSE(pieces[1].isArc);
             EXPECT_EQ(pieces[1].end, (MarkPoint{0.2, 0.5}));
         }},
        {"two joints joined by a straight piece do not close", PdfMeasureTool::arc, page,
         arcs({{0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}}),
         [](PdfMeasurementEditorController& c) {
             EXPECT_FALSE(c.canCloseArcChain());
             c.closeArcChain();
         },
         "", none, true, nullptr},
        {"three collinear clicks finish as a straight hand piece", PdfMeasureTool::arc, page,
         arcs({{0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}}), [](PdfMeasurementEditorController& c) { c.finishArcChain(); },
         "polyline", step, false,
         [](const AnnotationPtr& m) {
             const auto pieces = piecesOf(m);
             ASSERT_EQ(pieces.size(), 1u);
             EXPECT_FALSE(pieces[0].isArc);
             EXPECT_TRUE(pieces[0].isHand());
             const auto& f = dynamic_cast<const FreeformAnnotation&>(*m);
             EXPECT_FALSE(f.isClosed);
             EXPECT_EQ(f.points, (std::vector<MarkPoint>{{0.2, 0.5}, {0.4, 0.5}}));
         }},
        {"the first joint with a through point pending closes with an arc", PdfMeasureTool::arc, page,
         arcs({{0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}, {0.3, 0.6}}),
         [](PdfMeasurementEditorController& c) {
             EXPECT_TRUE(c.canCloseArcChainOnFirstJoint());
             c.closeArcChainOnFirstJoint();
         },
         "polygon", step, false,
         [](const AnnotationPtr& m) {
             const auto pieces = piecesOf(m);
             ASSERT_EQ(pieces.size(), 2u);
             ASSERT_TRUE(pieces[1].isArc);
             EXPECT_EQ(pieces[1].end, (MarkPoint{0.2, 0.5}));
             const MarkPoint c = *pieces[1].centre;
             EXPECT_NEAR(std::hypot((0.3 - c.x) * 600, (0.6 - c.y) * 800), *pieces[1].radiusPts, 1e-9);
         }},
        {"finishing a single joint cancels", PdfMeasureTool::arc, page, arcs({{0.2, 0.5}}),
         [](PdfMeasurementEditorController& c) { c.finishArcChain(); }, "", {1, 0, 0, 0}, false, nullptr},
    };
    for (const DraftCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.layer.layer = "Walls";
        e.start({line("a", {0, 0}, {0.1, 0.1})});
        e->pageSize = c.page;
        e->setTool(c.tool);
        c.place(e.editor);
        e.log.clear();
        c.commit(e.editor);
        EXPECT_EQ(e.effects(), c.effects);
        EXPECT_EQ(e->hasDraft(), c.draftLeft);
        const bool made = c.effects.undo == 1;
        ASSERT_EQ(e->annotations().size(), made ? 2u : 1u);
        ASSERT_EQ(e.settled.size(), made ? 1u : 0u);
        if (!made) continue;
        const AnnotationPtr mark = e->annotations().back();
        EXPECT_EQ(e.settled.front(), mark);
        EXPECT_EQ(mark->referenceSize, c.page);
        EXPECT_EQ(e->selectedIndex(), std::nullopt);
        if (!c.metadataType.empty()) EXPECT_EQ(mark->metadata.value("type", std::string()), c.metadataType);
        if (c.check) c.check(mark);
        e->undo();
        EXPECT_EQ(idsOf(e->annotations()), (std::vector<std::string>{"a"}));
        EXPECT_FALSE(e->hasDraft());
        EXPECT_EQ(e.settled.size(), 1u);
    }
}

TEST(MarkEditorDrafts, CornersAreHandedOverOnlyFromThree) {
    Editor e;
    e.start({});
    e->setTool(PdfMeasureTool::corner);
    e->addPolygonVertex({0.1, 0.1});
    e->addPolygonVertex({0.2, 0.1});
    e.log.clear();
    EXPECT_TRUE(e->takeDraftCorners().empty());
    EXPECT_EQ(e->draftCorners().size(), 2u);
    EXPECT_EQ(e.effects(), (Effects{0, 0, 0, 0}));

    e->addPolygonVertex({0.2, 0.2});
    e.log.clear();
    EXPECT_EQ(e->takeDraftCorners(), (std::vector<MarkPoint>{{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}));
    EXPECT_FALSE(e->hasDraft());
    EXPECT_EQ(e->draftCursor(), std::nullopt);
    EXPECT_EQ(e.effects(), (Effects{1, 0, 0, 0}));
}

TEST(MarkEditorDrafts, NewIdsComeFromTheClock) {
    engine::ScopedVirtualClock clock;
    clock->advance(std::chrono::milliseconds(7));
    Editor e;
    e.start({});
    e->setTool(PdfMeasureTool::line);
    e->beginDraft({0.1, 0.1});
    e->commitDraft();
    ASSERT_EQ(e->annotations().size(), 1u);
    EXPECT_EQ(e->annotations()[0]->id, "annotation_0_1767225600007");
}

// ---- Piece geometry ----

TEST(AnnotationPieceGeometry, FittingFlatteningAndRefitting) {
    const vondi::MarkSize unit{1, 1};
    EXPECT_EQ(fitArcThroughPoints({0, 0}, {0.5, 0}, {1, 0}, unit), std::nullopt);
    EXPECT_EQ(fitArcThroughPoints({0, 0}, {0, 0}, {1, 0}, unit), std::nullopt);
    EXPECT_EQ(fitArcThroughPoints({0, 0}, {0.5, 0.5}, {1, 0}, {0, 1}), std::nullopt);
    const auto half = fitArcThroughPoints({0, 0}, {0.5, 0.5}, {1, 0}, unit);
    ASSERT_TRUE(half);
    EXPECT_NEAR(std::fabs(half->sweepDegrees), 180, 1e-9);
    EXPECT_NEAR(*half->radiusPts, 0.5, 1e-12);
    EXPECT_NEAR(*half->radiusEndpointErrorPts, 0, 1e-12);
    EXPECT_EQ(half->from, "hand");

    struct Flat {
        const char* name;
        double sweep;
        bool closed;
        std::size_t points;
    };
    for (const Flat& f : {Flat{"a quarter turn", 90, true, 8}, Flat{"ten degrees", 10, true, 1},
                          Flat{"open adds the end", 90, false, 9}, Flat{"more than a turn", 1e9, true, 0},
                          Flat{"no number", kNaN, true, 0}}) {
        SCOPED_TRACE(f.name);
        AnnotationPiece arc;
        arc.isArc = true;
        arc.start = {1, 0.5};
        arc.centre = MarkPoint{0.5, 0.5};
        arc.sweepDegrees = f.sweep;
        arc.from = "hand";
        EXPECT_EQ(flattenAnnotationPieces({arc}, f.closed, unit).size(), f.points);
    }
    EXPECT_TRUE(flattenAnnotationPieces({}, false, unit).empty());

    const std::vector<MarkPoint> points{{0, 0}, {1, 0}, {1, 1}};
    AnnotationPiece line;
    line.from = "recovered";
    std::vector<AnnotationPiece> three(3, line);
    three[0] = *half;
    EXPECT_EQ(refitHandPieces(three, points, false, unit), std::nullopt);
    const auto closed = refitHandPieces(three, points, true, unit);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->back().end, points.front());
    EXPECT_TRUE((*closed)[0].isArc);
    EXPECT_EQ((*closed)[1].from, "recovered");
    // The old half-way point now lies on the new chord: the arc falls back to a line.
    const auto flat = refitHandPieces({*half}, {{0, 0.5}, {1, 0.5}}, false, unit);
    ASSERT_TRUE(flat);
    EXPECT_FALSE((*flat)[0].isArc);
    EXPECT_EQ((*flat)[0].from, "hand");
}

TEST(AnnotationPieceGeometry, ProvenanceAndLabelOffset) {
    AnnotationPiece hand;
    hand.start = {0, 0};
    hand.end = {1, 1};
    hand.from = "hand";
    AnnotationPiece traced = hand;
    traced.from = "trace";
    const auto withPieces = [](std::vector<AnnotationPiece> pieces) {
        Json metadata = Json::object({{"type", "polygon"}, {"holes", Json::array()}, {"curves", Json::array()}});
        metadata["pieces"] = annotationPiecesToJson(pieces);
        metadata["layer"] = "L";
        return metadata;
    };
    const Json mixed = metadataWithoutTraceProvenance(withPieces({hand, traced}));
    EXPECT_EQ(mixed.dump(), R"({"type":"polygon","layer":"L","userCorrected":true})");
    const Json handOnly = metadataWithoutTraceProvenance(withPieces({hand}));
    EXPECT_TRUE(handOnly.contains("pieces"));
    EXPECT_FALSE(handOnly.contains("holes"));
    EXPECT_EQ(handOnly["userCorrected"], Json(true));

    const Json offset = withAnnotationLabelOffset(Json::object({{"type", "x"}}), {0, 0.01});
    EXPECT_EQ(offset.dump(), R"({"type":"x","labelOffset":{"dx":0.0,"dy":0.01}})");
    EXPECT_EQ(withAnnotationLabelOffset(offset, {0, 0}).dump(), R"({"type":"x"})");
}

}  // namespace
}  // namespace quillory::mark_editor_test
