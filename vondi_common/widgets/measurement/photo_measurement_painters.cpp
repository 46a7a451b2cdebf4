#include "vondi_common/widgets/measurement/photo_measurement_painters.h"

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vondi {

namespace {

constexpr double kShortestLabelledSide = 5;
constexpr double kSideLabelGap = 14;
constexpr double kHeightLabelGap = 8;
constexpr double kHighlightWidth = 6;
constexpr double kHighlightAlpha = 0.3;
constexpr double kBandWidth = 1.5;
constexpr double kBandAlpha = 0.6;
constexpr double kOpenCloseCircleAlpha = 0.5;
constexpr double kDash = 6;
constexpr double kDashGap = 4;
constexpr double kPreviewFontSize = 12;
constexpr double kPreviewSmallestFontSize = 8;
constexpr int kPreviewFontWeight = 700;
constexpr double kPreviewChipPadX = 8;
constexpr double kPreviewChipPadY = 3;

CanvasPoint midpointOf(CanvasPoint a, CanvasPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

std::vector<MarkPoint> markPoints(const std::vector<CanvasPoint>& points) {
    std::vector<MarkPoint> out;
    out.reserve(points.size());
    for (const CanvasPoint& p : points) out.push_back({p.x, p.y});
    return out;
}

std::vector<CanvasPoint> canvasPoints(const std::vector<painter::Offset>& points) {
    std::vector<CanvasPoint> out;
    out.reserve(points.size());
    for (const painter::Offset& p : points) out.push_back(canvasPointOf(p));
    return out;
}

CanvasPoint centroidOf(const std::vector<CanvasPoint>& points) {
    const MarkPoint c = polygonCentroid(markPoints(points));
    return {c.x, c.y};
}

std::string named(const std::optional<std::string>& name, std::string text) {
    return name ? *name + ": " + text : text;
}

CanvasPath closedOutline(const std::vector<CanvasPoint>& points) {
    CanvasPath path;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    path.close();
    return path;
}

bool finite(CanvasPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

MeasurementLabelPainter::MeasurementLabelPainter(const MeasurementOverlaySettings& settings,
                                                 const std::vector<painter::Drawable>& drawables,
                                                 const MeasurementOverlayGesture& gesture, PhotoLabelColors colors)
    : settings_(settings),
      drawables_(drawables),
      gesture_(gesture),
      colors_(colors),
      unitSystem_(settings.unitSystem),
      mmPerPixel_(settings.scale().millimetresPerPixel()) {}

std::optional<double> MeasurementLabelPainter::toMM(double pixels) const {
    if (!mmPerPixel_ || !std::isfinite(pixels * *mmPerPixel_)) return std::nullopt;
    return pixels * *mmPerPixel_;
}

std::vector<LabelHitTarget> MeasurementLabelPainter::paint(MeasurementCanvas& canvas, CanvasSize) {
    std::vector<LabelHitTarget> targets;
    occupied_.clear();
    if (painted_) painted_->clear();
    canvas_ = &canvas;
    paintCompletedDrawables(targets);
    const std::string& tool = settings_.currentTool;
    if (tool == "line") paintLineMeasurement();
    else if (tool == "rectangle") paintRectangleMeasurement();
    else if (tool == "polygon") paintPolygonMeasurement();
    else if (tool == "draw") paintFreehandMeasurement();
    canvas_ = nullptr;
    return targets;
}

std::optional<CanvasRect> MeasurementLabelPainter::drawLabel(std::string_view text, CanvasPoint center,
                                                             const LabelOptions& options) {
    if (!finite(center)) return std::nullopt;
    MeasurementLabelOptions renderer;
    renderer.rotated = options.rotated;
    renderer.isArea = options.isArea;
    renderer.maxWidth = options.maxWidth;
    renderer.occupied = &occupied_;
    renderer.dropIfCrowded = options.dropIfCrowded;
    std::optional<CanvasRect> box =
        MeasurementLabelRenderer::drawLabel(*canvas_, text, center, colors_.area, colors_.length, renderer);
    if (box && painted_) painted_->push_back({*box, std::string(text)});
    return box;
}

std::optional<std::string> MeasurementLabelPainter::lengthText(double pixels) const {
    const std::optional<double> mm = toMM(pixels);
    if (!mm) return std::nullopt;
    return formatMeasurement(*mm, unitSystem_);
}

std::optional<std::string> MeasurementLabelPainter::polygonAreaText(const std::vector<CanvasPoint>& points) const {
    if (!mmPerPixel_) return std::nullopt;
    const double mm2 = shoelaceArea(markPoints(points)) * *mmPerPixel_ * *mmPerPixel_;
    if (!std::isfinite(mm2)) return std::nullopt;
    return formatArea(mm2, unitSystem_);
}

void MeasurementLabelPainter::paintHighlight(const CanvasPath& path) {
    CanvasStroke stroke;
    stroke.color = withOpacity(colors_.highlight, kHighlightAlpha);
    stroke.width = kHighlightWidth;
    canvas_->strokePath(path, stroke);
    if (painted_ && !path.empty()) {
        CanvasRect bounds{path.ops()[0].v[0], path.ops()[0].v[1], path.ops()[0].v[0], path.ops()[0].v[1]};
        for (const CanvasPath::Op& op : path.ops()) {
            if (op.verb != CanvasPath::Verb::moveTo && op.verb != CanvasPath::Verb::lineTo) continue;
            bounds = {std::min(bounds.left, op.v[0]), std::min(bounds.top, op.v[1]), std::max(bounds.right, op.v[0]),
                      std::max(bounds.bottom, op.v[1])};
        }
        painted_->push_back({bounds.inflated(kHighlightWidth / 2), {}});
    }
}

void MeasurementLabelPainter::paintCompletedDrawables(std::vector<LabelHitTarget>& targets) {
    std::size_t count = drawables_.size();
    // The newest shape is the one under the pointer: its labels are the live ones.
    const bool dragging = gesture_.isDragging &&
                          (settings_.currentTool == "line" || settings_.currentTool == "rectangle");
    if (dragging && count > 0) --count;
    const bool labelAll = settings_.labelDetail != MeasurementLabelDetail::none;

    for (int index : settings_.measurementIndices) {
        if (index < 0) continue;
        if (static_cast<std::size_t>(index) >= count) break;
        const painter::Drawable& drawable = drawables_[static_cast<std::size_t>(index)];
        const bool selected = settings_.selectedDrawableIndex == index;
        const bool hovered = gesture_.hoveredDrawableIndex == index;
        if (selected) {
            if (const auto* line = std::get_if<painter::LineDrawable>(&drawable)) {
                const auto [a, b] = lineShapeEnds(*line);
                CanvasPath path;
                path.moveTo(a.x, a.y);
                path.lineTo(b.x, b.y);
                paintHighlight(path);
            } else if (const auto* rect = std::get_if<painter::RectangleDrawable>(&drawable)) {
                CanvasPath path;
                path.addRect(CanvasRect::fromCenter(canvasPointOf(rect->position), rect->size.width * rect->scale,
                                                    rect->size.height * rect->scale));
                paintHighlight(path);
            }
        }
        if (!labelAll && !selected && !hovered) continue;
        std::optional<std::string> name;
        if (selected || hovered) {
            if (auto it = settings_.drawableNames.find(index); it != settings_.drawableNames.end()) name = it->second;
        }
        bool labelled = false;
        if (const auto* line = std::get_if<painter::LineDrawable>(&drawable)) labelled = paintCompletedLine(*line, name);
        else if (const auto* rect = std::get_if<painter::RectangleDrawable>(&drawable))
            labelled = paintCompletedRectangle(*rect, name);
        else if (const auto* stroke = std::get_if<painter::FreeStyleDrawable>(&drawable)) paintCompletedFreeStyle(*stroke);
        if (labelled) targets.push_back({index, std::nullopt});
    }

    for (std::size_t i = 0; i < settings_.completedPolygons.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::vector<CanvasPoint>& polygon = settings_.completedPolygons[i];
        const bool selected = settings_.selectedPolygonIndex == index;
        const bool hovered = gesture_.hoveredPolygonIndex == index;
        if (selected && polygon.size() >= 3) paintHighlight(closedOutline(polygon));
        if (!labelAll && !selected && !hovered) continue;
        std::optional<std::string> name;
        if (selected || hovered) {
            if (auto it = settings_.polygonNames.find(index); it != settings_.polygonNames.end()) name = it->second;
        }
        if (paintCompletedPolygonArea(polygon, name)) targets.push_back({-1, index});
    }
}

bool MeasurementLabelPainter::paintCompletedLine(const painter::LineDrawable& line,
                                                 const std::optional<std::string>& name) {
    const auto [a, b] = lineShapeEnds(line);
    const double px = pointDistance(a, b);
    if (!(px >= kShortestLabelledSide)) return false;
    const std::optional<std::string> text = lengthText(px);
    if (!text) return false;
    return drawLabel(named(name, *text), midpointOf(a, b), {.maxWidth = px}).has_value();
}

bool MeasurementLabelPainter::paintCompletedRectangle(const painter::RectangleDrawable& rect,
                                                      const std::optional<std::string>& name) {
    const double w = std::fabs(rect.size.width * rect.scale);
    const double h = std::fabs(rect.size.height * rect.scale);
    if (!(w >= kShortestLabelledSide) && !(h >= kShortestLabelledSide)) return false;
    const std::optional<double> wMM = toMM(w);
    const std::optional<double> hMM = toMM(h);
    if (!wMM || !hMM) return false;
    const CanvasPoint c = canvasPointOf(rect.position);
    const std::optional<CanvasRect> area =
        drawLabel(named(name, formatArea(*wMM * *hMM, unitSystem_)), c, {.isArea = true});
    if (settings_.labelDetail == MeasurementLabelDetail::full) {
        const std::string width = formatMeasurement(*wMM, unitSystem_);
        const std::string height = formatMeasurement(*hMM, unitSystem_);
        drawLabel(width, {c.x, c.y - h / 2 - kSideLabelGap}, {.dropIfCrowded = true, .maxWidth = w});
        drawLabel(width, {c.x, c.y + h / 2 + kSideLabelGap}, {.dropIfCrowded = true, .maxWidth = w});
        drawLabel(height, {c.x - w / 2 - kHeightLabelGap, c.y}, {.dropIfCrowded = true, .maxWidth = h, .rotated = true});
        drawLabel(height, {c.x + w / 2 + kHeightLabelGap, c.y}, {.dropIfCrowded = true, .maxWidth = h, .rotated = true});
    }
    return area.has_value();
}

void MeasurementLabelPainter::paintCompletedFreeStyle(const painter::FreeStyleDrawable& stroke) {
    if (!isClosedStroke(stroke.path)) return;
    const std::vector<CanvasPoint> points = canvasPoints(stroke.path);
    if (const std::optional<std::string> text = polygonAreaText(points)) {
        drawLabel(*text, centroidOf(points), {.isArea = true});
    }
}

bool MeasurementLabelPainter::paintCompletedPolygonArea(const std::vector<CanvasPoint>& points,
                                                        const std::optional<std::string>& name) {
    if (points.size() < 3) return false;
    std::optional<CanvasRect> area;
    if (const std::optional<std::string> text = polygonAreaText(points)) {
        area = drawLabel(named(name, *text), centroidOf(points), {.isArea = true});
    }
    if (settings_.labelDetail == MeasurementLabelDetail::full) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const CanvasPoint a = points[i], b = points[(i + 1) % points.size()];
            const double px = pointDistance(a, b);
            if (!(px >= kShortestLabelledSide)) continue;
            if (const std::optional<std::string> text = lengthText(px)) {
                drawLabel(*text, midpointOf(a, b), {.dropIfCrowded = true, .maxWidth = px});
            }
        }
    }
    return area.has_value();
}

void MeasurementLabelPainter::paintLineMeasurement() {
    if (!gesture_.lineStart || !gesture_.lineEnd) return;
    const CanvasPoint a = *gesture_.lineStart, b = *gesture_.lineEnd;
    const double px = pointDistance(a, b);
    if (!(px >= kShortestLabelledSide)) return;
    if (const std::optional<std::string> text = lengthText(px)) drawLabel(*text, midpointOf(a, b), {.maxWidth = px});
}

void MeasurementLabelPainter::paintRectangleMeasurement() {
    if (!gesture_.lineStart || !gesture_.lineEnd) return;
    const CanvasPoint a = *gesture_.lineStart, b = *gesture_.lineEnd;
    const double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
    if (!(w >= kShortestLabelledSide) && !(h >= kShortestLabelledSide)) return;
    const std::optional<double> wMM = toMM(w);
    const std::optional<double> hMM = toMM(h);
    if (!wMM || !hMM) return;
    const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    const std::string width = formatMeasurement(*wMM, unitSystem_);
    const std::string height = formatMeasurement(*hMM, unitSystem_);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    drawLabel(width, {cx, top - kSideLabelGap}, {.maxWidth = w});
    drawLabel(width, {cx, bottom + kSideLabelGap}, {.maxWidth = w});
    drawLabel(height, {left - kHeightLabelGap, cy}, {.maxWidth = h, .rotated = true});
    drawLabel(height, {right + kHeightLabelGap, cy}, {.maxWidth = h, .rotated = true});
    drawLabel(formatArea(*wMM * *hMM, unitSystem_), {cx, cy}, {.isArea = true});
}

void MeasurementLabelPainter::paintPolygonMeasurement() {
    const std::vector<CanvasPoint>& points = settings_.polygonPoints;
    if (points.empty()) return;
    // The closing edge has no length until the polygon is closed and finished.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double px = pointDistance(points[i], points[i + 1]);
        if (!(px >= kShortestLabelledSide)) continue;
        if (const std::optional<std::string> text = lengthText(px)) {
            drawLabel(*text, midpointOf(points[i], points[i + 1]), {.maxWidth = px});
        }
    }
    if (points.size() >= 3 && !settings_.isDrawingPolygon) {
        if (const std::optional<std::string> text = polygonAreaText(points)) {
            drawLabel(*text, centroidOf(points), {.isArea = true});
        }
    }
}

void MeasurementLabelPainter::paintFreehandMeasurement() {
    const std::vector<CanvasPoint>& points = gesture_.freehandPoints;
    if (points.size() <= 2 || !(pointDistance(points.front(), points.back()) <= kClosedStrokeGap)) return;
    if (const std::optional<std::string> text = polygonAreaText(points)) {
        drawLabel(*text, centroidOf(points), {.isArea = true});
    }
}

CanvasSize LayoutOnlyCanvas::measureText(std::string_view text, double fontSize, int weight) {
    return layouts_.measure(text, fontSize, weight);
}

std::vector<CanvasRect> changedAreas(const std::vector<PaintedLabel>& before, const std::vector<PaintedLabel>& after) {
    std::vector<CanvasRect> out;
    // Paints of the same marks list them in the same order: skip the common
    // start and end, then compare what is left as sets.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    const auto middle = [&](const std::vector<PaintedLabel>& list) {
        return std::vector<PaintedLabel>(list.begin() + static_cast<std::ptrdiff_t>(head),
                                         list.end() - static_cast<std::ptrdiff_t>(tail));
    };
    const std::vector<PaintedLabel> gone = middle(before), come = middle(after);
    for (const PaintedLabel& label : gone) {
        if (std::find(come.begin(), come.end(), label) == come.end()) out.push_back(label.box);
    }
    for (const PaintedLabel& label : come) {
        if (std::find(gone.begin(), gone.end(), label) == gone.end()) out.push_back(label.box);
    }
    return out;
}

