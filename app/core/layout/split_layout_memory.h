#pragma once

// Remembers how the user sized the panes of one split view, under
// "split_layout.<id>" in the preferences store, as the panes' flex weights.

#include "app/core/layout/split_layout_weights.h"
#include "engine/async/future.h"
#include "engine/ui/split_view.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class SplitLayoutMemory {
public:
    // The controller stays the screen's; the memory only looks at it.
    SplitLayoutMemory(std::weak_ptr<engine::ui::SplitViewController> controller, std::string id);
    ~SplitLayoutMemory();
    SplitLayoutMemory(const SplitLayoutMemory&) = delete;
    SplitLayoutMemory& operator=(const SplitLayoutMemory&) = delete;

    // Never fails: unsuitable stored weights are ignored, unreadable ones logged.
    engine::Future<void> load();
    // Puts the pending weights into the controller, each clamped to its area's
    // bounds; false when there are none, they don't fit, or a pane has a fixed size.
    bool apply();
    // Never fails: stores the controller's weights (not when a pane has a fixed
    // size or every weight is 0); a failing store is logged.
    engine::Future<void> save();

    const std::optional<std::vector<double>>& pendingWeights() const;
    const std::string& id() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quillory
