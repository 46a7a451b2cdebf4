/*
 * Loads a picture from a web address and paints it fitted into a drawing area. The constructor
 * starts the load at once; its outcome, an image or an error text, is stored and passed to the
 * matching callback. A callback set after the load has ended is called immediately with the stored
 * outcome, so the order doesn't matter. On-screen drawing goes through a kept copy that is dropped
 * when the image arrives, the widget is unrealized or the screen changes, while paintFittedImage
 * paints directly and keeps nothing.
 */
#include "vondi_common/widgets/brand_logos/logo_picture.h"

#include "engine/async/task_scope.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/kept_picture.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/utils/error_text.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

NetworkImageSource NetworkImageSource::of(std::string url) {
    return {CachedS3Image::sharedImageLoader(), std::move(url)};
}

engine::Future<engine::ui::DecodedImage> NetworkImageSource::load(engine::AbortSignal signal) const {
    // The address comes from the server: nothing but the web schemes is fetched.
    if (engine::ui::originOf(url).empty()) {
        // The refusal is returned as a failed future, so a caller that awaits it handles it like a
        // failed fetch.
        return engine::makeErrorFuture<engine::ui::DecodedImage>(
            engine::ui::ImageFetchError(0, "only http and https image addresses are loaded"));
    }
    return (loader ? loader : CachedS3Image::sharedImageLoader())->load(url, std::move(signal));
}

namespace {

// Clips cr to the w x h area's corners and gives where the image goes in it (none for an empty one).
std::optional<engine::ui::PicturePlacement> clipAndPlace(cairo_t* cr, const engine::ui::DecodedImage& image, double w,
                                                         double h, ImageFit fit, double radius) {
    const double iw = image.width();
    const double ih = image.height();
    // Leaves before the clip is set and before the divisions by the image's size.
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0) return std::nullopt;
    if (radius > 0) {
        roundedRectPath(cr, PaintRect{0, 0, w, h}, radius);
    } else {
        cairo_rectangle(cr, 0, 0, w, h);
    }
    cairo_clip(cr);
    double sx = w / iw;
    double sy = h / ih;
    // For an 800 × 400 image in a 200 × 200 area, sx is 0.25 and sy 0.5. Cover takes 0.5 and
    // starts at x -100, the clip cutting the overflow; contain takes 0.25 and leaves 50 above and
    // below. Other fits keep both scales and stretch.
    if (fit == ImageFit::cover) sx = sy = std::max(sx, sy);
    if (fit == ImageFit::contain) sx = sy = std::min(sx, sy);
    return engine::ui::PicturePlacement{(w - iw * sx) / 2, (h - ih * sy) / 2, sx, sy};
}

}  // namespace

void paintFittedImage(cairo_t* cr, const engine::ui::DecodedImage& image, double w, double h, ImageFit fit,
                      double radius) {
    // The clip set by clipAndPlace stays on cr, so the restore below is what removes it.
    cairo_save(cr);
    if (auto placement = clipAndPlace(cr, image, w, h, fit, radius)) {
        engine::ui::paintPictureDirectly(cr, image.pixbuf(), *placement);
    }
    cairo_restore(cr);
}

LogoPicture::LogoPicture(NetworkImageSource source, ImageFit fit, double radius)
    : fit_(fit),
      radius_(radius),
      kept_(std::make_unique<engine::ui::KeptPicture>()),
      tasks_(std::make_unique<engine::TaskScope>()) {
    tasks_->spawn(load(std::move(source)));
}

// The load task uses this object's members, so the scope is closed before they are destroyed.
LogoPicture::~LogoPicture() { tasks_->close(); }

void LogoPicture::adoptMemberTask(std::shared_ptr<engine::detail::FutureStateBase> task) {
    tasks_->own(std::move(task));
}

void LogoPicture::onLoaded(std::function<void(int width, int height)> callback) {
    onLoaded_ = std::move(callback);
    if (image_ && onLoaded_) onLoaded_(image_->width(), image_->height());
}

void LogoPicture::onFailed(std::function<void(const std::string& error)> callback) {
    onFailed_ = std::move(callback);
    if (failure_ && onFailed_) onFailed_(*failure_);
}

engine::Future<void> LogoPicture::load(NetworkImageSource source) {
    // The callbacks run outside the try, so an exception thrown by one is not recorded as a failed
    // load.
    std::exception_ptr failure;
    try {
        image_ = std::make_shared<engine::ui::DecodedImage>(co_await source.load(tasks_->signal()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failure_ = errorText(failure);
        if (onFailed_) onFailed_(*failure_);
        co_return;
    }
    kept_->drop();
    queue_draw();
    if (onLoaded_) onLoaded_(image_->width(), image_->height());
}

void LogoPicture::on_unrealize() {
    // Dropped before the base class gives up the window that the kept surface was made for.
    kept_->drop();
    Gtk::DrawingArea::on_unrealize();
}

void LogoPicture::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    kept_->drop();
    Gtk::DrawingArea::on_screen_changed(previous);
}

bool LogoPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Nothing is painted while loading or after a failure.
    if (!image_) return true;
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    cairo_t* c = cr->cobj();
    cairo_save(c);
    // Scaled once per size into a surface beside the window, not converted and sent each frame.
    if (auto placement = clipAndPlace(c, *image_, width, height, fit_, radius_)) {
        kept_->paint(c, gtk_widget_get_window(GTK_WIDGET(gobj())), width, height, image_->pixbuf(), *placement);
    }
    cairo_restore(c);
    return true;
}

}  // namespace vondi
