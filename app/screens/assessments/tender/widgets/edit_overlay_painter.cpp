// The edit overlay painter's paint order, its repaint rule, and the layers of
// drafts, pending picks, pointer paths, boxes, selection handles and snapping.
// Candidates, spaces and previous shapes are in edit_overlay_painter_candidates.cpp.

#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/measurement/annotation_outline_paths.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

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

constexpr double kDraftStrokeWidth = 3.0;
constexpr double kRubberBandAlpha = 0.5;
constexpr double kRubberBandWidth = 2.0;
constexpr double kSegmentLabelMinPx = 8;
constexpr double kVertexDotRadius = 4;
constexpr double kCloseRingWidth = 1.5;
constexpr double kPendingPickRadius = 9;
constexpr double kPendingPickWidth = 2.0;
constexpr double kSweepAlpha = 0.22;
constexpr double kBoxFillAlpha = 0.08;
constexpr double kBoxStrokeWidth = 1.5;
constexpr double kDashLength = 6;
constexpr double kDashPeriod = 10;
constexpr double kBoxPickFillAlpha = 0.2;
constexpr double kBoxPickStrokeWidth = 2.0;
constexpr double kHandleRingWidth = 1.5;
constexpr double kBulgeHalfSide = 6;
constexpr double kHoverRingRadius = 10;
constexpr double kSnapRingRadius = 6;
constexpr double kSnapRingWidth = 2.0;
constexpr double kSnapDotRadius = 2;
constexpr int kArcSegments = 16;

bool usable(MarkSize size) {
    return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}

bool finiteRect(const CanvasRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

double distance(CanvasPoint a, CanvasPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }


// Set equality of two optional id sets; none equals only none.
bool sameMembers(const std::optional<vondi::AnnotationIdSet>& a, const std::optional<vondi::AnnotationIdSet>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    return std::all_of(a->begin(), a->end(), [&](const std::string& id) { return b->contains(id); });
}

bool sameMembers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    const std::unordered_set<std::string_view> set(b.begin(), b.end());
    const std::unordered_set<std::string_view> other(a.begin(), a.end());
    return set == other;
}

// Where arc piece `piece` runs, in canvas pixels: 17 points from its start through its sweep.
std::optional<std::vector<CanvasPoint>> flattenArcPiece(const vondi::AnnotationPiece& piece, MarkSize size) {
    if (!piece.centre) return std::nullopt;
    const CanvasPoint c{piece.centre->x * size.width, piece.centre->y * size.height};
    const CanvasPoint s{piece.start.x * size.width, piece.start.y * size.height};
    const double radius = distance(s, c);
    const double start = std::atan2(s.y - c.y, s.x - c.x);
    const double sweep = piece.sweepDegrees * std::numbers::pi / 180;
    if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep)) return std::nullopt;
    std::vector<CanvasPoint> points;
    points.reserve(kArcSegments + 1);
    for (int k = 0; k <= kArcSegments; ++k) {
        const double a = start + sweep * k / kArcSegments;
        points.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return points;
}

// The working marks through the saved-mark painter, with the overlay's filters and look.
void paintMarkData(vondi::MeasurementCanvas& canvas, MarkSize size, const vondi::AnnotationOverlayData& data,
                   const EditOverlayPainterInputs& in) {
    const auto set = [](const std::optional<vondi::AnnotationIdSet>& ids) { return ids ? &*ids : nullptr; };
    vondi::AnnotationOverlayFilters filters;
    filters.focusedAnnotationIds = set(in.focusedAnnotationIds);
    filters.hiddenAnnotationIds = set(in.hiddenAnnotationIds);
    filters.hiddenLayers = set(in.hiddenLayers);
    filters.shownAnnotationIds = set(in.shownAnnotationIds);
    vondi::AnnotationOverlayPainter::paint(canvas, {0, 0, size.width, size.height}, in.areaLabelColor, data,
                                           in.lengthLabelColor, in.primaryColor, 1, set(in.highlightedIds),
                                           in.labelDetail, in.unitSystem, filters);
}

}  // namespace

