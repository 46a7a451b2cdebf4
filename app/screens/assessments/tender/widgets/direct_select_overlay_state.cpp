/*
 * Reads presses, moves, releases and Escape on one page and turns them into controller edits or
 * callbacks. pointerDown() picks the mark under the press and records it in members that
 * pointerMove() and pointerUp() then use, so the calls must come in that order. While reading, a
 * tap on a mark toggles its focus, and a long press or double tap goes through startEditingMark();
 * while editing, a press on a mark begins a drag and a tap on paper leaves. Timer callbacks hold a
 * weak link to alive_, which dispose() turns false.
 */
#include "app/screens/assessments/tender/widgets/direct_select_overlay_state.h"

#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "vondi_common/models/annotation.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkRect;
using vondi::MarkSize;

namespace {

// Half open, as the widget toolkit hit-tests a rectangle.
bool regionHolds(const MarkRect& r, MarkPoint p) {
    // A region from 10 to 20 holds 10 but not 20.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// Serves positions and offsets alike. Neither side of size may be zero, which pointerMove() checks
// before calling.
MarkPoint fraction(MarkPoint p, MarkSize size) { return {p.x / size.width, p.y / size.height}; }

bool withoutPoints(const vondi::Annotation& mark) {
    const auto* freeform = dynamic_cast<const vondi::FreeformAnnotation*>(&mark);
    return freeform && freeform->points.empty();
}

// The ordered bounds in page fractions scaled to pixels: the bounds of the
// mark's pixel points, read without making them.
MarkRect scaledBounds(const MarkRect& box, MarkSize size) {
    return orderedRect(
        {box.left * size.width, box.top * size.height, box.right * size.width, box.bottom * size.height});
}
MarkRect pixelBounds(const vondi::Annotation& mark, MarkSize size) { return scaledBounds(mark.getBoundingBox(), size); }

// Exactly the marks the hit functions do not rule out by their bounds.
bool withinReach(const MarkRect& px, MarkPoint p) {
    const bool far = p.x < px.left - kMarkHitTolerancePx || p.x > px.right + kMarkHitTolerancePx ||
                     p.y < px.top - kMarkHitTolerancePx || p.y > px.bottom + kMarkHitTolerancePx;
    return !far;
}

MarkRect grownRegion(const MarkRect& px) {
    constexpr double by = DirectSelectOverlayState::kRegionGrowthPx;
    return {px.left - by, px.top - by, px.right + by, px.bottom + by};
}

}  // namespace

DirectSelectOverlayState::DirectSelectOverlayState(std::shared_ptr<PdfMeasurementEditorController> controller,
                                                   std::vector<AnnotationPtr> savedAnnotations,
                                                   DirectSelectCallbacks callbacks, std::function<void()> requestFocus)
    : controller_(std::move(controller)),
      saved_(std::move(savedAnnotations)),
      callbacks_(std::move(callbacks)),
      requestFocus_(std::move(requestFocus)) {}

DirectSelectOverlayState::~DirectSelectOverlayState() { dispose(); }

void DirectSelectOverlayState::dispose() {
    *alive_ = false;
    // A fresh flag lets the state be used again after an unmap: timers started later watch this
    // one, while older callbacks find theirs false or gone.
    alive_ = std::make_shared<bool>(true);
    longPressTimer_.cancel();
    doubleTapTimer_.cancel();
}

// There is no flag for this here: a session lasts as long as the controller has a page number, so
// the answer can change across a callback.
bool DirectSelectOverlayState::editing() const { return controller_->pageNumber().has_value(); }

std::vector<AnnotationPtr> DirectSelectOverlayState::annotations() const {
    return editing() ? controller_->annotations() : saved_;
}

std::optional<MarkRect> DirectSelectOverlayState::markHitRegion(const vondi::Annotation& mark, MarkSize size) {
    if (withoutPoints(mark)) return std::nullopt;
    return grownRegion(pixelBounds(mark, size));
}

std::optional<MarkPoint> DirectSelectOverlayState::deleteButtonCentre(const vondi::Annotation& mark, MarkSize size) {
    const std::optional<MarkRect> region = markHitRegion(mark, size);
    if (!region) return std::nullopt;
    const double half = kDeleteButtonSize / 2;
    // std::clamp needs a lower bound that is not above the upper one, so a page side shorter than
    // the button gets its midpoint instead. Otherwise a button wanted too near an edge is pushed
    // in until it fits.
    const auto clampAxis = [half](double wanted, double extent) {
        if (extent < kDeleteButtonSize) return extent / 2;
        return std::clamp(wanted, half, extent - half);
    };
    const double centreX = (region->left + region->right) / 2;
    // Takes the growth back off, so the lift is measured from the mark's own top edge.
    const double top = region->top + kRegionGrowthPx;
    return MarkPoint{clampAxis(centreX, size.width), clampAxis(top - kDeleteButtonLift, size.height)};
}

std::optional<MarkRect> DirectSelectOverlayState::regionOf(const std::string& markId, MarkSize size) const {
    for (const AnnotationPtr& mark : annotations()) {
        if (mark && mark->id == markId) return markHitRegion(*mark, size);
    }
    return std::nullopt;
}

// Returns true when the overlay claims the press, which happens only while editing and on a mark's
// handle or body. A false return can still leave a press active, so a tap or long press is
// followed while the page view gets the same events.
bool DirectSelectOverlayState::pointerDown(MarkPoint p, MarkSize size) {
    lastPress_ = {};
    const bool isEditing = editing();
    // Read only before acting: acting notifies listeners that may change the
    // list, so what is acted on comes from `near`, which holds its own copies.
    const std::vector<AnnotationPtr>& current = isEditing ? controller_->annotationsNow() : saved_;
    // One pass over the page: the marks within reach of the press, bottom to
    // top, and whether each one's region holds it. Marks out of reach can be
    // neither hit nor pressed, so the topmost hit among these is the page's.
    std::vector<AnnotationPtr> near;
    std::vector<std::size_t> nearIndex;
    std::vector<bool> inRegion;
    const std::vector<MarkRect>& bounds = boundsOf(current);
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (!current[i]) continue;
        const MarkRect px = scaledBounds(bounds[i], size);
        if (!withinReach(px, p)) continue;
        near.push_back(current[i]);
        nearIndex.push_back(i);
        inRegion.push_back(!withoutPoints(*current[i]) && regionHolds(grownRegion(px), p));
    }
    bool inAnyRegion = false;
    // The outer optional says whether the search has run, the inner one whether it hit. The search
    // waits until some region holds the press, and runs at most once.
    std::optional<std::optional<std::size_t>> topmost;
    const auto topHit = [&]() -> std::optional<std::size_t> {
        if (!topmost) {
            const auto hit = topmostAnnotationHit(near, p, size);
            // Both branches give an optional index, so a miss fills the outer optional with an
            // empty inner one and is remembered. With near holding marks 2, 5 and 7, a hit at 1
            // becomes 5.
            topmost = hit ? std::optional<std::size_t>(nearIndex[*hit]) : std::nullopt;
        }
        return *topmost;
    };
    for (std::size_t k = near.size(); k-- > 0;) {
        if (!inRegion[k]) continue;
        const std::size_t i = nearIndex[k];
        const AnnotationPtr& mark = near[k];
        inAnyRegion = true;
        const std::optional<std::size_t> handle = annotationVertexAt(*mark, p, size);
        if (isEditing) {
            if (handle) {
                vertexDown(i, *handle, p);
            } else if (topHit() == i) {
                shapeDown(i, mark->id, p);
            } else {
                // The region holds the press but this mark is not the topmost hit; one further
                // down may be, or may have a handle here.
                continue;
            }
            pressActive_ = true;
            lastPress_ = {.markId = mark->id, .claimed = true, .passedOver = false};
            return true;
        }
        if (handle || topHit() == i) {
            readingDown(i, mark->id, p);
            pressActive_ = true;
            lastPress_ = {.markId = mark->id, .passedOver = false};
            return false;
        }
    }
    if (isEditing) {
        // Bare paper inside a mark's reach lets go of the selection at once.
        if (inAnyRegion && !topHit() && controller_->selectedAnnotation()) controller_->select(std::nullopt);
        // Editing ends on release, and only if the pointer stayed within the slop, so dragging the
        // paper to pan keeps the session.
        miss(p);
        pressActive_ = true;
        lastPress_ = {.paper = true, .passedOver = false};
        return false;
    }
    if (inAnyRegion && !topHit()) {
        miss(p);
        pressActive_ = true;
        lastPress_ = {.passedOver = false};
    }
    return false;
}

