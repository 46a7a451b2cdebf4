#pragma once

// Finding a widget by name across every shown toplevel window, popups
// included (a widget that opens a window of its own puts its parts there).

#include "testing/widgets.h"

#include <gtkmm/window.h>

#include <string_view>

namespace testing_support {

inline Gtk::Widget* findInShownWindows(std::string_view name) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (!window->get_visible()) continue;
        if (auto* found = findByName(*window, name)) return found;
    }
    return nullptr;
}

}  // namespace testing_support