EditOverlayPainter::EditOverlayPainter(const PdfMeasurementEditorController& controller,
                                       EditOverlayPainterInputs inputs)
    : controller_(controller),
      inputs_(std::move(inputs)),
      boxPicks_(controller.boxPicks()),
      spacePicks_(controller.spacePicks()),
      candidatePicks_(controller.candidatePicks()) {}

bool EditOverlayPainter::shouldRepaint(const EditOverlayPainter& previous) const {
    const EditOverlayPainterInputs& a = inputs_;
    const EditOverlayPainterInputs& b = previous.inputs_;
    if (&controller_ != &previous.controller_) return true;
    if (a.unitSystem != b.unitSystem || a.areaLabelColor != b.areaLabelColor ||
        a.lengthLabelColor != b.lengthLabelColor || a.primaryColor != b.primaryColor ||
        a.labelDetail != b.labelDetail) {
        return true;
    }
    // The overlay appends to its path in place: the same list counts as
    // changed once it holds more points than when the previous inputs were made.
    if (a.path != b.path || (a.path && a.pathLength != b.pathLength)) return true;
    if (a.pathWidth != b.pathWidth || a.toolBox != b.toolBox || a.selectBox != b.selectBox) return true;
    if (!sameMembers(boxPicks_, previous.boxPicks_)) return true;
    if (a.hoveredHandle != b.hoveredHandle) return true;
    if (a.hoveredSpace.has_value() != b.hoveredSpace.has_value() ||
        (a.hoveredSpace && a.hoveredSpace->index != b.hoveredSpace->index)) {
        return true;
    }
    if (spacePicks_ != previous.spacePicks_) return true;
    if (a.hoveredCandidate.has_value() != b.hoveredCandidate.has_value()) return true;
    if (a.hoveredCandidate) {
        // Candidates without an id are told apart by their place in the list.
        if (a.hoveredCandidate->id != b.hoveredCandidate->id) return true;
        if (a.hoveredCandidate->id.empty() && a.hoveredCandidate->object != b.hoveredCandidate->object) return true;
    }
    if (candidatePicks_ != previous.candidatePicks_) return true;
    if (a.snapTarget != b.snapTarget) return true;
    return !sameMembers(a.hiddenLayers, b.hiddenLayers) || !sameMembers(a.hiddenAnnotationIds, b.hiddenAnnotationIds) ||
           !sameMembers(a.shownAnnotationIds, b.shownAnnotationIds) ||
           !sameMembers(a.focusedAnnotationIds, b.focusedAnnotationIds) ||
           !sameMembers(a.highlightedIds, b.highlightedIds);
}

void EditOverlayPainter::paint(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    paintStatic(canvas, size);
    paintDynamic(canvas, size);
}

void EditOverlayPainter::paintStatic(vondi::MeasurementCanvas& canvas, MarkSize size,
                                     const std::vector<AnnotationPtr>& leftOut) const {
    if (!usable(size)) return;
    if (controller_.wallsView()) {
        CanvasPath veil;
        veil.addRect({0, 0, size.width, size.height});
        canvas.fillPath(veil, withOpacity(vondi::kWhite, kVeilAlpha));
    }
    std::vector<AnnotationPtr> marks;
    const std::vector<AnnotationPtr>& all = controller_.annotationsNow();
    marks.reserve(all.size() + 1);
    if (leftOut.empty()) {
        marks = all;
    } else {
        const std::unordered_set<const vondi::Annotation*> out = [&] {
            std::unordered_set<const vondi::Annotation*> set;
            for (const AnnotationPtr& mark : leftOut) set.insert(mark.get());
            return set;
        }();
        for (const AnnotationPtr& mark : all) {
            if (!out.contains(mark.get())) marks.push_back(mark);
        }
    }
    if (AnnotationPtr draft = draftAnnotation()) marks.push_back(std::move(draft));
    paintMarks(canvas, size, std::move(marks));
    paintPreviousShapes(canvas, size);
    paintOfferedSpaces(canvas, size);
    paintWallsView(canvas, size);
    paintCandidates(canvas, size);
}

