#pragma once

// Lies over the current page of the drawing viewer while the full mark
// editor is closed: a tap on a saved mark toggles its focus, a long press or
// a double tap opens a light editing session with the mark selected, and
// while that session is open a mark's body or handle drags it, a round
// button above the selected mark deletes it, and a tap on bare paper or
// Escape leaves. One drawing area the page's size; the hit regions of the
// marks are logical. A press it does not claim goes on to the page view
// beneath, with the drag that follows. The delete button is named
// "direct_select_delete_button".

#include "app/screens/assessments/tender/widgets/direct_select_overlay_state.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <cairomm/surface.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class MeasurementCanvas;
}

namespace quillory {

class DirectSelectPainter;

// What the viewer gives the overlay of one page.
struct DirectSelectOverlayFields {
    std::shared_ptr<PdfMeasurementEditorController> controller;
    // Shown while the controller has no session.
    std::vector<vondi::AnnotationPtr> savedAnnotations;
    std::function<bool()> ensureSession;
    std::function<void()> onExit;
    std::function<void()> onDeleteSelected;
    // The theme's primary colour: halo of the selected mark, fill of its handles.
    std::uint32_t highlightColor = 0xFF1E88E5u;
    std::optional<std::string> unitSystem;
    std::uint32_t areaLabelColor = 0xFFF59E0Bu;
    std::uint32_t lengthLabelColor = 0xFF3B82F6u;
    vondi::MeasurementLabelDetail labelDetail = vondi::MeasurementLabelDetail::full;
    std::function<void(const std::string& markId)> onToggleFocus;
};

class DirectSelectOverlay : public engine::ui::View<Gtk::Overlay> {
public:
    DirectSelectOverlay(engine::Ref ref, DirectSelectOverlayFields fields);
    ~DirectSelectOverlay() override;

    bool editing() const { return state_.editing(); }
    // The overlay's size on screen.
    vondi::MarkSize size() const;
    std::optional<vondi::MarkRect> regionOf(const std::string& markId) const { return state_.regionOf(markId, size()); }
    const DirectSelectPress& lastPress() const { return state_.lastPress(); }
    Gtk::DrawingArea& area() { return area_; }
    Gtk::Button& deleteButton() { return *delete_; }

    // What the next frame paints: during a drag, the moving marks and their
    // handles over the kept image of the others; otherwise the whole frame.
    void paintFrame(vondi::MeasurementCanvas& canvas) const;
    // A drag is painting over a kept image of the marks that do not move.
    bool keepsDragImage() const { return movingDuringDrag().has_value(); }

private:
    void onMount() override;
    DirectSelectPainter painter() const;
    void changed();
    void styleDeleteButton();
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
    // Indices of the marks that changed since the drag began; none when no
    // drag is under way or nothing moved yet.
    std::optional<std::vector<std::size_t>> movingDuringDrag() const;
    std::vector<vondi::AnnotationPtr> marksAt(const std::vector<std::size_t>& indices, bool taken) const;
    void endPress();

    DirectSelectOverlayFields fields_;
    DirectSelectOverlayState state_;
    Gtk::DrawingArea area_;
    Gtk::Button* delete_ = nullptr;
    engine::Subscription controllerChanged_;
    engine::Subscription themeChanged_;
    bool claimed_ = false;
    // Where the current press went down, on the overlay and on the screen.
    vondi::MarkPoint pressAt_;
    vondi::MarkPoint pressOnScreen_;
    // The marks as the drag found them, and the image of those that stay put.
    std::vector<vondi::AnnotationPtr> dragStart_;
    std::vector<std::size_t> keptMoving_;
    Cairo::RefPtr<Cairo::ImageSurface> kept_;
};

}  // namespace quillory
