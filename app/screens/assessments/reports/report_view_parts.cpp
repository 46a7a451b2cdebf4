#include "app/screens/assessments/reports/report_view_parts.h"

#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

namespace quillory::report_views {

Gtk::Label* plainLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                       vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    setLabelStyle(*label, sizePx, weight, color);
    return label;
}

Gtk::Widget* icon(const char* name, int size, std::optional<vondi::Argb> color) {
    auto* widget = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    if (color) {
        vondi::setOwnStylesheet(*widget, "report-icon", "* { color: " + vondi::cssColor(*color) + "; }");
    }
    return widget;
}

Gtk::Button* labelledButton(const std::string& text, const char* iconName, const char* styleClass,
                            const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    if (*styleClass) button->get_style_context()->add_class(styleClass);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (iconName) content->pack_start(*icon(iconName, 18), false, false);
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    content->pack_start(*label, false, false);
    button->add(*content);
    return button;
}

Gtk::Button* iconButton(const char* iconName, const std::string& tooltip, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("circular");
    button->add(*icon(iconName, 20));
    return button;
}

}  // namespace quillory::report_views
