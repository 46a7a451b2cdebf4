#pragma once

// How a point in overlay pixels meets the marks of a page: the hit kind of
// one mark, the mark under a point, and the handles of a mark. Marks store
// page fractions; every function scales them by the overlay size first. One
// tolerance of 12 logical pixels serves every test. Geometry that is not
// finite is never hit.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vondi {
class Annotation;
}

namespace quillory {

// Ranked: an outline hit beats an interior hit.
enum class AnnotationHitKind { none, interior, outline };

inline constexpr double kMarkHitTolerancePx = 12;

AnnotationHitKind annotationHitKindAt(const vondi::Annotation& mark, vondi::MarkPoint point, vondi::MarkSize size);

// Index of the mark under the point; later marks lie on top. The topmost
// outline hit wins; failing that, the smallest interior (the upper one of
// equal areas).
std::optional<std::size_t> topmostAnnotationHit(const std::vector<vondi::AnnotationPtr>& marks,
                                                vondi::MarkPoint point, vondi::MarkSize size);

// A segment whose ends coincide measures to that point.
double distanceToSegment(vondi::MarkPoint p, vondi::MarkPoint a, vondi::MarkPoint b);
// Even-odd rule.
bool pointInPolygon(vondi::MarkPoint p, const std::vector<vondi::MarkPoint>& corners);

// Handle points in pixels, in the index order a handle drag expects: a
// line's ends, a rectangle's or oval's corners (top-left, top-right,
// bottom-left, bottom-right), a freeform mark's points or the joints of its
// hand-drawn pieces.
std::vector<vondi::MarkPoint> draggableAnnotationHandles(const vondi::Annotation& mark, vondi::MarkSize size);
// The nearest handle within the tolerance; the higher index on a tie.
std::optional<std::size_t> annotationVertexAt(const vondi::Annotation& mark, vondi::MarkPoint point,
                                              vondi::MarkSize size);

// The rectangle with left ≤ right and top ≤ bottom (records keep theirs as read).
vondi::MarkRect orderedRect(const vondi::MarkRect& rect);

}  // namespace quillory
