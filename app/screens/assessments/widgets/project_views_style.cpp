#include "app/screens/assessments/widgets/project_views_style.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/widget.h>

namespace quillory::project_views {

Gtk::Widget* glyph(const char* name, int size, vondi::Argb colour) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setOwnStylesheet(*icon, "glyph-colour", "* { " + colourCss(colour) + " }");
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

std::string colourCss(vondi::Argb colour) { return "color: " + vondi::cssColor(colour) + ";"; }

}  // namespace quillory::project_views
