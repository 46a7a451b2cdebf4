/*
 * Finds what lies under the pointer on a drawing page and takes hold of it: a mark's handle, its
 * bulge handle, its label, its body or the wall it belongs to. The tests compare distances in
 * pixels, so marks kept as page fractions are scaled by the page's size first. Each grab method
 * returns whether it took the press, so a caller can try one after another, and a successful grab
 * records what is held and opens a move on the controller. Bounds of every mark's handles are
 * cached to keep the search quick while the pointer hovers.
 */
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

using vondi::Annotation;
using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::MarkSize;

namespace {

// Freeform marks are scaled from their own points; other kinds work out their screen points
// themselves.
std::vector<MarkPoint> screenPoints(const Annotation& mark, MarkSize size) {
    if (const auto* free = dynamic_cast<const vondi::FreeformAnnotation*>(&mark)) {
        std::vector<MarkPoint> out;
        out.reserve(free->points.size());
        for (const MarkPoint& p : free->points) out.push_back({p.x * size.width, p.y * size.height});
        return out;
    }
    return mark.toAbsoluteCoordinates(size);
}

// Left and top edges inside, right and bottom outside.
bool inHalfOpen(const MarkRect& box, MarkPoint p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

}  // namespace

std::optional<std::size_t> PdfMeasurementEditOverlayState::hitTest(MarkPoint p, MarkSize size) const {
    return topmostAnnotationHit(controller_->annotationsNow(), p, size);
}

// Searches the handles of all marks, not just the selected one, and returns the nearest within
// kGrabPx. At equal distance the later mark in the list wins, as does the later handle within a
// mark.
std::optional<EditOverlayHandle> PdfMeasurementEditOverlayState::vertexAt(MarkPoint p, MarkSize size) const {
    const auto& marks = controller_->annotationsNow();
    const std::vector<std::optional<MarkRect>>& bounds = handleBounds();
    std::optional<EditOverlayHandle> best;
    double bestDistance = kGrabPx;
    for (std::size_t m = 0; m < marks.size(); ++m) {
        // Reading a mark's handles (its metadata) is most of the cost on a
        // full page: marks whose handles all lie farther than the tolerance are passed over.
        if (const auto& b = bounds[m]) {
            // Bounds are fractions, so they are scaled here and widened by the reach: with left at
            // 0.2 on a page 1000 wide, a pointer left of 200 - kGrabPx cannot touch any handle of
            // that mark. A mark without bounds always gets the exact test.
            if (p.x < b->left * size.width - kGrabPx || p.x > b->right * size.width + kGrabPx ||
                p.y < b->top * size.height - kGrabPx || p.y > b->bottom * size.height + kGrabPx) {
                continue;
            }
        }
        const std::vector<MarkPoint> handles = draggableAnnotationHandles(*marks[m], size);
        for (std::size_t h = 0; h < handles.size(); ++h) {
            const double d = std::hypot(handles[h].x - p.x, handles[h].y - p.y);
            if (d <= bestDistance) {
                bestDistance = d;
                best = EditOverlayHandle{static_cast<std::ptrdiff_t>(m), static_cast<std::ptrdiff_t>(h)};
            }
        }
    }
    return best;
}

// Brings the cache up to date and returns it, one entry for each mark in the controller's order.
// An unset entry means that the bounds are unknown, not that the mark has no handles.
const std::vector<std::optional<MarkRect>>& PdfMeasurementEditOverlayState::handleBounds() const {
    const auto& marks = controller_->annotationsNow();
    // Marks are replaced, never changed in place: an entry stays right while its mark does.
    if (boundsMarks_.size() != marks.size()) {
        // Another count may shift the marks' places, so all entries are dropped; with the same
        // count, only places that hold another mark are worked out again.
        boundsMarks_.assign(marks.size(), nullptr);
        handleBounds_.assign(marks.size(), std::nullopt);
    }
    for (std::size_t m = 0; m < marks.size(); ++m) {
        if (boundsMarks_[m] == marks[m]) continue;
        boundsMarks_[m] = marks[m];
        // Cleared first, so that the former mark's bounds cannot remain if the new geometry is not
        // finite.
        handleBounds_[m].reset();
        // A page of 1 by 1 yields the handles as fractions, which keeps the bounds right when the
        // page is zoomed or resized.
        const std::vector<MarkPoint> handles = draggableAnnotationHandles(*marks[m], {1, 1});
        if (handles.empty()) {
            // Nothing to grab: bounds no point can come near.
            handleBounds_[m] = MarkRect{-1e300, -1e300, -1e300, -1e300};
            continue;
        }
        bool finite = true;
        MarkRect box{handles.front().x, handles.front().y, handles.front().x, handles.front().y};
        for (const MarkPoint& h : handles) {
            // Tracked apart from the box, because min and max can pass over a NaN and leave bounds
            // that look sound.
            finite = finite && std::isfinite(h.x) && std::isfinite(h.y);
            box.left = std::min(box.left, h.x);
            box.top = std::min(box.top, h.y);
            box.right = std::max(box.right, h.x);
            box.bottom = std::max(box.bottom, h.y);
        }
        // Geometry that is not finite is left to the exact test.
        if (finite) handleBounds_[m] = box;
    }
    return handleBounds_;
}

bool PdfMeasurementEditOverlayState::grabVertexAt(MarkPoint p, MarkSize size) {
    const auto h = vertexAt(p, size);
    if (!h) return false;
    // The mark must be selected before the move begins, since resizeSelectedHandle acts on the
    // selection. A mark already selected is not selected again.
    if (controller_->selectedIndex() != h->markIndex) controller_->select(h->markIndex);
    grabbedHandle_ = h->handleIndex;
    controller_->beginMove();
    return true;
}

// Deletes the vertex under the pointer or, failing that, inserts one on the edge there; only a
// selected freeform mark is edited. False leaves the press to the caller's other tests. The vertex
// goes first because near a corner its two edges are within reach as well, and the press would add
// a point instead of removing one.
bool PdfMeasurementEditOverlayState::editVertexAt(MarkPoint p, MarkSize size) {
    const AnnotationPtr selected = controller_->selectedAnnotation();
    if (!selected || !dynamic_cast<const vondi::FreeformAnnotation*>(selected.get())) return false;
    if (const auto v = handleHitTest(p, size)) {
        controller_->deleteVertex(static_cast<std::ptrdiff_t>(*v));
        return true;
    }
    const auto e = edgeHitTest(*selected, p, size);
    if (!e) return false;
    controller_->insertVertexOnEdge(static_cast<std::ptrdiff_t>(*e), normalized(p, size));
    return true;
}

std::optional<std::size_t> PdfMeasurementEditOverlayState::handleHitTest(MarkPoint p, MarkSize size) const {
    const AnnotationPtr selected = controller_->selectedAnnotation();
    if (!selected) return std::nullopt;
    return annotationVertexAt(*selected, p, size);
}

// Edge i runs from point i to the next. Four points make four edges when the mark is closed, edge
// 3 leading back to point 0, and three when it is open. The first edge within reach is returned,
// even if a later one is nearer.
std::optional<std::size_t> PdfMeasurementEditOverlayState::edgeHitTest(const Annotation& mark, MarkPoint p,
                                                                       MarkSize size) {
    const std::vector<MarkPoint> points = mark.toAbsoluteCoordinates(size);
    // Also keeps the size() - 1 below from wrapping round on an empty list.
    if (points.size() < 2) return std::nullopt;
    const auto* free = dynamic_cast<const vondi::FreeformAnnotation*>(&mark);
    const bool closed = free && free->isClosed;
    const std::size_t edges = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        if (distanceToSegment(p, points[i], points[(i + 1) % points.size()]) <= kGrabPx) return i;
    }
    return std::nullopt;
}

