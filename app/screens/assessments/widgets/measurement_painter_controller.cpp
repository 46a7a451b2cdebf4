#include "app/screens/assessments/widgets/measurement_painter_controller.h"

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace quillory {

namespace {
using vondi::painter::FreeStyleMode;
using vondi::painter::Offset;
using vondi::painter::ShapeFactory;

constexpr double kStrokeWidth = 3;
constexpr double kPolygonCloseDistance = 20;
}  // namespace

MeasurementPainterController::MeasurementPainterController(std::function<void()> rebuild,
                                                           std::function<bool()> mounted)
    : rebuild_(std::move(rebuild)), mounted_(std::move(mounted)) {}

MeasurementPainterController::~MeasurementPainterController() { disposePainter(); }

bool MeasurementPainterController::mounted() const {
    if (disposed_) return false;
    return !mounted_ || mounted_();
}

void MeasurementPainterController::rebuild() {
    if (rebuild_) rebuild_();
}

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

bool MeasurementPainterController::isFactoryTool() const {
    return currentTool == measurement_tool::line || currentTool == measurement_tool::rectangle;
}

vondi::painter::PainterSettings MeasurementPainterController::buildPainterSettings() const {
    const bool freeHand = currentTool == measurement_tool::draw || currentTool == measurement_tool::erase;
    vondi::painter::PainterSettings settings;
    settings.freeStyle = {.mode = freeHand ? freeStyleMode : FreeStyleMode::none,
                          .color = selectedColor,
                          .strokeWidth = kStrokeWidth};
    settings.text.style = {.fontSize = 16, .fontWeight = 700, .color = selectedColor};
    settings.shape = {.factory = ShapeFactory::none,
                      .drawOnce = true,
                      .paint = {.color = selectedColor, .strokeWidth = kStrokeWidth,
                                .style = vondi::painter::PaintStyle::stroke}};
    settings.scale.enabled = false;
    return settings;
}

void MeasurementPainterController::initializePainter() {
    painterController = std::make_shared<vondi::painter::PainterController>(buildPainterSettings());
    setupShapeDrawingCallbacks();
    updateShapeFactory();
}

void MeasurementPainterController::setupShapeDrawingCallbacks() {
    shapeFactoryTimer.emplace(std::chrono::milliseconds(500),
                              [run = guarded([this] { ensureShapeFactoryActive(); })](int) { run(); });
}

void MeasurementPainterController::ensureShapeFactoryActive() {
    if (!mounted() || !isFactoryTool() || !painterController) return;
    if (painterController->shapeFactory() == ShapeFactory::none) updateShapeFactory();
}

void MeasurementPainterController::setActiveShapeFactory(ShapeFactory factory) {
    if (!painterController) return;
    painterController->setShapeFactory(factory);
}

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
    rearm_.start(std::chrono::milliseconds(100), guarded([this] {
                     if (mounted() && isFactoryTool()) updateShapeFactory();
                 }));
}

void MeasurementPainterController::enableContinuousShapeDrawing() {
    engine::postTask(guarded([this] {
        if (mounted()) updateShapeFactory();
    }));
}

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

void MeasurementPainterController::onColorChanged(std::uint32_t color) {
    selectedColor = color;
    updatePainterSettings();
    rebuild();
}

void MeasurementPainterController::updatePainterSettings() {
    if (!painterController) return;
    painterController->setSettings(buildPainterSettings());
    updateShapeFactory();
}

void MeasurementPainterController::undoLastAnnotation() {
    if (isDrawingPolygon) {
        if (polygonPoints.size() > 1) {
            polygonPoints.pop_back();
            if (!polygonEdgeIndices.empty()) polygonEdgeIndices.erase(std::prev(polygonEdgeIndices.end()));
            if (painterController) painterController->undo();
        } else {
            resetPolygonDrawing();
        }
        rebuild();
        return;
    }
    if (painterController) painterController->undo();
}

void MeasurementPainterController::redoAnnotation() {
    if (isDrawingPolygon || !painterController) return;
    painterController->redo();
}

void MeasurementPainterController::clearDrawables() {
    if (painterController) painterController->clearDrawables();
    resetPolygonDrawing();
    completedPolygons.clear();
    polygonEdgeIndices.clear();
    rebuild();
}

bool MeasurementPainterController::handleTapDown(Offset position) {
    if (currentTool != measurement_tool::polygon) return false;
    return handlePolygonClick(position);
}

bool MeasurementPainterController::handlePolygonClick(Offset position) {
    bool closed = false;
    if (!polygonPoints.empty() && polygonPoints.size() > 2 &&
        std::hypot(position.x - polygonPoints.front().x, position.y - polygonPoints.front().y) <=
            kPolygonCloseDistance) {
        createPolygonLine(polygonPoints.back(), polygonPoints.front());
        completedPolygons.push_back(polygonPoints);
        resetPolygonDrawing();
        closed = true;
    } else {
        if (isDrawingPolygon && !polygonPoints.empty()) {
            createPolygonLine(polygonPoints.back(), position);
        } else {
            isDrawingPolygon = true;
        }
        polygonPoints.push_back(position);
    }
    rebuild();
    return closed;
}

void MeasurementPainterController::createPolygonLine(Offset from, Offset to) {
    if (!painterController) return;
    const std::size_t index = painterController->drawables().size();
    painterController->addDrawable(vondi::painter::LineDrawable{
        .position = {(from.x + to.x) / 2, (from.y + to.y) / 2},
        .length = std::hypot(to.x - from.x, to.y - from.y),
        .rotationAngle = std::atan2(to.y - from.y, to.x - from.x),
        .paint = {.color = selectedColor, .strokeWidth = kStrokeWidth, .style = vondi::painter::PaintStyle::stroke}});
    polygonEdgeIndices.insert(index);
}

void MeasurementPainterController::resetPolygonDrawing() {
    isDrawingPolygon = false;
    polygonPoints.clear();
}

void MeasurementPainterController::disposePainter() {
    if (disposed_) return;
    disposed_ = true;
    if (shapeFactoryTimer) shapeFactoryTimer->cancel();
    rearm_.cancel();
    if (painterController) painterController->dispose();
}

}  // namespace quillory
