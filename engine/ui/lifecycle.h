#pragma once

#include "engine/async/listenable.h"

namespace Gtk {
class Window;
}

namespace engine::ui {

enum class AppLifecycleState { resumed, inactive, hidden, detached };

const char* toString(AppLifecycleState state);

// The application's lifecycle as one listenable, taken from the main
// window's signals: focus in (resumed), focus out (inactive), iconified
// (hidden), hidden or destroyed (detached). Screens and state holders listen
// here rather than to the window.
class AppLifecycle : public ChangeNotifier {
public:
    AppLifecycleState state() const { return state_; }
    // Follows window from now on (the last window attached wins).
    void attach(Gtk::Window& window);
    // For tests and the runner: sets the state, telling listeners when it changes.
    void set(AppLifecycleState state);

private:
    struct Connections;
    AppLifecycleState state_ = AppLifecycleState::detached;
    std::shared_ptr<Connections> connections_;
};

// The process-wide observer.
AppLifecycle& appLifecycle();

}  // namespace engine::ui
