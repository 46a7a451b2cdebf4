/*
 * Exercises the measurement tool controller against a real painter, with time supplied by a
 * virtual clock. A drawn shape empties the painter's shape factory, and the controller arms it
 * again in two ways: 100 ms after a drawable is created, and by a periodic check seen here at 500
 * ms. Polygons are built from taps instead, each side being a line drawable whose index is kept in
 * polygonEdgeIndices. Undo, removal, tool switches and clearing must therefore keep the vertices,
 * the drawables and those indices in step.
 */
#include "app/screens/assessments/widgets/measurement_painter_controller.h"

#include "engine/async/clock.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using vondi::painter::FreeStyleMode;
using vondi::painter::Offset;
using vondi::painter::ShapeFactory;

// The tool state as the view holds it, its painter reporting created drawables
// back to the re-arm as the view does.
struct Tools {
    // Declared first, so it is in place before the controller can start a timer and is destroyed
    // after it.
    engine::ScopedVirtualClock clock;
    // Read through the controller's second callback each time it asks, so a test can take the view
    // away simply by setting this to false.
    bool mounted = true;
    int rebuilds = 0;
    MeasurementPainterController tools{[this] { ++rebuilds; }, [this] { return mounted; }};
    // Declared last and so released first, before the controller whose painter it listens to.
    engine::Subscription created;

    // The painter must be initialised before the subscription, which reaches through
    // painterController. Without this link a finished shape would be re-armed only by the periodic
    // check.
    Tools() {
        tools.initializePainter();
        created = tools.painterController->onDrawableCreated(
            [this](const vondi::painter::Drawable&) { tools.maintainShapeFactoryAfterDrawing(); });
    }
    vondi::painter::PainterController& painter() { return *tools.painterController; }
    void drag(Offset from, Offset to) {
        painter().pointerDown(from);
        painter().pointerMove(to);
        painter().pointerUp(to);
    }
    // Lets work queued on the loop run. Timers are moved separately, by advancing the clock.
    void turn() { testing_support::pumpUntilIdle(); }
};

TEST(MeasurementPainterController, StartsOnSelectInRedWithNoFactory) {
    Tools t;
    EXPECT_EQ(t.tools.currentTool, "select");
    EXPECT_EQ(t.tools.selectedColor, 0xFFF44336u);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);
    const auto& s = t.painter().settings();
    EXPECT_EQ(s.freeStyle.mode, FreeStyleMode::none);
    EXPECT_EQ(s.freeStyle.strokeWidth, 3);
    EXPECT_EQ(s.text.style.fontSize, 16);
    EXPECT_EQ(s.text.style.fontWeight, 700);
    // Draw once makes the painter drop its factory after a single shape, which is why continuous
    // drawing needs the re-arming tested below.
    EXPECT_TRUE(s.shape.drawOnce);
    EXPECT_EQ(s.shape.paint.strokeWidth, 3);
    EXPECT_FALSE(s.scale.enabled);
    // The periodic check runs from initialisation on, even though the select tool has no factory
    // to restore. The pointer is tested first so that a missing timer fails the check instead of
    // crashing.
    EXPECT_TRUE(t.tools.shapeFactoryTimer && t.tools.shapeFactoryTimer->isActive());
}

