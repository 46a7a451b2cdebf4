// The session controller's event dispatch.

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/go_agent_event.h"

namespace vondi {

// filled by chatdispatch

void GoAgentSessionController::handleEvent(const GoAgentEvent&) {}
void GoAgentSessionController::handlePart(const std::optional<Part>&, const DateTime&) {}
void GoAgentSessionController::handleToolCall(const std::optional<ToolPartData>&) {}
void GoAgentSessionController::handleToolResult(const SharedJson&) {}
void GoAgentSessionController::notifyToolCompleted(const std::string&, const std::optional<std::string>&,
                                                   const SharedJson&) {}
std::optional<std::string> GoAgentSessionController::extractToolContext(const std::string&, const Json*) const {
    return std::nullopt;
}
void GoAgentSessionController::handleComplete(const std::optional<std::string>&) {}
void GoAgentSessionController::handleStatusChanged(const std::optional<std::string>&,
                                                   const std::optional<std::string>&) {}
std::optional<AgentStatus> GoAgentSessionController::agentStatusForSubState(const std::optional<std::string>&) {
    return std::nullopt;
}
AgentStatus GoAgentSessionController::agentStatusForSessionStatus(SessionRuntimeStatus, AgentStatus agentStatus) {
    return agentStatus;
}
void GoAgentSessionController::handleCompaction(const GoAgentEvent&) {}
std::string GoAgentSessionController::formatCompactionMessage(const CompactionEventData&) const { return {}; }
void GoAgentSessionController::upsertMcpServer(const std::optional<std::string>&, const std::string&, std::int64_t,
                                               const std::optional<std::string>&) {}
void GoAgentSessionController::upsertLspServer(const std::optional<std::string>&, const std::string&) {}

}  // namespace vondi