const std::vector<MarkRect>& DirectSelectOverlayState::boundsOf(const std::vector<AnnotationPtr>& marks) {
    // Marks are immutable values: an edited mark is a new object, so a kept
    // object keeps its bounds. Holding the objects keeps their addresses theirs.
    boundsMarks_.resize(marks.size());
    bounds_.resize(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Compares pointers, so dragging one mark recomputes one box. The boxes are page
        // fractions, so zooming does not make them stale.
        if (boundsMarks_[i] == marks[i]) continue;
        boundsMarks_[i] = marks[i];
        bounds_[i] = marks[i] ? orderedRect(marks[i]->getBoundingBox()) : MarkRect{};
    }
    return bounds_;
}

void DirectSelectOverlayState::readingDown(std::size_t index, const std::string& markId, MarkPoint p) {
    pressedMarkId_ = markId;
    pressedIndex_ = index;
    pressPoint_ = p;
    pressMoved_ = false;
    longPressFired_ = false;
    // markId is captured by copy because the reference belongs to a mark that may be gone when the
    // timer fires.
    longPressTimer_.start(kLongPress, [this, alive = std::weak_ptr<bool>(alive_), markId] {
        const auto still = alive.lock();
        if (!still || !*still) return;
        if (pressMoved_ || !pressedIndex_) return;
        // Set before the session opens, so the coming release is not read as a tap.
        longPressFired_ = true;
        startEditingMark(*pressedIndex_, markId);
    });
}