// The polygon row expects no factory, as its sides come from taps and not from a painter drag.
// Tool mode and painter mode are separate columns because the controller keeps its own copy, which
// must agree with the painter's setting.
TEST(MeasurementPainterController, ToolSwitches) {
    struct Case {
        void (MeasurementPainterController::*choose)();
        std::string tool;
        FreeStyleMode toolMode;
        FreeStyleMode painterMode;
        ShapeFactory factory;
    };
    const std::vector<Case> cases{
        {&MeasurementPainterController::onToolSelect, "select", FreeStyleMode::none, FreeStyleMode::none, ShapeFactory::none},
        {&MeasurementPainterController::onToolMove, "move", FreeStyleMode::none, FreeStyleMode::none, ShapeFactory::none},
        {&MeasurementPainterController::onToolDraw, "draw", FreeStyleMode::draw, FreeStyleMode::draw, ShapeFactory::none},
        {&MeasurementPainterController::onToolErase, "erase", FreeStyleMode::erase, FreeStyleMode::erase, ShapeFactory::none},
        {&MeasurementPainterController::onToolLine, "line", FreeStyleMode::none, FreeStyleMode::none, ShapeFactory::line},
        {&MeasurementPainterController::onToolRectangle, "rectangle", FreeStyleMode::none, FreeStyleMode::none,
         ShapeFactory::rectangle},
        {&MeasurementPainterController::onToolPolygon, "polygon", FreeStyleMode::none, FreeStyleMode::none, ShapeFactory::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Tools t;
        // An unfinished polygon, abandoned by every switch, the polygon tool's own included.
        t.tools.onToolPolygon();
        t.tools.handleTapDown({10, 10});
        t.tools.handleTapDown({50, 10});
        ASSERT_TRUE(t.tools.isDrawingPolygon);
        (t.tools.*c.choose)();
        t.turn();
        EXPECT_EQ(t.tools.currentTool, c.tool);
        EXPECT_EQ(t.tools.freeStyleMode, c.toolMode);
        EXPECT_EQ(t.painter().settings().freeStyle.mode, c.painterMode);
        EXPECT_EQ(t.painter().shapeFactory(), c.factory);
        EXPECT_FALSE(t.tools.isDrawingPolygon);
        EXPECT_TRUE(t.tools.polygonPoints.empty());
    }
}

// Follows one re-arm to the millisecond: still empty at 99 ms, armed at 100 ms. The second drag
// then only produces a drawable because the factory is back.
TEST(MeasurementPainterController, ContinuousRectanglesAndTheirReArms) {
    Tools t;
    t.tools.onToolRectangle();
    t.turn();
    t.drag({10, 10}, {60, 40});
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);  // draw once
    t.clock->advance(99ms);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);
    t.clock->advance(1ms);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::rectangle);  // 100 ms after the created one
    t.drag({100, 100}, {150, 130});
    EXPECT_EQ(t.painter().drawables().size(), 2u);
}

TEST(MeasurementPainterController, PeriodicCheckReArmsAnEmptiedFactoryAndOnlyForFactoryTools) {
    Tools t;
    t.tools.onToolLine();
    t.turn();
    // Emptied by hand, without creating a drawable, so the 100 ms re-arm isn't triggered and only
    // the periodic check can restore the line factory.
    t.painter().setShapeFactory(ShapeFactory::none);
    t.clock->advance(500ms);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::line);

    t.tools.onToolSelect();
    // Another full period passes with select chosen; the check must not bring back the line.
    t.clock->advance(500ms);
    t.turn();
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);
}

TEST(MeasurementPainterController, ColourChangeKeepsRectangleArmedInTheNewColour) {
    Tools t;
    t.tools.onToolRectangle();
    t.turn();
    // No loop turn or clock step follows, so the factory has to be armed and the new colour set by
    // the time this returns.
    t.tools.onColorChanged(0xFF2196F3u);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::rectangle);
    EXPECT_EQ(t.painter().settings().shape.paint.color, 0xFF2196F3u);
    EXPECT_EQ(t.painter().settings().freeStyle.color, 0xFF2196F3u);
    t.drag({0, 0}, {20, 20});
    EXPECT_EQ(std::get<vondi::painter::RectangleDrawable>(t.painter().drawables()[0]).paint.color, 0xFF2196F3u);
}

TEST(MeasurementPainterController, NothingRunsOnceTheViewIsGoneOrDisposed) {
    Tools t;
    t.tools.onToolRectangle();
    t.turn();
    t.drag({10, 10}, {60, 40});  // a re-arm pending
    t.mounted = false;
    // Long enough for both the pending 100 ms re-arm and the 500 ms check to fall due; neither may
    // touch the painter.
    t.clock->advance(600ms);
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);

    // Mounted again, so from here on it is the disposal alone that must keep things quiet.
    t.mounted = true;
    t.tools.disposePainter();
    EXPECT_FALSE(t.tools.shapeFactoryTimer->isActive());
    // Both calls arrive after disposal and must be harmless, including anything they might put on
    // the clock or the loop.
    t.tools.enableContinuousShapeDrawing();
    t.tools.maintainShapeFactoryAfterDrawing();
    t.clock->advance(1s);
    t.turn();
    EXPECT_EQ(t.painter().shapeFactory(), ShapeFactory::none);
    EXPECT_TRUE(t.painter().disposed());
}

