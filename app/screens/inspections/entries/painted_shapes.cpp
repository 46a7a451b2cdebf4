#include "app/screens/inspections/entries/painted_shapes.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

bool whole(double value) { return value == std::floor(value); }

// Whether user space is device space moved by whole pixels.
bool wholePixelSpace(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && whole(m.x0) && whole(m.y0);
}

// An alpha surface like target (an X pixmap for a window), width by height, painted by paint;
// none when the display cannot make one.
template <typename Paint>
cairo_surface_t* alphaSurfaceLike(cairo_surface_t* target, int width, int height, Paint&& paint) {
    cairo_surface_t* surface = cairo_surface_create_similar(target, CAIRO_CONTENT_ALPHA, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    return surface;
}

struct Mask {
    cairo_device_t* device = nullptr;
    cairo_surface_type_t type{};
    double scaleX = 1, scaleY = 1;
    int width = 0, height = 0, radius = 0;
    cairo_surface_t* surface = nullptr;
};

// The rounded box (0, 0, width, height) as an alpha mask of the surface drawn on (an X pixmap for
// a window), so painting through it is one composite on the display's side.
cairo_surface_t* shapeMask(cairo_t* cr, int width, int height, int radius) {
    static std::vector<Mask> masks;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_device_t* device = cairo_surface_get_device(target);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    for (const Mask& mask : masks) {
        if (mask.device == device && mask.type == type && mask.width == width && mask.height == height &&
            mask.radius == radius && mask.scaleX == scaleX && mask.scaleY == scaleY) {
            return mask.surface;
        }
    }
    cairo_surface_t* surface = alphaSurfaceLike(target, width, height, [&](cairo_t* paint) {
        vondi::roundedRectPath(paint, {0, 0, double(width), double(height)}, radius);
        cairo_fill(paint);
    });
    if (!surface) return nullptr;
    // The shapes of a few buttons, badges and corners are in use; the oldest goes first past them.
    if (masks.size() >= 32) {
        cairo_surface_destroy(masks.front().surface);
        if (masks.front().device) cairo_device_destroy(masks.front().device);
        masks.erase(masks.begin());
    }
    if (device) cairo_device_reference(device);
    masks.push_back({.device = device, .type = type, .scaleX = scaleX, .scaleY = scaleY, .width = width,
                     .height = height, .radius = radius, .surface = surface});
    return surface;
}

// Up to this many pixels a shape is kept whole (a button's pill, a badge); a larger one (a
// card's panel, of as many sizes as there are cards) keeps only the disc of its corners.
constexpr double kWholeShapeArea = 160 * 48;

}  // namespace

void fillRoundedBox(cairo_t* cr, double x, double y, double width, double height, double radius) {
    const double r = std::max(0.0, std::min(radius, std::min(width, height) / 2));
    if (r <= 0) {
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
        return;
    }
    const bool wholePixels = whole(x) && whole(y) && whole(width) && whole(height) && whole(r) && wholePixelSpace(cr);
    if (wholePixels && width * height <= kWholeShapeArea) {
        if (cairo_surface_t* shape = shapeMask(cr, int(width), int(height), int(r))) {
            cairo_mask_surface(cr, shape, x, y);
            return;
        }
    }
    cairo_surface_t* disc = wholePixels ? shapeMask(cr, int(2 * r), int(2 * r), int(r)) : nullptr;
    if (!disc) {
        vondi::roundedRectPath(cr, {x, y, width, height}, r);
        cairo_fill(cr);
        return;
    }
    // The cross between the corners, then each corner square through its quarter of the disc:
    // no part is painted twice, so a translucent source reads as one fill.
    cairo_rectangle(cr, x + r, y, width - 2 * r, height);
    if (height > 2 * r) {
        cairo_rectangle(cr, x, y + r, r, height - 2 * r);
        cairo_rectangle(cr, x + width - r, y + r, r, height - 2 * r);
    }
    cairo_fill(cr);
    const double right = x + width - r, bottom = y + height - r;
    const double corners[4][4] = {{x, y, x, y},
                                  {right, y, right - r, y},
                                  {x, bottom, x, bottom - r},
                                  {right, bottom, right - r, bottom - r}};
    for (const auto& corner : corners) {
        cairo_save(cr);
        cairo_rectangle(cr, corner[0], corner[1], r, r);
        cairo_clip(cr);
        cairo_mask_surface(cr, disc, corner[2], corner[3]);
        cairo_restore(cr);
    }
}

namespace {

struct GlyphMask {
    cairo_device_t* device = nullptr;
    cairo_surface_type_t type{};
    PangoFontMap* fontMap = nullptr;
    double resolution = 0;
    cairo_font_options_t* options = nullptr;
    std::string family;
    char32_t codepoint = 0;
    int size = 0, width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
};

cairo_surface_t* glyphMask(GtkWidget* widget, cairo_t* cr, const vondi::IconGlyph& icon, int width, int height) {
    static std::vector<GlyphMask> masks;
    PangoContext* context = gtk_widget_get_pango_context(widget);
    const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
    // Coverage in one alpha channel cannot hold subpixel antialiasing.
    if (options && cairo_font_options_get_antialias(options) == CAIRO_ANTIALIAS_SUBPIXEL) return nullptr;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1) return nullptr;
    cairo_device_t* device = cairo_surface_get_device(target);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    PangoFontMap* fontMap = pango_context_get_font_map(context);
    const double resolution = pango_cairo_context_get_resolution(context);
    const char32_t codepoint = icon.codepoint.value_or(0);
    for (const GlyphMask& mask : masks) {
        if (mask.device == device && mask.type == type && mask.fontMap == fontMap && mask.resolution == resolution &&
            (mask.options && options ? cairo_font_options_equal(mask.options, options) != 0 : !mask.options && !options) &&
            mask.codepoint == codepoint && mask.size == icon.size && mask.width == width &&
            mask.height == height && mask.family == icon.family) {
            return mask.surface;
        }
    }
    cairo_surface_t* surface = alphaSurfaceLike(
        target, width, height, [&](cairo_t* paint) { vondi::paintIconGlyph(widget, paint, icon, width, height); });
    if (!surface) return nullptr;
    // The icons of a card's rows and badge are in use; the oldest goes first past them.
    if (masks.size() >= 64) {
        GlyphMask& oldest = masks.front();
        cairo_surface_destroy(oldest.surface);
        if (oldest.device) cairo_device_destroy(oldest.device);
        g_object_unref(oldest.fontMap);
        if (oldest.options) cairo_font_options_destroy(oldest.options);
        masks.erase(masks.begin());
    }
    if (device) cairo_device_reference(device);
    masks.push_back({.device = device, .type = type, .fontMap = PANGO_FONT_MAP(g_object_ref(fontMap)),
                     .resolution = resolution, .options = options ? cairo_font_options_copy(options) : nullptr, .family = icon.family, .codepoint = codepoint,
                     .size = icon.size, .width = width, .height = height, .surface = surface});
    return surface;
}

}  // namespace

void paintGlyph(GtkWidget* widget, cairo_t* cr, const vondi::IconGlyph& icon, int width, int height) {
    // Without a code point the glyph warns once and draws its square: left as it is.
    cairo_surface_t* mask = icon.codepoint && wholePixelSpace(cr) ? glyphMask(widget, cr, icon, width, height) : nullptr;
    if (!mask) {
        vondi::paintIconGlyph(widget, cr, icon, width, height);
        return;
    }
    cairo_mask_surface(cr, mask, 0, 0);
}

}  // namespace quillory
