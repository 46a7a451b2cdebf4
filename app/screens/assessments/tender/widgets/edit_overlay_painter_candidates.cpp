// The edit overlay painter's layers of what the server's drawing tools offer
// and what was picked from it (combine picks, candidates, the walls view,
// offered spaces), and of the previous shapes of marks changed in the
// session. Everything here comes from the server: geometry that is not
// finite is left out and texts are drawn as plain text.

#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::CanvasPath;
using vondi::CanvasPoint;
using vondi::CanvasRect;
using vondi::CanvasStroke;
using vondi::MarkPoint;
using vondi::MarkSize;
using vondi::withOpacity;

namespace {

constexpr double kBadgeRingWidth = 1.5;
constexpr double kBadgeFontSize = 12;
constexpr int kBoldWeight = 700;
constexpr double kCombineFillAlpha = 0.2;
constexpr double kCombineStrokeWidth = 2.0;
constexpr double kChainAlpha = 0.3;
constexpr double kChainWidth = 1.0;
constexpr double kRoomHoverAlpha = 0.18;
constexpr double kRoomStrokeAlpha = 0.35;
constexpr double kRoomStrokeWidth = 1.0;
constexpr double kOpeningMinRadius = 5;
constexpr double kOpeningRingWidth = 1.2;
constexpr double kWallMinBand = 3;
constexpr double kSpaceLabelFontSize = 12;
constexpr double kPreviousFillAlpha = 0.08;
constexpr double kDashedAlpha = 0.5;
constexpr double kDashedWidth = 1.5;
constexpr double kGhostFontSize = 11;
constexpr int kGhostWeight = 400;
constexpr double kGhostAlpha = 0.85;
constexpr double kGhostRadius = 4;

CanvasPoint centroid(const std::vector<CanvasPoint>& points) {
    CanvasPoint sum;
    for (const CanvasPoint& p : points) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const double n = static_cast<double>(points.size());
    return {sum.x / n, sum.y / n};
}

// A band's width on screen: a real thickness, never thinner than the minimum.
double bandWidth(double thicknessPx) { return std::isfinite(thicknessPx) ? std::max(kWallMinBand, thicknessPx) : kWallMinBand; }

}  // namespace

void EditOverlayPainter::paintPickBadge(vondi::MeasurementCanvas& canvas, CanvasPoint centre,
                                        std::size_t number) const {
    if (!finite(centre)) return;
    const CanvasPath disc = circle(centre, kBadgeRadius);
    canvas.fillPath(disc, inputs_.primaryColor);
    canvas.strokePath(disc, {.color = vondi::kWhite, .width = kBadgeRingWidth});
    const std::string text = std::to_string(number);
    const vondi::CanvasSize laid = canvas.measureText(text, kBadgeFontSize, kBoldWeight);
    canvas.drawText(text,
                    {.fontSize = kBadgeFontSize,
                     .weight = kBoldWeight,
                     .color = vondi::OverlayLabelChip::textColorFor(inputs_.primaryColor)},
                    CanvasRect::fromCenter(centre, laid.width, laid.height));
}

void EditOverlayPainter::paintCombinePicks(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::vector<std::string> picks = controller_.combinePicks();
    if (picks.empty()) return;
    const std::vector<AnnotationPtr>& marks = controller_.annotationsNow();
    const std::uint32_t fill = withOpacity(inputs_.primaryColor, kCombineFillAlpha);
    const CanvasStroke stroke{.color = inputs_.primaryColor, .width = kCombineStrokeWidth};
    for (std::size_t k = 0; k < picks.size(); ++k) {
        const auto found = std::find_if(marks.begin(), marks.end(),
                                        [&](const AnnotationPtr& mark) { return mark && mark->id == picks[k]; });
        if (found == marks.end()) continue;
        const std::optional<std::vector<MarkPoint>> ring = PdfMeasurementEditorController::enclosedRing(**found);
        if (!ring || ring->empty()) continue;
        const std::optional<std::vector<CanvasPoint>> points = onScreen(*ring, size);
        if (!points) continue;
        const CanvasPath path = polyline(*points, true);
        canvas.fillPath(path, fill);
        canvas.strokePath(path, stroke);
        // Numbers are places in the pick list: a skipped pick keeps the others' numbers.
        paintPickBadge(canvas, centroid(*points), k + 1);
    }
}

