#pragma once

// Small pieces the labour tab's rows, trade lines and cost share share.

#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// A managed label of plain text (trade, grade and task names are never markup).
Gtk::Label* labourLabel(const std::string& text, const std::string& name = {});
void labourOneLine(Gtk::Label& label);
void labourPad(Gtk::Widget& widget, int start, int top, int end, int bottom);
// A rule 1 high in the outline-variant colour at half strength.
Gtk::Widget* labourDivider(const vondi::AppThemeData& theme);

}  // namespace quillory
