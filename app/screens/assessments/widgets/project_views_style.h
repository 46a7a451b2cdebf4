#pragma once

// Small drawing pieces shared by the project views.

#include "vondi_common/theme/tokens/argb.h"

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory::project_views {

// A Material glyph in one colour, centred vertically. Managed.
Gtk::Widget* glyph(const char* name, int size, vondi::Argb colour);
// "color: #...;" for a stylesheet.
std::string colourCss(vondi::Argb colour);

}  // namespace quillory::project_views
