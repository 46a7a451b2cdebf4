#pragma once

// The small pieces the quote request page and its contractor cards both draw.

#include "vondi_common/theme/tokens/argb.h"

#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quillory {

// A left-aligned label in the size, weight and colour given.
Gtk::Label* detailLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                        vondi::Argb color);

// A rounded status pill: text in fg on bg, one line.
Gtk::Widget* detailPill(const std::string& text, const std::string& name, vondi::Argb fg, vondi::Argb bg);

}  // namespace quillory
