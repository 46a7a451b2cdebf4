/*
 * Turns pointer events into canvas positions for the controller and composes frames from the cache
 * and the live gesture. A controller notice only queues a redraw; ensureCache then compares the
 * controller's stamps and pending erase with what the surfaces hold and picks the cheapest way to
 * catch up. pressed_ marks a gesture this view began, so motion, release and cancel reach the
 * controller only between an accepted press and its end.
 */
#include "vondi_common/widgets/painter/painter_view.h"

#include "vondi_common/widgets/painter/painter_controller.h"
#include "vondi_common/widgets/painter/painter_paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi::painter {

PainterView::PainterView(engine::Ref ref, std::shared_ptr<PainterController> controller)
    : View(std::move(ref)), controller_(std::move(controller)) {
    set_name("painter");
    // Button motion arrives only while a button is down, which suits a motion handler that ignores
    // everything outside a press.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK);
    // Another popup took the pointer: the release will not come, or not for this gesture.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        cancelPress();
        return false;
    });
}

PainterView::~PainterView() = default;

void PainterView::onMount() {
    changed_ = controller_->addListener([this] { queue_draw(); });
}

void PainterView::setTransform(CanvasTransform transform) {
    // Pointer positions go back through the inverse: keep only transforms that have one.
    const bool invertible = std::isnormal(transform.scale) && transform.scale > 0 &&
                            std::isfinite(1 / transform.scale) && std::isfinite(transform.offsetX) &&
                            std::isfinite(transform.offsetY);
    if (!invertible || transform == transform_) return;
    transform_ = transform;
    // Both surfaces hold pixels at the old transform while the controller's stamps stay the same,
    // so forgetting the stamps is what forces a repaint.
    cacheStamps_.reset();
    baseStamps_.reset();
    queue_draw();
}

Offset PainterView::toCanvas(double widgetX, double widgetY) const {
    return {(widgetX - transform_.offsetX) / transform_.scale, (widgetY - transform_.offsetY) / transform_.scale};
}

void PainterView::setInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    if (!enabled) cancelPress();
}

void PainterView::cancelPress() {
    if (!pressed_) return;
    pressed_ = false;
    controller_->pointerCancel();
    queue_draw();
}

namespace {

void copySurface(cairo_surface_t* from, cairo_surface_t* to) {
    cairo_t* cr = cairo_create(to);
    // SOURCE copies transparent pixels too; the default OVER would leave old strokes wherever from
    // is empty.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Translating before scaling keeps the offset in widget pixels: at scale 2 and offsetX 30, canvas
// x 10 lands at 50. The caller destroys the returned context.
cairo_t* canvasContext(cairo_surface_t* surface, const CanvasTransform& transform) {
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, transform.offsetX, transform.offsetY);
    cairo_scale(cr, transform.scale, transform.scale);
    return cr;
}

}  // namespace

void PainterView::repaintCache() {
    cairo_t* cr = cairo_create(cache_->cobj());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    cr = canvasContext(cache_->cobj(), transform_);
    paintDrawables(cr, controller_->drawables(), controller_->pendingErase());
    cairo_destroy(cr);
}

void PainterView::ensureCache(int width, int height) {
    if (!cache_ || cache_->get_width() != width || cache_->get_height() != height) {
        cache_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        base_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        cacheStamps_.reset();
        baseStamps_.reset();
    }
    const auto& stamps = controller_->stamps();
    const auto& skip = controller_->pendingErase();
    if (cacheStamps_ && *cacheStamps_ == stamps && cacheSkip_ == skip) return;
    // Pixels painted with a drawable skipped have a gap in them, so they can neither be extended
    // nor kept as the base.
    const bool plain = skip.empty() && cacheSkip_.empty();
    if (plain && cacheStamps_ && stamps.size() > cacheStamps_->size() &&
        std::equal(cacheStamps_->begin(), cacheStamps_->end(), stamps.begin())) {
        // Only additions at the end: keep what was there, then paint the new ones alone.
        copySurface(cache_->cobj(), base_->cobj());
        // With stamps {1, 2} cached and 3 added, base_ now holds {1, 2}; an undo brings the
        // controller back to those stamps and the next branch copies base_ over the cache.
        baseStamps_ = cacheStamps_;
        cairo_t* cr = canvasContext(cache_->cobj(), transform_);
        const auto& drawables = controller_->drawables();
        // Relies on stamps and drawables running in parallel, one stamp for each drawable in the
        // same order.
        for (std::size_t i = cacheStamps_->size(); i < drawables.size(); ++i) paintDrawable(cr, drawables[i]);
        cairo_destroy(cr);
    } else if (skip.empty() && baseStamps_ && *baseStamps_ == stamps) {
        copySurface(base_->cobj(), cache_->cobj());
    } else {
        repaintCache();
    }
    cacheStamps_ = stamps;
    cacheSkip_ = skip;
}

void PainterView::paintFrame(cairo_t* cr, int width, int height) {
    if (width <= 0 || height <= 0) return;
    ensureCache(width, height);
    // The cache already holds widget pixels, so only the gesture is drawn under the canvas
    // transform; save and restore keep that transform off the caller's context.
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
    // A double click also sends a GDK_2BUTTON_PRESS after its second plain press; only plain
    // presses start a gesture.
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
