#include "app/screens/properties/components/property_type_selector.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>
#include <utility>

namespace quillory {

namespace {

constexpr const char* kChoiceCss =
    "button { background-image: none; background-color: alpha(@theme_fg_color, 0.04);"
    " border: 1px solid alpha(@theme_fg_color, 0.2); border-radius: 12px; padding: 10px 12px; box-shadow: none; }"
    "button.selected { border: 2px solid @theme_selected_bg_color;"
    " background-color: alpha(@theme_selected_bg_color, 0.12); }";

const char* iconOf(vondi::PropertyType type) {
    switch (type) {
        case vondi::PropertyType::commercial:
            return "business";
        case vondi::PropertyType::industrial:
            return "factory";
        case vondi::PropertyType::residential:
            break;
    }
    return "home";
}

}  // namespace

const char* PropertyTypeSelector::descriptionOf(vondi::PropertyType type) {
    switch (type) {
        case vondi::PropertyType::commercial:
            return "Offices, stores, restaurants";
        case vondi::PropertyType::industrial:
            return "Warehouses, factories";
        case vondi::PropertyType::residential:
            break;
    }
    return "Houses, apartments, condos";
}

PropertyTypeSelector::PropertyTypeSelector(engine::Ref ref, vondi::PropertyType type, OnChanged onChanged)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), type_(type), onChanged_(std::move(onChanged)) {
    set_name("property_type_selector");
    auto* heading = Gtk::manage(new Gtk::Label("Property Type"));
    heading->set_name("property_type_label");
    heading->set_xalign(0);
    vondi::setOwnStylesheet(*heading, "property-type-heading", "label { font-weight: 500; }");
    pack_start(*heading, false, false);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_homogeneous(true);
    const auto& types = vondi::PropertyType::values();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const vondi::PropertyType choice = types[i];
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("property_type_" + vondi::lowerCaseForMatching(choice.wireText()));
        button->set_relief(Gtk::RELIEF_NONE);
        vondi::setOwnStylesheet(*button, "property-type-choice", kChoiceCss);
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        Gtk::Widget* icon = Glib::wrap(vondi::materialIcon(iconOf(choice), 22));
        icon->set_halign(Gtk::ALIGN_START);
        vondi::applyThemeRole(icon->gobj(), vondi::ThemeRole::primary);
        body->pack_start(*Gtk::manage(icon), false, false);
        auto* title = Gtk::manage(new Gtk::Label(std::string(choice.displayText())));
        title->set_xalign(0);
        vondi::setOwnStylesheet(*title, "property-type-title", "label { font-weight: 600; }");
        body->pack_start(*title, false, false);
        auto* description = Gtk::manage(new Gtk::Label(descriptionOf(choice)));
        description->set_xalign(0);
        description->set_line_wrap(true);
        vondi::setOwnStylesheet(*description, "property-type-description", "label { font-size: 0.85em; }");
        vondi::applyThemeRole(GTK_WIDGET(description->gobj()), vondi::ThemeRole::onSurfaceVariant);
        body->pack_start(*description, false, false);
        button->add(*body);
        button->signal_clicked().connect([this, choice] {
            if (onChanged_) onChanged_(choice);
        });
        choices_[i] = button;
        row->pack_start(*button, true, true);
    }
    pack_start(*row, false, false);
    mark();
    show_all();
}

void PropertyTypeSelector::setPropertyType(vondi::PropertyType type) {
    type_ = type;
    mark();
}

void PropertyTypeSelector::mark() {
    const auto& types = vondi::PropertyType::values();
    for (std::size_t i = 0; i < types.size(); ++i) {
        auto context = choices_[i]->get_style_context();
        if (types[i] == type_) {
            context->add_class("selected");
            choices_[i]->set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
        } else {
            context->remove_class("selected");
            choices_[i]->unset_state_flags(Gtk::STATE_FLAG_CHECKED);
        }
    }
}

}  // namespace quillory
