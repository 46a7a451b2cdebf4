// The session controller's questions, permissions and agent errors.

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/go_agent_event.h"

namespace vondi {

// filled by chatqa

void GoAgentSessionController::handlePermissionRequest(const std::optional<PermissionRequestPayload>&) {}
void GoAgentSessionController::handlePermissionResult(const std::optional<PermissionResultPayload>&) {}
void GoAgentSessionController::handleQuestionAnswered(const GoAgentEvent&) {}
void GoAgentSessionController::handleQuestionTimeout(const GoAgentEvent&) {}
void GoAgentSessionController::handleError(const std::optional<std::string>&) {}
PendingQuestion GoAgentSessionController::buildPermissionQuestion(const PermissionRequestPayload&) { return {}; }
std::shared_ptr<const PendingQuestion> GoAgentSessionController::gatePendingQuestion(
    std::shared_ptr<const PendingQuestion> question) {
    return question;
}
bool GoAgentSessionController::turnErrorAlreadyDurable(const SharedList<ChatMessage>&, const std::string&) {
    return false;
}

}  // namespace vondi