// Undo during drawing takes back one vertex and its side at a time. Three taps give three vertices
// and sides 0 and 1; the first undo leaves two vertices and side 0, the second one vertex and no
// side, and the third ends the polygon.
TEST(MeasurementPainterController, PolygonUndoRedoAndClear) {
    Tools t;
    t.tools.onToolPolygon();
    t.tools.handleTapDown({0, 0});
    t.tools.handleTapDown({100, 0});
    t.tools.handleTapDown({100, 100});
    ASSERT_EQ(t.painter().drawables().size(), 2u);
    EXPECT_EQ(t.tools.polygonEdgeIndices, (std::set<std::size_t>{0, 1}));

    t.tools.undoLastAnnotation();
    EXPECT_EQ(t.tools.polygonPoints.size(), 2u);
    EXPECT_EQ(t.painter().drawables().size(), 1u);
    EXPECT_EQ(t.tools.polygonEdgeIndices, (std::set<std::size_t>{0}));

    t.tools.redoAnnotation();  // nothing while drawing
    EXPECT_EQ(t.painter().drawables().size(), 1u);

    t.tools.undoLastAnnotation();
    t.tools.undoLastAnnotation();  // one vertex: the polygon is cancelled
    EXPECT_FALSE(t.tools.isDrawingPolygon);
    EXPECT_TRUE(t.tools.polygonPoints.empty());
    EXPECT_TRUE(t.painter().drawables().empty());
}

TEST(MeasurementPainterController, ClosingAPolygonAndClearingEverything) {
    Tools t;
    t.tools.onToolPolygon();
    EXPECT_FALSE(t.tools.handleTapDown({0, 0}));
    EXPECT_FALSE(t.tools.handleTapDown({100, 0}));
    // About 7 px from the start, but closing takes at least three vertices, so this tap becomes
    // the third one.
    EXPECT_FALSE(t.tools.handleTapDown({5, 5}));  // within reach but only two vertices
    EXPECT_FALSE(t.tools.handleTapDown({100, 100}));
    // About 17 px from the start with four vertices placed, so it closes the outline. The tap
    // itself adds no vertex: the polygon keeps four, and the closing side makes four lines.
    EXPECT_TRUE(t.tools.handleTapDown({12, 12}));
    ASSERT_EQ(t.tools.completedPolygons.size(), 1u);
    EXPECT_EQ(t.tools.completedPolygons[0].size(), 4u);
    EXPECT_EQ(t.painter().drawables().size(), 4u);
    EXPECT_FALSE(t.tools.isDrawingPolygon);

    // Clear empties the polygons and the edges even with nothing on the painter.
    t.painter().setDrawables({});
    t.tools.clearDrawables();
    EXPECT_TRUE(t.tools.completedPolygons.empty());
    EXPECT_TRUE(t.tools.polygonEdgeIndices.empty());
    EXPECT_FALSE(t.painter().canUndo());
}

