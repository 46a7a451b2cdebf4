#pragma once

#include "engine/async/subscription.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine::ui {

// Calls back when GTK destroys widget (its "destroy" signal), which for a
// managed widget comes before its C++ object and members go. The
// subscription disconnects; it is safe to end after the widget is gone.
Subscription onWidgetDestroy(Gtk::Widget& widget, std::function<void()> callback);

}  // namespace engine::ui
