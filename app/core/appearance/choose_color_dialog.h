#pragma once

// "Choose Color": the hue-wheel picker in a dialog of the window's overlay
// layer, over whatever is open there (the appearance popover or dialog).

#include <cstdint>
#include <functional>
#include <optional>

namespace Gtk {
class Widget;
}

namespace quillory {

// Opens the dialog named "choose_color_dialog" at start. done is called once:
// with the picked colour on "Select" (start when nothing was picked), with none
// on "Cancel", a tap outside, or when opener goes away. Without an overlay
// layer above opener, done gets none at once.
void showChooseColorDialog(Gtk::Widget& opener, std::uint32_t start,
                           std::function<void(std::optional<std::uint32_t>)> done);

}  // namespace quillory
