#pragma once

// A small floating panel beside the control that opened it, on the side with
// more room, over the window's overlay layer.

#include "engine/async/future.h"

namespace Gtk {
class Widget;
}

namespace quillory {

// Boxes in the overlay layer's coordinates (its top-left corner is 0,0).
struct PopoverBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const PopoverBox&, const PopoverBox&) = default;
};

struct PopoverPlacement {
    bool below = true;      // else above, its bottom edge on the anchor's top edge
    bool alignLeft = true;  // else the panel's right edge on the anchor's right edge
    double x = 0;           // the panel's top-left corner
    double y = 0;

    friend bool operator==(const PopoverPlacement&, const PopoverPlacement&) = default;
};

// Below when the room under the anchor is at least the room above it; left
// edges aligned when the anchor's centre is at or left of the overlay's
// centre. No gap and no clamping: the panel's size decides how far it reaches.
PopoverPlacement placeAnchoredPopover(const PopoverBox& anchor, double overlayWidth, double overlayHeight,
                                      double panelWidth, double panelHeight);

// Shows panel (managed: taken over here) at the placement computed now, over a
// transparent barrier: a tap outside closes it. useRootNavigator false uses the
// overlay layer nearest to the anchor instead of the outermost one. Completes
// when the panel is dismissed or closed; at once when the anchor has no layer.
engine::Future<void> showAnchoredPopover(Gtk::Widget& anchor, Gtk::Widget* panel, bool useRootNavigator = true);

// Closes the anchored popover, or the topmost overlay entry, that holds
// inside; false when inside is in none.
bool closeAnchoredPopover(Gtk::Widget& inside);

}  // namespace quillory
