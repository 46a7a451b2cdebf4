#pragma once

// What the edit overlay does with the pointer, the keys and the wheel, apart
// from any widget: presses, drags, releases, hovers and cancels become calls
// on the mark editor's controller and on the viewer's server drawing tools.
// Positions are overlay pixels with the origin at the page's top-left; the
// overlay is the page's size on screen, so every threshold below holds at
// every zoom. Page fractions are pixels divided by the overlay size.
//
// The state keeps no mark across events, only indices, and re-reads the
// controller at each event: a mark a server reply removed between press and
// release is never touched.

#include "app/models/drawing_tool_replies.h"
#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class PdfMeasurementEditorController;
struct DrawingDisagreement;

// The page viewer as the overlay moves and zooms it.
class EditOverlayViewer {
public:
    struct Transform {
        double scale = 1;
        double x = 0;
        double y = 0;
    };
    virtual ~EditOverlayViewer() = default;
    virtual bool ready() const = 0;
    virtual Transform transform() const = 0;
    virtual void setTransform(Transform transform) = 0;
    // Zooms with a point of the viewer held in place.
    virtual void zoomTo(double zoom, vondi::MarkPoint about) = 0;
    // A screen position in the viewer's own coordinates; none off the viewer.
    virtual std::optional<vondi::MarkPoint> toLocal(vondi::MarkPoint global) const = 0;
};

// The viewer's operations the gestures start; each returns at once.
struct EditOverlayCallbacks {
    std::function<void(vondi::MarkPoint)> onTraceRegionAt;
    std::function<void(const std::vector<vondi::MarkPoint>&, bool asOneTakeOff)> onTraceRegionsAlongPath;
    std::function<void(const std::vector<vondi::MarkPoint>&)> onFillRegions;
    using PointAndBox = std::function<void(vondi::MarkPoint, std::optional<vondi::MarkRect>)>;
    PointAndBox onTraceAlike;
    PointAndBox onCountSymbols;
    PointAndBox onFrameRun;
    std::function<void(std::size_t)> onBoxSelection;
    std::function<void(std::size_t)> onBoxDeletion;
    std::function<void(const std::vector<vondi::MarkPoint>&)> onOutlineFromCorners;
    std::function<void(const PageSpace&)> onMeasurePageSpace;
    std::function<void(const DrawingCandidate&)> onRefusedCandidate;
};

struct EditOverlayModifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

enum class EditOverlayKey { escape, deleteKey, backspace, enter, keypadEnter, other };

enum class EditOverlayCursor { arrow, crosshair, resize };

class PdfMeasurementEditOverlayState {
public:
    static constexpr double kClickSlopPx = 8;
    static constexpr double kPathSpacingPx = 12;
    static constexpr double kClosePx = 14;
    static constexpr std::size_t kFewestToClose = 3;
    static constexpr double kGrabPx = 12;
    static constexpr double kBulgeMinSidePx = 24;
    static constexpr double kLabelBoxWidth = 92;
    static constexpr double kLabelBoxHeight = 26;
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;
    // One wheel notch; smooth deltas are scaled to the same units.
    static constexpr double kWheelNotch = 120;
    static constexpr double kZoomStep = 1.2;
    static constexpr double kIdleBrushPx = 16;

    // changed: something the painter shows changed (the overlay repaints);
    // requestFocus: a press asks for the keyboard.
    PdfMeasurementEditOverlayState(std::shared_ptr<PdfMeasurementEditorController> controller,
                                   EditOverlayViewer* viewer, EditOverlayCallbacks callbacks,
                                   std::function<void()> changed = {}, std::function<void()> requestFocus = {});

    PdfMeasurementEditorController& controller() const { return *controller_; }
    const EditOverlayCallbacks& callbacks() const { return callbacks_; }

    // Stores the size as the controller's view size.
    void layout(vondi::MarkSize size);
    EditOverlayCursor cursor() const;
    // What the painter gets from the overlay besides its controller.
    EditOverlayPainterInputs painterInputs(EditOverlayPainterInputs base, vondi::MarkSize size) const;

    // Pointer handlers. delta is the movement since the previous pointer event.
    void pointerDown(vondi::MarkPoint p, vondi::MarkSize size, EditOverlayModifiers mods);
    void pointerMove(vondi::MarkPoint p, vondi::MarkPoint delta, vondi::MarkSize size, EditOverlayModifiers mods);
    void pointerUp(vondi::MarkPoint p, vondi::MarkSize size, EditOverlayModifiers mods);
    void pointerHover(vondi::MarkPoint p, vondi::MarkSize size);
    void pointerCancel();

    // A key going down; a key already held counts as a repeat. Answers
    // whether it was handled.
    bool keyDown(EditOverlayKey key, unsigned keyval);
    void keyUp(unsigned keyval);
    // The overlay lost the keyboard: no key counts as held.
    void releaseKeys() { heldKeys_.clear(); }
    // Wheel in notch units (120 a notch); global is the pointer on the screen.
    bool scroll(double dx, double dy, vondi::MarkPoint global, EditOverlayModifiers mods);
    // The fill brush in overlay pixels.
    double fillWidthPx(vondi::MarkSize size) const;