// A mark with no points has no bounds; a single point gives a box without extent.
std::optional<MarkRect> PdfMeasurementEditOverlayState::screenBoundsOf(const Annotation& mark, MarkSize size) {
    const std::vector<MarkPoint> points = screenPoints(mark, size);
    if (points.empty()) return std::nullopt;
    MarkRect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const MarkPoint& q : points) {
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return box;
}

bool PdfMeasurementEditOverlayState::grabBulgeHandleAt(MarkPoint p, MarkSize size) {
    const AnnotationPtr selected = controller_->selectedAnnotation();
    if (selected) {
        if (const auto box = screenBoundsOf(*selected, size)) {
            // On a mark this small in either direction the handles would cover its body, so the
            // press is left to the label and the move of the mark.
            if (box->right - box->left < kBulgeMinSidePx || box->bottom - box->top < kBulgeMinSidePx) return false;
        }
    }
    const std::vector<MarkPoint> midpoints = controller_->bulgeHandleMidpoints();
    for (std::size_t i = 0; i < midpoints.size(); ++i) {
        const MarkPoint at{midpoints[i].x * size.width, midpoints[i].y * size.height};
        // The first midpoint within reach is taken. Its place in the controller's list is what
        // dragBulgeHandle is later given.
        if (std::hypot(at.x - p.x, at.y - p.y) <= kGrabPx) {
            grabbedBulge_ = static_cast<std::ptrdiff_t>(i);
            controller_->beginMove();
            return true;
        }
    }
    return false;
}