void EditOverlayPainter::paintCandidates(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    if (controller_.tool() != PdfMeasureTool::candidates || !controller_.candidates()) return;
    const DrawingCandidatesResult& result = *controller_.candidates();
    std::unordered_map<std::string_view, std::size_t> pickNumbers;
    for (std::size_t i = 0; i < candidatePicks_.size(); ++i) pickNumbers.try_emplace(candidatePicks_[i], i + 1);

    const CanvasStroke chainStroke{.color = withOpacity(inputs_.lengthLabelColor, kChainAlpha), .width = kChainWidth};
    for (const DrawingChain& chain : result.chains) {
        if (chain.points.size() < 2) continue;
        if (const auto points = onScreen(chain.points, size)) canvas.strokePath(polyline(*points, false), chainStroke);
    }
    const std::optional<EditOverlayHoveredCandidate>& hovered = inputs_.hoveredCandidate;
    for (const DrawingCandidate& candidate : result.candidates) {
        // Without an id, only the very candidate the pointer found is hovered.
        const bool isHovered = hovered && (candidate.id.empty() ? hovered->object == &candidate
                                                                : hovered->id == candidate.id);
        switch (candidate.kind) {
        case CandidateKind::space:
            paintCandidateRoom(canvas, size, candidate, isHovered);
            break;
        case CandidateKind::opening:
            paintCandidateOpening(canvas, size, candidate, isHovered);
            break;
        case CandidateKind::wall: {
            const auto number = pickNumbers.find(candidate.id);
            paintCandidateWall(canvas, size, candidate, isHovered,
                               number == pickNumbers.end() ? std::nullopt : std::optional(number->second));
            break;
        }
        }
    }
}

void EditOverlayPainter::paintCandidateRoom(vondi::MeasurementCanvas& canvas, MarkSize size,
                                            const DrawingCandidate& room, bool hovered) const {
    if (room.ring.size() < 3) return;
    const auto ring = onScreen(room.ring, size);
    if (!ring) return;
    CanvasPath path = polyline(*ring, true);
    for (const std::vector<MarkPoint>& hole : room.holes) {
        if (hole.size() <= 2) continue;
        const auto points = onScreen(hole, size);
        if (!points) continue;
        path.moveTo((*points)[0].x, (*points)[0].y);
        for (std::size_t i = 1; i < points->size(); ++i) path.lineTo((*points)[i].x, (*points)[i].y);
        path.close();
    }
    if (hovered) canvas.fillPath(path, withOpacity(inputs_.primaryColor, kRoomHoverAlpha), vondi::CanvasFillRule::evenOdd);
    canvas.strokePath(path, {.color = withOpacity(inputs_.primaryColor, kRoomStrokeAlpha), .width = kRoomStrokeWidth});
}

void EditOverlayPainter::paintCandidateOpening(vondi::MeasurementCanvas& canvas, MarkSize size,
                                               const DrawingCandidate& opening, bool hovered) const {
    if (!opening.point) return;
    const CanvasPoint at = onScreen(*opening.point, size);
    if (!finite(at)) return;
    const double half = controller_.thicknessPx(opening.widthM * 1000) / 2;
    const double radius = std::isfinite(half) ? std::max(kOpeningMinRadius, half) : kOpeningMinRadius;
    const CanvasPath disc = circle(at, radius);
    canvas.fillPath(disc, withOpacity(inputs_.areaLabelColor, hovered ? 0.55 : 0.35));
    canvas.strokePath(disc, {.color = inputs_.areaLabelColor, .width = kOpeningRingWidth});
}