void EditOverlayPainter::paintDynamic(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    if (!usable(size)) return;
    paintPolygonDraft(canvas, size);
    paintPendingPick(canvas, size);
    paintSweep(canvas);
    paintDashedBox(canvas, size, inputs_.toolBox);
    paintCombinePicks(canvas, size);
    paintBoxSelect(canvas, size);
    paintSelection(canvas, size);
    paintSnapTarget(canvas, size);
}

void EditOverlayPainter::paintOnly(vondi::MeasurementCanvas& canvas, MarkSize size,
                                   const std::vector<AnnotationPtr>& marks) const {
    if (!usable(size)) return;
    paintMarks(canvas, size, marks);
}

vondi::AnnotationOverlayData EditOverlayPainter::overlayData(std::vector<AnnotationPtr> marks) const {
    vondi::AnnotationOverlayData data;
    data.scaleDenominator = controller_.scaleDenominator();
    data.paperFormat = controller_.paperFormat();
    data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(controller_.pageSize);
    data.annotations = std::move(marks);
    return data;
}

void EditOverlayPainter::paintMarks(vondi::MeasurementCanvas& canvas, MarkSize size,
                                    std::vector<AnnotationPtr> marks) const {
    if (marks.empty()) return;
    paintMarkData(canvas, size, overlayData(std::move(marks)), inputs_);
}

bool EditOverlayPainter::staticLayersAreOnlyMarks() const {
    if (controller_.wallsView() || draftAnnotation()) return false;
    if (controller_.pageSpaces() && !controller_.pageSpaces()->spaces.empty()) return false;
    if (controller_.tool() == PdfMeasureTool::candidates && controller_.candidates()) return false;
    return controller_.changedShapes().empty();
}

std::function<void(vondi::MeasurementCanvas&)> EditOverlayPainter::detachedMarksPainting(MarkSize size) const {
    struct Held {
        vondi::AnnotationOverlayData data;
        EditOverlayPainterInputs inputs;
        MarkSize size;
    };
    auto held = std::make_shared<Held>(Held{overlayData(controller_.annotationsNow()), inputs_, size});
    // Only what the marks' painter reads: the pointer path is the overlay's own list.
    held->inputs.path.reset();
    return [held](vondi::MeasurementCanvas& canvas) {
        if (!usable(held->size) || held->data.annotations.empty()) return;
        paintMarkData(canvas, held->size, held->data, held->inputs);
    };
}

AnnotationPtr EditOverlayPainter::draftAnnotation() const {
    const std::optional<MarkPoint>& start = controller_.draftStart();
    const std::optional<MarkPoint>& end = controller_.draftEnd();
    if (!start || !end) return nullptr;
    const vondi::AnnotationPaint paint{.color = controller_.drawColor(),
                                       .strokeWidth = static_cast<float>(kDraftStrokeWidth),
                                       .style = vondi::PaintingStyle::stroke};
    const std::string id = "_draft";
    switch (controller_.tool()) {
    case PdfMeasureTool::line:
        return std::make_shared<vondi::LinearAnnotation>(id, paint, *start, *end, vondi::AnnotationType::line);
    case PdfMeasureTool::boundary: {
        auto mark = std::make_shared<vondi::LinearAnnotation>(id, paint, *start, *end, vondi::AnnotationType::line);
        mark->metadata["type"] = "boundary";
        return mark;
    }
    case PdfMeasureTool::rectangle:
        return std::make_shared<vondi::RectangleAnnotation>(
            id, paint,
            vondi::MarkRect{std::min(start->x, end->x), std::min(start->y, end->y), std::max(start->x, end->x),
                            std::max(start->y, end->y)},
            vondi::AnnotationType::rectangle);
    case PdfMeasureTool::circle: {
        // Sized in page fractions: on a page that is not square the preview
        // is an ellipse through the pointer, the committed circle round.
        const double r = std::hypot(end->x - start->x, end->y - start->y);
        return std::make_shared<vondi::OvalAnnotation>(
            id, paint, vondi::MarkRect{start->x - r, start->y - r, start->x + r, start->y + r},
            vondi::AnnotationType::oval);
    }
    default:
        return nullptr;
    }
}