    // Grabbing and hit testing.
    std::optional<std::size_t> hitTest(vondi::MarkPoint p, vondi::MarkSize size) const;
    std::optional<EditOverlayHandle> vertexAt(vondi::MarkPoint p, vondi::MarkSize size) const;
    bool grabVertexAt(vondi::MarkPoint p, vondi::MarkSize size);
    bool editVertexAt(vondi::MarkPoint p, vondi::MarkSize size);
    bool grabBulgeHandleAt(vondi::MarkPoint p, vondi::MarkSize size);
    bool grabLabelAt(vondi::MarkPoint p, vondi::MarkSize size);
    std::optional<std::size_t> handleHitTest(vondi::MarkPoint p, vondi::MarkSize size) const;
    static std::optional<std::size_t> edgeHitTest(const vondi::Annotation& mark, vondi::MarkPoint p,
                                                  vondi::MarkSize size);
    static std::optional<vondi::MarkRect> screenBoundsOf(const vondi::Annotation& mark, vondi::MarkSize size);
    std::optional<std::size_t> wallMarkAt(vondi::MarkPoint p, vondi::MarkSize size) const;
    static vondi::MarkRect normalizedRect(const vondi::CanvasRect& box, vondi::MarkSize size);
    static vondi::MarkPoint normalized(vondi::MarkPoint p, vondi::MarkSize size);

    // What the current press holds, for the view, tests and the benchmark.
    bool moving() const { return moving_; }
    bool panning() const { return panning_; }
    bool boxSelecting() const { return boxSelecting_; }
    std::optional<std::ptrdiff_t> grabbedHandle() const { return grabbedHandle_; }
    std::optional<std::ptrdiff_t> grabbedBulge() const { return grabbedBulge_; }
    std::optional<std::ptrdiff_t> grabbedLabel() const { return grabbedLabel_; }
    bool pressing() const { return pressAt_.has_value(); }
    const std::optional<EditOverlayHandle>& hoveredHandle() const { return hoveredHandle_; }
    const std::optional<DrawingCandidate>& hoveredCandidate() const { return hoveredCandidate_; }
    const std::optional<vondi::MarkPoint>& hoverAt() const { return hoverAt_; }
    const std::optional<vondi::CanvasRect>& selectBox() const { return selectBox_; }
    const std::optional<vondi::CanvasRect>& toolBox() const { return toolBox_; }
    std::shared_ptr<const std::vector<vondi::CanvasPoint>> path() const { return path_; }

private:
    bool toolPlacesPoints() const;
    vondi::MarkPoint aimed(vondi::MarkPoint p, vondi::MarkSize size) const;
    void trackSnap(vondi::MarkPoint p, vondi::MarkSize size);
    void finishCorners();
    void panView(vondi::MarkPoint d);
    void translateView(double dx, double dy);
    void selectDown(vondi::MarkPoint p, vondi::MarkSize size, EditOverlayModifiers mods);
    void selectMove(vondi::MarkPoint p, vondi::MarkPoint d, vondi::MarkSize size);
    void selectUp();
    void appendPath(vondi::MarkPoint p);
    void setPath(std::vector<vondi::CanvasPoint> points);
    void clearPath();
    std::vector<vondi::MarkPoint> pathFractions(vondi::MarkSize size) const;
    void notifyChanged() const {
        if (changed_) changed_();
    }

    std::shared_ptr<PdfMeasurementEditorController> controller_;
    EditOverlayViewer* viewer_;
    EditOverlayCallbacks callbacks_;
    std::function<void()> changed_;
    std::function<void()> requestFocus_;

    std::optional<vondi::MarkPoint> pressAt_;
    bool moving_ = false;
    std::optional<vondi::MarkPoint> dragLast_;
    std::optional<std::ptrdiff_t> grabbedHandle_;
    std::optional<std::ptrdiff_t> grabbedBulge_;
    std::optional<std::ptrdiff_t> grabbedLabel_;
    std::optional<EditOverlayHandle> hoveredHandle_;
    std::optional<PageSpace> hoveredSpace_;
    std::optional<DrawingCandidate> hoveredCandidate_;
    std::optional<vondi::MarkPoint> hoverAt_;
    std::optional<CandidateSnap> snapTarget_;
    bool panning_ = false;
    // Shared with the painter, which reads it up to the length it was given.
    std::shared_ptr<std::vector<vondi::CanvasPoint>> path_;
    std::optional<vondi::CanvasRect> toolBox_;
    bool boxSelecting_ = false;
    std::optional<vondi::CanvasRect> selectBox_;
    std::vector<unsigned> heldKeys_;
    // Where each mark's handles lie, in page fractions, kept while the mark stays the same.
    const std::vector<std::optional<vondi::MarkRect>>& handleBounds() const;
    mutable std::vector<vondi::AnnotationPtr> boundsMarks_;
    mutable std::vector<std::optional<vondi::MarkRect>> handleBounds_;
};

}  // namespace quillory