// Pins the closing rule: at least three vertices and a tap at most 20 px from the first, the limit
// included. An open outline of n vertices has n - 1 sides, a closed one n, so four vertices left
// open and a closed triangle both give edges 0, 1 and 2.
TEST(MeasurementPainterController, PlacingAndClosingPolygons) {
    struct Case {
        std::string what;
        std::vector<Offset> taps;
        std::size_t polygons;
        std::size_t vertices;  // of the one being drawn
        std::set<std::size_t> edges;
    };
    const std::vector<Case> cases = {
        {"a triangle closed 14 px from its start", {{0, 0}, {100, 0}, {100, 100}, {10, 10}}, 1, 0, {0, 1, 2}},
        {"near taps are vertices", {{0, 0}, {5, 5}, {2, 2}}, 0, 3, {0, 1}},
        {"exactly 20 px closes", {{0, 0}, {100, 0}, {100, 100}, {0, 20}}, 1, 0, {0, 1, 2}},
        {"20.5 px does not", {{0, 0}, {100, 0}, {100, 100}, {0, 20.5}}, 0, 4, {0, 1, 2}},
        {"fewer than 3 vertices never close", {{0, 0}, {100, 0}, {1, 1}}, 0, 3, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tools t;
        t.tools.onToolPolygon();
        for (Offset p : c.taps) t.tools.handleTapDown(p);
        EXPECT_EQ(t.tools.completedPolygons.size(), c.polygons);
        EXPECT_EQ(t.tools.polygonPoints.size(), c.vertices);
        EXPECT_EQ(t.tools.isDrawingPolygon, c.vertices > 0);
        EXPECT_EQ(t.tools.polygonEdgeIndices, c.edges);
        EXPECT_EQ(t.painter().drawables().size(), c.edges.size());
    }
}

namespace {
// Describes a line by centre, length and angle, as the painter stores it. From (0, 300) to (100,
// 300) that is centre (50, 300), length 100, angle 0.
vondi::painter::LineDrawable lineAcross(Offset from, Offset to) {
    return {.position = {(from.x + to.x) / 2, (from.y + to.y) / 2},
            .length = std::hypot(to.x - from.x, to.y - from.y),
            .rotationAngle = std::atan2(to.y - from.y, to.x - from.x)};
}
// Choosing the tool anew starts a fresh outline, and the last tap, on the first vertex, closes it.
// At least three vertices are needed, or that tap would be just another vertex.
void drawPolygon(Tools& t, const std::vector<Offset>& vertices) {
    t.tools.onToolPolygon();
    for (Offset p : vertices) t.tools.handleTapDown(p);
    t.tools.handleTapDown(vertices.front());
}
// The side midpoints of the lines in the edge set, in drawable order.
std::vector<Offset> edgeCentres(Tools& t) {
    std::vector<Offset> out;
    // The set iterates in ascending order, which is drawable order. std::get throws if an index
    // has slipped onto something that isn't a line.
    for (std::size_t i : t.tools.polygonEdgeIndices)
        out.push_back(std::get<vondi::painter::LineDrawable>(t.painter().drawables()[i]).position);
    return out;
}
}  // namespace

// Removing a drawable shifts the indices of those after it, so the edge set has to follow.
// Comparing the centres of the lines it points to, instead of bare indices, shows that it still
// names the right ones.
TEST(MeasurementPainterController, RemovingPolygonsAndDrawables) {
    const std::vector<Offset> first{{0, 0}, {100, 0}, {100, 100}};
    const std::vector<Offset> second{{200, 0}, {300, 0}, {300, 100}};
    const std::vector<Offset> secondSides{{250, 0}, {300, 50}, {250, 50}};
    struct Case {
        std::string what;
        std::function<void(Tools&)> arrange;
        std::function<void(Tools&)> remove;
        std::size_t drawables;
        std::vector<Offset> sides;  // centres of the lines left in the edge set
    };
    const std::vector<Case> cases = {
        {"the first of two drawn polygons",
         [&](Tools& t) { drawPolygon(t, first); drawPolygon(t, second); },
         [](Tools& t) { t.tools.removePolygonAt(0); }, 3, secondSides},
        {"a line drawn before a polygon",
         [&](Tools& t) {
             // Takes index 0, so the polygon's sides start at 1 and must move down to 0, 1 and 2
             // once the line is removed.
             t.painter().addDrawable(lineAcross({0, 300}, {100, 300}));
             drawPolygon(t, second);
         },
         [](Tools& t) { t.tools.removeDrawableByRef(0); }, 3, secondSides},
        {"a drawn polygon after a loaded one",
         [&](Tools& t) {
             // Loaded: an outline path and a vertex list, no side lines.
             t.painter().addDrawable(vondi::painter::FreeStyleDrawable{.path = {{0, 0}, {100, 0}, {100, 100}, {0, 0}}});
             // Makes the loaded polygon number 0 and the drawn one number 1, though the loaded one
             // has no sides among the drawables. Removal must find the drawn sides without
             // assuming that each polygon before it owns some.
             t.tools.completedPolygons.push_back(first);
             t.painter().addDrawable(lineAcross({0, 300}, {100, 300}));
             drawPolygon(t, second);
         },
         [](Tools& t) { t.tools.removePolygonAt(1); }, 2, {}},
        {"a user's line on a side's midpoint counts as a side",
         [&](Tools& t) {
             drawPolygon(t, second);
             // Centred on (250, 0), the midpoint of the first side, but only about 22 long and
             // slightly tilted. The midpoint alone decides, so after the removal below this line
             // is in the edge set as well, and (250, 0) is expected twice.
             t.painter().addDrawable(lineAcross({239, -1}, {261, 1}));
             t.painter().addDrawable(lineAcross({0, 300}, {100, 300}));
         },
         [](Tools& t) { t.tools.removeDrawableByRef(4); }, 4, {{250, 50}, {250, 0}, {300, 50}, {250, 0}}},
        {"out of range", [&](Tools& t) { drawPolygon(t, first); }, [](Tools& t) { t.tools.removePolygonAt(5); }, 3,
         {{50, 0}, {100, 50}, {50, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tools t;
        c.arrange(t);
        c.remove(t);
        EXPECT_EQ(t.painter().drawables().size(), c.drawables);
        const std::vector<Offset> centres = edgeCentres(t);
        ASSERT_EQ(centres.size(), c.sides.size());
        // A multiset ignores order yet keeps duplicates, which the row with two lines centred on
        // (250, 0) needs. Rounding absorbs floating-point error in the computed centres.
        std::multiset<std::pair<double, double>> got, want;
        for (Offset p : centres) got.insert({std::round(p.x), std::round(p.y)});
        for (Offset p : c.sides) want.insert({p.x, p.y});
        EXPECT_EQ(got, want);
    }
}

// An outline left unfinished takes its sides with it, whatever ends it.
TEST(MeasurementPainterController, AbandonedPolygonsLeaveNoSides) {
    struct Case {
        std::string what;
        std::vector<Offset> taps;
        std::function<void(Tools&)> end;
    };
    const std::vector<Case> cases = {
        {"a tool switch", {{0, 0}, {100, 0}, {100, 100}}, [](Tools& t) { t.tools.onToolSelect(); }},
        {"undo of the first vertex", {{0, 0}},
         [](Tools& t) { t.tools.undoLastAnnotation(); }},
        {"undo back to the first vertex", {{0, 0}, {100, 0}},
         [](Tools& t) {
             t.tools.undoLastAnnotation();
             t.tools.undoLastAnnotation();
         }},
        {"clear", {{0, 0}, {100, 0}, {100, 100}}, [](Tools& t) { t.tools.clearDrawables(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tools t;
        // Sits at index 0, ahead of the sides, so dropping an outline must remove just the lines
        // from index 1 on.
        t.painter().addDrawable(lineAcross({0, 300}, {100, 300}));  // an ordinary line, kept
        t.tools.onToolPolygon();
        for (Offset p : c.taps) t.tools.handleTapDown(p);
        c.end(t);
        EXPECT_FALSE(t.tools.isDrawingPolygon);
        EXPECT_TRUE(t.tools.polygonEdgeIndices.empty());
        // Clearing takes the ordinary line too; the other endings leave exactly that one.
        EXPECT_EQ(t.painter().drawables().size(), c.what == "clear" ? 0u : 1u);
    }
}

// A tap under the line tool reports that it closed nothing and doesn't start an outline, so a
// polygon can begin only with its own tool chosen.
TEST(MeasurementPainterController, TapsOutsideThePolygonToolDoNothing) {
    Tools t;
    t.tools.onToolLine();
    EXPECT_FALSE(t.tools.handleTapDown({0, 0}));
    EXPECT_FALSE(t.tools.isDrawingPolygon);
}

}  // namespace
}  // namespace quillory
