#pragma once

// The width screens lay themselves out by: their window's.

namespace Gtk {
class Widget;
}

namespace engine::ui {

// The allocated width of widget's toplevel window, or widget's own while it
// is in no window.
int windowWidthOf(const Gtk::Widget& widget);

}  // namespace engine::ui
