#include "engine/ui/close_guard.h"

#include <gtkmm.h>

#include <memory>

namespace engine::ui {

Subscription addWindowCloseGuard(Gtk::Widget& inside, std::function<bool()> allowClose) {
    auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
    if (!window || !allowClose) return {};
    auto ask = std::make_shared<std::function<bool()>>(std::move(allowClose));
    // Connected first so it runs before the default handler hides or destroys the window.
    sigc::connection connection = window->signal_delete_event().connect(
        [ask](GdkEventAny*) { return *ask && !(*ask)(); }, false);
    return Subscription([connection, ask]() mutable {
        *ask = nullptr;
        connection.disconnect();
    });
}

}  // namespace engine::ui