void EditOverlayPainter::paintCandidateWall(vondi::MeasurementCanvas& canvas, MarkSize size,
                                            const DrawingCandidate& wall, bool hovered,
                                            std::optional<std::size_t> pickNumber) const {
    if (wall.chain.size() < 2) return;
    const auto points = onScreen(wall.chain, size);
    if (!points) return;
    const CanvasPath path = polyline(*points, false);
    const bool emphasised = hovered || pickNumber;
    const std::uint32_t color = pickNumber ? inputs_.primaryColor : inputs_.lengthLabelColor;
    canvas.strokePath(path, {.color = withOpacity(color, emphasised ? 0.55 : 0.28),
                             .width = bandWidth(controller_.thicknessPx(wall.thicknessMM)),
                             .join = vondi::CanvasLineJoin::round});
    canvas.strokePath(path, {.color = withOpacity(color, 0.9),
                             .width = emphasised ? 2.4 : 1.2,
                             .join = vondi::CanvasLineJoin::round});
    if (pickNumber) paintPickBadge(canvas, (*points)[points->size() / 2], *pickNumber);
}

void EditOverlayPainter::paintWallsView(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    if (!controller_.wallsView() || controller_.tool() == PdfMeasureTool::candidates || !controller_.candidates()) {
        return;
    }
    for (const DrawingCandidate& wall : controller_.candidates()->candidates) {
        if (wall.kind != CandidateKind::wall || wall.chain.size() < 2) continue;
        const auto points = onScreen(wall.chain, size);
        if (!points) continue;
        const CanvasPath path = polyline(*points, false);
        // Walls of a secondary pen show lighter.
        const double alpha = wall.penClass && *wall.penClass != 0 ? 0.3 : 0.6;
        canvas.strokePath(path, {.color = withOpacity(inputs_.primaryColor, alpha),
                                 .width = bandWidth(controller_.thicknessPx(wall.thicknessMM)),
                                 .join = vondi::CanvasLineJoin::round});
        canvas.strokePath(path, {.color = inputs_.primaryColor, .width = 1.5, .join = vondi::CanvasLineJoin::round});
    }
}

void EditOverlayPainter::paintOfferedSpaces(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::optional<PageSpacesResult>& offered = controller_.pageSpaces();
    if (!offered || offered->spaces.empty()) return;
    std::unordered_map<std::int64_t, std::size_t> pickNumbers;
    for (std::size_t i = 0; i < spacePicks_.size(); ++i) pickNumbers.try_emplace(spacePicks_[i], i + 1);
    for (const PageSpace& space : offered->spaces) {
        if (space.points.size() < 3) continue;
        const auto outline = onScreen(space.points, size);
        if (!outline) continue;
        const bool hovered = inputs_.hoveredSpace && inputs_.hoveredSpace->index == space.index;
        const auto number = pickNumbers.find(space.index);
        const bool picked = number != pickNumbers.end();
        CanvasPath path = polyline(*outline, true);
        for (const std::vector<MarkPoint>& hole : space.holes) {
            if (hole.size() <= 2) continue;
            const auto points = onScreen(hole, size);
            if (!points) continue;
            path.moveTo((*points)[0].x, (*points)[0].y);
            for (std::size_t i = 1; i < points->size(); ++i) path.lineTo((*points)[i].x, (*points)[i].y);
            path.close();
        }
        canvas.fillPath(path, withOpacity(inputs_.primaryColor, picked ? 0.2 : hovered ? 0.28 : 0.08),
                        vondi::CanvasFillRule::evenOdd);
        canvas.strokePath(path, {.color = withOpacity(inputs_.primaryColor, hovered || picked ? 1.0 : 0.55),
                                 .width = picked ? 2.0 : hovered ? 2.4 : 1.2});
        const CanvasPoint labelAt = onScreen(space.labelPoint, size);
        if (picked) paintPickBadge(canvas, labelAt, number->second);
        if (hovered) paintOfferedSpaceLabel(canvas, labelAt, space);
    }
}

