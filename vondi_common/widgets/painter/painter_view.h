#pragma once

// The free-hand painter's surface: draws its controller's drawables and
// turns pointer presses, motion and releases into the controller's gestures.
// It never zooms itself: the host sets one canvas-to-widget transform and
// pointer positions are mapped back through its inverse. The committed
// drawables are cached in one surface, painted again only when they or the
// transform change; the gesture in progress is drawn over it. Drawables added
// at the end are painted onto the cache alone, and the cache before the last
// addition is kept, so undoing it paints nothing again.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vondi::painter {

class PainterController;

// widget = canvas * scale + offset.
struct CanvasTransform {
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const CanvasTransform&) const = default;
};

class PainterView : public engine::ui::View<Gtk::DrawingArea> {
public:
    PainterView(engine::Ref ref, std::shared_ptr<PainterController> controller);
    ~PainterView() override;

    const std::shared_ptr<PainterController>& controller() const { return controller_; }
    // A transform without an inverse (zero, negative or not finite) is ignored.
    void setTransform(CanvasTransform transform);
    const CanvasTransform& transform() const { return transform_; }
    Offset toCanvas(double widgetX, double widgetY) const;
    // Off while the host's tool keeps pointer input away from the painter.
    void setInputEnabled(bool enabled);
    bool inputEnabled() const { return inputEnabled_; }

    // Paints a frame of the given size on cr, as a draw does (benchmarks call it).
    void paintFrame(cairo_t* cr, int width, int height);

protected:
    void onMount() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    // Drops the gesture of a press whose release will not reach this view.
    void cancelPress();
    void ensureCache(int width, int height);
    void repaintCache();

    std::shared_ptr<PainterController> controller_;
    CanvasTransform transform_;
    bool inputEnabled_ = true;
    bool pressed_ = false;
    // Both painted at transform_; stamps say which drawables each holds.
    Cairo::RefPtr<Cairo::ImageSurface> cache_;
    Cairo::RefPtr<Cairo::ImageSurface> base_;
    std::optional<std::vector<std::uint64_t>> cacheStamps_;
    std::vector<std::size_t> cacheSkip_;
    std::optional<std::vector<std::uint64_t>> baseStamps_;
    engine::Subscription changed_;
};

}  // namespace vondi::painter
