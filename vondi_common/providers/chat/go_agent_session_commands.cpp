// The session controller's session commands.

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/models/chat/agent_session_trigger.h"

namespace vondi {

// filled by chatsync

engine::Future<void> GoAgentSessionController::sendMessage(std::string, OutgoingMessageOptions) {
    return engine::makeReadyFuture();
}
AgentTriggerMessage GoAgentSessionController::buildOutgoingMessage(std::string content, OutgoingMessageOptions) {
    AgentTriggerMessage message;
    message.content = std::move(content);
    return message;
}
engine::Future<void> GoAgentSessionController::cancelAgent() { return engine::makeReadyFuture(); }
engine::Future<void> GoAgentSessionController::clearSession() { return engine::makeReadyFuture(); }
// compactSession: its result record comes with the commands.
engine::Future<void> GoAgentSessionController::rewindSession(std::string) { return engine::makeReadyFuture(); }
engine::Future<Json> GoAgentSessionController::executeSlashCommand(std::string) {
    return engine::makeReadyFuture(Json::object());
}
engine::Future<Json> GoAgentSessionController::executeSessionCommand(std::optional<Json>) {
    return engine::makeReadyFuture(Json::object());
}
engine::Future<void> GoAgentSessionController::answerQuestion(std::string) { return engine::makeReadyFuture(); }
engine::Future<void> GoAgentSessionController::resolvePermission(std::string, std::string,
                                                                 std::optional<std::string>) {
    return engine::makeReadyFuture();
}
engine::Future<void> GoAgentSessionController::toggleAutoAnswer() { return engine::makeReadyFuture(); }
void GoAgentSessionController::addSystemMessage(const std::string&, std::optional<Json>) {}
void GoAgentSessionController::addSideAnswer(const std::string&, const std::string&) {}
void GoAgentSessionController::updateMessages(SharedList<ChatMessage> messages) {
    GoAgentSessionStateChanges changes;
    changes.messages = std::move(messages);
    copyState(changes);
}
void GoAgentSessionController::updateOutgoingMessage(const std::string&, const std::string&,
                                                     std::optional<std::string>) {}
void GoAgentSessionController::armCancelSuppression() {}

}  // namespace vondi
