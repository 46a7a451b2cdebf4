#include "app/screens/properties/components/form_field.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

const Glib::RefPtr<Gtk::CssProvider>& filledEntryStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            "entry.property-form-entry { background-image: none; background-color: alpha(@theme_fg_color, 0.05);"
            " border: 1px solid alpha(@theme_fg_color, 0.25); border-radius: 8px; padding: 8px 12px;"
            " min-height: 24px; box-shadow: none; }"
            "entry.property-form-entry:focus { border-color: @theme_selected_bg_color; }"
            "label.property-form-label { font-weight: 500; }");
        return css;
    }();
    return provider;
}

}  // namespace

void applyStyle(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& sheet, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(sheet, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

FormField makeFormField(const FormFieldSpec& spec, const Glib::RefPtr<Gtk::EntryBuffer>& controller) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    column->set_name(spec.name);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (!spec.icon.empty()) {
        Gtk::Widget* icon = Glib::wrap(vondi::materialIcon(spec.icon, 18));
        icon->set_name(spec.name + "_icon");
        vondi::applyThemeRole(icon->gobj(), vondi::ThemeRole::onSurfaceVariant);
        row->pack_start(*Gtk::manage(icon), false, false);
    }
    // Plain text: labels are the screen's own, but never read as markup.
    auto* label = Gtk::manage(new Gtk::Label(spec.label));
    label->set_name(spec.name + "_label");
    label->set_use_markup(false);
    label->set_xalign(0);
    applyStyle(*label, filledEntryStyle(), "property-form-label");
    row->pack_start(*label, false, false);
    if (spec.required) {
        auto* star = Gtk::manage(new Gtk::Label(" *"));
        star->set_name(spec.name + "_required");
        vondi::applyThemeRole(GTK_WIDGET(star->gobj()), vondi::ThemeRole::error);
        row->pack_start(*star, false, false);
    }
    column->pack_start(*row, false, false);

    auto* entry = Gtk::manage(controller ? new Gtk::Entry(controller) : new Gtk::Entry());
    entry->set_name(spec.name + "_entry");
    entry->set_placeholder_text(spec.hint);
    entry->set_hexpand(true);
    applyStyle(*entry, filledEntryStyle(), "property-form-entry");
    column->pack_start(*entry, false, false);
    column->show_all();
    return {column, entry};
}

}  // namespace quillory
