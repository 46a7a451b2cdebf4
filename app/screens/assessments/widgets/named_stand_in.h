#pragma once

// The small placeholder a not-yet-built part of the page shows in its place:
// its class name over one line per input, each label named for tests.

#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
class Label;
}

namespace quillory {

using StandInLines = std::vector<std::pair<std::string, std::string>>;

// Fills box with the name (widget name "<name>-name") and "key: value" rows
// (widget names "<name>-<key>"); values are shown as plain text.
void fillNamedStandIn(Gtk::Box& box, const std::string& name, const StandInLines& lines);

// A managed, wrapping label of plain text (server texts never read as markup), named for tests.
Gtk::Label* plainTextLabel(const std::string& name, const std::string& text);

}  // namespace quillory
