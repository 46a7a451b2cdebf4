/*
 * Paints the state of a mark editor onto a canvas that records each fill, stroke and text, then
 * checks colours, sizes, positions and order against worked numbers. Most cases run through a
 * table: a function sets up a fresh scene, the scene is painted whole, and a second function
 * inspects the recording, sometimes changing the scene and painting again. Recorded items are told
 * apart by their exact colour, alpha included, so the palette and the opacities are part of what
 * is tested. Further tests compare the static and dynamic halves with the whole, decide when two
 * painters differ enough to repaint, and read pixels back from a real Cairo surface.
 */
#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"

#include "app/screens/assessments/tender/widgets/tests/mark_editor_fixture.h"
#include "testing/recording_canvas.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace quillory {
namespace {

using namespace mark_editor_test;
using testing_support::RecordingCanvas;
using vondi::CanvasPath;
using vondi::CanvasPoint;
using vondi::CanvasRect;
using vondi::MarkSize;

// The three colours differ from one another, so a fill or stroke can be put down to its role by
// colour alone.
constexpr std::uint32_t kPrimary = 0xFF1E88E5u;
constexpr std::uint32_t kArea = 0xFFF59E0Bu;
constexpr std::uint32_t kLength = 0xFF3B82F6u;
// Page fractions turn into pixels by 1000 across and 700 down, so (0.1, 0.1) lies at (100, 70).
// The scenes use the same size for the page, so one page unit is one pixel.
constexpr MarkSize kCanvas{1000, 700};

std::uint32_t alpha(std::uint32_t color, double a) { return vondi::withOpacity(color, a); }

EditOverlayPainterInputs baseInputs() {
    EditOverlayPainterInputs in;
    in.primaryColor = kPrimary;
    in.areaLabelColor = kArea;
    in.lengthLabelColor = kLength;
    return in;
}

// The box every point of the path can reach: arcs by their circle.
CanvasRect bounds(const CanvasPath& path) {
    // Starts inside out so that the first point sets all four sides. A path without points returns
    // this inverted box, so check that something was drawn before using the result.
    CanvasRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    const auto grow = [&](double x, double y) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y), r.right = std::max(r.right, x),
        r.bottom = std::max(r.bottom, y);
    };
    for (const CanvasPath::Op& op : path.ops()) {
        switch (op.verb) {
        case CanvasPath::Verb::moveTo:
        case CanvasPath::Verb::lineTo: grow(op.v[0], op.v[1]); break;
        // Control points are counted too, so the box may be larger than the curve itself.
        case CanvasPath::Verb::curveTo: grow(op.v[0], op.v[1]), grow(op.v[2], op.v[3]), grow(op.v[4], op.v[5]); break;
        case CanvasPath::Verb::arc:
        // An arc holds its centre in the first two values and its radius in the third. The whole
        // circle is taken whatever the angles, which is exact for the full discs and rings here.
        case CanvasPath::Verb::arcNegative: grow(op.v[0] - op.v[2], op.v[1] - op.v[2]), grow(op.v[0] + op.v[2], op.v[1] + op.v[2]); break;
        case CanvasPath::Verb::close: break;
        }
    }
    return r;
}

// Curves and arcs add nothing to this list. For a dashed stroke it gives the start and end of each
// dash in turn, two points a dash.
std::vector<CanvasPoint> pointsOf(const CanvasPath& path) {
    std::vector<CanvasPoint> points;
    for (const CanvasPath::Op& op : path.ops()) {
        if (op.verb == CanvasPath::Verb::moveTo || op.verb == CanvasPath::Verb::lineTo) points.push_back({op.v[0], op.v[1]});
    }
    return points;
}

// A circle path's radius, or -1 for another path.
double radiusOf(const CanvasPath& path) {
    // Just the first step is looked at, so this suits paths that consist of one arc.
    if (path.ops().empty() || path.ops()[0].verb != CanvasPath::Verb::arc) return -1;
    return path.ops()[0].v[2];
}

// One paint of a controller's state on the recorder.
struct Scene {
    // The arrow on this wrapper reaches the controller, while its editor member is what the
    // painter and Access are handed.
    Editor e;
    EditOverlayPainterInputs in = baseInputs();

    Scene() {
        // Both sizes have to be set before painting: the canvas size places the marks, and the
        // page size goes into turning pixels into millimetres.
        e->pageSize = {1000, 700};
        e->viewSize = kCanvas;
    }
    // A new painter is made at each call, so a case can change the editor or the inputs and paint
    // again to see the effect.
    RecordingCanvas paint() {
        RecordingCanvas canvas;
        EditOverlayPainter(e.editor, in).paint(canvas, kCanvas);
        return canvas;
    }
    // Leaves out the marks and the other static layers, which lets a case expect an empty canvas
    // while the page still holds marks.
    RecordingCanvas paintDynamic() {
        RecordingCanvas canvas;
        EditOverlayPainter(e.editor, in).paintDynamic(canvas, kCanvas);
        return canvas;
    }
};

// Matches the full colour with its alpha, so half-opaque primary is not found when looking for
// solid primary. The pointers lead into the canvas, which has to outlive the list.
std::vector<const RecordingCanvas::Stroke*> strokesIn(const RecordingCanvas& c, std::uint32_t color) {
    std::vector<const RecordingCanvas::Stroke*> found;
    for (const auto& s : c.strokes())
        if (s.stroke.color == color) found.push_back(&s);
    return found;
}

// The same exact match for fills, in the order they were painted; the pointers again depend on the
// canvas.
std::vector<const RecordingCanvas::Fill*> fillsIn(const RecordingCanvas& c, std::uint32_t color) {
    std::vector<const RecordingCanvas::Fill*> found;
    for (const auto& f : c.fills())
        if (f.color == color) found.push_back(&f);
    return found;
}

// Texts in paint order, so comparing the list checks the order as well as the words.
std::vector<std::string> texts(const RecordingCanvas& c) {
    std::vector<std::string> out;
    for (const auto& t : c.textRuns()) out.push_back(t.text);
    return out;
}

// A thickness of 0 is the default; a case that checks the width of the band passes its own.
DrawingCandidate wall(std::string id, std::vector<MarkPoint> chain, double thicknessMM = 0) {
    DrawingCandidate c;
    c.id = std::move(id);
    c.kind = CandidateKind::wall;
    c.chain = std::move(chain);
    c.thicknessMM = thicknessMM;
    c.filable = true;
    return c;
}

// The label point is given apart from the outline, so a test can tell that the text is centred on
// it. The default area reads 12.50 m² when painted.
PageSpace space(std::int64_t index, std::vector<MarkPoint> points, MarkPoint label, double areaM2 = 12.5) {
    PageSpace s;
    s.index = index;
    s.points = std::move(points);
    s.labelPoint = label;
    s.areaM2 = areaM2;
    return s;
}

// ---- Paint order ----

// Each layer's drawing lies in a column of its own, 100 px wide, on a page
// 1500 px across; the marks are green wherever they are.
constexpr MarkSize kWide{1500, 100};
// No other layer uses this green, so marks can be recognised even when they lie in a column of a
// later layer.
constexpr std::uint32_t kMarkGreen = 0xFF00AA00u;
// Takes a column and a place in pixels within it. Column 4 with x 20 and y 20 is (420 / 1500,
// 0.2), which is drawn at (420, 20).
MarkPoint col(double column, double x, double y) { return {(column * 100 + x) / 1500, y / 100}; }

// A closed outline 60 px on a side, set 20 px in from the edges of its column, so that line widths
// and handles stay inside it.
std::shared_ptr<vondi::FreeformAnnotation> square(std::string id, int column) {
    auto mark = freeform(std::move(id), {col(column, 20, 20), col(column, 80, 20), col(column, 80, 80), col(column, 20, 80)}, true);
    mark->paint = {.color = kMarkGreen, .strokeWidth = 2};
    return mark;
}

