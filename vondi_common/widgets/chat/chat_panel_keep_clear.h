#pragma once

// What the floating chat panel leaves uncovered when it places itself: a page
// marks a widget along its bottom edge (a totals bar) or its top edge (its app
// bar with the tabs and actions), and the panel's host keeps those strips out
// of the area the panel is anchored and sized in. The user may still move the
// panel over them.

#include <functional>

#include <sigc++/connection.h>

namespace Gtk {
class Widget;
}

namespace vondi {

// For as long as widget lives.
void keepClearOfFloatingChatPanel(Gtk::Widget& widget);

// How much of the bottom of host the shown marked widgets inside it take: the
// distance from the top of the highest one that reaches host's bottom edge to
// that edge; 0 without any.
double floatingChatPanelKeepClearBottom(Gtk::Widget& host);

// The same along the top edge: the distance from host's top edge to the bottom
// of the lowest shown marked widget that starts there.
double floatingChatPanelKeepClearTop(Gtk::Widget& host);

// Called when a marked widget is shown, hidden, moved or resized, or goes.
sigc::connection onFloatingChatPanelKeepClearChanged(std::function<void()> callback);

}  // namespace vondi