void EditOverlayPainter::paintPolygonDraft(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::vector<MarkPoint> corners = controller_.draftCorners();
    if (corners.empty()) return;
    const std::optional<std::vector<CanvasPoint>> joints = onScreen(corners, size);
    if (!joints) return;
    const std::uint32_t color = controller_.drawColor();
    const std::vector<vondi::AnnotationPiece>& pieces = controller_.draftPieces();

    CanvasPath outline;
    outline.moveTo((*joints)[0].x, (*joints)[0].y);
    for (std::size_t i = 1; i < joints->size(); ++i) {
        std::optional<std::vector<CanvasPoint>> arc;
        if (i - 1 < pieces.size() && pieces[i - 1].isArc) arc = flattenArcPiece(pieces[i - 1], size);
        if (arc) {
            for (std::size_t k = 1; k < arc->size(); ++k) {
                const CanvasPoint p = vondi::annotation_outline::clampToPage((*arc)[k], {0, 0, size.width, size.height});
                outline.lineTo(p.x, p.y);
            }
        } else {
            outline.lineTo((*joints)[i].x, (*joints)[i].y);
        }
    }
    canvas.strokePath(outline, {.color = color,
                                .width = kDraftStrokeWidth,
                                .cap = vondi::CanvasLineCap::round,
                                .join = vondi::CanvasLineJoin::round});

    if (const std::optional<MarkPoint>& cursor = controller_.draftCursor()) {
        const CanvasPoint to = onScreen(*cursor, size);
        if (finite(to)) {
            CanvasPath band;
            band.moveTo(joints->back().x, joints->back().y);
            band.lineTo(to.x, to.y);
            canvas.strokePath(band, {.color = withOpacity(color, kRubberBandAlpha), .width = kRubberBandWidth});
        }
    }

    const std::optional<double> scale = controller_.scaleDenominator();
    const std::optional<std::string>& paper = controller_.paperFormat();
    if (scale && paper) {
        const MarkSize physical = vondi::pdfPhysicalPageSizeMM(controller_.pageSize);
        for (std::size_t i = 0; i + 1 < joints->size(); ++i) {
            const CanvasPoint a = (*joints)[i], b = (*joints)[i + 1];
            const double d = distance(a, b);
            if (d < kSegmentLabelMinPx) continue;
            const double mm = vondi::pixelsToMM(size, paper, size, d, *scale, physical);
            // A length that is not positive means the scale gives nothing further.
            if (!(mm > 0)) break;
            vondi::MeasurementLabelRenderer::drawLabel(canvas, vondi::formatMeasurement(mm, inputs_.unitSystem),
                                                       {(a.x + b.x) / 2, (a.y + b.y) / 2}, inputs_.areaLabelColor,
                                                       inputs_.lengthLabelColor, {.maxWidth = d});
        }
    }

    for (const CanvasPoint& joint : *joints) canvas.fillPath(circle(joint, kVertexDotRadius), color);

    const bool closable = controller_.tool() == PdfMeasureTool::arc ? controller_.canCloseArcChainOnFirstJoint()
                                                                   : joints->size() > 2;
    if (closable) canvas.strokePath(circle((*joints)[0], kCloseRingRadius), {.color = color, .width = kCloseRingWidth});
}

void EditOverlayPainter::paintPendingPick(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::optional<MarkPoint>& pick = controller_.pendingPick();
    if (!pick) return;
    const CanvasPoint at = onScreen(*pick, size);
    if (!finite(at)) return;
    canvas.strokePath(circle(at, kPendingPickRadius), {.color = controller_.drawColor(), .width = kPendingPickWidth});
}

void EditOverlayPainter::paintSweep(vondi::MeasurementCanvas& canvas) const {
    if (!inputs_.path || inputs_.path->empty()) return;
    if (!(inputs_.pathWidth > 0) || !std::isfinite(inputs_.pathWidth)) return;
    const std::vector<CanvasPoint>& path = *inputs_.path;
    if (!std::all_of(path.begin(), path.end(), [](CanvasPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); })) return;
    const CanvasStroke stroke{.color = withOpacity(inputs_.primaryColor, kSweepAlpha),
                              .width = inputs_.pathWidth,
                              .cap = vondi::CanvasLineCap::round,
                              .join = vondi::CanvasLineJoin::round};
    if (path.size() == 1) {
        // A stroke as wide as the radius is twice: a disc twice the path's width across.
        canvas.strokePath(circle(path[0], inputs_.pathWidth / 2), stroke);
        return;
    }
    canvas.strokePath(polyline(path, false), stroke);
}

