#pragma once

// Take-off detail state the line-item views share for the run.

#include "engine/state/state.h"

#include <optional>
#include <string>

namespace quillory {

// A request to open the take-off details of the line-item details view.
struct TakeoffDetailJump {
    bool operator==(const TakeoffDetailJump&) const = default;
};

class TakeoffDetailJumpNotifier : public engine::Notifier<std::optional<TakeoffDetailJump>, std::string> {
protected:
    std::optional<TakeoffDetailJump> build(const std::string& assessmentId) override;
};

// Keyed by assessment id: whether the take-off details sit in the left
// panel; false at first, kept.
extern const engine::StateProviderFamily<bool, std::string> takeoffDetailsInLeftPanelProvider;

// Keyed by assessment id: the pending jump, none at first; kept.
extern const engine::NotifierFamily<TakeoffDetailJumpNotifier> takeoffDetailJumpProvider;

}  // namespace quillory
