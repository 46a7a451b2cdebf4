#include "app/screens/assessments/widgets/tinted_icon.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

namespace quillory {

Gtk::Widget* tintedMaterialIcon(const char* name, int size, vondi::Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setSharedStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(color) + "; }");
    return glyph;
}

}  // namespace quillory
