#pragma once

// The small widgets the section view and the room guide are drawn from.

#include <optional>
#include <string>

namespace Gtk {
class Box;
class Button;
class Label;
class Widget;
}  // namespace Gtk
namespace vondi {
struct AppThemeData;
struct TextStyle;
}  // namespace vondi

namespace quillory {

enum class SectionButtonLook { filled, tonal, outlined, text, danger };

// A label shown as plain text (no markup), wrapping unless oneLine.
Gtk::Label* sectionLabel(const std::string& text, const char* name, const vondi::AppThemeData& theme,
                         const vondi::TextStyle& style, bool oneLine = false);
// A button of the given look with an optional leading (or trailing) icon.
Gtk::Button* sectionButton(const char* name, const std::string& caption, SectionButtonLook look,
                           const vondi::AppThemeData& theme, const char* icon = nullptr, bool iconAfter = false);
Gtk::Widget* sectionIcon(const char* name, int size);

}  // namespace quillory
