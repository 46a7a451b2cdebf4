#include "vondi_common/widgets/painter/painter_view.h"

#include "vondi_common/widgets/painter/painter_controller.h"
#include "vondi_common/widgets/painter/painter_paint.h"

#include <cairo.h>

#include <utility>

namespace vondi::painter {

PainterView::PainterView(engine::Ref ref, std::shared_ptr<PainterController> controller)
    : View(std::move(ref)), controller_(std::move(controller)) {
    set_name("painter");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK);
}

PainterView::~PainterView() = default;

void PainterView::onMount() {
    changed_ = controller_->addListener([this] { queue_draw(); });
}

void PainterView::setTransform(CanvasTransform transform) {
    if (transform.scale <= 0 || transform == transform_) return;
    transform_ = transform;
    cachedRevision_.reset();
    queue_draw();
}

Offset PainterView::toCanvas(double widgetX, double widgetY) const {
    return {(widgetX - transform_.offsetX) / transform_.scale, (widgetY - transform_.offsetY) / transform_.scale};
}

void PainterView::setInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    if (!enabled && pressed_) {
        pressed_ = false;
        controller_->pointerCancel();
        queue_draw();
    }
}

void PainterView::ensureCache(int width, int height) {
    if (cache_ && cache_->get_width() == width && cache_->get_height() == height &&
        cachedRevision_ == controller_->revision()) {
        return;
    }
    if (!cache_ || cache_->get_width() != width || cache_->get_height() != height) {
        cache_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    }
    cairo_t* cr = cairo_create(cache_->cobj());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, transform_.offsetX, transform_.offsetY);
    cairo_scale(cr, transform_.scale, transform_.scale);
    paintDrawables(cr, controller_->drawables(), controller_->pendingErase());
    cairo_destroy(cr);
    cachedRevision_ = controller_->revision();
}

void PainterView::paintFrame(cairo_t* cr, int width, int height) {
    if (width <= 0 || height <= 0) return;
    ensureCache(width, height);
    cairo_save(cr);
    cairo_set_source_surface(cr, cache_->cobj(), 0, 0);
    cairo_paint(cr);
    if (auto gesture = controller_->gestureDrawable()) {
        cairo_translate(cr, transform_.offsetX, transform_.offsetY);
        cairo_scale(cr, transform_.scale, transform_.scale);
        paintDrawable(cr, *gesture);
    }
    cairo_restore(cr);
}

bool PainterView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintFrame(cr->cobj(), get_allocated_width(), get_allocated_height());
    return true;
}

bool PainterView::on_button_press_event(GdkEventButton* event) {
    if (!inputEnabled_ || event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    pressed_ = true;
    controller_->pointerDown(toCanvas(event->x, event->y));
    queue_draw();
    return true;
}

bool PainterView::on_motion_notify_event(GdkEventMotion* event) {
    if (!pressed_) return false;
    controller_->pointerMove(toCanvas(event->x, event->y));
    queue_draw();
    return true;
}

bool PainterView::on_button_release_event(GdkEventButton* event) {
    if (!pressed_ || event->button != 1) return false;
    pressed_ = false;
    controller_->pointerUp(toCanvas(event->x, event->y));
    queue_draw();
    return true;
}

}  // namespace vondi::painter
