#pragma once

// Lies over one drawing page while its marks are edited: one drawing area the
// page's size turns presses, drags, releases, hovers, the wheel and keys into
// calls on the mark editor's controller and the viewer's server drawing
// tools. Above it a layer holds a badge at each disputed mark and, in the
// candidates tool, a card describing the candidate under the pointer. The
// marks and the drawing's candidates are kept as an image while only the
// pointer's layers change. The area is named "pdf_measurement_overlay".

#include "app/screens/assessments/tender/widgets/edit_overlay_badges.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <cairomm/surface.h>
#include <functional>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Menu;
}  // namespace Gtk

namespace engine::ui::pdf {
class PdfViewController;
}

namespace vondi {
class MeasurementCanvas;
}

namespace quillory {

// The page viewer's controller as the overlay moves it; positions on the
// screen become positions of the widget that shows the pages.
class PdfViewControllerViewer : public EditOverlayViewer {
public:
    PdfViewControllerViewer(engine::ui::pdf::PdfViewController& controller, Gtk::Widget& pageView)
        : controller_(controller), pageView_(pageView) {}
    bool ready() const override;
    Transform transform() const override;
    void setTransform(Transform transform) override;
    void zoomTo(double zoom, vondi::MarkPoint about) override;
    std::optional<vondi::MarkPoint> toLocal(vondi::MarkPoint global) const override;

private:
    engine::ui::pdf::PdfViewController& controller_;
    Gtk::Widget& pageView_;
};

using KeepMine = std::function<engine::Future<void>(const std::string& markId)>;
using UseDrawingOutline = std::function<void(const std::string& markId, const DrawingDisagreement&)>;

// A round button at a disputed mark; its menu keeps the shape, takes the
// drawing's outline or shows the details. Named "mark_disagreement_" + mark id.
class DisagreementBadge : public engine::ui::View<Gtk::Button> {
public:
    DisagreementBadge(engine::Ref ref, DisagreementBadgePlace place, KeepMine onKeepMine,
                      UseDrawingOutline onUseDrawing);
    void update(DisagreementBadgePlace place, KeepMine onKeepMine, UseDrawingOutline onUseDrawing);
    const DisagreementBadgePlace& place() const { return place_; }
    bool busy() const { return busy_; }
    // The menu as the last press opened it; none before.
    Gtk::Menu* menu() const { return menu_.get(); }
    void choose(const std::string& value);

private:
    void onMount() override;
    void style();
    void openMenu();
    engine::Future<void> keep();

    DisagreementBadgePlace place_;
    KeepMine onKeepMine_;
    UseDrawingOutline onUseDrawing_;
    bool busy_ = false;
    std::unique_ptr<Gtk::Menu> menu_;
    engine::Subscription themeChanged_;
};

// What the viewer gives the overlay of one page.
struct PdfMeasurementEditOverlayFields {
    std::shared_ptr<PdfMeasurementEditorController> controller;
    // None while the viewer has no page view to move.
    EditOverlayViewer* viewer = nullptr;
    // Colours, label detail, visibility and highlights for the painter.
    EditOverlayPainterInputs look;
    EditOverlayCallbacks callbacks;
    KeepMine onKeepMine;
    UseDrawingOutline onUseDrawingOutline;
    // Whether the first image of many marks may be painted on a worker (see
    // paintsFirstImageOnWorker), and what is told once the marks first show:
    // until then the page beneath keeps showing them.
    bool firstImageOnWorker = false;
    std::function<void()> onMarksShown;
};

class PdfMeasurementEditOverlay : public engine::ui::View<Gtk::Overlay> {
public:
    PdfMeasurementEditOverlay(engine::Ref ref, PdfMeasurementEditOverlayFields fields);
    ~PdfMeasurementEditOverlay() override;

    vondi::MarkSize size() const;
    PdfMeasurementEditOverlayState& state() { return state_; }
    Gtk::DrawingArea& area() { return area_; }
    DisagreementBadge* badge(const std::string& markId) const;
    // The card while it shows; none otherwise.
    Gtk::Widget* card() const { return card_; }

    // What the next frame paints over the kept image, and the image.
    void paintDynamic(vondi::MeasurementCanvas& canvas) const;
    void paintKept(vondi::MeasurementCanvas& canvas) const;
    // The kept image is current for the controller's state.
    bool keptImageCurrent() const;
    // Paints one frame as the area's draw handler does, into an image.
    void paintFrame(const Cairo::RefPtr<Cairo::Context>& cr);
    // The area the last change of the overlay's own state asked to redraw; none for the whole.
    const std::optional<Gdk::Rectangle>& lastRedrawn() const { return lastRedrawn_; }
    // From this many marks the first image of them is painted on a worker,
    // the frames meanwhile showing the page's own painting of them.
    static constexpr std::size_t kMarksPaintedFirstOnWorker = 500;
    static bool paintsFirstImageOnWorker(const PdfMeasurementEditorController& controller);

private:
    void onMount() override;
    EditOverlayPainter painter() const;
    void controllerChanged();
    void stateChanged();
    void rebuildBadges();
    void rebuildCard();
    void updateCursor();
    EditOverlayModifiers modifiers(unsigned state) const;
    // The marks the kept image was made from and what else it shows.
    std::vector<const void*> keptSignature() const;
    std::vector<vondi::AnnotationPtr> movingMarks() const;
    // Where a change from the shown inputs to now paints, when it is only the
    // hovered handle or the snap target; none otherwise.
    std::optional<Gdk::Rectangle> changedArea(const EditOverlayPainterInputs& now) const;
    engine::Future<void> paintFirstImage(int width, int height, int scale);
    void marksShown();

    PdfMeasurementEditOverlayFields fields_;
    PdfMeasurementEditOverlayState state_;
    Gtk::DrawingArea area_;
    std::map<std::string, DisagreementBadge*> badges_;
    Gtk::Widget* card_ = nullptr;
    engine::Subscription controllerListener_;
    std::optional<vondi::MarkPoint> lastRoot_;
    std::optional<EditOverlayCursor> cursorShown_;
    // Marks as the drag found them; those that changed are painted live.
    std::vector<vondi::AnnotationPtr> dragStart_;
    Cairo::RefPtr<Cairo::ImageSurface> kept_;
    std::vector<const void*> keptFor_;
    std::vector<std::string> keptPicks_;
    // The first image was asked of a worker (it paints at most once); the marks show.
    bool firstImageAsked_ = false;
    bool firstImagePending_ = false;
    bool marksShown_ = false;
    EditOverlayPainterInputs shown_;
    std::optional<Gdk::Rectangle> lastRedrawn_;
};

}  // namespace quillory
