#pragma once

// What the guided running card reads of the agent session: four fields of the
// session state, compared by value, so a watcher hears only of their changes
// and not of every streamed event. No GTK here.

#include "engine/async/clock.h"
#include "engine/state/ref.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class GuidedRunKind { assessment, summary };

struct GuidedRunActivity {
    // The session's runtime status is running, queued or waiting.
    bool started = false;
    std::optional<vondi::AgentStatus> agentStatus;
    std::optional<std::string> currentTool;
    std::optional<std::string> currentToolContext;

    bool operator==(const GuidedRunActivity&) const = default;
};

GuidedRunActivity guidedRunActivityOf(const vondi::GoAgentSessionState& state);

// The selection a view listens to; it calls back only when one of the four fields changes.
inline auto guidedRunActivitySelection(const std::string& assessmentId) {
    return vondi::goAgentSessionControllerProvider(assessmentId).select(&guidedRunActivityOf);
}

// For a provider's build or a listener scope: rebuilt only when the activity changes.
inline GuidedRunActivity watchGuidedRunActivity(const engine::Ref& ref, const std::string& assessmentId) {
    return ref.watch(guidedRunActivitySelection(assessmentId));
}

// The phase the tool stands for: for a summary run 1 for a writing tool and 0
// for any other known one; for an assessment run 0 (reading) to 4 (summary).
// None for a missing, empty or unknown name.
std::optional<int> guidedPhaseOfTool(GuidedRunKind kind, std::optional<std::string_view> tool);

// The status line under the phases ("…" is the single ellipsis character).
std::string guidedStatusLine(bool started, const std::optional<GuidedRunActivity>& activity);

// "0m 00s": whole minutes, then the remaining seconds in two digits.
std::string guidedElapsedText(engine::Duration elapsed);

}  // namespace quillory
