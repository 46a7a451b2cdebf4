#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi {

namespace {

// The origin glyphs are laid out larger and scaled down into the box.
constexpr double kIconScale = 1.3;

void setSource(cairo_t* cr, std::uint32_t color) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          ((color >> 24) & 0xFF) / 255.0);
}

void drawGlyph(cairo_t* cr, char32_t codepoint, double size, std::uint32_t color) {
    gchar text[8] = {};
    g_unichar_to_utf8(static_cast<gunichar>(codepoint), text);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kMaterialIconsFamily);
    pango_font_description_set_absolute_size(font, size * kIconScale * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    if (width > 0 && height > 0) {
        const double fit = std::min({1.0, size / width, size / height});
        cairo_save(cr);
        cairo_translate(cr, size / 2, size / 2);
        cairo_scale(cr, fit, fit);
        cairo_move_to(cr, -width / 2, -height / 2);
        setSource(cr, color);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    g_object_unref(layout);
}

}  // namespace

MeasurementSwatch::MeasurementSwatch(std::optional<std::string> colorHex, std::optional<std::string> origin,
                                     double size)
    : look_(lookFor(colorHex, origin)), size_(size > 0 && std::isfinite(size) ? size : 10) {
    if (look_ == Look::color) color_ = parseHex(colorHex);
    set_name("measurement_swatch");
    const int side = static_cast<int>(std::ceil(size_));
    set_size_request(side, side);
    set_tooltip_text(Glib::ustring(std::string(tooltipFor(look_))));
    signal_style_updated().connect([this] { queue_draw(); });
}

bool MeasurementSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    // Centred in whatever room the row gives it.
    cr->translate(std::floor((get_allocated_width() - size_) / 2), std::floor((get_allocated_height() - size_) / 2));
    const std::string_view icon = iconNameFor(look_);
    if (icon.empty()) {
        CairoMeasurementCanvas canvas(cr->cobj());
        paintSquare(canvas, scheme.outline);
    } else if (const std::optional<char32_t> codepoint = materialIconCodepoint(icon)) {
        drawGlyph(cr->cobj(), *codepoint, size_, scheme.onSurfaceVariant);
    }
    return true;
}

}  // namespace vondi