void EditOverlayPainter::paintDashedBox(vondi::MeasurementCanvas& canvas, MarkSize size,
                                        const std::optional<CanvasRect>& box) const {
    if (!box || !finiteRect(*box) || !(box->left < box->right) || !(box->top < box->bottom)) return;
    const CanvasRect page{0, 0, size.width, size.height};
    const CanvasPoint tl = vondi::annotation_outline::clampToPage({box->left, box->top}, page);
    const CanvasPoint br = vondi::annotation_outline::clampToPage({box->right, box->bottom}, page);
    CanvasPath fill;
    fill.addRect({tl.x, tl.y, br.x, br.y});
    canvas.fillPath(fill, withOpacity(inputs_.primaryColor, kBoxFillAlpha));
    const CanvasStroke stroke{.color = inputs_.primaryColor, .width = kBoxStrokeWidth};
    const CanvasPoint tr{br.x, tl.y}, bl{tl.x, br.y};
    drawDashedLine(canvas, size, tl, tr, stroke);
    drawDashedLine(canvas, size, tr, br, stroke);
    drawDashedLine(canvas, size, br, bl, stroke);
    drawDashedLine(canvas, size, bl, tl, stroke);
}

void EditOverlayPainter::paintBoxSelect(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    if (!boxPicks_.empty()) {
        const std::unordered_set<std::string_view> picked(boxPicks_.begin(), boxPicks_.end());
        const CanvasStroke stroke{.color = inputs_.primaryColor, .width = kBoxPickStrokeWidth};
        const std::uint32_t fill = withOpacity(inputs_.primaryColor, kBoxPickFillAlpha);
        for (const AnnotationPtr& mark : controller_.annotationsNow()) {
            if (!mark || !picked.contains(mark->id)) continue;
            const std::optional<std::vector<CanvasPoint>> points = outlineOf(*mark, size);
            if (!points || points->size() < 2) continue;
            if (points->size() == 2) {
                canvas.strokePath(polyline(*points, false), stroke);
                continue;
            }
            canvas.fillAndStrokePath(polyline(*points, true), fill, stroke);
        }
    }
    paintDashedBox(canvas, size, inputs_.selectBox);
}

void EditOverlayPainter::paintSelection(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const CanvasStroke ring{.color = vondi::kWhite, .width = kHandleRingWidth};
    const auto handle = [&](CanvasPoint at) {
        const CanvasPath disc = circle(at, kHandleRadius);
        canvas.fillPath(disc, inputs_.primaryColor);
        canvas.strokePath(disc, ring);
    };
    const auto handlesOf = [&](const vondi::Annotation& mark) {
        std::vector<CanvasPoint> points;
        for (const MarkPoint& p : draggableAnnotationHandles(mark, size)) {
            points.push_back(vondi::annotation_outline::clampToPage({p.x, p.y}, {0, 0, size.width, size.height}));
        }
        return points;
    };
    if (const AnnotationPtr selected = controller_.selectedAnnotation()) {
        for (const CanvasPoint& at : handlesOf(*selected)) {
            if (finite(at)) handle(at);
        }
        for (const MarkPoint& mid : controller_.bulgeHandleMidpoints()) {
            const CanvasPoint at = onScreen(mid, size);
            if (!finite(at)) continue;
            CanvasPath square;
            square.addRect({at.x - kBulgeHalfSide, at.y - kBulgeHalfSide, at.x + kBulgeHalfSide, at.y + kBulgeHalfSide});
            canvas.fillPath(square, inputs_.primaryColor);
            canvas.strokePath(square, ring);
        }
    }
    if (const std::optional<EditOverlayHandle>& hovered = inputs_.hoveredHandle) {
        const std::vector<AnnotationPtr>& marks = controller_.annotationsNow();
        if (hovered->markIndex < 0 || hovered->markIndex >= static_cast<std::ptrdiff_t>(marks.size())) return;
        const AnnotationPtr& mark = marks[static_cast<std::size_t>(hovered->markIndex)];
        if (!mark) return;
        const std::vector<CanvasPoint> handles = handlesOf(*mark);
        if (hovered->handleIndex < 0 || hovered->handleIndex >= static_cast<std::ptrdiff_t>(handles.size())) return;
        const CanvasPoint at = handles[static_cast<std::size_t>(hovered->handleIndex)];
        if (!finite(at)) return;
        handle(at);
        canvas.strokePath(circle(at, kHoverRingRadius), {.color = inputs_.primaryColor, .width = kHandleRingWidth});
    }
}