// The layer an op belongs to: the veil, a mark, or its column.
int layerOf(const RecordingCanvas& c, const RecordingCanvas::Op& op) {
    CanvasRect box;
    std::uint32_t color = 0;
    // The index of an op counts within its own kind, so it has to be looked up in the matching
    // list. Text keeps colour 0 and is therefore sorted by its column.
    if (op.kind == RecordingCanvas::Kind::fill) box = bounds(c.fills()[op.index].path), color = c.fills()[op.index].color;
    else if (op.kind == RecordingCanvas::Kind::stroke) box = bounds(c.strokes()[op.index].path), color = c.strokes()[op.index].stroke.color;
    else box = c.textRuns()[op.index].box;
    // Nothing else is filled across the full 1500 px, so the width alone marks the veil.
    if (op.kind == RecordingCanvas::Kind::fill && box.width() >= kWide.width) return 1;
    // Alpha is masked off, since a mark may be filled more faintly than it is outlined.
    if ((color & 0xFFFFFF) == (kMarkGreen & 0xFFFFFF)) return 2;
    // A box centred at x 450 gives 4.5, rounded down to column 4.
    return static_cast<int>(std::floor(box.center().x / 100));
}

TEST(EditOverlayPainter, PaintsItsLayersInOrderAndStaticThenDynamicIsTheWhole) {
    // Both tools are needed to see every layer: the select tool shows the wall bands and the
    // candidates tool the candidates, not both at once.
    for (const bool candidatesTool : {true, false}) {
        SCOPED_TRACE(candidatesTool ? "candidates tool" : "select tool with the walls view");
        Editor e;
        e->pageSize = {1500, 100};
        e->viewSize = kWide;
        auto moved = square("moved", 3);
        // Started without a scale or a paper format, so the marks carry no measurement text that
        // would be sorted into a column out of turn.
        e.start({moved, square("combined", 11), square("boxed", 12), square("selected", 13)}, std::nullopt, std::nullopt);
        e->setTool(candidatesTool ? PdfMeasureTool::candidates : PdfMeasureTool::select);
        // The mark now lies in column 2 while its starting shape was in column 3. The outline of
        // the old shape is thus told from the mark itself.
        Access::put(e.editor, 0, square("moved", 2));  // was in column 3
        e->setPageSpaces(PageSpacesResult{.success = true, .spaces = {space(1, {col(4, 20, 20), col(4, 80, 20), col(4, 50, 80)}, col(4, 50, 50))}});
        DrawingCandidatesResult candidates;
        candidates.scaleDenominator = 100;
        // The same wall is laid in column 6 or 5 depending on the tool, so the layer it is painted
        // in shows in the expected list.
        candidates.candidates = {wall("w1", {col(candidatesTool ? 6 : 5, 20, 50), col(candidatesTool ? 6 : 5, 80, 50)})};
        e->setCandidates(candidates);
        e->setWallsView(true);
        // The draft vertices are put in directly, as neither of the two tools tested here is a
        // drawing tool.
        Access::placeVertex(e.editor, col(7, 20, 50));
        Access::placeVertex(e.editor, col(7, 80, 50));
        e->setPendingPick(col(8, 50, 50));
        e->toggleCombinePick("combined");
        // The box spans column 12 from top to bottom, so it picks the mark named boxed and none of
        // the others.
        e->pickIn({col(12, 0, 0).x, 0, col(12, 99, 0).x, 1});
        // Index 3 is the mark in column 13, whose handles make up that layer.
        e->select(3);
        EditOverlayPainterInputs in = baseInputs();
        // The path and both boxes are given in canvas pixels, unlike the marks, which use page
        // fractions; x 920 to 980 falls in column 9.
        in.setPath(std::make_shared<std::vector<CanvasPoint>>(std::vector<CanvasPoint>{{920, 50}, {980, 50}}));
        in.toolBox = CanvasRect{1020, 20, 1080, 80};
        in.selectBox = CanvasRect{1220, 10, 1290, 90};
        in.snapTarget = CandidateSnap{SnapKind::vertex, col(14, 50, 50)};
        const EditOverlayPainter painter(e.editor, in);

        RecordingCanvas whole;
        painter.paint(whole, kWide);
        std::vector<int> layers;
        for (const auto& op : whole.ops()) {
            const int layer = layerOf(whole, op);
            // Runs of one layer fold into a single entry. A layer painted in two separate places
            // would be listed twice and fail the comparison.
            if (layers.empty() || layers.back() != layer) layers.push_back(layer);
        }
        // The lists differ in the 5 and the 6 alone, and the numbers rise throughout because the
        // columns were numbered in paint order.
        const std::vector<int> expected = candidatesTool ? std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}
                                                         : std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14};
        EXPECT_EQ(layers, expected);

        RecordingCanvas split;
        // Both halves go onto one recorder, so together they must give the same ops in the same
        // order as the whole painting.
        painter.paintStatic(split, kWide);
        const std::size_t staticOps = split.ops().size();
        painter.paintDynamic(split, kWide);
        // Stops the test on a different count, as the loop below indexes both lists.
        ASSERT_EQ(split.ops().size(), whole.ops().size());
        for (std::size_t i = 0; i < whole.ops().size(); ++i) EXPECT_EQ(layerOf(split, split.ops()[i]), layerOf(whole, whole.ops()[i])) << i;
        // The static half ends with the candidates, layer 6; a draft or pick found in it would be
        // frozen into the kept image.
        for (std::size_t i = 0; i < staticOps; ++i) EXPECT_LE(layerOf(split, split.ops()[i]), 6) << i;
    }
}

TEST(EditOverlayPainter, PaintOnlyDrawsTheDraggedMarksAndTheStaticImageLeavesThemOut) {
    Scene s;
    // The two marks get colours of their own, so what was left out can be read from the strokes.
    auto a = rect("a", {0.1, 0.1, 0.2, 0.2});
    auto b = rect("b", {0.5, 0.5, 0.6, 0.6});
    a->paint.color = 0xFF00AA00u;
    b->paint.color = 0xFFAA0000u;
    s.e.start({a, b});
    const EditOverlayPainter painter(s.e.editor, s.in);
    RecordingCanvas kept, dragged;
    // The same list has opposite meanings in these two calls: here it names the marks to leave
    // out, in the next the only ones to draw. Together they cover each mark once.
    painter.paintStatic(kept, kCanvas, {b});
    painter.paintOnly(dragged, kCanvas, {b});
    // Compares the colour without its alpha, so a fainter stroke of the mark would be found as
    // well.
    const auto hasColour = [](const RecordingCanvas& c, std::uint32_t rgb) {
        return std::any_of(c.strokes().begin(), c.strokes().end(), [&](const auto& st) { return (st.stroke.color & 0xFFFFFF) == (rgb & 0xFFFFFF); });
    };
    EXPECT_TRUE(hasColour(kept, 0xFF00AA00u));
    EXPECT_FALSE(hasColour(kept, 0xFFAA0000u));
    EXPECT_TRUE(hasColour(dragged, 0xFFAA0000u));
    EXPECT_FALSE(hasColour(dragged, 0xFF00AA00u));
    EXPECT_FALSE(dragged.textRuns().empty()) << "the dragged mark keeps its label";
}

// ---- Drafts, selection and handles ----

struct Case {
    const char* name;
    // Runs before painting and may change both the editor and the inputs of the scene.
    std::function<void(Scene&)> given;
    // Gets the finished recording. The scene comes with it so that a case can ask the editor for
    // its state or paint again.
    std::function<void(const RecordingCanvas&, Scene&)> expect;
};