void DirectSelectOverlayState::shapeDown(std::size_t index, const std::string& markId, MarkPoint p) {
    pressedMarkId_ = markId;
    pressPoint_ = p;
    pressMoved_ = false;
    // Selected before the move begins, because translateSelected() works on the selection.
    // pressedMarkId_ stays set, so a release without real movement toggles focus while editing
    // too.
    controller_->select(static_cast<MarkIndex>(index));
    dragVertex_.reset();
    draggingShape_ = true;
    lastDragPoint_ = p;
    controller_->beginMove();
}

void DirectSelectOverlayState::vertexDown(std::size_t index, std::size_t handle, MarkPoint p) {
    // Without a mark id, a tap on a handle does not toggle focus.
    pressedMarkId_.reset();
    const auto at = static_cast<MarkIndex>(index);
    if (controller_->selectedIndex() != at) controller_->select(at);
    dragVertex_ = handle;
    draggingShape_ = false;
    lastDragPoint_ = p;
    controller_->beginMove();
}

void DirectSelectOverlayState::miss(MarkPoint p) {
    pressedMarkId_.reset();
    missWhileEditing_ = editing();
    pressPoint_ = p;
    pressMoved_ = false;
}

void DirectSelectOverlayState::pointerMove(MarkPoint p, MarkSize size) {
    if (!pressActive_) return;
    // Measured from the press point, not between events: an offset of 3 and 4 counts as 5. Once
    // past the slop, coming back to the start does not make the press a tap again.
    if (!pressMoved_ && pressPoint_ && std::hypot(p.x - pressPoint_->x, p.y - pressPoint_->y) > kMoveSlopPx) {
        pressMoved_ = true;
        cancelLongPress();
    }
    if (size.width <= 0 || size.height <= 0) return;
    if (dragVertex_) {
        controller_->resizeSelectedHandle(static_cast<std::ptrdiff_t>(*dragVertex_), fraction(p, size));
    } else if (draggingShape_) {
        const MarkPoint from = lastDragPoint_.value_or(p);
        lastDragPoint_ = p;
        // Moves the mark by the step since the last event: going from x = 100 to 110 on a page 500
        // wide adds 0.02.
        controller_->translateSelected(fraction({p.x - from.x, p.y - from.y}, size));
    }
}

