#include "vondi_common/theme/icons/material_icons.h"

#include <gtk/gtk.h>

#include <string>

namespace vondi {

// Stand-in until the icon font is installed: the icon's name as text.
GtkWidget* materialIcon(std::string_view name, int) { return gtk_label_new(std::string(name).c_str()); }

}  // namespace vondi
