#pragma once

// Lets a view keep its window open while it still has work to finish.

#include "engine/async/subscription.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine::ui {

// Asks allowClose on every close request (delete event) of the window that
// holds inside; false keeps the window open. Inert when inside is in no window.
// The view closes the window itself once its work is done.
Subscription addWindowCloseGuard(Gtk::Widget& inside, std::function<bool()> allowClose);

}  // namespace engine::ui
