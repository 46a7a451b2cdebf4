#include "vondi_common/theme/icons/icon_glyph.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/shaped_text.h"

namespace vondi {

namespace {

// Once per icon for the whole run, however many widgets draw it.
void warnMissingGlyphOnce(const IconGlyph& icon) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.insert(std::string(icon.family) + '\n' + icon.label).second) return;
    }
    logWarning(std::string("[") + icon.logTag + "] No glyph for icon \"" + icon.label + "\"; drawing a square",
               Json{{"icon", icon.label}, {"family", icon.family}});
}

std::string utf8Of(char32_t codepoint) {
    char buffer[8];
    const int length = g_unichar_to_utf8(static_cast<gunichar>(codepoint), buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
}

void drawFallbackSquare(cairo_t* cr, double x, double y, int size) {
    const double line = std::max(1.0, size / 12.0);
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, x + line / 2, y + line / 2, size - line, size - line);
    cairo_stroke(cr);
}

gboolean drawIcon(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* icon = static_cast<const IconGlyph*>(data);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA color;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &color);
    gdk_cairo_set_source_rgba(cr, &color);
    paintIconGlyph(widget, cr, *icon, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return FALSE;
}

// Shaped once for every widget whose context shapes it alike. No other font may stand in: a glyph
// the icon font lacks must count as unknown.
PangoLayout* shapedLayout(GtkWidget* widget, const IconGlyph& icon, char32_t codepoint) {
    static PangoAttrList* noFallback = [] {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_fallback_new(FALSE));
        return attributes;
    }();
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family_static(font, icon.family);
    pango_font_description_set_absolute_size(font, icon.size * PANGO_SCALE);
    PangoLayout* layout = sharedShapedText(widget, utf8Of(codepoint), font, noFallback);
    pango_font_description_free(font);
    return layout;
}

}  // namespace

void paintIconGlyph(GtkWidget* widget, cairo_t* cr, const IconGlyph& icon, int width, int height) {
    const double left = (width - icon.size) / 2.0;
    const double top = (height - icon.size) / 2.0;

    if (icon.codepoint) {
        PangoLayout* layout = shapedLayout(widget, icon, *icon.codepoint);
        if (pango_layout_get_unknown_glyphs_count(layout) == 0) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            cairo_move_to(cr, (width - logical.width) / 2.0 - logical.x, (height - logical.height) / 2.0 - logical.y);
            pango_cairo_show_layout(cr, layout);
            return;
        }
    }
    warnMissingGlyphOnce(icon);
    drawFallbackSquare(cr, left, top, icon.size);
}

GtkWidget* makeIconGlyph(IconGlyph glyph) {
    auto* icon = new IconGlyph(std::move(glyph));
    GtkWidget* area = gtk_drawing_area_new();
    // Drawn on its parent's window: a window of its own could lie above a
    // button's input window and take the presses meant for the button.
    gtk_widget_set_has_window(area, FALSE);
    gtk_widget_set_size_request(area, icon->size, icon->size);
    gtk_style_context_add_class(gtk_widget_get_style_context(area), icon->styleClass);
    g_signal_connect_data(area, "draw", G_CALLBACK(drawIcon), icon,
                          [](gpointer data, GClosure*) { delete static_cast<IconGlyph*>(data); }, GConnectFlags(0));
    if (!icon->codepoint) warnMissingGlyphOnce(*icon);
    return area;
}

}  // namespace vondi
