#pragma once

// What the floating chat panel leaves uncovered when it places itself: a page
// marks a widget along its bottom edge (a totals bar), and the panel's host
// keeps that strip out of the area the panel's corner is anchored in. The user
// may still move the panel over it.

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

// Called when a marked widget is shown, hidden, moved or resized, or goes.
sigc::connection onFloatingChatPanelKeepClearChanged(std::function<void()> callback);

}  // namespace vondi
