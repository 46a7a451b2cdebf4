#pragma once

// What the direct-select overlay does with the pointer and the keys, apart
// from any widget: the hit region of every mark, which press the overlay
// claims, taps, double taps and long presses on marks, and moving and
// reshaping the selected mark through the shared editor controller. All
// positions are overlay pixels with the origin at the page's top-left.
//
// The regions are logical: a press meets them topmost first, then (while
// editing) the bare paper below them, then the page view beneath. The
// topmost region that fits the press acts on it, a miss is acted on once, and
// a release or move with no press under way does nothing.

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "engine/async/timer.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The viewer's callbacks for one page.
struct DirectSelectCallbacks {
    // Opens a direct-select session on the page when none is open; answers
    // whether a session on the page is open now.
    std::function<bool()> ensureSession;
    std::function<void()> onExit;
    std::function<void()> onDeleteSelected;
    std::function<void(const std::string& markId)> onToggleFocus;
};

// Who took the last press, for tests and the benchmark.
struct DirectSelectPress {
    // The mark whose region acted on it; none for a miss.
    std::optional<std::string> markId;
    // The bare paper target acted on it (editing only).
    bool paper = false;
    // The overlay kept it: the page view beneath never saw it.
    bool claimed = false;
    // No part of the overlay took it.
    bool passedOver = true;

    bool operator==(const DirectSelectPress&) const = default;
};

class DirectSelectOverlayState {
public:
    static constexpr engine::Duration kLongPress = engine::milliseconds(500);
    static constexpr engine::Duration kDoubleTapWindow = engine::milliseconds(300);
    static constexpr double kDoubleTapSlopPx = 100;
    static constexpr double kMoveSlopPx = 4;
    static constexpr double kRegionGrowthPx = 12;

    // requestFocus asks for the keyboard focus of the overlay.
    DirectSelectOverlayState(std::shared_ptr<PdfMeasurementEditorController> controller,
                             std::vector<vondi::AnnotationPtr> savedAnnotations, DirectSelectCallbacks callbacks,
                             std::function<void()> requestFocus);
    ~DirectSelectOverlayState();
    DirectSelectOverlayState(const DirectSelectOverlayState&) = delete;
    DirectSelectOverlayState& operator=(const DirectSelectOverlayState&) = delete;

    // The controller has a session.
    bool editing() const;
    // The controller's marks while editing, else the saved ones.
    std::vector<vondi::AnnotationPtr> annotations() const;
    const std::vector<vondi::AnnotationPtr>& savedAnnotations() const { return saved_; }
    PdfMeasurementEditorController& controller() const { return *controller_; }

    // A mark's pixel bounds grown by 12 px; none for a mark without points.
    static std::optional<vondi::MarkRect> markHitRegion(const vondi::Annotation& mark, vondi::MarkSize size);
    // Where the delete button of the selected mark centres: 28 px above the
    // top-centre of its pixel bounds, 16 px clear of the overlay's edges (the
    // overlay's middle on an axis shorter than the button); none for a mark
    // without points.
    static std::optional<vondi::MarkPoint> deleteButtonCentre(const vondi::Annotation& mark, vondi::MarkSize size);
    static constexpr double kDeleteButtonSize = 32;
    static constexpr double kDeleteButtonLift = 28;
    // The region of the mark with that id among annotations().
    std::optional<vondi::MarkRect> regionOf(const std::string& markId, vondi::MarkSize size) const;

    // A press at p: answers whether the overlay claims it.
    bool pointerDown(vondi::MarkPoint p, vondi::MarkSize size);
    void pointerMove(vondi::MarkPoint p, vondi::MarkSize size);
    // Release and cancel alike.
    void pointerUp();
    // A key going down with the overlay focused; answers whether it was handled.
    bool keyDown(bool escape);

    // A press is under way that some part of the overlay took.
    bool pressActive() const { return pressActive_; }
    // The selected mark is being moved or reshaped.
    bool dragging() const { return dragVertex_.has_value() || draggingShape_; }
    const DirectSelectPress& lastPress() const { return lastPress_; }
    // Stops both timers; later presses still work, timers that fire do nothing.
    void dispose();

private:
    void readingDown(std::size_t index, const std::string& markId, vondi::MarkPoint p);
    void shapeDown(std::size_t index, const std::string& markId, vondi::MarkPoint p);
    void vertexDown(std::size_t index, std::size_t handle, vondi::MarkPoint p);
    void miss(vondi::MarkPoint p);
    void readTapForDoubleTap(const std::string& markId, std::size_t index, vondi::MarkPoint p);
    void startEditingMark(std::size_t index, const std::string& markId);
    void endEditing();
    void cancelLongPress() { longPressTimer_.cancel(); }
    // Each mark's bounds in page fractions, ordered; kept from press to press.
    const std::vector<vondi::MarkRect>& boundsOf(const std::vector<vondi::AnnotationPtr>& marks);

    std::shared_ptr<PdfMeasurementEditorController> controller_;
    std::vector<vondi::AnnotationPtr> saved_;
    DirectSelectCallbacks callbacks_;
    std::function<void()> requestFocus_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<std::size_t> dragVertex_;
    bool draggingShape_ = false;
    std::optional<vondi::MarkPoint> lastDragPoint_;
    std::optional<std::string> pressedMarkId_;
    std::optional<std::size_t> pressedIndex_;
    std::optional<vondi::MarkPoint> pressPoint_;
    bool pressMoved_ = false;
    bool missWhileEditing_ = false;
    engine::Timer longPressTimer_;
    bool longPressFired_ = false;
    std::optional<std::string> lastTapMarkId_;
    std::optional<vondi::MarkPoint> lastTapPoint_;
    engine::Timer doubleTapTimer_;

    bool pressActive_ = false;
    DirectSelectPress lastPress_;
    std::vector<vondi::AnnotationPtr> boundsMarks_;
    std::vector<vondi::MarkRect> bounds_;
};

}  // namespace quillory
