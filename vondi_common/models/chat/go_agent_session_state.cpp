/*
 * Builds each new session state from an old one plus a set of changes, and answers questions that
 * combine several of its fields. copyWith copies the state, lays the given values over the copy,
 * then applies the clear flags, and last settles the pending agent type. The overloads of one
 * small helper decide what "given" means for each kind of field. The old state is never modified,
 * so holders may keep it and compare it with the new one.
 */
#include "vondi_common/models/chat/go_agent_session_state.h"

#include <array>

namespace vondi {

namespace {

// Indexed by the enum's numeric value, so the order must match GoAgentSessionPhase::Value exactly:
// ready is 5 and kPhaseNames[5] is "ready". A phase added to the enum needs its name at the same
// position here.
constexpr std::array<std::string_view, 10> kPhaseNames = {
    "idle",  "creatingSession", "sessionCreated", "connectingStream", "streamConnected",
    "ready", "reconnecting",    "disconnected",   "workerOffline",    "sessionError"};

// For fields that always hold a value. Only presence is tested, so a given false, 0 or "" does
// replace the old value.
template <typename T>
void take(T& field, const std::optional<T>& given) {
    if (given) field = *given;
}

// Copies the pointer and not what it points to, so a field that is not given keeps its identity
// and selectors see it as unchanged.
template <typename T>
void take(std::shared_ptr<const T>& field, const std::shared_ptr<const T>& given) {
    if (given) field = given;
}

// A list that is given but has no elements must still differ from one not given, since that is how
// streamed parts are emptied: the changes hold a null list by default, the state an empty one.
template <typename T>
void take(PersistentVector<T>& field, const PersistentVector<T>& given) {
    if (given) field = given;
}

// For fields that may themselves be none. An empty optional here means "keep", so it can't reset
// the field; that is what the clear flags are for.
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& given) {
    if (given) field = given;
}

}  // namespace

std::string_view GoAgentSessionPhase::name() const { return kPhaseNames[v_]; }
std::string GoAgentSessionPhase::toString() const { return "GoAgentSessionPhase." + std::string(name()); }

GoAgentSessionState GoAgentSessionState::copyWith(const GoAgentSessionStateChanges& c) const {
    GoAgentSessionState s = *this;
    take(s.session, c.session);
    take(s.messages, c.messages);
    take(s.isConnected, c.isConnected);
    take(s.workerConnected, c.workerConnected);
    take(s.phase, c.phase);
    take(s.runtimeStatus, c.runtimeStatus);
    take(s.streamingMessage, c.streamingMessage);
    take(s.streamFoldOffset, c.streamFoldOffset);
    take(s.streamFoldValid, c.streamFoldValid);
    take(s.isStreaming, c.isStreaming);
    take(s.streamingParts, c.streamingParts);
    take(s.toolTimelineParts, c.toolTimelineParts);
    take(s.currentReasoning, c.currentReasoning);
    take(s.pendingQuestion, c.pendingQuestion);
    take(s.agentStatus, c.agentStatus);
    take(s.currentTool, c.currentTool);
    take(s.currentToolContext, c.currentToolContext);
    take(s.error, c.error);
    take(s.connectionStatus, c.connectionStatus);
    take(s.currentAgentType, c.currentAgentType);
    take(s.currentModelName, c.currentModelName);
    take(s.tokenUsage, c.tokenUsage);
    take(s.contextUsage, c.contextUsage);
    take(s.llmInputTokens, c.llmInputTokens);
    take(s.llmOutputTokens, c.llmOutputTokens);
    take(s.currentContextTokens, c.currentContextTokens);
    take(s.currentContextSource, c.currentContextSource);
    take(s.contextLimit, c.contextLimit);
    take(s.cumulativeCostUsd, c.cumulativeCostUsd);
    take(s.compactionThresholdTokens, c.compactionThresholdTokens);
    take(s.stateMetadata, c.stateMetadata);
    take(s.isSubagentActive, c.isSubagentActive);
    take(s.subagentTool, c.subagentTool);
    take(s.subagentStatus, c.subagentStatus);
    take(s.subagentRuntimeStates, c.subagentRuntimeStates);
    take(s.lastSseEventTime, c.lastSseEventTime);
    take(s.autoAnswer, c.autoAnswer);
    take(s.stateVersion, c.stateVersion);
    take(s.stateLoaded, c.stateLoaded);
    take(s.todos, c.todos);
    take(s.plan, c.plan);
    take(s.goal, c.goal);
    take(s.mcpServers, c.mcpServers);
    take(s.lspServers, c.lspServers);
    take(s.workspaceChange, c.workspaceChange);

    // These must follow the takes above: run earlier, a value given together with its flag would
    // be put back.
    if (c.clearCurrentReasoning) s.currentReasoning.reset();
    if (c.clearCurrentTool) s.currentTool.reset();
    if (c.clearCurrentToolContext) s.currentToolContext.reset();
    if (c.clearError) s.error.reset();
    if (c.clearGoal) s.goal.reset();
    if (c.clearPendingQuestion) s.pendingQuestion.reset();
    if (c.clearPlan) s.plan.reset();
    if (c.clearStateMetadata) s.stateMetadata.reset();
    if (c.clearSubagentStatus) s.subagentStatus.reset();
    if (c.clearSubagentTool) s.subagentTool.reset();

    // Looks at the agent type given in this change, not the one already held. With "plan" pending,
    // a change that gives "plan" ends the wait, while one that gives another type or none leaves
    // it pending.
    if (pendingAgentType && c.currentAgentType && *c.currentAgentType == pendingAgentType->wireValue()) {
        s.pendingAgentType.reset();
    }
    return s;
}

bool GoAgentSessionState::isWaitingForSubagents() const {
    if (!isConnected || !workerConnected || runtimeStatus != SessionRuntimeStatus::idle ||
        agentStatus == AgentStatus::compacting || pendingQuestion) {
        return false;
    }
    // The map is dereferenced unchecked, so the pointer must never be null. It starts as an empty
    // map, and copyWith ignores a null one, which keeps this true.
    for (const auto& [id, subagent] : *subagentRuntimeStates) {
        if (subagent.isRunning()) return true;
    }
    return false;
}

}  // namespace vondi