// Works the expected label out with the shared measuring functions, at 1:100 on A1, which is what
// a scene started with the defaults uses. The length is given in canvas pixels.
std::string segmentText(double px) {
    const double mm = vondi::pixelsToMM(kCanvas, "A1", kCanvas, px, 100, vondi::pdfPhysicalPageSizeMM({1000, 700}));
    return vondi::formatMeasurement(mm);
}

TEST(EditOverlayPainter, DraftsSelectionAndHandles) {
    const std::uint32_t white70 = alpha(0xFFFFFFFFu, 0.7);
    const std::vector<Case> cases = {
        {"the walls veil alone",
         [](Scene& s) { s.e.start({}); s.e->setWallsView(true); },
         [&](const RecordingCanvas& c, Scene&) {
             // A page without marks and with nothing else under way leaves exactly one op, the
             // fill over the whole canvas.
             ASSERT_EQ(c.ops().size(), 1u);
             ASSERT_EQ(c.fills().size(), 1u);
             EXPECT_EQ(c.fills()[0].color, white70);
             EXPECT_EQ(bounds(c.fills()[0].path), (CanvasRect{0, 0, 1000, 700}));
         }},
        {"no draft mark before the draft has an end",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::rectangle);
             s.e->beginDraft({0.2, 0.2});
             // The end is cleared directly to reach the state between the press and the first
             // move, where a shape cannot be built yet.
             Access::setDraftEnd(s.e.editor, std::nullopt);
         },
         [](const RecordingCanvas& c, Scene& s) {
             EXPECT_TRUE(c.ops().empty());
             // The draft is null in this state, so whoever asks for it has to check.
             EXPECT_EQ(EditOverlayPainter(s.e.editor, s.in).draftAnnotation(), nullptr);
         }},
        {"the circle preview is sized in page fractions",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::circle);
             s.e->beginDraft({0.5, 0.5});
             // The radius is 0.1 of the page on both axes. On this canvas that makes an ellipse of
             // 0.2 × 1000 = 200 by 0.2 × 700 = 140 pixels.
             s.e->updateDraft({0.6, 0.5});
         },
         [](const RecordingCanvas& c, Scene& s) {
             ASSERT_FALSE(c.strokes().empty());
             const CanvasRect box = bounds(c.strokes()[0].path);
             EXPECT_NEAR(box.width(), 200, 1e-9);
             EXPECT_NEAR(box.height(), 140, 1e-9);
             const auto draft = EditOverlayPainter(s.e.editor, s.in).draftAnnotation();
             ASSERT_NE(draft, nullptr);
             EXPECT_EQ(draft->id, "_draft");
             // The preview takes the drawing colour of the editor, so it looks like the mark it
             // will become.
             EXPECT_EQ(draft->paint.color, s.e->drawColor());
             EXPECT_EQ(draft->paint.strokeWidth, 3.0f);
         }},
        {"one polygon vertex with a cursor: a dot and a rubber band, no closing ring",
         [](Scene& s) {
             s.e.start({}, std::nullopt, std::nullopt);
             s.e->setTool(PdfMeasureTool::polygon);
             s.e->addPolygonVertex({0.1, 0.1});
             s.e->updatePolygonCursor({0.3, 0.1});
         },
         [](const RecordingCanvas& c, Scene& s) {
             const std::uint32_t color = s.e->drawColor();
             // The rubber band has half the opacity of the draft, which is what separates it from
             // the outline in these lists.
             const auto bands = strokesIn(c, alpha(color, 0.5));
             ASSERT_EQ(bands.size(), 1u);
             EXPECT_EQ(bands[0]->stroke.width, 2.0);
             // It runs from the vertex at (0.1, 0.1) to the cursor at (0.3, 0.1).
             EXPECT_EQ(pointsOf(bands[0]->path), (std::vector<CanvasPoint>{{100, 70}, {300, 70}}));
             const auto dots = fillsIn(c, color);
             ASSERT_EQ(dots.size(), 1u);
             EXPECT_EQ(radiusOf(dots[0]->path), 4);
             // A radius of 14 is the closing ring, which must not show while there are too few
             // vertices to close a shape.
             for (const auto* st : strokesIn(c, color)) EXPECT_NE(radiusOf(st->path), 14);
         }},
        {"three polygon vertices: the closing ring around the first",
         [](Scene& s) {
             s.e.start({}, std::nullopt, std::nullopt);
             s.e->setTool(PdfMeasureTool::polygon);
             for (MarkPoint p : {MarkPoint{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}}) s.e->addPolygonVertex(p);
         },
         [](const RecordingCanvas& c, Scene& s) {
             const auto rings = strokesIn(c, s.e->drawColor());
             ASSERT_EQ(rings.size(), 2u);  // the outline, then the ring
             EXPECT_EQ(rings[1]->stroke.width, 1.5);
             EXPECT_EQ(radiusOf(rings[1]->path), 14);
             EXPECT_EQ(bounds(rings[1]->path).center(), (CanvasPoint{100, 70}));
             EXPECT_EQ(rings[0]->stroke.cap, vondi::CanvasLineCap::round);
             // One dot for each vertex; the ring is a stroke and adds no fill.
             EXPECT_EQ(fillsIn(c, s.e->drawColor()).size(), 3u);
         }},
        {"three corners of the corner tool: the closing ring as well",
         [](Scene& s) {
             s.e.start({}, std::nullopt, std::nullopt);
             s.e->setTool(PdfMeasureTool::corner);
             // This tool collects its points through the same call as the polygon tool, so it gets
             // the same closing ring.
             for (MarkPoint p : {MarkPoint{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}}) s.e->addPolygonVertex(p);
         },
         [](const RecordingCanvas& c, Scene& s) {
             const auto strokes = strokesIn(c, s.e->drawColor());
             ASSERT_FALSE(strokes.empty());
             // The ring is the last stroke in the draft colour, so it lies above the outline.
             EXPECT_EQ(radiusOf(strokes.back()->path), 14);
         }},
        {"an arc piece: 17 flattened points, the chord labelled, the ring as the chain can close",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::arc);
             // Start, a point to pass through, then the end: three points make one piece of the
             // chain.
             s.e->addArcPoint({0.2, 0.5});
             s.e->addArcPoint({0.3, 0.4});
             s.e->addArcPoint({0.4, 0.5});
         },
         [](const RecordingCanvas& c, Scene& s) {
             const auto strokes = strokesIn(c, s.e->drawColor());
             ASSERT_FALSE(strokes.empty());
             const std::vector<CanvasPoint> outline = pointsOf(strokes[0]->path);
             // Sixteen steps along the arc give 17 points, with both ends included.
             ASSERT_EQ(outline.size(), 17u);
             EXPECT_NEAR(outline.back().x, 400, 1e-6);
             EXPECT_NEAR(outline.back().y, 350, 1e-6);
             // Index 8 is halfway along the 17 points. Canvas y grows downwards, so a value below
             // 300 lies above the chord at 350.
             EXPECT_LT(outline[8].y, 350 - 50);  // bowed up through the middle point
             // The label gives the straight distance between the ends, 0.2 of 1000 px, and not the
             // longer way along the arc.
             EXPECT_EQ(texts(c), std::vector<std::string>{segmentText(200)});
             ASSERT_TRUE(s.e->canCloseArcChainOnFirstJoint());
             EXPECT_EQ(radiusOf(strokes.back()->path), 14);
         }},
        {"an arc chain of one joint and a through point: no ring",
         [](Scene& s) {
             s.e.start({}, std::nullopt, std::nullopt);
             s.e->setTool(PdfMeasureTool::arc);
             // Only the first of these is a joint; the second is the point the arc will pass
             // through.
             for (MarkPoint p : {MarkPoint{0.2, 0.5}, {0.3, 0.4}}) s.e->addArcPoint(p);
         },
         [](const RecordingCanvas& c, Scene& s) {
             ASSERT_FALSE(s.e->canCloseArcChainOnFirstJoint());
             for (const auto* st : strokesIn(c, s.e->drawColor())) EXPECT_NE(radiusOf(st->path), 14);
             // The one filled dot belongs to the joint, so the through point gets none in this
             // colour.
             EXPECT_EQ(fillsIn(c, s.e->drawColor()).size(), 1u);
         }},
        {"segment labels: under 8 px none, from 8 px each at 13 px, overlapping allowed",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::polygon);
             // The steps are 7.9 px, then from 0.2579 to 0.26591 and on to 0.27392, 8.01 px each.
             // Just the last two reach the limit.
             for (MarkPoint p : {MarkPoint{0.25, 0.1}, {0.2579, 0.1}, {0.25791 + 0.008, 0.1}, {0.25792 + 0.016, 0.1}}) {
                 s.e->addPolygonVertex(p);
             }
         },
         [](const RecordingCanvas& c, Scene&) {
             // 7.9 px, then two segments of 8 px whose chips overlap.
             ASSERT_EQ(c.textRuns().size(), 2u);
             for (const auto& run : c.textRuns()) EXPECT_EQ(run.text, segmentText(8.01));
             // Overlapping labels are both kept, so a label must not be dropped to make room for
             // its neighbour.
             EXPECT_TRUE(c.textRuns()[0].box.overlaps(c.textRuns()[1].box));
             // Chips may be painted solid or see-through, so solid ones are counted first and
             // fainter ones of the same colour added.
             EXPECT_EQ(fillsIn(c, kLength).size() + [&] {
                 std::size_t n = 0;
                 for (const auto& f : c.fills()) n += (f.color & 0xFFFFFF) == (kLength & 0xFFFFFF) && f.color != kLength;
                 return n;
             }(), 2u) << "two chips in the length colour";
         }},
        {"a segment of 8 px is labelled",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::polygon);
             // The step is 0.008 of 1000 px, right at the limit, where a label is already due.
             for (MarkPoint p : {MarkPoint{0.25, 0.1}, {0.258, 0.1}}) s.e->addPolygonVertex(p);
         },
         [](const RecordingCanvas& c, Scene&) { EXPECT_EQ(c.textRuns().size(), 1u); }},
        {"no segment labels without a paper format",
         [](Scene& s) {
             // The scale is there but the paper format is not, so a distance on the canvas cannot
             // be turned into millimetres.
             s.e.start({}, 100, std::nullopt);
             s.e->setTool(PdfMeasureTool::polygon);
             for (MarkPoint p : {MarkPoint{0.1, 0.1}, {0.5, 0.1}}) s.e->addPolygonVertex(p);
         },
         [](const RecordingCanvas& c, Scene&) { EXPECT_TRUE(c.textRuns().empty()); }},
        {"no segment labels when the scale gives no positive length",
         [](Scene& s) {
             // With a scale of 0 every length comes out as 0, and a label reading zero would say
             // nothing.
             s.e.start({}, 0, "A1");
             s.e->setTool(PdfMeasureTool::polygon);
             for (MarkPoint p : {MarkPoint{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}}) s.e->addPolygonVertex(p);
         },
         [](const RecordingCanvas& c, Scene&) { EXPECT_TRUE(c.textRuns().empty()); }},
        {"the pending pick ring",
         [](Scene& s) { s.e.start({}); s.e->setPendingPick(MarkPoint{0.5, 0.5}); },
         [](const RecordingCanvas& c, Scene& s) {
             ASSERT_EQ(c.strokes().size(), 1u);
             EXPECT_EQ(c.strokes()[0].stroke.color, s.e->drawColor());
             EXPECT_EQ(c.strokes()[0].stroke.width, 2.0);
             // The ring is the only stroke, so a pick that is waiting for its reply adds no dot or
             // text.
             EXPECT_EQ(radiusOf(c.strokes()[0].path), 9);
         }},
        {"a one-point path is a disc twice the fill brush across",
         [](Scene& s) {
             s.e.start({});
             s.in.setPath(std::make_shared<std::vector<CanvasPoint>>(std::vector<CanvasPoint>{{50, 60}}));
             // Given in canvas pixels, like the points of the path.
             s.in.pathWidth = 24;
         },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_EQ(c.strokes().size(), 1u);
             const auto& st = c.strokes()[0];
             EXPECT_EQ(st.stroke.color, alpha(kPrimary, 0.22));
             EXPECT_EQ(st.stroke.width, 24);
             // The radius must be 12: the stroke of 24 then reaches from the centre out to 24,
             // which leaves no hole and makes a disc 48 across.
             EXPECT_EQ(radiusOf(st.path) * 2 + st.stroke.width, 48);
         }},
        {"a tool box of zero width draws nothing",
         [](Scene& s) { s.e.start({}); s.in.toolBox = CanvasRect{100, 100, 100, 200}; },
         [](const RecordingCanvas& c, Scene&) { EXPECT_TRUE(c.ops().empty()); }},
        {"a tool box: a light fill, then dashes 6 on 4 off from top, right, bottom, left",
         [](Scene& s) { s.e.start({}); s.in.toolBox = CanvasRect{100, 100, 125, 120}; },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_EQ(c.fills().size(), 1u);
             EXPECT_EQ(c.fills()[0].color, alpha(kPrimary, 0.08));
             ASSERT_EQ(c.strokes().size(), 4u);
             // Each side starts its pattern afresh at its own corner and runs clockwise. The top
             // is 25 px long, so its third dash begins at 120 and is cut at 125; the right side is
             // 20 px long and ends in a gap, so it has two dashes.
             const std::vector<std::vector<CanvasPoint>> sides = {
                 {{100, 100}, {106, 100}, {110, 100}, {116, 100}, {120, 100}, {125, 100}},
                 {{125, 100}, {125, 106}, {125, 110}, {125, 116}},
                 {{125, 120}, {119, 120}, {115, 120}, {109, 120}, {105, 120}, {100, 120}},
                 {{100, 120}, {100, 114}, {100, 110}, {100, 104}},
             };
             for (std::size_t i = 0; i < 4; ++i) {
                 EXPECT_EQ(c.strokes()[i].stroke.width, 1.5);
                 const auto got = pointsOf(c.strokes()[i].path);
                 // The count is checked first, as the points are then compared one by one at the
                 // same index.
                 ASSERT_EQ(got.size(), sides[i].size()) << i;
                 for (std::size_t k = 0; k < got.size(); ++k) {
                     EXPECT_NEAR(got[k].x, sides[i][k].x, 1e-9) << i << "/" << k;
                     EXPECT_NEAR(got[k].y, sides[i][k].y, 1e-9) << i << "/" << k;
                 }
             }
         }},
        {"box picks: a line as a 2 px line, a rectangle through its corners in turn, filled",
         [](Scene& s) {
             s.e.start({line("l", {0.1, 0.1}, {0.2, 0.1}), rect("r", {0.3, 0.3, 0.4, 0.5})});
             // The box covers the whole page, so both marks are picked.
             s.e->pickIn({0, 0, 1, 1});
         },
         [](const RecordingCanvas& c, Scene& s) {
             RecordingCanvas marks;
             // The static half is painted by itself to learn how many ops the marks take. They
             // come first in the whole painting, so skipping that many leaves just the pick
             // outlines.
             EditOverlayPainter(s.e.editor, s.in).paintStatic(marks, kCanvas);
             const std::size_t skip = marks.ops().size();
             std::vector<RecordingCanvas::Op> mine(c.ops().begin() + static_cast<std::ptrdiff_t>(skip), c.ops().end());
             // One stroke for the line, then a fill and a stroke for the rectangle.
             ASSERT_EQ(mine.size(), 3u);
             const auto& lineStroke = c.strokes()[mine[0].index];
             EXPECT_EQ(lineStroke.stroke.color, kPrimary);
             EXPECT_EQ(lineStroke.stroke.width, 2);
             EXPECT_EQ(pointsOf(lineStroke.path), (std::vector<CanvasPoint>{{100, 70}, {200, 70}}));
             ASSERT_EQ(mine[1].kind, RecordingCanvas::Kind::fill);
             EXPECT_EQ(c.fills()[mine[1].index].color, alpha(kPrimary, 0.2));
             // The corners follow from the fractions: 0.3 and 0.4 of 1000 across, 0.3 and 0.5 of
             // 700 down.
             EXPECT_EQ(pointsOf(c.fills()[mine[1].index].path),
                       (std::vector<CanvasPoint>{{300, 210}, {400, 210}, {400, 350}, {300, 350}}));
             EXPECT_EQ(c.strokes()[mine[2].index].stroke.width, 2);
         }},
        {"handles: discs of 6 under a white ring, bulge squares of 12, a hovered handle ringed at 10",
         [](Scene& s) {
             s.e.start({freeform("p", {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}}, true), line("other", {0.6, 0.6}, {0.8, 0.6})});
             s.e->select(0);
             // The first number is the mark and the second the point in it, both counted from 0.
             s.in.hoveredHandle = EditOverlayHandle{1, 1};
         },
         [](const RecordingCanvas& c, Scene& s) {
             const auto discs = fillsIn(c, kPrimary);
             const auto rings = strokesIn(c, 0xFFFFFFFFu);
             const std::size_t bulges = s.e->bulgeHandleMidpoints().size();
             ASSERT_EQ(bulges, 3u);
             // Three corners, three bulge handles on the sides and the hovered handle make 7, and
             // each of them has a white ring.
             ASSERT_EQ(discs.size(), 3 + bulges + 1);
             ASSERT_EQ(rings.size(), discs.size());
             for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(radiusOf(discs[i]->path), 6);
             // The bulge handles follow the corners, so index 3 is the first of them; it is a
             // square, which is why its box is measured and not its radius.
             const CanvasRect bulge = bounds(discs[3]->path);
             EXPECT_EQ(bulge.width(), 12);
             EXPECT_EQ(bulge.height(), 12);
             EXPECT_EQ(rings[0]->stroke.width, 1.5);
             // The hovered handle is the other mark's end at (800, 420).
             EXPECT_EQ(bounds(discs.back()->path).center(), (CanvasPoint{800, 420}));
             // The ring around the hovered handle is the only stroke in solid primary; the other
             // handles are ringed in white.
             const auto hover = strokesIn(c, kPrimary);
             ASSERT_EQ(hover.size(), 1u);
             EXPECT_EQ(radiusOf(hover[0]->path), 10);
             EXPECT_EQ(hover[0]->stroke.width, 1.5);
         }},
        {"a hovered handle out of range draws nothing",
         [](Scene& s) {
             s.e.start({line("l", {0.1, 0.1}, {0.2, 0.1})});
             // There is a single mark, so index 1 points past the list. This can happen when a
             // mark is deleted while its handle is still hovered.
             s.in.hoveredHandle = EditOverlayHandle{1, 0};
         },
         [](const RecordingCanvas&, Scene& s) {
             EXPECT_TRUE(s.paintDynamic().ops().empty());
             // The mark exists but a line has points 0 and 1 only; the last check shows that index
             // 1 is still accepted.
             s.in.hoveredHandle = EditOverlayHandle{0, 2};
             EXPECT_TRUE(s.paintDynamic().ops().empty());
             s.in.hoveredHandle = EditOverlayHandle{0, 1};
             EXPECT_FALSE(s.paintDynamic().ops().empty());
         }},
        {"a handle far off the page is held near it, one that is not finite is left out",
         [](Scene& s) {
             // One coordinate that is not a number drops the whole handle, while the other end of
             // the line keeps its own at (100, 70).
             s.e.start({line("far", {0.1, 0.1}, {1e12, kNaN})});
             s.e->select(0);
         },
         [](const RecordingCanvas&, Scene& s) {
             const RecordingCanvas c = s.paintDynamic();
             ASSERT_EQ(c.fills().size(), 1u);
             EXPECT_EQ(bounds(c.fills()[0].path).center(), (CanvasPoint{100, 70}));
             // With both coordinates finite the handle stays but is pulled in: 1e12 of a page
             // would be 1e15 px, and it has to be drawn below 1e6.
             s.e.start({line("far", {0.1, 0.1}, {1e12, 0.5})});
             s.e->select(0);
             const RecordingCanvas held = s.paintDynamic();
             ASSERT_EQ(held.fills().size(), 2u);
             EXPECT_LT(bounds(held.fills()[1].path).right, 1e6);
         }},
        {"an edge snap is a ring",
         [](Scene& s) { s.e.start({}); s.in.snapTarget = CandidateSnap{SnapKind::edge, {0.5, 0.5}}; },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_EQ(c.strokes().size(), 1u);
             EXPECT_EQ(radiusOf(c.strokes()[0].path), 6);
             EXPECT_EQ(c.strokes()[0].stroke.width, 2);
             // The dot is what tells a vertex snap from an edge snap, so an edge must have no fill
             // at all.
             EXPECT_TRUE(c.fills().empty());
         }},
        {"a vertex snap is a ring with a dot",
         [](Scene& s) { s.e.start({}); s.in.snapTarget = CandidateSnap{SnapKind::vertex, {0.5, 0.5}}; },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_EQ(c.strokes().size(), 1u);
             ASSERT_EQ(c.fills().size(), 1u);
             EXPECT_EQ(radiusOf(c.fills()[0].path), 2);
             EXPECT_EQ(c.fills()[0].color, kPrimary);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets a scene of its own, so no pick, tool or input carries over to the next.
        Scene s;
        test.given(s);
        const RecordingCanvas canvas = s.paint();
        test.expect(canvas, s);
        // Each saved canvas state must be restored, or a clip or transform would leak into
        // whatever is painted afterwards.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
}