// Only the selected mark's label can be grabbed, and only when the mark has an anchor for its
// quantity.
bool PdfMeasurementEditOverlayState::grabLabelAt(MarkPoint p, MarkSize size) {
    const auto index = controller_->selectedIndex();
    const AnnotationPtr selected = controller_->selectedAnnotation();
    if (!index || !selected) return false;
    const auto anchor = vondi::AnnotationOverlayPainter::quantityAnchor(*selected);
    if (!anchor) return false;
    const MarkPoint centre{anchor->x * size.width, anchor->y * size.height};
    // The label's box has a fixed size in pixels around the anchor, so it covers more of the mark
    // as the page is zoomed out.
    const MarkRect label{centre.x - kLabelBoxWidth / 2, centre.y - kLabelBoxHeight / 2,
                         centre.x + kLabelBoxWidth / 2, centre.y + kLabelBoxHeight / 2};
    if (!inHalfOpen(label, p)) return false;
    // A mark wholly under its own label is moved as a mark.
    if (const auto b = screenBoundsOf(*selected, size)) {
        // Both opposite corners inside the label mean that the whole mark is; refusing here lets
        // selectDown go on to the mark's body.
        if (inHalfOpen(label, b->topLeft()) && inHalfOpen(label, {b->right, b->bottom})) return false;
    }
    grabbedLabel_ = *index;
    controller_->beginMove();
    return true;
}

// Lets a press on a wall of the drawing pick the mark made for it. selectDown asks this only after
// the hit test on the marks found nothing, and outside the walls view it finds nothing.
std::optional<std::size_t> PdfMeasurementEditOverlayState::wallMarkAt(MarkPoint p, MarkSize size) const {
    if (!controller_->wallsView()) return std::nullopt;
    const auto c = controller_->candidateAt(normalized(p, size));
    if (!c || c->kind != CandidateKind::wall) return std::nullopt;
    const auto index = controller_->markIndexOfWall(*c);
    // A negative index would become a huge one in the cast below.
    if (!index || *index < 0) return std::nullopt;
    return static_cast<std::size_t>(*index);
}

// Each corner is clamped to the page, so a box dragged past the edge ends there: from x = -40 to
// 300 on a width of 600 gives 0 to 0.5.
MarkRect PdfMeasurementEditOverlayState::normalizedRect(const vondi::CanvasRect& box, MarkSize size) {
    const MarkPoint a = normalized({box.left, box.top}, size);
    const MarkPoint b = normalized({box.right, box.bottom}, size);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace quillory
