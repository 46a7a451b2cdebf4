#include "vondi_common/widgets/painter/painter_paint.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace vondi::painter {

namespace {

void setColor(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

void finish(cairo_t* cr, const Paint& paint) {
    setColor(cr, paint.color);
    cairo_set_line_width(cr, paint.strokeWidth);
    if (paint.style == PaintStyle::fill) {
        cairo_fill(cr);
    } else {
        cairo_stroke(cr);
    }
}

// A head at (x, 0) pointing along direction (+1 or -1), in the line's own frame.
void head(cairo_t* cr, double x, double direction, double width) {
    const double size = std::max(10.0, width * 4);
    cairo_move_to(cr, x - direction * size, -size / 2);
    cairo_line_to(cr, x, 0);
    cairo_line_to(cr, x - direction * size, size / 2);
}

template <typename Kind>
void paintLinear(cairo_t* cr, const LinearDrawable<Kind>& line, int heads) {
    cairo_save(cr);
    cairo_translate(cr, line.position.x, line.position.y);
    cairo_rotate(cr, line.rotationAngle);
    const double half = line.length * clampDrawableScale(line.scale) / 2;
    cairo_move_to(cr, -half, 0);
    cairo_line_to(cr, half, 0);
    if (heads >= 1) head(cr, half, 1, line.paint.strokeWidth);
    if (heads >= 2) head(cr, -half, -1, line.paint.strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Paint paint = line.paint;
    paint.style = PaintStyle::stroke;
    finish(cr, paint);
    cairo_restore(cr);
}

template <typename Kind>
void paintBox(cairo_t* cr, const BoxDrawable<Kind>& box, bool oval) {
    const double scale = clampDrawableScale(box.scale);
    const double w = box.size.width * scale, h = box.size.height * scale;
    cairo_save(cr);
    cairo_translate(cr, box.position.x, box.position.y);
    cairo_rotate(cr, box.rotationAngle);
    if (oval) {
        cairo_save(cr);
        cairo_scale(cr, std::max(w, 1e-6) / 2, std::max(h, 1e-6) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
    } else {
        cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    }
    finish(cr, box.paint);
    cairo_restore(cr);
}

void paintPath(cairo_t* cr, const std::vector<Offset>& path, double width) {
    if (path.empty()) return;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, path[0].x, path[0].y);
    if (path.size() == 1) cairo_line_to(cr, path[0].x, path[0].y);
    for (std::size_t i = 1; i < path.size(); ++i) cairo_line_to(cr, path[i].x, path[i].y);
    cairo_stroke(cr);
}

void paintText(cairo_t* cr, const TextDrawable& text) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Sans");
    pango_font_description_set_absolute_size(font, text.style.fontSize * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(text.style.fontWeight));
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_save(cr);
    cairo_translate(cr, text.position.x, text.position.y);
    cairo_rotate(cr, text.rotationAngle);
    const double scale = clampDrawableScale(text.scale);
    cairo_scale(cr, scale, scale);
    cairo_move_to(cr, -width / 2.0, -height / 2.0);
    setColor(cr, text.style.color);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_font_description_free(font);
    g_object_unref(layout);
}

}  // namespace

void paintDrawable(cairo_t* cr, const Drawable& drawable) {
    std::visit(
        [cr](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, LineDrawable>) {
                paintLinear(cr, d, 0);
            } else if constexpr (std::is_same_v<T, ArrowDrawable>) {
                paintLinear(cr, d, 1);
            } else if constexpr (std::is_same_v<T, DoubleArrowDrawable>) {
                paintLinear(cr, d, 2);
            } else if constexpr (std::is_same_v<T, RectangleDrawable>) {
                paintBox(cr, d, false);
            } else if constexpr (std::is_same_v<T, OvalDrawable>) {
                paintBox(cr, d, true);
            } else if constexpr (std::is_same_v<T, FreeStyleDrawable>) {
                setColor(cr, d.color);
                paintPath(cr, d.path, d.strokeWidth);
            } else if constexpr (std::is_same_v<T, EraseDrawable>) {
                // Clears what lies beneath it on the same surface.
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                paintPath(cr, d.path, d.strokeWidth);
                cairo_restore(cr);
            } else {
                paintText(cr, d);
            }
        },
        drawable);
}

void paintDrawables(cairo_t* cr, const std::vector<Drawable>& drawables, const std::vector<std::size_t>& skip) {
    auto next = skip.begin();
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        if (next != skip.end() && *next == i) {
            ++next;
            continue;
        }
        paintDrawable(cr, drawables[i]);
    }
}

}  // namespace vondi::painter