void DirectSelectOverlayState::pointerUp() {
    if (!pressActive_) return;
    // The press is marked over, copied out and cleared before the callbacks run, so a callback
    // that ends the press again returns at the top.
    pressActive_ = false;
    cancelLongPress();
    const bool tap = !pressMoved_ && !longPressFired_;
    const std::optional<std::string> markId = tap ? pressedMarkId_ : std::nullopt;
    const std::optional<std::size_t> index = pressedIndex_;
    const std::optional<MarkPoint> point = pressPoint_;
    const bool missedWhileEditing = tap && missWhileEditing_;
    pressedMarkId_.reset();
    pressedIndex_.reset();
    pressPoint_.reset();
    pressMoved_ = false;
    missWhileEditing_ = false;
    longPressFired_ = false;
    if (missedWhileEditing) {
        endEditing();
        return;
    }
    if (markId) {
        // Toggled without waiting for a second tap, so a double tap toggles focus twice before its
        // session is asked for.
        if (callbacks_.onToggleFocus) callbacks_.onToggleFocus(*markId);
        if (!editing() && index && point) readTapForDoubleTap(*markId, *index, *point);
    }
    if (dragging()) {
        dragVertex_.reset();
        draggingShape_ = false;
        lastDragPoint_.reset();
        controller_->endMove();
    }
}

void DirectSelectOverlayState::readTapForDoubleTap(const std::string& markId, std::size_t index, MarkPoint p) {
    // Read before cancel() closes the window. A second tap must be on the same mark and near the
    // first; otherwise it becomes the first tap of a new pair.
    const bool windowOpen = doubleTapTimer_.isActive();
    const bool second = windowOpen && lastTapMarkId_ == markId && lastTapPoint_ &&
                        std::hypot(p.x - lastTapPoint_->x, p.y - lastTapPoint_->y) <= kDoubleTapSlopPx;
    doubleTapTimer_.cancel();
    if (second) {
        // Forgotten here, so a third quick tap does not pair with the second.
        lastTapMarkId_.reset();
        lastTapPoint_.reset();
        startEditingMark(index, markId);
        return;
    }
    lastTapMarkId_ = markId;
    lastTapPoint_ = p;
    doubleTapTimer_.start(kDoubleTapWindow, [this, alive = std::weak_ptr<bool>(alive_)] {
        const auto still = alive.lock();
        if (!still || !*still) return;
        lastTapMarkId_.reset();
        lastTapPoint_.reset();
    });
}

void DirectSelectOverlayState::startEditingMark(std::size_t index, const std::string& markId) {
    if (!callbacks_.ensureSession || !callbacks_.ensureSession()) return;
    // The session's marks may differ from the ones pressed: select the
    // pressed mark only where it still is, else by its id, else nothing.
    const std::vector<AnnotationPtr> marks = controller_->annotations();
    // If index 4 was pressed but the session holds that id at 2, then 2 is selected.
    std::optional<std::size_t> at;
    if (index < marks.size() && marks[index] && marks[index]->id == markId) {
        at = index;
    } else {
        const auto found = std::find_if(marks.begin(), marks.end(),
                                        [&](const AnnotationPtr& mark) { return mark && mark->id == markId; });
        if (found != marks.end()) at = static_cast<std::size_t>(found - marks.begin());
    }
    if (at) controller_->select(static_cast<MarkIndex>(*at));
    // Asked for even when no mark was found, so that Escape reaches the overlay.
    if (requestFocus_) requestFocus_();
}

void DirectSelectOverlayState::endEditing() {
    cancelLongPress();
    // This only asks to leave: editing() stays true until the controller has no page number.
    if (callbacks_.onExit) callbacks_.onExit();
}

bool DirectSelectOverlayState::keyDown(bool escape) {
    if (!editing() || !escape) return false;
    endEditing();
    return true;
}

}  // namespace quillory