void EditOverlayPainter::paintSnapTarget(vondi::MeasurementCanvas& canvas, MarkSize size) const {
    const std::optional<CandidateSnap>& snap = inputs_.snapTarget;
    if (!snap) return;
    const CanvasPoint at = onScreen(snap->point, size);
    if (!finite(at)) return;
    canvas.strokePath(circle(at, kSnapRingRadius), {.color = inputs_.primaryColor, .width = kSnapRingWidth});
    if (snap->kind == SnapKind::vertex) canvas.fillPath(circle(at, kSnapDotRadius), inputs_.primaryColor);
}

// ---- Geometry shared by both halves ----

CanvasPoint EditOverlayPainter::onScreen(MarkPoint point, MarkSize size) {
    return vondi::annotation_outline::clampToPage({point.x * size.width, point.y * size.height},
                                                  {0, 0, size.width, size.height});
}

std::optional<std::vector<CanvasPoint>> EditOverlayPainter::onScreen(const std::vector<MarkPoint>& points,
                                                                     MarkSize size) {
    std::vector<CanvasPoint> out;
    out.reserve(points.size());
    for (const MarkPoint& p : points) {
        out.push_back(onScreen(p, size));
        if (!finite(out.back())) return std::nullopt;
    }
    return out;
}

CanvasPath EditOverlayPainter::polyline(const std::vector<CanvasPoint>& points, bool closed) {
    CanvasPath path;
    if (points.empty()) return path;
    path.moveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    if (closed) path.close();
    return path;
}

CanvasPath EditOverlayPainter::circle(CanvasPoint centre, double radius) {
    CanvasPath path;
    path.arc(centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
    path.close();
    return path;
}

std::optional<std::vector<CanvasPoint>> EditOverlayPainter::outlineOf(const vondi::Annotation& mark, MarkSize size) {
    std::optional<std::vector<CanvasPoint>> points = onScreen(mark.getDefininingPoints(), size);
    // A rectangle's corners come top-left, top-right, bottom-left, bottom-right: taken around instead.
    if (points && points->size() == 4 && dynamic_cast<const vondi::RectangleAnnotation*>(&mark)) {
        std::swap((*points)[2], (*points)[3]);
    }
    return points;
}

void EditOverlayPainter::drawDashedLine(vondi::MeasurementCanvas& canvas, MarkSize size, CanvasPoint a, CanvasPoint b,
                                        const CanvasStroke& stroke) {
    const double length = distance(a, b);
    if (!(length > 0) || !std::isfinite(length)) return;
    // Dashes that cannot reach the canvas are not built.
    const auto part = vondi::annotation_outline::clipSegment(a, b, CanvasRect{0, 0, size.width, size.height}.inflated(stroke.width + kDashPeriod));
    if (!part) return;
    const double from = part->first * length, to = part->second * length;
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    CanvasPath path;
    for (double t = std::max(0.0, std::floor((from - kDashLength) / kDashPeriod)) * kDashPeriod; t < length && t <= to;
         t += kDashPeriod) {
        const double stop = std::min(t + kDashLength, length);
        path.moveTo(a.x + ux * t, a.y + uy * t);
        path.lineTo(a.x + ux * stop, a.y + uy * stop);
    }
    if (!path.empty()) canvas.strokePath(path, stroke);
}

}  // namespace quillory
