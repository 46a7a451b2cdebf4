/*
 * Builds a themed surface that fills its space and holds a centred icon above the message, and
 * registers that builder with the engine as the one to call for failed views. Installing only
 * stores the function; widgets are created when it is called.
 */
#include "app/core/root/error_view.h"

#include "engine/ui/error_surface.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace quillory {

Gtk::Widget* buildErrorView(const std::string& message) {
    // Managed, so the container it is put into takes ownership; the caller must not delete it.
    auto* surface = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    surface->set_name("error_view");
    vondi::applyThemeRole(GTK_WIDGET(surface->gobj()), vondi::ThemeRole::errorContainer);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    column->set_margin_start(16);
    column->set_margin_end(16);

    GtkWidget* icon = vondi::materialIcon("error_outline", 48);
    gtk_widget_set_name(icon, "error_view_icon");
    vondi::applyThemeRole(icon, vondi::ThemeRole::error);
    // The icon is a plain GtkWidget, so it is packed through the C API.
    gtk_box_pack_start(GTK_BOX(column->gobj()), icon, FALSE, FALSE, 0);

    auto* text = Gtk::make_managed<Gtk::Label>(message);
    text->set_name("error_view_message");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_selectable(true);
    Pango::AttrList attributes;
    // Pango counts font sizes in 1/1024 of a point: 14 * 1024 = 14336.
    auto size = Pango::Attribute::create_attr_size(14 * PANGO_SCALE);
    attributes.insert(size);
    text->set_attributes(attributes);
    vondi::applyThemeRole(GTK_WIDGET(text->gobj()), vondi::ThemeRole::error);
    column->pack_start(*text, false, false);

    surface->pack_start(*column, true, true);
    surface->show_all();
    return surface;
}

void installErrorView() { engine::ui::setErrorViewBuilder(buildErrorView); }

}  // namespace quillory
