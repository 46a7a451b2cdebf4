/*
 * Runs the drawing tools over a painter: it turns the current tool and colour into painter
 * settings, keeps the line and rectangle factories armed, and builds polygons from taps. A
 * polygon's sides are ordinary line drawables, told apart by polygonEdgeIndices, while
 * polygonPoints holds the open outline and completedPolygons the closed ones. Removing a drawable
 * shifts the indices after it, so removals of several go from the highest down and the set is then
 * worked out again from geometry. Delayed work runs through guarded and checks mounted, so it does
 * nothing once the controller is disposed or gone.
 */
#include "app/screens/assessments/widgets/measurement_painter_controller.h"

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace quillory {

namespace {
using vondi::painter::FreeStyleMode;
using vondi::painter::Offset;
using vondi::painter::ShapeFactory;

constexpr double kStrokeWidth = 3;
// How near the first vertex a tap must land to close the outline, in the units of the tap
// positions.
constexpr double kPolygonCloseDistance = 20;
// How far a line's centre may lie from a side's midpoint and still count as that side. It is also
// the cell width of the grid in rebuildPolygonEdgeIndices.
constexpr double kSideTolerance = 2;

Offset midpoint(Offset a, Offset b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double distance(Offset a, Offset b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// Either hook may be empty: rebuild then does nothing, and mounted depends on disposal alone. The
// painter itself is made later by initializePainter, and the methods that use it allow for its
// absence.
MeasurementPainterController::MeasurementPainterController(std::function<void()> rebuild,
                                                           std::function<bool()> mounted)
    : rebuild_(std::move(rebuild)), mounted_(std::move(mounted)) {}

MeasurementPainterController::~MeasurementPainterController() { disposePainter(); }

// Disposal comes first, so the caller's hook is not asked again after it.
bool MeasurementPainterController::mounted() const {
    if (disposed_) return false;
    return !mounted_ || mounted_();
}

void MeasurementPainterController::rebuild() {
    if (rebuild_) rebuild_();
}

// Wraps work that captures this and runs later. The weak pointer expires when the controller takes
// alive_ with it, and the work is then skipped; a shared pointer here would keep the token alive.
// A controller that is disposed but still exists passes this test, which is why the work also
// checks mounted.
std::function<void()> MeasurementPainterController::guarded(std::function<void()> work) {
    return [weak = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (weak.expired()) return;
        // Nothing escapes into the loop or the clock from here, but it is not lost either.
        try {
            work();
        } catch (...) {
            engine::reportUncaughtError(std::current_exception());
        }
    };
}

// The tools that draw through a painter factory. Polygons are built from taps and need none.
bool MeasurementPainterController::isFactoryTool() const {
    return currentTool == measurement_tool::line || currentTool == measurement_tool::rectangle;
}

vondi::painter::PainterSettings MeasurementPainterController::buildPainterSettings() const {
    // The free-style mode reaches the painter for draw and erase only; with another tool it is
    // none, whatever freeStyleMode holds.
    const bool freeHand = currentTool == measurement_tool::draw || currentTool == measurement_tool::erase;
    vondi::painter::PainterSettings settings;
    settings.freeStyle = {.mode = freeHand ? freeStyleMode : FreeStyleMode::none,
                          .color = selectedColor,
                          .strokeWidth = kStrokeWidth};
    settings.text.style = {.fontSize = 16, .fontWeight = 700, .color = selectedColor};
    // The factory is none here for every tool, so applying these settings must be followed by
    // updateShapeFactory, as updatePainterSettings does.
    settings.shape = {.factory = ShapeFactory::none,
                      .drawOnce = true,
                      .paint = {.color = selectedColor, .strokeWidth = kStrokeWidth,
                                .style = vondi::painter::PaintStyle::stroke}};
    settings.scale.enabled = false;
    return settings;
}

// The painter must exist before updateShapeFactory, which has nothing to arm without one.
void MeasurementPainterController::initializePainter() {
    painterController = std::make_shared<vondi::painter::PainterController>(buildPainterSettings());
    setupShapeDrawingCallbacks();
    updateShapeFactory();
}

void MeasurementPainterController::setupShapeDrawingCallbacks() {
    // Looks every half second whether the factory of a line or rectangle tool has dropped back to
    // none. Calling this again replaces the earlier timer.
    shapeFactoryTimer.emplace(std::chrono::milliseconds(500),
                              [run = guarded([this] { ensureShapeFactoryActive(); })](int) { run(); });
}

void MeasurementPainterController::ensureShapeFactoryActive() {
    if (!mounted() || !isFactoryTool() || !painterController) return;
    // An armed factory is left as it is; only a missing one is set again.
    if (painterController->shapeFactory() == ShapeFactory::none) updateShapeFactory();
}

void MeasurementPainterController::setActiveShapeFactory(ShapeFactory factory) {
    if (!painterController) return;
    painterController->setShapeFactory(factory);
}

// Derives the factory from the current tool alone, so it can be called at any time and as often as
// needed.
void MeasurementPainterController::updateShapeFactory() {
    ShapeFactory factory = ShapeFactory::none;
    if (currentTool == measurement_tool::line) factory = ShapeFactory::line;
    if (currentTool == measurement_tool::rectangle) factory = ShapeFactory::rectangle;
    try {
        setActiveShapeFactory(factory);
    } catch (...) {
        // A factory that cannot be armed leaves none; the periodic check tries again.
        try {
            setActiveShapeFactory(ShapeFactory::none);
        } catch (...) {
        }
    }
}

void MeasurementPainterController::maintainShapeFactoryAfterDrawing() {
    if (!isFactoryTool()) return;
    // Rearms after 100 ms. The tool is tested again inside, as the user may have switched to
    // another one in the meantime.
    rearm_.start(std::chrono::milliseconds(100), guarded([this] {
                     if (mounted() && isFactoryTool()) updateShapeFactory();
                 }));
}

void MeasurementPainterController::enableContinuousShapeDrawing() {
    // Arms the factory once more from a posted task, after the caller has finished its own tool
    // switch.
    engine::postTask(guarded([this] {
        if (mounted()) updateShapeFactory();
    }));
}

// Tool and mode are stored first, because the settings are built from them, and an open outline is
// dropped before the rebuild can show it. refreshAfter decides whether the painter gets its
// settings before or after that rebuild.
void MeasurementPainterController::switchTool(std::string_view tool, FreeStyleMode mode, bool refreshAfter) {
    currentTool = std::string(tool);
    freeStyleMode = mode;
    resetPolygonDrawing();
    if (!refreshAfter) updatePainterSettings();
    rebuild();
    if (refreshAfter) updatePainterSettings();
}

void MeasurementPainterController::onToolSelect() { switchTool(measurement_tool::select, FreeStyleMode::none, false); }
void MeasurementPainterController::onToolMove() { switchTool(measurement_tool::move, FreeStyleMode::none, false); }
void MeasurementPainterController::onToolDraw() { switchTool(measurement_tool::draw, FreeStyleMode::draw, false); }
void MeasurementPainterController::onToolErase() { switchTool(measurement_tool::erase, FreeStyleMode::erase, false); }
void MeasurementPainterController::onToolPolygon() {
    switchTool(measurement_tool::polygon, FreeStyleMode::none, true);
}
void MeasurementPainterController::onToolLine() {
    switchTool(measurement_tool::line, FreeStyleMode::none, true);
    enableContinuousShapeDrawing();
}
void MeasurementPainterController::onToolRectangle() {
    switchTool(measurement_tool::rectangle, FreeStyleMode::none, true);
    enableContinuousShapeDrawing();
}

// Affects what is drawn from now on: polygon sides already made hold their own copy of the colour,
// so an open outline can end up with sides in two colours.
void MeasurementPainterController::onColorChanged(std::uint32_t color) {
    selectedColor = color;
    updatePainterSettings();
    rebuild();
}

void MeasurementPainterController::updatePainterSettings() {
    if (!painterController) return;
    painterController->setSettings(buildPainterSettings());
    // The settings just applied carry no factory, so the current tool's one is put back.
    updateShapeFactory();
}

void MeasurementPainterController::undoLastAnnotation() {
    if (isDrawingPolygon) {
        // A further point came with one line, so point, index and drawable go together. The newest
        // side has the highest index: three points with sides 4 and 5 become two points with side
        // 4.
        if (polygonPoints.size() > 1) {
            polygonPoints.pop_back();
            if (!polygonEdgeIndices.empty()) polygonEdgeIndices.erase(std::prev(polygonEdgeIndices.end()));
            if (painterController) painterController->undo();
        } else {
            // A lone first point has no line yet, so the outline ends without touching the
            // painter's history.
            resetPolygonDrawing();
        }
        rebuild();
        return;
    }
    if (painterController) painterController->undo();
}

void MeasurementPainterController::redoAnnotation() {
    // No redo while an outline is open: it could bring back a side without the vertex that belongs
    // to it.
    if (isDrawingPolygon || !painterController) return;
    painterController->redo();
}

void MeasurementPainterController::clearDrawables() {
    // The drawables go first, so the reset below finds no sides left to remove one by one.
    if (painterController) painterController->clearDrawables();
    resetPolygonDrawing();
    completedPolygons.clear();
    polygonEdgeIndices.clear();
    rebuild();
}

// True only when the tap closed a polygon; a tap that merely added a vertex also gives false.
bool MeasurementPainterController::handleTapDown(Offset position) {
    if (currentTool != measurement_tool::polygon) return false;
    return handlePolygonClick(position);
}

bool MeasurementPainterController::handlePolygonClick(Offset position) {
    bool closed = false;
    // Closing needs at least three vertices. With the first at (100, 100), a tap at (112, 116) is
    // exactly 20 away and closes; one at (113, 116) is about 20.6 away and becomes a vertex.
    if (!polygonPoints.empty() && polygonPoints.size() > 2 &&
        std::hypot(position.x - polygonPoints.front().x, position.y - polygonPoints.front().y) <=
            kPolygonCloseDistance) {
        // The closing side runs to the first vertex itself, not to the tap, which is not kept as a
        // vertex.
        createPolygonLine(polygonPoints.back(), polygonPoints.front());
        // Its sides are the completed polygon's now: the reset leaves them.
        completedPolygons.push_back(std::exchange(polygonPoints, {}));
        resetPolygonDrawing();
        closed = true;
    } else {
        if (isDrawingPolygon && !polygonPoints.empty()) {
            createPolygonLine(polygonPoints.back(), position);
        } else {
            isDrawingPolygon = true;
        }
        // Added after the line is made, since back() must still be the previous vertex there. The
        // first tap adds a vertex and no line.
        polygonPoints.push_back(position);
    }
    rebuild();
    return closed;
}

void MeasurementPainterController::createPolygonLine(Offset from, Offset to) {
    if (!painterController) return;
    // The count before adding is the index the new line gets at the end of the list.
    const std::size_t index = painterController->drawables().size();
    painterController->addDrawable(vondi::painter::LineDrawable{
        .position = {(from.x + to.x) / 2, (from.y + to.y) / 2},
        .length = std::hypot(to.x - from.x, to.y - from.y),
        .rotationAngle = std::atan2(to.y - from.y, to.x - from.x),
        .paint = {.color = selectedColor, .strokeWidth = kStrokeWidth, .style = vondi::painter::PaintStyle::stroke}});
    polygonEdgeIndices.insert(index);
}

void MeasurementPainterController::resetPolygonDrawing() {
    // Left on the painter, an abandoned outline's sides would turn into
    // ordinary lines at the next rebuild, listed and saved.
    std::vector<std::size_t> sides;
    // Looked up before the vertices are cleared, as the search needs them. Fewer than two vertices
    // have no side.
    if (painterController && polygonPoints.size() > 1) sides = sideLinesOf(polygonPoints, false);
    isDrawingPolygon = false;
    polygonPoints.clear();
    if (sides.empty()) return;
    // Highest first, so that a removal does not shift the ones still to go: with 3 and 5, taking 3
    // first would turn 5 into 4.
    std::sort(sides.rbegin(), sides.rend());
    for (std::size_t index : sides) painterController->removeDrawable(index);
    // Runs after the vertices are cleared, so the abandoned outline no longer counts, and picks up
    // the shifted indices of the other polygons.
    rebuildPolygonEdgeIndices();
}

// Returns the indices of the lines whose centres lie on the sides' midpoints, at most one per side
// and in side order. A side without a matching line adds nothing, so the result may be shorter
// than the number of sides.
std::vector<std::size_t> MeasurementPainterController::sideLinesOf(const std::vector<Offset>& vertices,
                                                                   bool closed) const {
    std::vector<std::size_t> out;
    if (!painterController || vertices.size() < 2) return out;
    const auto& drawables = painterController->drawables();
    // Four vertices have four sides when closed and three when open.
    const std::size_t sides = closed ? vertices.size() : vertices.size() - 1;
    // Keeps one line from being counted for two sides whose midpoints are close together.
    std::set<std::size_t> taken;
    for (std::size_t k = 0; k < sides; ++k) {
        const Offset middle = midpoint(vertices[k], vertices[(k + 1) % vertices.size()]);
        // The side sets first: a user's line on the same spot is not a side of this one.
        for (int pass = 0; pass < 2; ++pass) {
            bool found = false;
            for (std::size_t i = 0; i < drawables.size() && !found; ++i) {
                // The first pass skips lines that are not marked as sides, the second skips those
                // that are.
                if (taken.count(i) || (pass == 0) != (polygonEdgeIndices.count(i) > 0)) continue;
                const auto* line = std::get_if<vondi::painter::LineDrawable>(&drawables[i]);
                if (!line || distance(line->position, middle) >= kSideTolerance) continue;
                taken.insert(i);
                out.push_back(i);
                found = true;
            }
            if (found) break;
        }
    }
    return out;
}

// An index past the end is ignored. The sides are found while the polygon is still listed, and the
// set is rebuilt once it is gone.
void MeasurementPainterController::removePolygonAt(std::size_t index) {
    if (index >= completedPolygons.size()) return;
    // Found by geometry, not by counting the vertices of earlier polygons: a
    // loaded polygon owns no side lines.
    std::vector<std::size_t> sides = sideLinesOf(completedPolygons[index], true);
    std::sort(sides.rbegin(), sides.rend());
    if (painterController)
        for (std::size_t side : sides) painterController->removeDrawable(side);
    completedPolygons.erase(completedPolygons.begin() + std::ptrdiff_t(index));
    rebuildPolygonEdgeIndices();
}

void MeasurementPainterController::removeDrawableByRef(std::size_t index) {
    if (!painterController) return;
    painterController->removeDrawable(index);
    // Later drawables move down by one: with drawable 2 removed, sides 4 and 5 become 3 and 4.
    rebuildPolygonEdgeIndices();
}

// Works the set out anew from the polygons and the drawables now on the painter, so it must run
// after vertices and drawables have both reached their new state.
void MeasurementPainterController::rebuildPolygonEdgeIndices() {
    polygonEdgeIndices.clear();
    if (!painterController) return;
    // The midpoints once, in a grid of cells as wide as the tolerance: a line
    // looks at its own cell and the eight around it.
    struct Cell {
        long x, y;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        // Two cells may share a hash value; the comparison of both coordinates keeps them apart in
        // the map.
        std::size_t operator()(const Cell& c) const { return std::hash<long>()(c.x * 73856093L ^ c.y * 19349663L); }
    };
    // Rounds down rather than towards zero, so cells have the same width on both sides of the
    // origin: with a width of 2, (5, -1) falls in cell (2, -1), where a bare cast would give (2,
    // 0).
    auto cellOf = [](Offset p) { return Cell{long(std::floor(p.x / kSideTolerance)), long(std::floor(p.y / kSideTolerance))}; };
    std::unordered_map<Cell, std::vector<Offset>, CellHash> midpoints;
    for (const auto& polygon : completedPolygons) {
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const Offset middle = midpoint(polygon[k], polygon[(k + 1) % polygon.size()]);
            midpoints[cellOf(middle)].push_back(middle);
        }
    }
    // The in-progress outline's sides stay sides until it closes or is abandoned.
    for (std::size_t k = 0; k + 1 < polygonPoints.size(); ++k) {
        const Offset middle = midpoint(polygonPoints[k], polygonPoints[k + 1]);
        midpoints[cellOf(middle)].push_back(middle);
    }
    if (midpoints.empty()) return;
    const auto& drawables = painterController->drawables();
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        const auto* line = std::get_if<vondi::painter::LineDrawable>(&drawables[i]);
        if (!line) continue;
        const Cell at = cellOf(line->position);
        bool side = false;
        // Points less than one cell width apart differ by at most one cell on each axis: 3.9 is in
        // cell 1 and 4.1 in cell 2. The nine cells therefore hold every midpoint near enough.
        for (long dx = -1; dx <= 1 && !side; ++dx) {
            for (long dy = -1; dy <= 1 && !side; ++dy) {
                auto found = midpoints.find(Cell{at.x + dx, at.y + dy});
                if (found == midpoints.end()) continue;
                for (const Offset& m : found->second) {
                    // The same strict limit as in sideLinesOf: a distance of exactly 2 does not
                    // match.
                    if (distance(line->position, m) < kSideTolerance) {
                        side = true;
                        break;
                    }
                }
            }
        }
        if (side) polygonEdgeIndices.insert(i);
    }
}

void MeasurementPainterController::disposePainter() {
    if (disposed_) return;
    // Set first, so that mounted is false for posted work still to come, and a second call, such
    // as the destructor's, returns at once. The timers are stopped before the painter they would
    // use is disposed.
    disposed_ = true;
    if (shapeFactoryTimer) shapeFactoryTimer->cancel();
    rearm_.cancel();
    if (painterController) painterController->dispose();
}

}  // namespace quillory
