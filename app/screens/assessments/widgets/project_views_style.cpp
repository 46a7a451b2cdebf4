#include "app/screens/assessments/widgets/project_views_style.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/label.h>

namespace quillory::project_views {

Gtk::Widget* glyph(const char* name, int size, vondi::Argb colour) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setOwnStylesheet(*icon, "glyph-colour", "* { " + colourCss(colour) + " }");
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

std::string colourCss(vondi::Argb colour) { return "color: " + vondi::cssColor(colour) + ";"; }

Gtk::Label* plainLabel(const std::string& text, const std::string& name, const std::string& css) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (!css.empty()) vondi::setOwnStylesheet(*label, "plain-label", "* { " + css + " }");
    return label;
}

}  // namespace quillory::project_views
