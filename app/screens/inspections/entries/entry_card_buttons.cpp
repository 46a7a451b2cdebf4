/*
 * Reads the font GTK's style currently gives a widget and returns it as text, empty when the style
 * has none.
 */
#include "app/screens/inspections/entries/entry_card_buttons.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace quillory {

std::string widgetFontText(Gtk::Widget& widget) {
    PangoFontDescription* font = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(widget.gobj()));
    // The style hands out a copy of the description, so it is freed below, as is the string made
    // from it.
    gtk_style_context_get(style, gtk_style_context_get_state(style), "font", &font, nullptr);
    char* text = font ? pango_font_description_to_string(font) : nullptr;
    std::string out = text ? text : "";
    g_free(text);
    if (font) pango_font_description_free(font);
    return out;
}

}  // namespace quillory
