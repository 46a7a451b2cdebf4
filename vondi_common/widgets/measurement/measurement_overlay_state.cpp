#include "vondi_common/widgets/measurement/measurement_overlay_state.h"

#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

bool isLineOrRectangle(const std::string& tool) { return tool == "line" || tool == "rectangle"; }

// Lower edges inclusive, upper edges exclusive.
bool insideBox(CanvasPoint p, double left, double top, double right, double bottom) {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

bool hitsShape(const painter::Drawable& drawable, CanvasPoint p) {
    constexpr double tolerance = kMeasurementHitTolerance;
    if (const auto* line = std::get_if<painter::LineDrawable>(&drawable)) {
        const auto [a, b] = lineShapeEnds(*line);
        return distanceToSegment(p, a, b) <= tolerance;
    }
    if (const auto* rect = std::get_if<painter::RectangleDrawable>(&drawable)) {
        // The rotation is not applied: the unrotated box around the centre.
        const double halfWidth = std::fabs(rect->size.width * rect->scale) / 2 + tolerance;
        const double halfHeight = std::fabs(rect->size.height * rect->scale) / 2 + tolerance;
        const CanvasPoint c = canvasPointOf(rect->position);
        return insideBox(p, c.x - halfWidth, c.y - halfHeight, c.x + halfWidth, c.y + halfHeight);
    }
    if (const auto* stroke = std::get_if<painter::FreeStyleDrawable>(&drawable)) {
        if (!isClosedStroke(stroke->path)) return false;
        double left = stroke->path.front().x, right = left, top = stroke->path.front().y, bottom = top;
        for (const painter::Offset& q : stroke->path) {
            left = std::min(left, q.x), right = std::max(right, q.x);
            top = std::min(top, q.y), bottom = std::max(bottom, q.y);
        }
        return insideBox(p, left - tolerance, top - tolerance, right + tolerance, bottom + tolerance);
    }
    return false;
}

}  // namespace

bool PhotoMeasurementScale::canMeasure() const {
    return scaleDenominator && paperFormat && imageSize && containerSize;
}

std::optional<double> PhotoMeasurementScale::millimetresPerPixel() const {
    if (!canMeasure()) return std::nullopt;
    // An unknown sheet gives no size: no figure rather than a zero one.
    const std::optional<MarkSize> paper = paperFormatSize(paperFormat);
    if (!paper) return std::nullopt;
    const MarkRect fitted = computeFittedImageRect(*imageSize, *containerSize);
    const double fittedWidth = fitted.right - fitted.left;
    const double imageSide = std::max(imageSize->width, imageSize->height);
    if (!(fittedWidth > 0) || !std::isfinite(fittedWidth) || !(imageSide > 0)) return std::nullopt;
    // Container pixels to image pixels, to mm on the sheet, to real mm.
    const double factor =
        (imageSize->width / fittedWidth) * (std::max(paper->width, paper->height) / imageSide) * *scaleDenominator;
    if (!std::isfinite(factor)) return std::nullopt;
    return factor;
}

std::optional<double> PhotoMeasurementScale::toMM(double pixels) const {
    const std::optional<double> factor = millimetresPerPixel();
    if (!factor || !std::isfinite(pixels * *factor)) return std::nullopt;
    return pixels * *factor;
}

std::optional<double> PhotoMeasurementScale::areaToMM2(double squarePixels) const {
    const std::optional<double> factor = millimetresPerPixel();
    if (!factor || !std::isfinite(squarePixels * *factor * *factor)) return std::nullopt;
    return squarePixels * *factor * *factor;
}

PhotoMeasurementScale MeasurementOverlaySettings::scale() const {
    return {scaleDenominator, paperFormat, unitSystem, imageSize, containerSize};
}

CanvasPoint canvasPointOf(painter::Offset offset) { return {offset.x, offset.y}; }

