/*
 * Makes the small styled pieces of the file panels from the shared tile and document widgets. The
 * label and the outlined button read their fonts from the tile theme when they are built, and
 * callers supply widget names, colours and click callbacks.
 */
#include "vondi_common/widgets/files/files_panel_parts.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace vondi {

// A missing colour becomes transparent, and a missing border leaves the look's own border
// defaults. The look has one radius, so differing corners are not kept.
DocBoxLook decorationLook(const BoxDecoration& decoration, double fallbackRadius) {
    DocBoxLook look;
    look.fill = decoration.color.value_or(kTransparent);
    if (decoration.border) {
        look.border = decoration.border->color;
        look.borderWidth = decoration.border->width;
    }
    look.radius = decoration.borderRadius ? decoration.borderRadius->topLeft : fallbackRadius;
    return look;
}

// Upper-cases by Unicode rules, so the text can grow: "Größe" becomes "GRÖSSE". GLib returns a new
// buffer, which is copied and then released with g_free.
std::string panelSectionText(const std::string& text) {
    gchar* upper = g_utf8_strup(text.c_str(), -1);
    std::string shown(upper);
    g_free(upper);
    return shown;
}

Gtk::Label* panelSectionLabel(const std::string& text, const char* name) {
    const AppThemeData& theme = tileTheme();
    auto* label = tileText(panelSectionText(text), theme.textTheme.labelSmall.withWeight(600).withLetterSpacing(1.2),
                           withOpacity(theme.colorScheme.onSurface, 0.55), 1, name);
    return label;
}

// The button is managed, so the container it is added to takes ownership. Its border is the given
// colour at 60 % opacity, and no fill is set.
Gtk::Button* outlinedGlyphButton(char32_t glyph, int iconSize, const std::string& label, Argb color, const char* name,
                                 std::function<void()> onClick) {
    const AppThemeData& theme = tileTheme();
    auto* button = Gtk::manage(new DocFlatButton());
    button->set_name(name);
    auto* face = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 6));
    face->setLook({.border = withOpacity(color, 0.6), .borderWidth = 1, .radius = 8});
    auto* icon = docIcon(glyph, iconSize, color);
    icon->set_margin_start(10);
    icon->set_valign(Gtk::ALIGN_CENTER);
    face->pack_start(*icon, false, false);
    auto* text = tileText(label, theme.textTheme.labelMedium.withWeight(500), color, 1, "outlined_button_label");
    // The label is never shortened, so its full text sets the button's least width.
    text->set_ellipsize(Pango::ELLIPSIZE_NONE);
    text->set_margin_end(12);
    text->set_margin_top(7);
    text->set_margin_bottom(7);
    face->pack_start(*text, false, false);
    button->add(*face);
    button->signal_clicked().connect([onClick = std::move(onClick)] { runDocCallback(onClick); });
    return button;
}

Gtk::Button* compactGlyphButton(char32_t glyph, int size, Argb color, const std::string& tooltip, const char* name,
                                std::function<void()> onClick) {
    auto* button = tileGlyphButton(glyph, size, color, tooltip, name, std::move(onClick));
    return button;
}

}  // namespace vondi
