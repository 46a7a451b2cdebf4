#pragma once

// A row that lays its children out at their natural widths, 8 apart, and
// starts a new line when the width runs out, each line aligned to the end or
// the middle. Its minimum is its widest child, so it never holds its window
// wider (a flow box asks for its columns' width and aligns them in columns).

namespace Gtk {
class Container;
}

namespace vondi {

enum class FilesWrapAlign { end, center };

// A new managed container.
Gtk::Container* newFilesWrapRow(FilesWrapAlign align);

}  // namespace vondi
