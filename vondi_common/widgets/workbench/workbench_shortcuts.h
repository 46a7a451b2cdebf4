#pragma once

// A workbench's keyboard: F1-F10 bring a tab of the focused pane to the front,
// Control with Left or Right steps through its tabs, Control+W closes its
// front tab and Control+Tab opens the tab switcher. Every effect is the host's.
// Keys are seen before the focused control sees them; a key taken here goes
// no further.

#include <gtkmm/box.h>

#include <functional>

namespace vondi {

struct WorkbenchShortcutActions {
    std::function<void(int index)> onSelectIndex;  // 0-9 for F1-F10
    std::function<void(int step)> onStep;          // -1 or +1
    std::function<void()> onCloseFocused;
    // Unset: Control+Tab is not taken.
    std::function<void(bool reverse)> onSwitcher;
};

class WorkbenchShortcuts : public Gtk::Box {
public:
    WorkbenchShortcuts(Gtk::Widget& child, WorkbenchShortcutActions actions, bool enabled = true);
    ~WorkbenchShortcuts() override;

    void setActions(WorkbenchShortcutActions actions) { actions_ = std::move(actions); }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Control+Tab (Shift allowed) without Alt or Meta, as a key press.
    static bool isSwitcherKey(const GdkEventKey& event);

    // Takes or passes one key event (what the window's key hook calls).
    bool handleKey(const GdkEventKey& event);

private:
    bool live() const;
    void followToplevel();
    void unhook();

    WorkbenchShortcutActions actions_;
    bool enabled_ = true;
    sigc::connection hierarchy_;
    gulong pressHandler_ = 0;
    GtkWidget* hookedWindow_ = nullptr;
};

}  // namespace vondi
