#pragma once

// Pango attributes for the shared views' labels (size in logical pixels,
// weight and colour with its alpha, set in one go).

#include "vondi_common/theme/tokens/argb.h"

#include <string>

namespace Gtk {
class Label;
}

namespace quillory {

void setLabelStyle(Gtk::Label& label, double sizePx, int weight, vondi::Argb color);
// A managed label of plain text (never markup), named, left-aligned, in one style.
Gtk::Label* styledTextLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                            vondi::Argb color);

}  // namespace quillory
