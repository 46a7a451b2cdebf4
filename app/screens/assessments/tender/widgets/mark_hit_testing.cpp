#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"

#include "app/models/traced_region.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

using vondi::Annotation;
using vondi::FreeformAnnotation;
using vondi::LinearAnnotation;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::MarkSize;
using vondi::OvalAnnotation;
using vondi::RectangleAnnotation;

namespace {

bool finitePoint(MarkPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool allFinite(const std::vector<MarkPoint>& points) {
    return std::all_of(points.begin(), points.end(), finitePoint);
}

bool isBoxMark(const Annotation& mark) {
    return dynamic_cast<const RectangleAnnotation*>(&mark) || dynamic_cast<const OvalAnnotation*>(&mark);
}

// Half open: the left and top edges belong to the rectangle.
bool holds(const MarkRect& r, MarkPoint p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

MarkRect grown(const MarkRect& r, double by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Square pixels a mark encloses, for choosing between nested interiors.
// Finite points can still overflow into a NaN sum; that area counts as
// unbounded, so it never wins as the smaller.
double enclosedAreaPx(const Annotation& mark, const std::vector<MarkPoint>& points) {
    double area = 0;
    if (isBoxMark(mark)) {
        if (points.size() > 3) area = std::abs((points[3].x - points[0].x) * (points[3].y - points[0].y));
    } else {
        area = vondi::shoelaceArea(points);
    }
    return std::isnan(area) ? std::numeric_limits<double>::infinity() : area;
}

// True when the point lies more than the tolerance outside the mark's
// bounds, so no edge, interior or point of it can be hit. Answers on every
// pointer event for every mark, so it allocates nothing.
bool farFromBounds(const Annotation& mark, MarkPoint point, MarkSize size) {
    const MarkRect box = mark.getBoundingBox();
    const MarkRect px = orderedRect({box.left * size.width, box.top * size.height, box.right * size.width,
                                     box.bottom * size.height});
    // Written so that a NaN anywhere is not "far": the exact test decides then.
    return point.x < px.left - kMarkHitTolerancePx || point.x > px.right + kMarkHitTolerancePx ||
           point.y < px.top - kMarkHitTolerancePx || point.y > px.bottom + kMarkHitTolerancePx;
}

// Whether the mark may be drawn as hand pieces, whose joints are its
// handles: every piece must be a hand piece, so the first one tells. Spares
// reading the pieces of traced marks on every pointer event.
bool mayHaveHandJoints(const Annotation& mark) {
    if (mark.type != vondi::AnnotationType::freeform) return false;
    const vondi::Json* pieces = mark.metadata.findMember("pieces");
    if (!pieces || !pieces->is_array() || pieces->empty()) return false;
    const vondi::Json* from = pieces->front().findMember("from");
    return from && *from == "hand";
}

AnnotationHitKind hitKindOfPoints(const Annotation& mark, const std::vector<MarkPoint>& points, MarkPoint point) {
    if (points.empty() || !finitePoint(point) || !allFinite(points)) return AnnotationHitKind::none;
    if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark)) {
        const std::size_t edges = freeform->isClosed ? points.size() : points.size() - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            if (distanceToSegment(point, points[i], points[(i + 1) % points.size()]) <= kMarkHitTolerancePx) {
                return AnnotationHitKind::outline;
            }
        }
        if (freeform->isClosed && points.size() > 2 && pointInPolygon(point, points)) return AnnotationHitKind::interior;
        return AnnotationHitKind::none;
    }
    if (isBoxMark(mark)) {
        if (points.size() < 4) return AnnotationHitKind::none;
        const MarkRect box = orderedRect({points[0].x, points[0].y, points[3].x, points[3].y});
        if (!holds(grown(box, kMarkHitTolerancePx), point)) return AnnotationHitKind::none;
        if (holds(grown(box, -kMarkHitTolerancePx), point)) return AnnotationHitKind::interior;
        return AnnotationHitKind::outline;
    }
    if (dynamic_cast<const LinearAnnotation*>(&mark)) {
        if (points.size() < 2) return AnnotationHitKind::none;
        return distanceToSegment(point, points[0], points[1]) <= kMarkHitTolerancePx ? AnnotationHitKind::outline
                                                                                      : AnnotationHitKind::none;
    }
    return AnnotationHitKind::none;
}

}  // namespace

