#pragma once

// Narrow reads of an agent session by session key. Each watches the session
// controller through a selector and tells its watchers only when its own
// field changes (lists and the question by identity, the rest by value).

#include "engine/state/providers.h"
#include "vondi_common/models/chat/go_agent_session_state.h"

#include <optional>
#include <string>

namespace vondi {

extern const engine::ProviderFamily<std::optional<std::string>, std::string> goAgentSessionIdProvider;
extern const engine::ProviderFamily<AgentStatus, std::string> goAgentStatusProvider;
extern const engine::ProviderFamily<std::shared_ptr<const PendingQuestion>, std::string> goAgentPendingQuestionProvider;
extern const engine::ProviderFamily<SharedList<ChatMessage>, std::string> goAgentMessagesProvider;
extern const engine::ProviderFamily<std::string, std::string> goAgentStreamingMessageProvider;

}  // namespace vondi
