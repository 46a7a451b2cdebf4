#pragma once

// A scrolled window's child that scrolls itself, for a child that cannot.
//
// Given a child that is not scrollable, a scrolled window wraps it in a GtkViewport, which keeps an
// off-screen copy of what it shows (GTK's pixel cache). The copy is made again whenever the view
// changes size: cleared, drawn and copied back, on top of the frame's own painting. This bin lays
// its child out and scrolls it as the viewport does (a window inside its own, moved by the
// adjustments), keeps the viewport's style node, and draws its child straight into the frame.
// Scrolling repaints the view instead of copying the cached part.

namespace Gtk {
class ScrolledWindow;
class Widget;
}  // namespace Gtk

namespace engine::ui {

// Puts child in scroller through a scroll bin. As for a viewport the scrolled window makes, keyboard
// focus moving inside the child scrolls the focused widget into view.
void addScrolling(Gtk::ScrolledWindow& scroller, Gtk::Widget& child);

// Whether widget is a scroll bin (tests and probes).
bool isScrollBin(const Gtk::Widget& widget);

}  // namespace engine::ui
