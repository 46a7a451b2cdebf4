/*
 * Turns presses, drags, releases, hovers and cancels on one drawing page into calls on the mark
 * editor's controller or the viewer's callbacks, chosen by the controller's current tool. A press
 * records where it began and may grab something; moves then feed that grab, a draft, a path, a box
 * or a pan, and the release commits, reports or drops it. Pointer positions arrive in pixels of
 * the area and are turned into fractions of the page before they reach the controller. A move
 * begun on the controller must be ended by the release or the cancel, and changes to what is
 * painted are announced through notifyChanged.
 */
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::CanvasPoint;
using vondi::CanvasRect;
using vondi::MarkPoint;
using vondi::MarkSize;
using Tool = PdfMeasureTool;

namespace {

double distance(MarkPoint a, MarkPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
double distance(MarkPoint a, CanvasPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Sorts the corners, so a box dragged up or to the left is still well formed: a press at (50, 80)
// and a pointer at (20, 30) give left 20, top 30, right 50, bottom 80.
CanvasRect spanned(MarkPoint a, MarkPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

PdfMeasurementEditOverlayState::PdfMeasurementEditOverlayState(
    std::shared_ptr<PdfMeasurementEditorController> controller, EditOverlayViewer* viewer,
    EditOverlayCallbacks callbacks, std::function<void()> changed, std::function<void()> requestFocus)
    : controller_(std::move(controller)),
      viewer_(viewer),
      callbacks_(std::move(callbacks)),
      changed_(std::move(changed)),
      requestFocus_(std::move(requestFocus)) {}

void PdfMeasurementEditOverlayState::layout(MarkSize size) { controller_->viewSize = size; }

// A handle under the pointer wins over the tool, so it shows the resize cursor in the magnetic
// tool too, where the cursor would otherwise be the crosshair.
EditOverlayCursor PdfMeasurementEditOverlayState::cursor() const {
    if (hoveredHandle_) return EditOverlayCursor::resize;
    return controller_->tool() == Tool::select ? EditOverlayCursor::arrow : EditOverlayCursor::crosshair;
}

// Lays the pointer's own state over a copy of the viewer's inputs; whatever is not set here passes
// through as given.
EditOverlayPainterInputs PdfMeasurementEditOverlayState::painterInputs(EditOverlayPainterInputs base,
                                                                       MarkSize size) const {
    base.selectBox = selectBox_;
    base.toolBox = toolBox_;
    base.setPath(path_);
    base.hoveredHandle = hoveredHandle_;
    base.hoveredSpace = hoveredSpace_;
    base.hoveredCandidate.reset();
    // The hovered candidate is looked up again in the current list, since that list can change
    // between the hover and the frame. One no longer in it highlights nothing.
    if (hoveredCandidate_ && controller_->candidates()) {
        for (const DrawingCandidate& c : controller_->candidates()->candidates) {
            if (c == *hoveredCandidate_) {
                base.hoveredCandidate = EditOverlayHoveredCandidate::of(c);
                break;
            }
        }
    }
    base.snapTarget = snapTarget_;
    base.pathWidth = controller_->tool() == Tool::fill ? fillWidthPx(size) : kIdleBrushPx;
    return base;
}

// Pixels become fractions clamped to the page: on a width of 600, x = 300 gives 0.5, x = -20 gives
// 0 and x = 700 gives 1. An extent of zero, as before the first layout, gives 0 instead of a
// division by zero.
MarkPoint PdfMeasurementEditOverlayState::normalized(MarkPoint p, MarkSize size) {
    const auto axis = [](double v, double extent) { return extent > 0 ? std::clamp(v / extent, 0.0, 1.0) : 0.0; };
    return {axis(p.x, size.width), axis(p.y, size.height)};
}

// The tools whose points may snap to the drawing. pointerMove and pointerHover track a snap target
// for these alone, so a new tool that uses aimed belongs here if its target is to be shown.
bool PdfMeasurementEditOverlayState::toolPlacesPoints() const {
    switch (controller_->tool()) {
        case Tool::line:
        case Tool::rectangle:
        case Tool::boundary:
        case Tool::circle:
        case Tool::polygon:
        case Tool::corner:
        case Tool::arc:
            return true;
        default:
            return false;
    }
}

// The snap point wins over the pointer. It is returned unconverted, so both ways out give page
// fractions, not pixels.
MarkPoint PdfMeasurementEditOverlayState::aimed(MarkPoint p, MarkSize size) const {
    const MarkPoint q = normalized(p, size);
    if (const auto snap = controller_->candidateSnapAt(q)) return snap->point;
    return q;
}

// Announces a change only when the target differs, which spares a repaint for each small move
// around the same target or around none.
void PdfMeasurementEditOverlayState::trackSnap(MarkPoint p, MarkSize size) {
    auto snap = controller_->candidateSnapAt(normalized(p, size));
    if (snap == snapTarget_) return;
    snapTarget_ = std::move(snap);
    notifyChanged();
}

// Makes a new list instead of refilling the old one, so a holder of the former list keeps its
// points.
void PdfMeasurementEditOverlayState::setPath(std::vector<CanvasPoint> points) {
    path_ = std::make_shared<std::vector<CanvasPoint>>(std::move(points));
    notifyChanged();
}

// A null path_ means that no stroke is under way; clearing twice announces nothing the second
// time.
void PdfMeasurementEditOverlayState::clearPath() {
    if (!path_) return;
    path_.reset();
    notifyChanged();
}

void PdfMeasurementEditOverlayState::appendPath(MarkPoint p) {
    // Appended in place: painters made before read only as far as they were told.
    path_->push_back({p.x, p.y});
    // Needs a path already begun with setPath: both callers check path_ before they come here.
    notifyChanged();
}

std::vector<MarkPoint> PdfMeasurementEditOverlayState::pathFractions(MarkSize size) const {
    std::vector<MarkPoint> out;
    if (!path_) return out;
    // One place more than the path has, for the release point that pointerUp may add.
    out.reserve(path_->size() + 1);
    for (const CanvasPoint& c : *path_) out.push_back(normalized({c.x, c.y}, size));
    return out;
}

// The press position is kept before the tool is looked at, because later moves and the release
// measure from it to tell a click from a drag.
void PdfMeasurementEditOverlayState::pointerDown(MarkPoint p, MarkSize size, EditOverlayModifiers mods) {
    if (requestFocus_) requestFocus_();
    pressAt_ = p;
    // The hover highlight ends with the press; from here a grabbed handle is tracked in
    // grabbedHandle_ instead.
    if (hoveredHandle_) {
        hoveredHandle_.reset();
        notifyChanged();
    }
    switch (controller_->tool()) {
        case Tool::select:
            selectDown(p, size, mods);
            break;
        case Tool::magnetic:
            if (mods.alt && editVertexAt(p, size)) return;
            // A handle under the press is dragged rather than a trace begun. The release tells the
            // two apart by grabbedHandle_.
            if (grabVertexAt(p, size)) return;
            clearPath();
            break;
        case Tool::fill:
            // The stroke starts at the press itself, so a click without any move still fills with
            // one point.
            setPath({{p.x, p.y}});
            break;
        case Tool::alike:
        case Tool::count:
        case Tool::frame:
            if (toolBox_) {
                toolBox_.reset();
                notifyChanged();
            }
            break;
        case Tool::polygon:
        case Tool::corner:
        case Tool::arc:
            // The press only moves the draft's cursor. The point is placed on release, and only if
            // the pointer stayed within the click slop.
            controller_->updatePolygonCursor(aimed(p, size));
            break;
        case Tool::line:
        case Tool::rectangle:
        case Tool::boundary:
        case Tool::circle:
            controller_->beginDraft(aimed(p, size));
            break;
        case Tool::space:
        case Tool::candidates:
        case Tool::combine:
        case Tool::cutOut:
            // Nothing happens on the press for these tools: a drag pans the page and a click acts
            // on release.
            break;
    }
}

// Tries what lies under the press from the smallest target to the largest: vertex, bulge handle,
// label, then the mark's body or its wall. The order matters because they overlap: with the body
// first, a handle lying on its mark could not be grabbed. At most one of the grab, move, box and
// pan states is set.
void PdfMeasurementEditOverlayState::selectDown(MarkPoint p, MarkSize size, EditOverlayModifiers mods) {
    if (mods.alt && editVertexAt(p, size)) return;
    if (grabVertexAt(p, size)) return;
    if (grabBulgeHandleAt(p, size)) return;
    if (grabLabelAt(p, size)) return;
    std::optional<std::size_t> hit = hitTest(p, size);
    if (!hit) hit = wallMarkAt(p, size);
    if (hit) controller_->clearBoxPicks();
    // A press on empty page passes none and so drops the selection, also when it starts a box or a
    // pan.
    controller_->select(hit ? std::optional<MarkIndex>(static_cast<MarkIndex>(*hit)) : std::nullopt);
    if (hit) {
        moving_ = true;
        dragLast_ = p;
        // Opens the move that selectUp closes with endMove; the translations of the drag fall
        // between the two.
        controller_->beginMove();
    } else if (mods.shift) {
        // The box stays unset until the pointer leaves the click slop, which is how the release
        // tells a Shift click from a Shift drag.
        boxSelecting_ = true;
        selectBox_.reset();
        notifyChanged();
    } else {
        panning_ = true;
        controller_->clearBoxPicks();
    }
}

// p is where the pointer is and d the step it took; only panning and label moves use d, the rest
// work from p.
void PdfMeasurementEditOverlayState::pointerMove(MarkPoint p, MarkPoint d, MarkSize size, EditOverlayModifiers) {
    if (toolPlacesPoints()) trackSnap(p, size);
    switch (controller_->tool()) {
        case Tool::select:
            selectMove(p, d, size);
            break;
        case Tool::space:
        case Tool::candidates:
        case Tool::combine:
        case Tool::cutOut:
            panView(d);
            break;
        case Tool::polygon:
        case Tool::corner:
        case Tool::arc:
            controller_->updatePolygonCursor(aimed(p, size));
            break;
        case Tool::magnetic:
            if (grabbedHandle_) {
                controller_->resizeSelectedHandle(*grabbedHandle_, normalized(p, size));
            } else if (pressAt_ && distance(p, *pressAt_) > kClickSlopPx) {
                if (!path_) {
                    // The stroke begins once the pointer leaves the click slop, and takes the
                    // press point first so that the part within the slop is not lost. Later points
                    // are kept only at kPathSpacingPx or more from the last, which bounds the
                    // length of the list.
                    setPath({{pressAt_->x, pressAt_->y}, {p.x, p.y}});
                } else if (distance(p, path_->back()) >= kPathSpacingPx) {
                    appendPath(p);
                }
            }
            break;
        case Tool::fill:
            if (path_ && !path_->empty() && distance(p, path_->back()) >= kPathSpacingPx) appendPath(p);
            break;
        case Tool::alike:
        case Tool::count:
        case Tool::frame:
            if (pressAt_ && distance(p, *pressAt_) > kClickSlopPx) {
                // The box runs from the press to the pointer and appears only beyond the click
                // slop, so a plain click reports a point and no box.
                toolBox_ = spanned(*pressAt_, p);
                notifyChanged();
            }
            break;
        case Tool::line:
        case Tool::rectangle:
        case Tool::boundary:
        case Tool::circle:
            controller_->updateDraft(aimed(p, size));
            break;
    }
}

void PdfMeasurementEditOverlayState::selectMove(MarkPoint p, MarkPoint d, MarkSize size) {
    if (boxSelecting_) {
        if (!pressAt_ || distance(p, *pressAt_) <= kClickSlopPx) return;
        selectBox_ = spanned(*pressAt_, p);
        notifyChanged();
        // Picks are renewed with each move, so the marks caught follow the box while it is
        // dragged.
        controller_->pickIn(normalizedRect(*selectBox_, size));
        return;
    }
    if (panning_) {
        panView(d);
        return;
    }
    // The steps below divide by the size; a page without extent moves nothing.
    if (size.width <= 0 || size.height <= 0) return;
    if (grabbedLabel_) {
        controller_->moveLabelBy(*grabbedLabel_, {d.x / size.width, d.y / size.height});
    } else if (grabbedHandle_) {
        controller_->resizeSelectedHandle(*grabbedHandle_, normalized(p, size));
    } else if (grabbedBulge_) {
        controller_->dragBulgeHandle(*grabbedBulge_, normalized(p, size));
    } else if (moving_ && dragLast_) {
        // The step is taken from the last point the mark was moved to. With dragLast_ at (100,
        // 100) and the pointer at (106, 100) on a page 600 wide, the mark moves by 0.01 of the
        // width.
        const MarkPoint e{p.x - dragLast_->x, p.y - dragLast_->y};
        dragLast_ = p;
        controller_->translateSelected({e.x / size.width, e.y / size.height});
    }
}

// Ends the gesture for the current tool. State is copied out and cleared before callbacks run, so
// a callback finds the overlay already at rest.
void PdfMeasurementEditOverlayState::pointerUp(MarkPoint p, MarkSize size, EditOverlayModifiers mods) {
    const std::optional<MarkPoint> s = pressAt_;
    pressAt_.reset();
    // Without a press both are false, so a stray release neither clicks nor commits. At exactly
    // kClickSlopPx both are true, which does no harm since each tool reads only one of them.
    const bool click = s && distance(p, *s) <= kClickSlopPx;
    const bool farEnough = s && distance(p, *s) >= kClickSlopPx;
    switch (controller_->tool()) {
        case Tool::select:
            if (boxSelecting_) {
                const std::optional<CanvasRect> box = selectBox_;
                boxSelecting_ = false;
                selectBox_.reset();
                notifyChanged();
                // No box was ever drawn: a Shift click drops the earlier picks.
                if (!box) {
                    controller_->clearBoxPicks();
                } else {
                    const std::size_t n = controller_->pickIn(normalizedRect(*box, size));
                    if (callbacks_.onBoxSelection) callbacks_.onBoxSelection(n);
                }
                return;
            }
            selectUp();
            return;
        case Tool::line:
        case Tool::rectangle:
        case Tool::boundary:
            // A drag too short to be meant as a shape drops the draft.
            if (farEnough) {
                controller_->commitDraft();
            } else {
                controller_->cancelDrafts();
            }
            return;
        case Tool::circle:
            if (farEnough && controller_->draftStart()) {
                controller_->commitCircleDraft(*controller_->draftStart(), aimed(p, size));
            } else {
                controller_->cancelDrafts();
            }
            return;
        case Tool::polygon:
        case Tool::corner:
        case Tool::arc: {
            if (!click) return;
            const std::vector<MarkPoint> draft = controller_->draftCorners();
            // Corners are kept as fractions but closeness is judged in pixels, so the reach is the
            // same at every zoom: a first corner at (0.25, 0.5) on an 800 by 600 page lies at
            // (200, 300).
            const bool nearFirst =
                !draft.empty() &&
                distance(p, MarkPoint{draft.front().x * size.width, draft.front().y * size.height}) <= kClosePx;
            const Tool tool = controller_->tool();
            if (tool == Tool::arc) {
                // The controller decides whether the chain can close; when it cannot, a click near
                // the first point adds another point.
                if (controller_->canCloseArcChainOnFirstJoint() && nearFirst) {
                    controller_->closeArcChainOnFirstJoint();
                } else {
                    controller_->addArcPoint(aimed(p, size));
                }
            } else if (draft.size() >= kFewestToClose && nearFirst) {
                if (tool == Tool::polygon) {
                    controller_->closePolygon();
                } else {
                    finishCorners();
                }
            } else {
                controller_->addPolygonVertex(aimed(p, size));
            }
            return;
        }
        case Tool::space: {
            if (!click) return;
            const auto sp = controller_->spaceAt(normalized(p, size));
            if (!sp) return;
            // Alt gathers spaces in the controller's picks; a plain click hands the space to the
            // viewer to be measured.
            if (mods.alt) {
                controller_->toggleSpacePick(*sp);
            } else if (callbacks_.onMeasurePageSpace) {
                callbacks_.onMeasurePageSpace(*sp);
            }
            return;
        }
        case Tool::candidates: {
            if (!click) return;
            const auto c = controller_->candidateAt(normalized(p, size));
            if (!c) return;
            // A false result means the pick was refused, and the viewer is told which candidate it
            // was.
            if (!controller_->toggleCandidatePick(*c) && callbacks_.onRefusedCandidate) callbacks_.onRefusedCandidate(*c);
            return;
        }
        case Tool::combine:
        case Tool::cutOut: {
            if (!click) return;
            const auto i = hitTest(p, size);
            const auto& marks = controller_->annotationsNow();
            // The pick goes by the mark's id, not by its place in the list.
            if (i && *i < marks.size()) controller_->toggleCombinePick(marks[*i]->id);
            return;
        }
        case Tool::magnetic: {
            if (grabbedHandle_) {
                grabbedHandle_.reset();
                controller_->endMove();
                return;
            }
            // Read before clearPath, since an empty list of points would not tell whether a stroke
            // had begun.
            const bool hadPath = path_ != nullptr;
            std::vector<MarkPoint> points = pathFractions(size);
            clearPath();
            if (!s) return;
            if (distance(p, *s) > kClickSlopPx) {
                // The release can lie beyond the slop with no move seen before it; then there is
                // no stroke to trace.
                if (!hadPath) return;
                points.push_back(normalized(p, size));
                if (callbacks_.onTraceRegionsAlongPath) callbacks_.onTraceRegionsAlongPath(points, !mods.alt);
            } else if (callbacks_.onTraceRegionAt) {
                callbacks_.onTraceRegionAt(normalized(p, size));
            }
            return;
        }
        case Tool::fill: {
            if (!path_) return;
            // A release on the last path point is not added twice: a click in one spot reports one
            // point, not two equal ones.
            const bool sameEnd = !path_->empty() && path_->back() == CanvasPoint{p.x, p.y};
            std::vector<MarkPoint> points = pathFractions(size);
            clearPath();
            if (!sameEnd) points.push_back(normalized(p, size));
            if (callbacks_.onFillRegions) callbacks_.onFillRegions(points);
            return;
        }
        case Tool::alike:
        case Tool::count:
        case Tool::frame: {
            const std::optional<CanvasRect> box = toolBox_;
            if (toolBox_) {
                toolBox_.reset();
                notifyChanged();
            }
            if (!s) return;
            // The point reported is where the press began, not where the release fell; the box, if
            // any, carries the extent.
            const MarkPoint point = normalized(*s, size);
            std::optional<vondi::MarkRect> fractions;
            if (box) fractions = normalizedRect(*box, size);
            const Tool tool = controller_->tool();
            const auto& call = tool == Tool::frame   ? callbacks_.onFrameRun
                               : tool == Tool::count ? callbacks_.onCountSymbols
                                                     : callbacks_.onTraceAlike;
            if (call) call(point, fractions);
            return;
        }
    }
}

// Lets go of the one thing held and closes its move on the controller. A label ends with
// endLabelMove, the others with endMove, and a pan opened no move to close. With nothing held it
// does nothing, so pointerCancel can call it for any tool.
void PdfMeasurementEditOverlayState::selectUp() {
    if (panning_) {
        panning_ = false;
    } else if (grabbedLabel_) {
        grabbedLabel_.reset();
        controller_->endLabelMove();
    } else if (grabbedHandle_) {
        grabbedHandle_.reset();
        controller_->endMove();
    } else if (grabbedBulge_) {
        grabbedBulge_.reset();
        controller_->endMove();
    } else if (moving_) {
        moving_ = false;
        dragLast_.reset();
        controller_->endMove();
    }
}

void PdfMeasurementEditOverlayState::pointerHover(MarkPoint p, MarkSize size) {
    if (toolPlacesPoints()) trackSnap(p, size);
    switch (controller_->tool()) {
        case Tool::polygon:
        case Tool::corner:
            controller_->updatePolygonCursor(aimed(p, size));
            break;
        case Tool::candidates:
            hoveredCandidate_ = controller_->candidateAt(normalized(p, size));
            hoverAt_ = p;
            // Announced on every hover, even over the same candidate, because hoverAt_ moves with
            // the pointer.
            notifyChanged();
            break;
        case Tool::space: {
            auto sp = controller_->spaceAt(normalized(p, size));
            const auto indexOf = [](const std::optional<PageSpace>& s) {
                return s ? std::optional<std::int64_t>(s->index) : std::nullopt;
            };
            // Spaces are compared by index alone, so moving within one space causes no repaint.
            if (indexOf(sp) != indexOf(hoveredSpace_)) {
                hoveredSpace_ = std::move(sp);
                notifyChanged();
            }
            break;
        }
        case Tool::select:
        case Tool::magnetic: {
            const auto h = vertexAt(p, size);
            // Both the highlight and the cursor follow this handle, so a change is announced only
            // when another handle, or none, comes under the pointer.
            if (h != hoveredHandle_) {
                hoveredHandle_ = h;
                notifyChanged();
            }
            break;
        }
        default:
            break;
    }
}

// Drops what the pointer had begun without running the viewer's callbacks. A grab is closed as a
// release would close it; nothing here takes back the steps already made.
void PdfMeasurementEditOverlayState::pointerCancel() {
    pressAt_.reset();
    clearPath();
    if (toolBox_) {
        toolBox_.reset();
        notifyChanged();
    }
    if (boxSelecting_ || selectBox_) {
        boxSelecting_ = false;
        selectBox_.reset();
        notifyChanged();
    }
    // Read before selectUp, which clears these flags. Drafts are cancelled only when nothing was
    // held.
    const bool grabbed = panning_ || grabbedLabel_ || grabbedHandle_ || grabbedBulge_ || moving_;
    selectUp();
    if (!grabbed) controller_->cancelDrafts();
}

}  // namespace quillory