void EditOverlayPainter::paintOfferedSpaceLabel(vondi::MeasurementCanvas& canvas, CanvasPoint at,
                                                const PageSpace& space) const {
    if (!finite(at)) return;
    std::string text;
    if (!space.labels.empty()) text = space.labels.front() + " · ";
    text += vondi::fixedDecimals(space.areaM2, 2) + " m²";
    text = vondi::validUtf8Text(text);
    const vondi::CanvasSize laid = canvas.measureText(text, kSpaceLabelFontSize, kBoldWeight);
    const CanvasRect box = CanvasRect::fromCenter(at, laid.width, laid.height);
    CanvasPath background;
    background.addRect(box);
    canvas.fillPath(background, inputs_.primaryColor);
    canvas.drawText(text,
                    {.fontSize = kSpaceLabelFontSize,
                     .weight = kBoldWeight,
                     .color = vondi::OverlayLabelChip::textColorFor(inputs_.primaryColor)},
                    box);
}

void EditOverlayPainter::paintPreviousShapes(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::vector<ChangedShape> changed = controller_.changedShapes();
    if (changed.empty()) return;
    const vondi::AnnotationOverlayData data = overlayData(controller_.annotations());
    const std::uint32_t fill = withOpacity(inputs_.primaryColor, kPreviousFillAlpha);
    for (const ChangedShape& shape : changed) {
        if (!shape.before || !shape.after) continue;
        const std::optional<std::vector<CanvasPoint>> points = outlineOf(*shape.before, size);
        if (!points || points->size() < 2) continue;
        const bool closed = points->size() > 2;
        if (closed) canvas.fillPath(polyline(*points, true), fill);
        strokeDashed(canvas, size, *points, closed);

        const std::optional<std::string> was = vondi::annotationMeasurementText(*shape.before, data, inputs_.unitSystem);
        if (!was) continue;
        const std::optional<std::string> now = vondi::annotationMeasurementText(*shape.after, data, inputs_.unitSystem);
        if (!now || *now == *was) continue;
        const std::optional<MarkPoint> anchor = vondi::AnnotationOverlayPainter::quantityAnchor(*shape.before);
        if (!anchor) continue;
        paintGhostChip(canvas, onScreen(*anchor, size), "was " + *was + " → " + *now);
    }
}

void EditOverlayPainter::strokeDashed(vondi::MeasurementCanvas& canvas, MarkSize size,
                                      const std::vector<CanvasPoint>& points, bool closed) const {
    const CanvasStroke stroke{.color = withOpacity(inputs_.primaryColor, kDashedAlpha), .width = kDashedWidth};
    const std::size_t n = points.size();
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) drawDashedLine(canvas, size, points[i], points[(i + 1) % n], stroke);
}

void EditOverlayPainter::paintGhostChip(vondi::MeasurementCanvas& canvas, CanvasPoint centre,
                                        const std::string& text) const {
    if (!finite(centre)) return;
    const std::string shown = vondi::validUtf8Text(text);
    const vondi::CanvasSize laid = canvas.measureText(shown, kGhostFontSize, kGhostWeight);
    const CanvasRect chip = CanvasRect::fromCenter(centre, laid.width + 8, laid.height + 4);
    CanvasPath background;
    background.addRoundedRect(chip, kGhostRadius);
    canvas.fillPath(background, withOpacity(inputs_.primaryColor, kGhostAlpha));
    canvas.drawText(shown,
                    {.fontSize = kGhostFontSize,
                     .weight = kGhostWeight,
                     .color = vondi::OverlayLabelChip::textColorFor(inputs_.primaryColor)},
                    {chip.left + 4, chip.top + 2, chip.left + 4 + laid.width, chip.top + 2 + laid.height});
}

}  // namespace quillory
