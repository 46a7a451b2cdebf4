/*
 * Builds the labels and icons the appearance panel's views share and reads role colours for cairo
 * drawing. Two stylesheets are installed lazily, once per process: roleColor makes sure of the
 * role sheet, addPanelClass of the panel's own, and makeIcon reaches the latter through
 * addPanelClass when it is given classes. The widgets are managed, so the container they are added
 * to owns them.
 */
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_stylesheet.h"
#include "vondi_common/utils/conspicuous_colors.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <pangomm/attrlist.h>

namespace vondi::appearance {

namespace {

constexpr const char* kPanelCss =
    "button.appearance-plain { padding: 0; margin: 0; border: none; background: none; box-shadow: none;"
    " min-width: 0; min-height: 0; outline-width: 0; }\n"
    ".appearance-on-swatch { color: #ffffff; }\n"
    ".appearance-on-swatch-soft { color: rgba(255,255,255,0.8); }\n"
    ".appearance-caption { background-color: rgba(0,0,0,0.6); color: #ffffff; padding: 4px 6px;"
    " border-radius: 0 0 12px 12px; }\n"
    ".appearance-selected-badge { background-color: #ffffff; border-radius: 50%; padding: 3px; }\n"
    ".appearance-muted { opacity: 0.7; }\n"
    "button.appearance-tall { padding-top: 16px; padding-bottom: 16px; }\n";

// The role stylesheet is installed on the screen by its first use.
void ensureRoleStylesheet() {
    // Applying a role to a throwaway label counts as that first use. The static initialiser runs
    // once, so later calls cost nothing.
    static const bool installed = [] {
        GtkWidget* probe = gtk_label_new("");
        // A new label has only a floating reference; sinking it gives this function one to
        // release, and the unref below then destroys the label.
        g_object_ref_sink(probe);
        applyThemeRole(probe, ThemeRole::primary);
        g_object_unref(probe);
        return true;
    }();
    (void)installed;
}

void ensurePanelStylesheet() {
    static const bool installed = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kPanelCss, -1, nullptr);
        if (GdkScreen* screen = gdk_screen_get_default()) {
            gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace

// Puts the role's class on the widget's own style context, reads the resulting colour and takes
// the class off again. The save and restore pair must enclose the added class, or the widget
// itself would keep the role's look.
Gdk::RGBA roleColor(Gtk::Widget& widget, ThemeRole role, bool background) {
    ensureRoleStylesheet();
    GtkStyleContext* context = gtk_widget_get_style_context(widget.gobj());
    gtk_style_context_save(context);
    gtk_style_context_add_class(context, themeRoleClass(role));
    // Starts as transparent black, which is what the caller gets when the style yields no
    // background colour.
    GdkRGBA out{};
    if (background) {
        GdkRGBA* color = nullptr;
        // GTK hands out an allocated copy of the colour here, hence the free after it is copied.
        gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_BACKGROUND_COLOR,
                              &color, nullptr);
        if (color) {
            out = *color;
            gdk_rgba_free(color);
        }
    } else {
        gtk_style_context_get_color(context, gtk_style_context_get_state(context), &out);
    }
    gtk_style_context_restore(context);
    return Gdk::RGBA(&out, true);
}

void setSourceRgba(cairo_t* cr, const Gdk::RGBA& color, double opacity) {
    cairo_set_source_rgba(cr, color.get_red(), color.get_green(), color.get_blue(), color.get_alpha() * opacity);
}

Gtk::Label* makeText(const std::string& text, std::string_view role, int weight) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->get_style_context()->add_class(textRoleClass(role));
    if (weight > 0) {
        Pango::AttrList attributes;
        auto boldness = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
        attributes.insert(boldness);
        label->set_attributes(attributes);
    }
    label->set_xalign(0);
    return label;
}

Gtk::Label* makeSizedText(const std::string& text, double px, int weight) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    Pango::AttrList attributes;
    // Absolute Pango units are not scaled by the screen's DPI: 11 px becomes 11 * 1024 = 11264.
    auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(px * PANGO_SCALE));
    attributes.insert(size);
    auto boldness = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
    attributes.insert(boldness);
    label->set_attributes(attributes);
    label->set_xalign(0);
    return label;
}

Gtk::Widget* makeIcon(std::string_view name, int size, std::initializer_list<const char*> classes) {
    Gtk::Widget* icon = Gtk::manage(Glib::wrap(materialIcon(name, size)));
    for (const char* styleClass : classes) addPanelClass(*icon, styleClass);
    return icon;
}

void addPanelClass(Gtk::Widget& widget, const char* styleClass) {
    ensurePanelStylesheet();
    widget.get_style_context()->add_class(styleClass);
}

std::string formatColorToHex(std::uint32_t argb) {
    return Color::fromRgb(argb).toHex();
}

}  // namespace vondi::appearance
