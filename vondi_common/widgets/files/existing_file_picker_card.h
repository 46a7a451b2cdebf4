#pragma once

// How both pickers of existing files open: on the overlay layer above
// context, as a card at most maxWidth wide and heightShare of the window high.

#include <cstdint>
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

// The entry's id, and a closer that closes it without a dismissal; 0 without a layer.
struct ExistingFilePickerEntry {
    std::uint64_t id = 0;
    std::function<void()> close;
};
ExistingFilePickerEntry openExistingFilePickerCard(Gtk::Widget& context, Gtk::Widget& dialog, int maxWidth,
                                                   double heightShare, const std::string& name,
                                                   std::function<void()> dismissed);

}  // namespace vondi
