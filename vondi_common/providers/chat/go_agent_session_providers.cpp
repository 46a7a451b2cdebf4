/*
 * Exposes single fields of the session state as separate providers, keyed by the same string as
 * the session controller. Each one is built by a shared helper that watches the controller through
 * a selector, so a widget can depend on one field without naming the controller. They hold no
 * state of their own and are disposed automatically when unused.
 */
#include "vondi_common/providers/chat/go_agent_session_providers.h"

#include "vondi_common/providers/chat/go_agent_session_controller.h"

namespace vondi {

namespace {

// The selector narrows the watch to its result, so changes to other fields do not concern the
// dependent provider.
template <typename T, typename F>
engine::ProviderFamily<T, std::string> sessionFieldFamily(std::string name, F select) {
    return engine::providerFamily<std::string, T>(std::move(name),
                                                  [select](engine::Ref& ref, const std::string& key) -> T {
                                                      return ref.watch(goAgentSessionControllerProvider(key).select(select));
                                                  })
        .autoDispose();
}

}  // namespace

const engine::ProviderFamily<std::optional<std::string>, std::string> goAgentSessionIdProvider =
    sessionFieldFamily<std::optional<std::string>>("goAgentSessionIdProvider", [](const GoAgentSessionState& s) {
        // Yields nullopt until the state holds a session.
        return s.session ? std::optional<std::string>(s.session->sessionId) : std::nullopt;
    });

const engine::ProviderFamily<AgentStatus, std::string> goAgentStatusProvider =
    sessionFieldFamily<AgentStatus>("goAgentStatusProvider", [](const GoAgentSessionState& s) { return s.agentStatus; });

const engine::ProviderFamily<std::shared_ptr<const PendingQuestion>, std::string> goAgentPendingQuestionProvider =
    sessionFieldFamily<std::shared_ptr<const PendingQuestion>>(
        "goAgentPendingQuestionProvider", [](const GoAgentSessionState& s) { return s.pendingQuestion; });

const engine::ProviderFamily<SharedList<ChatMessage>, std::string> goAgentMessagesProvider =
    sessionFieldFamily<SharedList<ChatMessage>>("goAgentMessagesProvider",
                                          [](const GoAgentSessionState& s) { return s.messages; });

// Follows the published text, so tokens still buffered by the controller are not included.
const engine::ProviderFamily<std::string, std::string> goAgentStreamingMessageProvider =
    sessionFieldFamily<std::string>("goAgentStreamingMessageProvider",
                              [](const GoAgentSessionState& s) { return s.streamingMessage; });

}  // namespace vondi