// ---- Candidates, spaces and previous shapes ----

// thicknessPx of the scene: millimetres at 1:100 on a page drawn at its own size in points.
double px(double mm) { return mm / 100 * 72 / 25.4; }

TEST(EditOverlayPainter, CandidatesSpacesAndPreviousShapes) {
    const std::vector<Case> cases = {
        {"combine picks number their places: a line gets nothing, a deleted pick keeps the others' numbers",
         [](Scene& s) {
             s.e.start({rect("a", {0.1, 0.1, 0.2, 0.2}), line("b", {0.3, 0.3}, {0.4, 0.3}), rect("c", {0.5, 0.5, 0.7, 0.7})},
                       std::nullopt, std::nullopt);
             // The picks take places 1 to 4 in this order. The first names no mark and the third
             // is a line; neither is drawn, but both keep their place, so the rectangles read 2
             // and 4.
             for (const char* id : {"gone", "a", "b", "c"}) s.e->toggleCombinePick(id);
         },
         [](const RecordingCanvas& c, Scene&) {
             EXPECT_EQ(texts(c), (std::vector<std::string>{"2", "4"}));
             const auto rings = fillsIn(c, alpha(kPrimary, 0.2));
             ASSERT_EQ(rings.size(), 2u);
             EXPECT_EQ(bounds(rings[0]->path), (CanvasRect{100, 70, 200, 140}));
             // The badge sits at the middle of the rectangle, (0.6 × 1000, 0.6 × 700).
             EXPECT_EQ(c.textRuns()[1].box.center(), (CanvasPoint{600, 420}));
             const auto badges = fillsIn(c, kPrimary);
             ASSERT_EQ(badges.size(), 2u);
             EXPECT_EQ(radiusOf(badges[0]->path), 11);
         }},
        {"the candidates tool with the walls view: candidates, no bands, the veil",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::candidates);
             DrawingCandidatesResult r;
             // The candidates carry their own scale, from which drawn thicknesses and widths are
             // worked out.
             r.scaleDenominator = 100;
             r.candidates = {wall("w", {{0.1, 0.5}, {0.9, 0.5}})};
             s.e->setCandidates(r);
             s.e->setWallsView(true);
         },
         [](const RecordingCanvas& c, Scene&) {
             EXPECT_EQ(c.fills().size(), 1u) << "the veil";
             // The faint band in the length colour marks a wall that is neither picked nor
             // hovered.
             EXPECT_EQ(strokesIn(c, alpha(kLength, 0.28)).size(), 1u);
             // This opacity belongs to the bands of the walls view, which give way while the
             // candidates tool is in use.
             EXPECT_TRUE(strokesIn(c, alpha(kPrimary, 0.6)).empty());
         }},
        {"another tool with the walls view: bands, no candidates, the veil",
         [](Scene& s) {
             s.e.start({});
             DrawingCandidatesResult r;
             r.scaleDenominator = 100;
             r.candidates = {wall("w", {{0.1, 0.5}, {0.9, 0.5}}), wall("pen", {{0.1, 0.6}, {0.9, 0.6}})};
             // Walls of another pen class still get a band, at half the opacity of the main ones.
             r.candidates[1].penClass = 2;
             s.e->setCandidates(r);
             s.e->setWallsView(true);
         },
         [](const RecordingCanvas& c, Scene&) {
             EXPECT_EQ(c.fills().size(), 1u);
             EXPECT_TRUE(strokesIn(c, alpha(kLength, 0.28)).empty());
             EXPECT_EQ(strokesIn(c, alpha(kPrimary, 0.6)).size(), 1u);
             EXPECT_EQ(strokesIn(c, alpha(kPrimary, 0.3)).size(), 1u) << "a secondary pen";
             // One solid centre line for each wall, so the pen class changes the band but not the
             // line in it.
             EXPECT_EQ(strokesIn(c, kPrimary).size(), 2u);
         }},
        {"a wall picked second: its badge at the middle chain point, its band 3 px for 1.4 px",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::candidates);
             DrawingCandidatesResult r;
             r.scaleDenominator = 100;
             // The thickness in millimetres that draws at 1.4 px, about 49.4 mm at this scale.
             const double mm = 1.4 / px(1);
             // The two longer walls have five and four chain points to show how the middle is
             // chosen for an odd and an even count.
             r.candidates = {wall("first", {{0.1, 0.1}, {0.2, 0.1}}),
                             wall("five", {{0.1, 0.3}, {0.2, 0.3}, {0.3, 0.3}, {0.4, 0.3}, {0.5, 0.3}}, mm),
                             wall("four", {{0.1, 0.5}, {0.2, 0.5}, {0.3, 0.5}, {0.4, 0.5}})};
             s.e->setCandidates(r);
             ASSERT_TRUE(s.e->toggleCandidatePick(r.candidates[0]));
             ASSERT_TRUE(s.e->toggleCandidatePick(r.candidates[1]));
             ASSERT_TRUE(s.e->toggleCandidatePick(r.candidates[2]));
         },
         [](const RecordingCanvas& c, Scene& s) {
             EXPECT_NEAR(s.e->thicknessPx(1.4 / px(1)), 1.4, 1e-9);
             ASSERT_EQ(texts(c), (std::vector<std::string>{"1", "2", "3"}));
             EXPECT_EQ(c.textRuns()[1].box.center(), (CanvasPoint{300, 210}));
             // Four points have no single middle; the third one is taken, index 4 / 2 = 2, at x
             // 0.3.
             EXPECT_EQ(c.textRuns()[2].box.center(), (CanvasPoint{300, 350}));
             const auto bands = strokesIn(c, alpha(kPrimary, 0.55));
             ASSERT_EQ(bands.size(), 3u);
             // A thin wall is widened to 3 px so that its band stays visible.
             EXPECT_EQ(bands[1]->stroke.width, 3);
             EXPECT_EQ(bands[1]->stroke.join, vondi::CanvasLineJoin::round);
             EXPECT_EQ(strokesIn(c, alpha(kPrimary, 0.9))[0]->stroke.width, 2.4);
         }},
        {"an opening 0.8 m wide: radius half its drawn width, else 5; a candidate without an id hovered only as itself",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::candidates);
             DrawingCandidatesResult r;
             r.scaleDenominator = 100;
             DrawingCandidate opening;
             opening.id = "";
             opening.kind = CandidateKind::opening;
             opening.point = MarkPoint{0.5, 0.5};
             // A metre draws at 28.35 px here, so 40 px comes to about 1.41 m. Half the drawn
             // width gives the radius of 20 expected below.
             opening.widthM = 20 * 2 / px(1000);  // 20 px across
             r.candidates = {opening};
             s.e->setCandidates(r);
             DrawingCandidate twin = opening;  // equal in every field, another object
             s.in.hoveredCandidate = EditOverlayHoveredCandidate::of(twin);
             // With no id to compare, the hover is matched by the address of the object. This
             // address is moved off the copy so that it cannot be that of an element in the list.
             s.in.hoveredCandidate->object = &twin + 1;  // not an element of the list
         },
         [](const RecordingCanvas& c, Scene& s) {
             ASSERT_EQ(c.fills().size(), 1u);
             EXPECT_NEAR(radiusOf(c.fills()[0].path), 20, 1e-9);
             EXPECT_EQ(c.fills()[0].color, alpha(kArea, 0.35)) << "not hovered";
             EXPECT_EQ(c.strokes()[0].stroke.color, kArea);
             EXPECT_EQ(c.strokes()[0].stroke.width, 1.2);
             // The very candidate of the list is hovered.
             s.in.hoveredCandidate = EditOverlayHoveredCandidate::of(s.e->candidates()->candidates[0]);
             // The hovered opening gets a stronger fill, 0.55 in place of 0.35.
             RecordingCanvas hovered = s.paint();
             EXPECT_EQ(hovered.fills()[0].color, alpha(kArea, 0.55));
             // Without a page scale the radius is 5.
             DrawingCandidatesResult unscaled = *s.e->candidates();
             // A scale of 0 leaves the width in metres without a size in pixels, so the fixed
             // radius applies.
             unscaled.scaleDenominator = 0;
             s.e->setCandidates(unscaled);
             // The hover points into the list that was just replaced, so it is cleared before the
             // next painting.
             s.in.hoveredCandidate.reset();
             EXPECT_EQ(radiusOf(s.paint().fills()[0].path), 5);
         }},
        {"a space picked and hovered: fill 0.2, stroke 1.0 at 2, the badge, then its text",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::space);
             const PageSpace room = space(7, {{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}}, {0.3, 0.3});
             // The second space has two points, which enclose nothing. It is picked as well, to
             // show that being picked does not get it drawn.
             s.e->setPageSpaces(PageSpacesResult{.success = true, .spaces = {room, space(8, {{0.6, 0.6}, {0.7, 0.7}}, {0.65, 0.65})}});
             s.e->toggleSpacePick(room);
             s.e->toggleSpacePick(s.e->pageSpaces()->spaces[1]);
             // The space is both picked and hovered; the look of a picked one wins, as the fainter
             // fill and the stroke of 2.0 show.
             s.in.hoveredSpace = room;
         },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_FALSE(c.fills().empty());
             EXPECT_EQ(c.fills()[0].color, alpha(kPrimary, 0.2));
             // Even-odd filling leaves a hole open where one ring lies inside another, whichever
             // way the rings run.
             EXPECT_EQ(c.fills()[0].rule, vondi::CanvasFillRule::evenOdd);
             EXPECT_EQ(c.strokes()[0].stroke.color, kPrimary);
             EXPECT_EQ(c.strokes()[0].stroke.width, 2.0);
             // The badge number is painted before the area, so the area lies on top if they meet.
             EXPECT_EQ(texts(c), (std::vector<std::string>{"1", "12.50 m²"})) << "the space of 2 points is not drawn";
             EXPECT_EQ(c.textRuns()[1].box.center(), (CanvasPoint{300, 210}));
             EXPECT_EQ(c.textRuns()[1].style.weight, 700);
             EXPECT_EQ(c.textRuns()[1].style.fontSize, 12);
             EXPECT_EQ(c.strokes().size(), 2u) << "the space's stroke and the badge's ring";
         }},
        {"a hovered labelled space reads its label before the area",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::space);
             PageSpace room = space(7, {{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}}, {0.3, 0.3});
             // Only the first label is shown, and its angle brackets must come through as plain
             // text.
             room.labels = {"Kitchen <b>", "Other"};
             s.e->setPageSpaces(PageSpacesResult{.success = true, .spaces = {room}});
             s.in.hoveredSpace = room;
         },
         [](const RecordingCanvas& c, Scene&) {
             EXPECT_EQ(texts(c), std::vector<std::string>{"Kitchen <b> · 12.50 m²"});
             // Hovered but not picked, the fill rises to 0.28 and the stroke to 2.4.
             EXPECT_EQ(c.fills()[0].color, alpha(kPrimary, 0.28));
             EXPECT_EQ(c.strokes()[0].stroke.width, 2.4);
         }},
        {"a moved rectangle: a dashed outline around its old corners, lightly filled, no chip",
         [](Scene& s) {
             s.e.start({rect("r", {0.1, 0.1, 0.2, 0.2})});
             Access::move(s.e.editor, 0, {0.3, 0.3});
         },
         [](const RecordingCanvas& c, Scene&) {
             const auto fill = fillsIn(c, alpha(kPrimary, 0.08));
             ASSERT_EQ(fill.size(), 1u);
             // These are the corners from before the move, so the outline stays behind while the
             // mark itself is drawn at its new place.
             EXPECT_EQ(pointsOf(fill[0]->path), (std::vector<CanvasPoint>{{100, 70}, {200, 70}, {200, 140}, {100, 140}}));
             const auto dashes = strokesIn(c, alpha(kPrimary, 0.5));
             // Each side is a stroke of its own, starting at its own corner, so the dashes do not
             // run on around the corners.
             ASSERT_EQ(dashes.size(), 4u);
             EXPECT_EQ(pointsOf(dashes[0]->path).front(), (CanvasPoint{100, 70}));
             EXPECT_EQ(pointsOf(dashes[1]->path).front(), (CanvasPoint{200, 70}));
             EXPECT_EQ(pointsOf(dashes[2]->path).front(), (CanvasPoint{200, 140}));
             EXPECT_EQ(pointsOf(dashes[3]->path).front(), (CanvasPoint{100, 140}));
             // The size has not changed, so there is no old figure to report. Searching backwards
             // from position 0 tests whether the text starts with these letters.
             for (const auto& t : c.textRuns()) EXPECT_EQ(t.text.rfind("was ", 0), std::string::npos) << t.text;
         }},
        {"a lengthened line: a dashed line where it was and the chip at its old anchor",
         [](Scene& s) {
             s.e.start({line("l", {0.1, 0.5}, {0.3, 0.5})});
             // The line grows from 0.2 to 0.4 of the page, which changes its measurement and so
             // calls for the chip.
             Access::put(s.e.editor, 0, line("l", {0.1, 0.5}, {0.5, 0.5}));
         },
         [](const RecordingCanvas& c, Scene& s) {
             EXPECT_TRUE(fillsIn(c, alpha(kPrimary, 0.08)).empty());
             const auto dashes = strokesIn(c, alpha(kPrimary, 0.5));
             ASSERT_EQ(dashes.size(), 1u);
             // The old line was 200 px long. Dashes start every 10 px, so the last begins at 290
             // and ends at 296, and the remaining 4 px are gap.
             EXPECT_EQ(bounds(dashes[0]->path), (CanvasRect{100, 350, 296, 350})) << "the last dash ends 6 past 190";
             // Rebuilt with the scale, paper and page size of the scene, so that the expected
             // figures come from the same measuring function as the labels.
             vondi::AnnotationOverlayData data;
             data.scaleDenominator = 100;
             data.paperFormat = "A1";
             data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM({1000, 700});
             data.annotations = s.e->annotations();
             const auto before = vondi::annotationMeasurementText(*line("x", {0.1, 0.5}, {0.3, 0.5}), data, std::nullopt);
             const auto after = vondi::annotationMeasurementText(*s.e->annotations()[0], data, std::nullopt);
             ASSERT_TRUE(before && after);
             // Old figure first, then the new one; both have to exist before they are read, hence
             // the assertion above.
             const std::string chip = "was " + *before + " → " + *after;
             const auto found = std::find_if(c.textRuns().begin(), c.textRuns().end(), [&](const auto& t) { return t.text == chip; });
             ASSERT_NE(found, c.textRuns().end()) << chip;
             EXPECT_EQ(found->style.fontSize, 11);
             // The anchor is taken from the old line in page fractions and scaled to pixels below.
             // The chip thus stays where the measurement used to be.
             const auto anchor = vondi::AnnotationOverlayPainter::quantityAnchor(*line("x", {0.1, 0.5}, {0.3, 0.5}));
             ASSERT_TRUE(anchor);
             // Grows the text box by the chip's margin, 4 px at the sides and 2 above and below,
             // to get the chip itself.
             const CanvasRect chipBox{found->box.left - 4, found->box.top - 2, found->box.right + 4, found->box.bottom + 2};
             EXPECT_NEAR(chipBox.center().x, anchor->x * 1000, 1e-9);
             EXPECT_NEAR(chipBox.center().y, anchor->y * 700, 1e-9);
         }},
        {"server geometry that is not finite is left out, far points are held near the page",
         [](Scene& s) {
             s.e.start({});
             s.e->setTool(PdfMeasureTool::candidates);
             DrawingCandidatesResult r;
             r.scaleDenominator = 100;
             // The first wall has one good point but is dropped whole, since a chain cannot be
             // drawn through a point that is not a number. The second is finite and is kept, with
             // its far end pulled in.
             r.candidates = {wall("nan", {{0.1, 0.1}, {kNaN, 0.2}}), wall("far", {{0.1, 0.1}, {1e12, 0.1}})};
             s.e->setCandidates(r);
         },
         [](const RecordingCanvas& c, Scene&) {
             ASSERT_EQ(c.strokes().size(), 2u) << "band and centre line of the far wall only";
             EXPECT_LT(bounds(c.strokes()[0].path).right, 1e6);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Scene s;
        test.given(s);
        const RecordingCanvas canvas = s.paint();
        test.expect(canvas, s);
    }
}

