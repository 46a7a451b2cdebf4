#pragma once

// The 64 px header above every screen that does not draw its own: back or
// menu button, logo, the module's heading or menu bar inside "/ovrin", the
// page actions published for the location and, on narrow windows, the
// notification button's place.

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

struct UnifiedAppBarArgs {
    bool showBackButton = false;
    std::string location;
    // Replaces the default back behaviour (pop, else "/dashboard") when set.
    std::function<void()> backAction;
    // Opens the shell's drawer; the menu button of narrow windows calls it.
    std::function<void()> openDrawer;
};

// Gtk::manage'd and shown; named "unified_app_bar".
Gtk::Widget* makeUnifiedAppBar(const engine::Ref& ref, UnifiedAppBarArgs args);

// Hands new arguments to a bar made by makeUnifiedAppBar; it updates in
// place (the shell calls this on each route change instead of rebuilding).
// Does nothing for any other widget.
void setUnifiedAppBarArgs(Gtk::Widget& appBar, UnifiedAppBarArgs args);

}  // namespace quillory
