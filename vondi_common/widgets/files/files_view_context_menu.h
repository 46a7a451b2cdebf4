#pragma once

// The browser's context menu around a tile: the entry's actions on a
// secondary-button release or a long press, none when it has no actions.

#include "vondi_common/widgets/files/files_entry_action.h"

namespace Gtk {
class Widget;
}

namespace vondi {

// A new managed widget holding tile, with the menu living exactly as long as it.
Gtk::Widget* _withContextMenu(Gtk::Widget& tile, FilesEntryMenu::Actions actions);

}  // namespace vondi
