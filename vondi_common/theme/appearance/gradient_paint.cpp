#include "vondi_common/theme/appearance/gradient_paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vondi {

namespace {

double channel(std::uint32_t argb, int shift) { return static_cast<double>((argb >> shift) & 0xFFu) / 255.0; }

}  // namespace

cairo_pattern_t* createGradientPattern(const LinearGradient& gradient, const PaintRect& rect) {
    auto pointX = [&](double a) { return rect.x + rect.width * (a + 1) / 2; };
    auto pointY = [&](double a) { return rect.y + rect.height * (a + 1) / 2; };
    cairo_pattern_t* pattern = cairo_pattern_create_linear(pointX(gradient.begin.x), pointY(gradient.begin.y),
                                                           pointX(gradient.end.x), pointY(gradient.end.y));
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const std::size_t n = gradient.colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        double offset = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        if (gradient.stops && i < gradient.stops->size()) offset = std::clamp((*gradient.stops)[i], 0.0, 1.0);
        const std::uint32_t c = gradient.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, offset, channel(c, 16), channel(c, 8), channel(c, 0),
                                          channel(c, 24));
    }
    return pattern;
}

void setSourceArgb(cairo_t* cr, std::uint32_t argb, double opacity) {
    cairo_set_source_rgba(cr, channel(argb, 16), channel(argb, 8), channel(argb, 0), channel(argb, 24) * opacity);
}

void roundedRectPath(cairo_t* cr, const PaintRect& rect, double radius) {
    const double r = std::max(0.0, std::min(radius, std::min(rect.width, rect.height) / 2));
    const double x = rect.x;
    const double y = rect.y;
    const double w = rect.width;
    const double h = rect.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace vondi
