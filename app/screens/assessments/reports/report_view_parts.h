#pragma once

// The small parts the report views are built from. Texts are always plain
// (no markup), since names, titles and errors come from outside.

#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Widget;
}

namespace quillory::report_views {

// Wrapping, left-aligned, in the given size, weight and colour.
Gtk::Label* plainLabel(const std::string& text, const std::string& name, double sizePx, int weight, vondi::Argb color);

// A Material icon, in colour when one is given.
Gtk::Widget* icon(const char* name, int size, std::optional<vondi::Argb> color = std::nullopt);

// A button with an optional leading icon in a style class ("filled", "outlined", "flat").
Gtk::Button* labelledButton(const std::string& text, const char* iconName, const char* styleClass,
                            const std::string& name);

// A round button showing only the icon, with its tooltip.
Gtk::Button* iconButton(const char* iconName, const std::string& tooltip, const std::string& name);

}  // namespace quillory::report_views
