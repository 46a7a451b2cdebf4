#include "app/screens/properties/components/form_field.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

constexpr const char* kFilledEntryCss =
    "entry { background-image: none; background-color: alpha(@theme_fg_color, 0.05);"
    " border: 1px solid alpha(@theme_fg_color, 0.25); border-radius: 8px; padding: 8px 12px;"
    " min-height: 24px; box-shadow: none; }"
    "entry:focus { border-color: @theme_selected_bg_color; }";

}  // namespace

FormField makeFormField(const FormFieldOptions& options, const Glib::RefPtr<Gtk::EntryBuffer>& controller) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    column->set_name(options.name);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (!options.icon.empty()) {
        Gtk::Widget* icon = Glib::wrap(vondi::materialIcon(options.icon, 18));
        icon->set_name(options.name + "_icon");
        vondi::applyThemeRole(icon->gobj(), vondi::ThemeRole::onSurfaceVariant);
        row->pack_start(*Gtk::manage(icon), false, false);
    }
    // Plain text: labels are the screen's own, but never read as markup.
    auto* label = Gtk::manage(new Gtk::Label(options.label));
    label->set_name(options.name + "_label");
    label->set_use_markup(false);
    label->set_xalign(0);
    vondi::setOwnStylesheet(*label, "property-form-label", "label { font-weight: 500; }");
    row->pack_start(*label, false, false);
    if (options.required) {
        auto* star = Gtk::manage(new Gtk::Label(" *"));
        star->set_name(options.name + "_required");
        vondi::applyThemeRole(GTK_WIDGET(star->gobj()), vondi::ThemeRole::error);
        row->pack_start(*star, false, false);
    }
    column->pack_start(*row, false, false);

    auto* entry = Gtk::manage(controller ? new Gtk::Entry(controller) : new Gtk::Entry());
    entry->set_name(options.name + "_entry");
    entry->set_placeholder_text(options.hint);
    entry->set_hexpand(true);
    vondi::setOwnStylesheet(*entry, "property-form-entry", kFilledEntryCss);
    column->pack_start(*entry, false, false);
    column->show_all();
    return {column, entry};
}

}  // namespace quillory
