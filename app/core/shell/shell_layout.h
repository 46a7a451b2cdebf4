#pragma once

// The frame around every signed-in screen: app bar, side navigation or
// drawer, the body holding the branch navigators, the agent chat panel for
// screens that ask the shell to host it, and the places of the update
// notices. It publishes the current location, turns newly arrived system
// notifications into a toast and refreshes them every ten minutes.

#include <gtkmm/box.h>

namespace quillory {

class ShellView;

// Named "ShellLayout". It reads the state container and router of the
// RouterView it is shown in; until it is placed under one it only holds the
// branch container.
class ShellLayout : public Gtk::Box {
public:
    explicit ShellLayout(Gtk::Widget& branchContainer);
    ~ShellLayout() override;

    // How often the frame has been laid out for a route or width (tests, benches).
    int buildCount() const;

private:
    void attach();

    Gtk::Widget* branch_;
    ShellView* view_ = nullptr;
};

}  // namespace quillory
