// The session controller's start, connection and polls, and the controller family.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"

namespace vondi {

GoAgentSessionController::GoAgentSessionController() = default;
GoAgentSessionController::~GoAgentSessionController() = default;

void GoAgentSessionController::setState(GoAgentSessionState next) {
    engine::Notifier<GoAgentSessionState, std::string>::setState(std::move(next));
}

void GoAgentSessionController::copyState(const GoAgentSessionStateChanges& changes) {
    setState(state().copyWith(changes));
}

GoAgentSessionState GoAgentSessionController::build(const std::string&) { return GoAgentSessionState{}; }

const engine::NotifierFamily<GoAgentSessionController> goAgentSessionControllerProvider =
    engine::notifierFamily<GoAgentSessionController>("goAgentSessionControllerProvider");

}  // namespace vondi