double pointDistance(CanvasPoint a, CanvasPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distanceToSegment(CanvasPoint p, CanvasPoint a, CanvasPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) return pointDistance(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return pointDistance(p, {a.x + t * dx, a.y + t * dy});
}

std::pair<CanvasPoint, CanvasPoint> lineShapeEnds(const painter::LineDrawable& line) {
    const double half = line.length / 2 * line.scale;
    const double dx = std::cos(line.rotationAngle) * half, dy = std::sin(line.rotationAngle) * half;
    const CanvasPoint c = canvasPointOf(line.position);
    return {{c.x - dx, c.y - dy}, {c.x + dx, c.y + dy}};
}

bool isClosedStroke(const std::vector<painter::Offset>& points) {
    if (points.size() <= 2) return false;
    const double gap = pointDistance(canvasPointOf(points.front()), canvasPointOf(points.back()));
    return gap >= 0.001 && gap <= kClosedStrokeGap;
}

std::optional<LabelHitTarget> hitTestMeasurements(const MeasurementOverlaySettings& settings,
                                                  const std::vector<painter::Drawable>& drawables, CanvasPoint point) {
    if (!settings.canMeasure()) return std::nullopt;
    for (int index : settings.measurementIndices) {
        if (index < 0) continue;
        if (static_cast<std::size_t>(index) >= drawables.size()) break;
        if (hitsShape(drawables[static_cast<std::size_t>(index)], point)) return LabelHitTarget{index, std::nullopt};
    }
    for (std::size_t i = 0; i < settings.completedPolygons.size(); ++i) {
        const std::vector<CanvasPoint>& polygon = settings.completedPolygons[i];
        if (polygon.size() <= 2) continue;
        for (std::size_t e = 0; e < polygon.size(); ++e) {
            if (distanceToSegment(point, polygon[e], polygon[(e + 1) % polygon.size()]) <= kMeasurementHitTolerance) {
                return LabelHitTarget{-1, static_cast<int>(i)};
            }
        }
    }
    return std::nullopt;
}

bool MeasurementOverlayState::onPointerDown(const MeasurementOverlaySettings& settings, CanvasPoint position) {
    if (!settings.canMeasure()) return false;
    if (isLineOrRectangle(settings.currentTool)) {
        gesture_.lineStart = position;
        gesture_.lineEnd = position;
        gesture_.isDragging = true;
        return true;
    }
    if (settings.currentTool == "draw") {
        gesture_.freehandPoints = {position};
        gesture_.isDragging = true;
        return true;
    }
    return false;
}

bool MeasurementOverlayState::onPointerMove(const MeasurementOverlaySettings& settings, CanvasPoint position) {
    bool changed = false;
    if (settings.currentTool == "polygon") {
        gesture_.polygonCursor = position;
        changed = true;
    }
    if (!gesture_.isDragging || !settings.canMeasure()) return changed;
    if (isLineOrRectangle(settings.currentTool)) {
        gesture_.lineEnd = position;
        return true;
    }
    if (settings.currentTool == "draw") {
        gesture_.freehandPoints.push_back(position);
        return true;
    }
    return changed;
}

bool MeasurementOverlayState::onPointerUp(const MeasurementOverlaySettings& settings, CanvasPoint) {
    if (!settings.canMeasure()) return false;
    gesture_.isDragging = false;
    if (isLineOrRectangle(settings.currentTool)) {
        gesture_.lineStart.reset();
        gesture_.lineEnd.reset();
    } else if (settings.currentTool == "draw") {
        const std::vector<CanvasPoint>& points = gesture_.freehandPoints;
        // An open stroke measures nothing; a closed one keeps its live area.
        if (points.size() >= 3 && pointDistance(points.front(), points.back()) > kClosedStrokeGap) {
            gesture_.freehandPoints.clear();
        }
    }
    return true;
}

bool MeasurementOverlayState::onPointerHover(const MeasurementOverlaySettings& settings,
                                             const std::vector<painter::Drawable>& drawables, CanvasPoint position) {
    const std::optional<LabelHitTarget> target = hitTestMeasurements(settings, drawables, position);
    std::optional<int> drawable, polygon;
    if (target) {
        if (target->polygonIndex) polygon = target->polygonIndex;
        else drawable = target->drawableIndex;
    }
    const bool hoverChanged = drawable != gesture_.hoveredDrawableIndex || polygon != gesture_.hoveredPolygonIndex;
    const bool polygonTool = settings.currentTool == "polygon";
    if (!hoverChanged && !polygonTool) return false;
    gesture_.hoveredDrawableIndex = drawable;
    gesture_.hoveredPolygonIndex = polygon;
    if (polygonTool) gesture_.polygonCursor = position;
    return true;
}

bool MeasurementOverlayState::onPointerExit() {
    if (!gesture_.hoveredDrawableIndex && !gesture_.hoveredPolygonIndex) return false;
    gesture_.hoveredDrawableIndex.reset();
    gesture_.hoveredPolygonIndex.reset();
    return true;
}

bool MeasurementOverlayState::didUpdateSettings(const MeasurementOverlaySettings& previous,
                                                const MeasurementOverlaySettings& next) {
    if (previous.currentTool == next.currentTool) return false;
    gesture_.lineStart.reset();
    gesture_.lineEnd.reset();
    gesture_.polygonCursor.reset();
    gesture_.freehandPoints = {};
    gesture_.isDragging = false;
    return true;
}

}  // namespace vondi
