#pragma once

// Small drawing pieces shared by the project views.

#include "vondi_common/theme/tokens/argb.h"

#include <string>

namespace Gtk {
class Label;
class Widget;
}

namespace quillory::project_views {

// A Material glyph in one colour, centred vertically. Managed.
Gtk::Widget* glyph(const char* name, int size, vondi::Argb colour);
// "color: #...;" for a stylesheet.
std::string colourCss(vondi::Argb colour);
// A wrapping, start-aligned label that never reads its text as markup, with
// css (declarations only) as its own stylesheet when given. Managed.
Gtk::Label* plainLabel(const std::string& text, const std::string& name, const std::string& css = {});

}  // namespace quillory::project_views
