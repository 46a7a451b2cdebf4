#pragma once

// Pointer input for workbench widget tests, sent the way the display sends
// it while a button is held: to the widget that was pressed, in its own
// window's coordinates.

#include <gtkmm/widget.h>

namespace workbench_test {

void press(Gtk::Widget& widget, unsigned button, double x, double y);
void release(Gtk::Widget& widget, unsigned button, double x, double y);
// Motion with the primary button held.
void motion(Gtk::Widget& widget, double x, double y);

// Presses the middle of source, moves in steps to (x, y) of target's
// coordinates and, when drop is true, releases there.
void drag(Gtk::Widget& source, Gtk::Widget& target, double x, double y, bool drop = true);
// Moves a drag already under way to (x, y) of target's coordinates.
void dragOn(Gtk::Widget& source, Gtk::Widget& target, double x, double y);
// Releases the drag over (x, y) of target's coordinates.
void dropOn(Gtk::Widget& source, Gtk::Widget& target, double x, double y);

// Registers the icon font once.
void useIconFonts();

}  // namespace workbench_test