MarkRect orderedRect(const MarkRect& rect) {
    return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
            std::max(rect.top, rect.bottom)};
}

AnnotationHitKind annotationHitKindAt(const Annotation& mark, MarkPoint point, MarkSize size) {
    if (farFromBounds(mark, point, size)) return AnnotationHitKind::none;
    return hitKindOfPoints(mark, mark.toAbsoluteCoordinates(size), point);
}

std::optional<std::size_t> topmostAnnotationHit(const std::vector<vondi::AnnotationPtr>& marks, MarkPoint point,
                                                MarkSize size) {
    std::optional<std::size_t> interior;
    double interiorArea = 0;
    for (std::size_t i = marks.size(); i-- > 0;) {
        if (!marks[i] || farFromBounds(*marks[i], point, size)) continue;
        const std::vector<MarkPoint> points = marks[i]->toAbsoluteCoordinates(size);
        const AnnotationHitKind kind = hitKindOfPoints(*marks[i], points, point);
        // Visited from the top: the first outline hit is the answer.
        if (kind == AnnotationHitKind::outline) return i;
        if (kind != AnnotationHitKind::interior) continue;
        const double area = enclosedAreaPx(*marks[i], points);
        if (!interior || area < interiorArea) {
            interior = i;
            interiorArea = area;
        }
    }
    return interior;
}

double distanceToSegment(MarkPoint p, MarkPoint a, MarkPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) return std::hypot(p.x - a.x, p.y - a.y);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

bool pointInPolygon(MarkPoint p, const std::vector<MarkPoint>& corners) {
    bool inside = false;
    const std::size_t n = corners.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const MarkPoint& ci = corners[i];
        const MarkPoint& cj = corners[j];
        if ((ci.y > p.y) != (cj.y > p.y) && p.x < ci.x + (cj.x - ci.x) * (p.y - ci.y) / (cj.y - ci.y)) {
            inside = !inside;
        }
    }
    return inside;
}

std::vector<MarkPoint> draggableAnnotationHandles(const Annotation& mark, MarkSize size) {
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (freeform && mayHaveHandJoints(mark)) {
        const auto pieces = vondi::readOrNothing([&] { return vondi::annotationPieces(mark.metadata); });
        if (auto joints = handPieceJoints(pieces, freeform->points, freeform->isClosed)) {
            for (MarkPoint& joint : *joints) joint = {joint.x * size.width, joint.y * size.height};
            return *joints;
        }
    }
    std::vector<MarkPoint> points = mark.toAbsoluteCoordinates(size);
    if (dynamic_cast<const OvalAnnotation*>(&mark) && points.size() > 4) points.resize(4);
    return points;
}

std::optional<std::size_t> annotationVertexAt(const Annotation& mark, MarkPoint point, MarkSize size) {
    if (!finitePoint(point)) return std::nullopt;
    // The joints of hand-drawn pieces come from the metadata and may lie
    // outside the points' bounds.
    if (!mayHaveHandJoints(mark) && farFromBounds(mark, point, size)) return std::nullopt;
    if (!allFinite(mark.toAbsoluteCoordinates(size))) return std::nullopt;
    const std::vector<MarkPoint> handles = draggableAnnotationHandles(mark, size);
    std::optional<std::size_t> nearest;
    double best = kMarkHitTolerancePx;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const double d = std::hypot(handles[i].x - point.x, handles[i].y - point.y);
        // `<=` lets the later of equal handles win; a NaN never does.
        if (d <= best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

}  // namespace quillory
