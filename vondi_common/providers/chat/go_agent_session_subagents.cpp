// The session controller's subagents and background tasks.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace vondi {

// filled by chatqa

void GoAgentSessionController::handleBackgroundTaskEvent(const GoAgentEvent&) {}
void GoAgentSessionController::handleSubagentStatusChanged(const std::string&, const std::optional<std::string>&,
                                                           const DateTime&) {}
SharedSubagentStates GoAgentSessionController::mergeRosterRuntimeStates(
    const std::optional<std::vector<SubagentRosterEntry>>&, const SharedSubagentStates& current) const {
    return current;
}
SharedSubagentStates GoAgentSessionController::markSubagentRuntimeStatusesUnknown(const SharedSubagentStates& states) {
    return states;
}

}  // namespace vondi
