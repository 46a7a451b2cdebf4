// The session controller's durable transcript sync.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace vondi {

// filled by chatsync

engine::Future<bool> GoAgentSessionController::bootstrapDurableChat() { return engine::makeReadyFuture(false); }
engine::Future<void> GoAgentSessionController::requestDurableChatSync(std::string) {
    return engine::makeReadyFuture();
}
engine::Future<void> GoAgentSessionController::runDurableChatSync() { return engine::makeReadyFuture(); }
std::optional<std::int64_t> GoAgentSessionController::chatCursorRevision(std::string_view) { return std::nullopt; }
void GoAgentSessionController::scheduleLegacyBootstrapFallback() {}
void GoAgentSessionController::applyLocalChatClear() {}

}  // namespace vondi
