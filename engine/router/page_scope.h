#pragma once

// Work tied to a widget inside a routed page (a view's scopes, a dialog or
// popover it opened, a toast action it owns) ends in the same turn as the page
// leaves the router's stack, not when GTK gets round to destroying the page.

#include "engine/async/subscription.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine {

// Runs callback once, when the page holding widget (or widget itself) leaves
// the router's stack. The subscription ends it early; safe after widget is gone.
Subscription onPageLeft(Gtk::Widget& widget, std::function<void()> callback);

// Runs the callbacks registered on root and on every widget inside it. The
// router calls it as a page leaves; a popover or dialog calls it on its content.
void endPageScopes(Gtk::Widget& root);

}  // namespace engine
