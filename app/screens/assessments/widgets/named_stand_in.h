#pragma once

// The small placeholder a not-yet-built part of the page shows in its place:
// its class name over one line per input, each label named for tests.

#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
}

namespace quillory {

using StandInLines = std::vector<std::pair<std::string, std::string>>;

// Fills box with the name (widget name "<name>-name") and "key: value" rows
// (widget names "<name>-<key>"); values are shown as plain text.
void fillNamedStandIn(Gtk::Box& box, const std::string& name, const StandInLines& lines);

}  // namespace quillory