TEST(EditOverlayPainter, DashesAreBuiltOnlyWhereTheyCanShow) {
    Scene s;
    // Was 10,000 pages long, nearly all of it far off the canvas.
    s.e.start({line("l", {-1e4, 0.5}, {0.3, 0.5})});
    // The new line is an ordinary one on the page; the dashes belong to the very long old one.
    Access::put(s.e.editor, 0, line("l", {0.1, 0.5}, {0.5, 0.5}));
    const RecordingCanvas c = s.paint();
    const auto dashes = strokesIn(c, alpha(kPrimary, 0.5));
    ASSERT_EQ(dashes.size(), 1u);
    // Dashes repeat every 10 px, so 1000 px of canvas needs about 100 and ten more are allowed for
    // the ends, at two points each. Over the full length there would be about a million dashes.
    EXPECT_LT(pointsOf(dashes[0]->path).size(), 2 * (1000 / 10 + 10));
}

// ---- Repaint rule ----

TEST(EditOverlayPainter, RepaintsOnlyWhenAnInputDiffers) {
    Editor e;
    e->pageSize = {1000, 700};
    e->viewSize = kCanvas;
    auto a = rect("a", {0.1, 0.1, 0.2, 0.2});
    // Marks with the same group value are picked together, which the box picks below use to get
    // different orders.
    a->metadata["group"] = "g";
    auto b = line("b", {0.3, 0.3}, {0.4, 0.3});
    auto c = rect("c", {0.5, 0.5, 0.6, 0.6});
    c->metadata["group"] = "g";
    e.start({a, b, c});
    const EditOverlayPainterInputs in = baseInputs();

    // Box picks: the same members in another order.
    e->pickIn({0.05, 0.05, 0.45, 0.45});  // a with its group c, then b
    // A painter has to note the picks when it is built, because the editor is changed next and the
    // two painters are then compared.
    const EditOverlayPainter picksAcb(e.editor, in);
    e->clearBoxPicks();
    // The box now starts at b, so the picks come out as b, c, a.
    e->pickIn({0.25, 0.25, 0.65, 0.65});  // b, then c with its group a
    const EditOverlayPainter picksBac(e.editor, in);
    // Makes sure the order really changed; with equal lists the next check would prove nothing.
    ASSERT_NE(e->boxPicks(), (std::vector<std::string>{"a", "c", "b"}));
    // Box picks carry no numbers, so their order does not show and must not cause a repaint.
    EXPECT_FALSE(picksBac.shouldRepaint(picksAcb));

    // Space picks in another order.
    const PageSpace s1 = space(1, {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, {0.15, 0.15});
    const PageSpace s2 = space(2, {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.6}}, {0.55, 0.55});
    e->setPageSpaces(PageSpacesResult{.success = true, .spaces = {s1, s2}});
    e->toggleSpacePick(s1);
    e->toggleSpacePick(s2);
    const EditOverlayPainter spaces12(e.editor, in);
    // Taking the first pick away and adding it again moves it to the end, so the order turns from
    // 1, 2 to 2, 1.
    e->toggleSpacePick(s1);
    e->toggleSpacePick(s1);
    const EditOverlayPainter spaces21(e.editor, in);
    // Unlike box picks, these wear numbered badges, so a new order looks different and has to be
    // painted.
    EXPECT_TRUE(spaces21.shouldRepaint(spaces12));
    EXPECT_FALSE(EditOverlayPainter(e.editor, in).shouldRepaint(spaces21));

    // The pointer path: the same list grown in place, then unchanged.
    auto path = std::make_shared<std::vector<CanvasPoint>>(std::vector<CanvasPoint>{{1, 1}});
    EditOverlayPainterInputs withPath = in;
    withPath.setPath(path);
    const EditOverlayPainter onePoint(e.editor, withPath);
    // The list is shared with the first painter and grows under it. The two can be told apart only
    // if the number of points was noted when the path was set or the painter built.
    path->push_back({2, 2});
    withPath.setPath(path);
    const EditOverlayPainter twoPoints(e.editor, withPath);
    EXPECT_TRUE(twoPoints.shouldRepaint(onePoint));
    EXPECT_FALSE(EditOverlayPainter(e.editor, withPath).shouldRepaint(twoPoints));
    EditOverlayPainterInputs copied = withPath;
    // The points are equal but the list is another object, and that alone counts as a change, so
    // the contents need no comparing.
    copied.setPath(std::make_shared<std::vector<CanvasPoint>>(*path));
    EXPECT_TRUE(EditOverlayPainter(e.editor, copied).shouldRepaint(twoPoints)) << "another list object";

    // Visibility sets: none against an empty set, and the same members in another order.
    EditOverlayPainterInputs empty = in;
    // An empty set is not the same as no set, although neither holds an id.
    empty.hiddenLayers = vondi::AnnotationIdSet{};
    const EditOverlayPainter none(e.editor, in);
    EXPECT_TRUE(EditOverlayPainter(e.editor, empty).shouldRepaint(none));
    EditOverlayPainterInputs xy = in, yx = in;
    // Both sets hold the same ids, so the order in which they were written must not matter.
    xy.highlightedIds = vondi::AnnotationIdSet{"x", "y"};
    yx.highlightedIds = vondi::AnnotationIdSet{"y", "x"};
    EXPECT_FALSE(EditOverlayPainter(e.editor, yx).shouldRepaint(EditOverlayPainter(e.editor, xy)));

    // Hovers: spaces by index, candidates by id.
    EditOverlayPainterInputs hoverA = in, hoverB = in;
    hoverA.hoveredSpace = s1;
    hoverB.hoveredSpace = s1;
    // The index stays the same, so a changed label alone does not count as another hover.
    hoverB.hoveredSpace->labels = {"renamed"};
    EXPECT_FALSE(EditOverlayPainter(e.editor, hoverB).shouldRepaint(EditOverlayPainter(e.editor, hoverA)));
    hoverB.hoveredSpace = s2;
    EXPECT_TRUE(EditOverlayPainter(e.editor, hoverB).shouldRepaint(EditOverlayPainter(e.editor, hoverA)));
    // Two candidates without an id are told apart by which of them it is.
    DrawingCandidate first, second;
    // Both inputs go back to the common base, so that only the candidate differs between them.
    hoverA = in, hoverB = in;
    hoverA.hoveredCandidate = EditOverlayHoveredCandidate::of(first);
    hoverB.hoveredCandidate = EditOverlayHoveredCandidate::of(second);
    EXPECT_TRUE(EditOverlayPainter(e.editor, hoverB).shouldRepaint(EditOverlayPainter(e.editor, hoverA)));
    // The same object hovered on both sides is no change, so matching by address does not repaint
    // for ever.
    EXPECT_FALSE(EditOverlayPainter(e.editor, hoverA).shouldRepaint(EditOverlayPainter(e.editor, hoverA)));
    hoverB = in;
    hoverB.snapTarget = CandidateSnap{SnapKind::edge, {0.5, 0.5}};
    EXPECT_TRUE(EditOverlayPainter(e.editor, hoverB).shouldRepaint(EditOverlayPainter(e.editor, in)));
}

