#pragma once

// Asking the panel's parents to lay a changed subtree out again, cheaply.

namespace Gtk {
class Widget;
}

namespace quillory {

// Call after swapping a widget's children. GTK 3 drops a resize request from a
// widget whose earlier one is still pending; measuring settles that one first.
// Measured at the width the widget was given, which the next layout asks for
// too, so what its children find then is kept rather than measured twice (at
// the natural width, a tall column measures every block once more for nothing).
// Never laid out, the widget waits for its first layout, which measures it anyway.
void queueResizeAtWidth(Gtk::Widget& widget);

}  // namespace quillory