CanvasPath dashedLinePath(CanvasPoint a, CanvasPoint b) {
    CanvasPath path;
    const double length = pointDistance(a, b);
    if (!(length >= 1) || !std::isfinite(length)) return path;
    const double dx = (b.x - a.x) / length, dy = (b.y - a.y) / length;
    for (double s = 0; s < length; s += kDash + kDashGap) {
        const double end = std::min(s + kDash, length);
        path.moveTo(a.x + dx * s, a.y + dy * s);
        path.lineTo(a.x + dx * end, a.y + dy * end);
    }
    return path;
}

void PolygonPreviewPainter::paint(MeasurementCanvas& canvas, CanvasSize) const {
    if (points.empty() || !cursor) return;
    const CanvasPoint last = points.back();
    CanvasStroke band;
    band.color = withOpacity(lineColor, kBandAlpha);
    band.width = kBandWidth;
    const CanvasPath dashes = dashedLinePath(last, *cursor);
    if (!dashes.empty()) canvas.strokePath(dashes, band);

    const double length = pointDistance(last, *cursor);
    if (length >= kShortestLabelledSide && scale.canMeasure()) {
        if (const std::optional<double> mm = scale.toMM(length)) {
            const std::string text = validUtf8Text(formatMeasurement(*mm, scale.unitSystem));
            double fontSize = kPreviewFontSize;
            CanvasSize laid = canvas.measureText(text, fontSize, kPreviewFontWeight);
            const double chipWidth = laid.width + 2 * kPreviewChipPadX;
            if (length > 0 && length < chipWidth) {
                fontSize = std::clamp(length / chipWidth * kPreviewFontSize, kPreviewSmallestFontSize, kPreviewFontSize);
                laid = canvas.measureText(text, fontSize, kPreviewFontWeight);
            }
            const CanvasPoint at = midpointOf(last, *cursor);
            const CanvasRect chip = CanvasRect::fromCenter(at, laid.width + 2 * kPreviewChipPadX, laid.height + 2 * kPreviewChipPadY);
            OverlayLabelChip::paint(canvas, chip, labelColor);
            canvas.drawText(text, {fontSize, kPreviewFontWeight, OverlayLabelChip::textColorFor(labelColor)},
                            CanvasRect::fromCenter(at, laid.width, laid.height));
        }
    }

    if (points.size() > 2) {
        const CanvasPoint first = points.front();
        CanvasPath circle;
        circle.arc(first.x, first.y, closeRadius, 0, 2 * std::numbers::pi);
        CanvasStroke ring;
        ring.width = kBandWidth;
        ring.color = pointDistance(*cursor, first) <= closeRadius ? withOpacity(closeColor, 1.0)
                                                             : withOpacity(lineColor, kOpenCloseCircleAlpha);
        canvas.strokePath(circle, ring);
    }
}

bool PolygonPreviewPainter::shouldRepaint(const PolygonPreviewPainter& old) const {
    return cursor != old.cursor || points != old.points;
}

}  // namespace vondi