// ---- Pixels ----

TEST(EditOverlayPainter, PaintsTheVeilAndBadgesOnCairo) {
    Scene s;
    // No scale is given, so no measurement text covers the pixels read below. The rectangle spans
    // (100, 70) to (300, 210), which puts the badge at (200, 140).
    s.e.start({rect("a", {0.1, 0.1, 0.3, 0.3})}, std::nullopt, std::nullopt);
    s.e->setWallsView(true);
    s.e->toggleCombinePick("a");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 700);
    cairo_t* cr = cairo_create(surface);
    // The surface starts out transparent. Painting it opaque black first gives the veil a known
    // colour to blend with: 0.7 × 255 rounds to 179, which is B3.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    {
        // The inner block ends the life of the canvas wrapper before the surface is read.
        vondi::CairoMeasurementCanvas canvas(cr);
        EditOverlayPainter(s.e.editor, s.in).paint(canvas, kCanvas);
    }
    // Cairo may still hold drawing back, so the surface has to be flushed before its memory is
    // read directly.
    cairo_surface_flush(surface);
    const auto pixel = [&](int x, int y) {
        // The stride counts bytes and may be wider than the pixels of a row, so the row is found
        // in bytes and only then read as 32-bit values.
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    };
    // White at 0.7 over black.
    EXPECT_EQ(pixel(900, 600), 0xFFB3B3B3u);
    // The badge's disc at the ring's centroid, just off its number, and its white ring.
    const std::uint32_t disc = pixel(200 - 8, 140);
    EXPECT_EQ(disc, 0xFF1E88E5u);
    const std::uint32_t ring = pixel(200, 140 - 11);
    EXPECT_GE(ring & 0xFF, 0xE0u);
    // Both objects belong to this test and are released by hand, the context before the surface it
    // draws on.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace quillory
