#pragma once

// Painting a LinearGradient with cairo, laid out over a rectangle.

#include "vondi_common/theme/appearance/linear_gradient.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace vondi {

struct PaintRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A new pattern (the caller destroys it) running from the gradient's begin to
// its end point within rect; beyond them the edge colours continue.
cairo_pattern_t* createGradientPattern(const LinearGradient& gradient, const PaintRect& rect);
// Fills the current path with that pattern.
void fillWithGradient(cairo_t* cr, const LinearGradient& gradient, const PaintRect& rect);

// Sets the colour 0xAARRGGBB as the source, with its own alpha times opacity.
void setSourceArgb(cairo_t* cr, std::uint32_t argb, double opacity = 1.0);

// Adds a rounded rectangle to the current path.
void roundedRectPath(cairo_t* cr, const PaintRect& rect, double radius);

}  // namespace vondi
