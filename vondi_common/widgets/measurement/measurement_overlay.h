#pragma once

// The photo measurement overlay: laid over the photo with its free-hand
// painter, it labels every measured shape in real units, shows live figures
// while a shape is drawn, highlights the selected mark and tracks the one
// under the mouse. It only watches the pointer: every event still reaches the
// painter below. Named "measurement_overlay"; its layers
// "measurement_overlay_labels" and "measurement_overlay_polygon_preview".

#include "engine/async/listenable.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/measurement/measurement_overlay_state.h"
#include "vondi_common/widgets/measurement/photo_measurement_painters.h"
#include "vondi_common/widgets/painter/painter_view.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <vector>

typedef struct _GtkEventController GtkEventController;

namespace vondi {

class MeasurementOverlay : public engine::ui::View<Gtk::Overlay> {
public:
    // child is the photo with the free-hand painter; the overlay holds it.
    MeasurementOverlay(engine::Ref ref, MeasurementOverlaySettings settings, Gtk::Widget& child);
    ~MeasurementOverlay() override;

    // The screen's new settings: a new painter controller is listened to
    // instead of the old one, and a tool change drops the gesture under way.
    void update(MeasurementOverlaySettings settings);
    const MeasurementOverlaySettings& settings() const { return settings_; }

    // The measured shape or finished polygon at a point of the overlay: what
    // the screen's select tool acts on.
    std::optional<LabelHitTarget> hitTestMeasurement(CanvasPoint point) const;
    // The marks that got a label in the last paint.
    const engine::ValueNotifier<std::vector<LabelHitTarget>>& labelHitTargets() const { return labelHitTargets_; }
    const MeasurementOverlayGesture& gesture() const { return state_.gesture(); }
    // The host's zoom and pan: labels are painted through it and pointer
    // positions mapped back through its inverse, as the painter's are.
    void setTransform(painter::CanvasTransform transform);
    const painter::CanvasTransform& transform() const { return transform_; }

    // The two layers' paints on any canvas, at the overlay's size.
    void paintLabels(MeasurementCanvas& canvas, std::vector<PaintedLabel>* painted = nullptr);
    void paintPolygonPreview(MeasurementCanvas& canvas) const;

private:
    class Layer : public Gtk::DrawingArea {
    public:
        explicit Layer(std::function<void(const Cairo::RefPtr<Cairo::Context>&)> draw);

    private:
        bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
        std::function<void(const Cairo::RefPtr<Cairo::Context>&)> draw_;
    };

    void listenToController();
    const std::vector<painter::Drawable>& drawables() const;
    // A pointer change: only what it moved on the labels layer is painted again.
    void changed();
    void refreshLayers();
    std::optional<CanvasPoint> pointerOfCurrentEvent() const;
    static void onMotion(GtkEventController* controller, double x, double y, gpointer self);

    CanvasPoint toCanvas(double x, double y) const;

    MeasurementOverlaySettings settings_;
    MeasurementOverlayState state_;
    painter::CanvasTransform transform_;
    // What the labels layer shows now, once it has been painted.
    std::optional<std::vector<PaintedLabel>> shown_;
    engine::ValueNotifier<std::vector<LabelHitTarget>> labelHitTargets_{{}};
    Gtk::EventBox input_;
    Layer labels_;
    Layer preview_;
    Glib::RefPtr<Gtk::GestureDrag> press_;
    GtkEventController* motion_ = nullptr;
    engine::Subscription drawablesChanged_;
};

}  // namespace vondi
