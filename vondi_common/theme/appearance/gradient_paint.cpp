/*
 * Lays a LinearGradient over a rectangle as a cairo pattern, and supplies solid sources and
 * rounded paths. fillWithGradient paints with the pattern from createGradientPattern, and gradient
 * stops and solid colours go through the same channel conversion. The path must be on the context
 * before fillWithGradient runs, for example from roundedRectPath.
 */
#include "vondi_common/theme/appearance/gradient_paint.h"

#include "vondi_common/theme/tokens/argb.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vondi {

namespace {

// The channels as cairo takes them, 0 to 1.
struct UnitRgba {
    double red, green, blue, alpha;
};

UnitRgba unitRgba(Argb c) {
    return {redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0};
}

}  // namespace

cairo_pattern_t* createGradientPattern(const LinearGradient& gradient, const PaintRect& rect) {
    // Maps -1..1 onto the rectangle: with x 10 and width 200, -1 gives 10, 0 gives 110 and 1 gives
    // 210.
    auto pointX = [&](double a) { return rect.x + rect.width * (a + 1) / 2; };
    auto pointY = [&](double a) { return rect.y + rect.height * (a + 1) / 2; };
    cairo_pattern_t* pattern = cairo_pattern_create_linear(pointX(gradient.begin.x), pointY(gradient.begin.y),
                                                           pointX(gradient.end.x), pointY(gradient.end.y));
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const std::size_t n = gradient.colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Three colours land at 0, 0.5 and 1; a lone colour takes 0, avoiding a division by zero.
        double offset = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        if (gradient.stops && i < gradient.stops->size()) offset = std::clamp((*gradient.stops)[i], 0.0, 1.0);
        const UnitRgba c = unitRgba(gradient.colors[i]);
        cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
    }
    return pattern;
}

void fillWithGradient(cairo_t* cr, const LinearGradient& gradient, const PaintRect& rect) {
    cairo_pattern_t* pattern = createGradientPattern(gradient, rect);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    // The context keeps its own reference to the source, so only the local one is dropped.
    cairo_pattern_destroy(pattern);
}

void setSourceArgb(cairo_t* cr, std::uint32_t argb, double opacity) {
    const UnitRgba c = unitRgba(argb);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * opacity);
}

void roundedRectPath(cairo_t* cr, const PaintRect& rect, double radius) {
    // Limited to half the shorter side, so neighbouring corners cannot overlap.
    const double r = std::max(0.0, std::min(radius, std::min(rect.width, rect.height) / 2));
    const double x = rect.x;
    const double y = rect.y;
    const double w = rect.width;
    const double h = rect.height;
    // Keeps the first arc from being joined by a line to an earlier current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace vondi
