#include "app/screens/assessments/widgets/creating_box_painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {
// Material blue 500 (#2196F3).
constexpr double kCreatingBoxBlue[3] = {0x21 / 255.0, 0x96 / 255.0, 0xF3 / 255.0};
}  // namespace

void CreatingBoxPainter::paint(cairo_t* cr, double, double) const {
    const double left = std::min(start_.x, current_.x);
    const double top = std::min(start_.y, current_.y);
    const double width = std::fabs(current_.x - start_.x);
    const double height = std::fabs(current_.y - start_.y);
    cairo_save(cr);
    cairo_set_source_rgba(cr, kCreatingBoxBlue[0], kCreatingBoxBlue[1], kCreatingBoxBlue[2], 25 / 255.0);
    cairo_rectangle(cr, left, top, width, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, kCreatingBoxBlue[0], kCreatingBoxBlue[1], kCreatingBoxBlue[2]);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, left, top, width, height);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace vondi
