/*
 * Draws a picture by copying a surface that already holds it scaled, and scales the pixels on the
 * spot when the context is off the device pixel grid or no surface can be made. A paint first
 * discards surfaces of other pictures, then brings a matching one to slot 0 or draws it there, and
 * copies slot 0. The direct routine also fills the surfaces, so both paths share one transform.
 */
#include "engine/ui/kept_picture.h"

#include <gdk/gdk.h>

#include <cmath>
#include <utility>

namespace engine::ui {

namespace {

// The tolerance absorbs rounding left by earlier transforms: 12.0000001 counts as whole, 12.5 does
// not.
bool whole(double value) { return std::abs(value - std::round(value)) < 1e-6; }

// cr maps the box's origin onto a device pixel's corner and a unit onto scale device pixels, axes kept.
bool onWholePixels(cairo_t* cr, int scale) {
    double x = 0, y = 0;
    cairo_user_to_device(cr, &x, &y);
    double ux = 1, uy = 0, vx = 0, vy = 1;
    // Distances leave out the translation: at scale 2 the units must come out as (2, 0) and (0,
    // 2), so a zoom, rotation or mirroring fails.
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    return whole(x) && whole(y) && std::abs(ux - scale) < 1e-9 && std::abs(vy - scale) < 1e-9 && std::abs(uy) < 1e-9 &&
           std::abs(vx) < 1e-9;
}

}  // namespace

void paintPictureDirectly(cairo_t* cr, GdkPixbuf* picture, const PicturePlacement& placement) {
    cairo_save(cr);
    cairo_translate(cr, placement.left, placement.top);
    cairo_scale(cr, placement.scaleX, placement.scaleY);
    // Cairo fixes a source to the transform in force when it is set, so the translate and scale
    // must come first.
    gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

KeptPicture::~KeptPicture() { drop(); }

void KeptPicture::Drawn::drop() {
    if (surface) cairo_surface_destroy(surface);
    *this = Drawn{};
}

void KeptPicture::drop() {
    for (Drawn& d : drawn_) d.drop();
}

std::size_t KeptPicture::keptBytes() const {
    std::size_t bytes = 0;
    for (const Drawn& d : drawn_) {
        // A 100 x 50 box at scale 2 counts 200 x 100 pixels, 80000 bytes.
        if (d.surface) bytes += static_cast<std::size_t>(d.width) * d.height * d.scale * d.scale * 4;
    }
    return bytes;
}

void KeptPicture::paint(cairo_t* cr, GdkWindow* window, int width, int height, GdkPixbuf* picture,
                        const PicturePlacement& placement) {
    if (!picture || width <= 0 || height <= 0) return;
    const int scale = window ? gdk_window_get_scale_factor(window) : 0;
    if (!window || !onWholePixels(cr, scale)) {
        paintPictureDirectly(cr, picture, placement);
        return;
    }
    const auto fits = [&](const Drawn& d) {
        return d.surface && d.window == window && d.picture == picture && d.width == width && d.height == height &&
               d.scale == scale && d.placement == placement;
    };
    // Another picture's surface is of no more use.
    for (Drawn& d : drawn_) {
        if (d.surface && d.picture != picture) d.drop();
    }
    if (fits(drawn_[1])) std::swap(drawn_[0], drawn_[1]);
    if (!fits(drawn_[0])) {
        // The older surface goes, and the swap moves the newer one to slot 1, leaving slot 0 empty
        // to fill.
        drawn_[1].drop();
        std::swap(drawn_[0], drawn_[1]);
        Drawn& d = drawn_[0];
        // The window's scale is the surface's device scale: it is width x height in the box's units.
        d.surface = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, width, height);
        // Cairo reports failure through an error surface rather than null, so the status is what
        // tells.
        if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
            d.drop();
            paintPictureDirectly(cr, picture, placement);
            return;
        }
        cairo_t* into = cairo_create(d.surface);
        paintPictureDirectly(into, picture, placement);
        cairo_destroy(into);
        d.window = window;
        d.picture = picture;
        d.width = width;
        d.height = height;
        d.scale = scale;
        d.placement = placement;
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, drawn_[0].surface, 0, 0);
    // One surface pixel onto one device pixel: nothing to filter.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace engine::ui
