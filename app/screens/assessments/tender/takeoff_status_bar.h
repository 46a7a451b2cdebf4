#pragma once

// The strip along the bottom of the takeoff workspace: one toggle per main
// work tab and one for the agent chat. Of the layout it follows only the set
// of open kinds and the focused panel's active tab.

#include "app/models/takeoff_workbench.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace Gtk {
class Button;
}

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct TakeoffWorkspaceState;

// The part of the layout the bar depends on.
struct StatusBarState {
    std::vector<TakeoffWorkTabKind> openKinds;  // sorted, each once
    std::optional<TakeoffWorkTab> focusedTab;

    static StatusBarState of(const TakeoffWorkspaceState& state);
    bool contains(TakeoffWorkTabKind kind) const;
    friend bool operator==(const StatusBarState&, const StatusBarState&) = default;
};

struct TakeoffStatusBarInputs {
    std::string assessmentId;
    bool compact = false;
    bool hasSummary = false;
    std::function<void()> onRevealChat;
};

class TakeoffStatusBar : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kWideHeight = 30;
    static constexpr int kCompactHeight = 56;
    static constexpr int kMaxButtonWidth = 132;

    TakeoffStatusBar(engine::Ref ref, TakeoffStatusBarInputs inputs);
    ~TakeoffStatusBar() override;

    // The shell rebuilt: the buttons are made again only when the flags change.
    void setInputs(TakeoffStatusBarInputs inputs);
    // How often the buttons were made, for tests and benches.
    int rebuilds() const { return rebuilds_; }

private:
    // One button and the look it was last given.
    struct Slot {
        std::optional<TakeoffWorkTabKind> kind;  // none: the chat
        Gtk::Button* button = nullptr;
        std::string label;
        std::optional<bool> active;  // none until first styled
        std::optional<bool> closes;
    };

    void onMount() override;
    void rebuild();
    // A new focus or open set restyles only the buttons whose look changed.
    void refresh();
    void applyLook(Slot& slot, bool active, bool closes);

    TakeoffStatusBarInputs inputs_;
    std::vector<Slot> slots_;
    std::optional<StatusBarState> state_;
    bool minimized_ = false;
    int rebuilds_ = 0;
};

}  // namespace quillory
