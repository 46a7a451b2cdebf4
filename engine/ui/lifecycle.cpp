/*
 * Turns one window's focus, iconify, show, hide and destroy signals into a single state. Attaching
 * replaces the previous set of connections, then takes the starting state from a window that is
 * already visible.
 */
#include "engine/ui/lifecycle.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm/window.h>

#include <vector>

namespace engine::ui {

struct AppLifecycle::Connections {
    std::vector<sigc::connection> all;
    Subscription destroyed;
    // A sigc::connection does not disconnect when destroyed, so the handlers must be cut here.
    ~Connections() {
        for (auto& c : all) c.disconnect();
    }
};

const char* toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed: return "resumed";
        case AppLifecycleState::inactive: return "inactive";
        case AppLifecycleState::hidden: return "hidden";
        case AppLifecycleState::detached: return "detached";
    }
    return "detached";
}

void AppLifecycle::set(AppLifecycleState state) {
    if (state == state_) return;
    // Stored before notifying, so a listener that reads the state sees the new one.
    state_ = state;
    notifyListeners();
}

void AppLifecycle::attach(Gtk::Window& window) {
    connections_ = std::make_shared<Connections>();
    auto& all = connections_->all;
    all.push_back(window.signal_focus_in_event().connect([this](GdkEventFocus*) {
        set(AppLifecycleState::resumed);
        return false;
    }));
    all.push_back(window.signal_focus_out_event().connect([this](GdkEventFocus*) {
        // Only resumed steps down, so a focus loss arriving after iconifying does not overwrite
        // hidden.
        if (state_ == AppLifecycleState::resumed) set(AppLifecycleState::inactive);
        return false;
    }));
    all.push_back(window.signal_window_state_event().connect([this, &window](GdkEventWindowState* event) {
        // The changed mask limits the second branch to the moment of restoring; maximizing a
        // window, for example, leaves the state alone.
        if (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) {
            set(AppLifecycleState::hidden);
        } else if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
            set(window.has_toplevel_focus() ? AppLifecycleState::resumed : AppLifecycleState::inactive);
        }
        return false;
    }));
    all.push_back(window.signal_show().connect([this, &window] {
        set(window.has_toplevel_focus() ? AppLifecycleState::resumed : AppLifecycleState::inactive);
    }));
    all.push_back(window.signal_hide().connect([this] { set(AppLifecycleState::detached); }));
    connections_->destroyed = onWidgetDestroy(window, [this] { set(AppLifecycleState::detached); });
    if (window.get_visible()) {
        set(window.has_toplevel_focus() ? AppLifecycleState::resumed : AppLifecycleState::inactive);
    }
}

AppLifecycle& appLifecycle() {
    // Never deleted, so the reference stays valid through static destruction at exit.
    static auto* lifecycle = new AppLifecycle();
    return *lifecycle;
}

}  // namespace engine::ui
