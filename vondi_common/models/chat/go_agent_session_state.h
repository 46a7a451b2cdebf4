#pragma once

// Everything one agent chat session shows: the server session, the
// transcript, the turn under way, connection and worker flags, usage,
// subagents and the board. Immutable: every change is a copyWith, and holders
// replace the state whole. Lists and maps are pointers to const so that
// selectors can tell a changed list from an unchanged one by identity; the
// part lists, changed on every streamed part, are persistent lists that
// share their unchanged chunks with the state before.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_payloads.h"
#include "vondi_common/models/chat/agent_session.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/utils/big_int.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/ordered_map.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The connection phase the chat panel shows.
class GoAgentSessionPhase {
public:
    enum Value : std::uint8_t {
        idle,
        creatingSession,
        sessionCreated,
        connectingStream,
        streamConnected,
        ready,
        reconnecting,
        disconnected,
        workerOffline,
        // Shown as a session error; nothing in the runtime enters it itself.
        sessionError,
    };
    constexpr GoAgentSessionPhase(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // "GoAgentSessionPhase.ready"
    std::string toString() const;

private:
    Value v_;
};

// Subagent session id to its runtime state, in the order first reported.
using SubagentRuntimeStates = OrderedMap<std::string, SubagentRuntimeState>;
using SharedTokenCounters = std::shared_ptr<const TokenCounters>;
using SharedSubagentStates = std::shared_ptr<const SubagentRuntimeStates>;

struct GoAgentSessionStateChanges;

struct GoAgentSessionState {
    std::optional<AgentSession> session;
    SharedList<ChatMessage> messages = makeSharedList<ChatMessage>({});
    bool isConnected = false;
    bool workerConnected = false;
    GoAgentSessionPhase phase = GoAgentSessionPhase::idle;
    SessionRuntimeStatus runtimeStatus = SessionRuntimeStatus::unknown;
    std::string streamingMessage;
    std::int64_t streamFoldOffset = 0;
    bool streamFoldValid = false;
    bool isStreaming = false;
    PartList streamingParts = makePersistentVector<Part>({});
    PartList toolTimelineParts = makePersistentVector<Part>({});
    std::optional<std::string> currentReasoning;
    std::shared_ptr<const PendingQuestion> pendingQuestion;
    AgentStatus agentStatus = AgentStatus::idle;
    std::optional<std::string> currentTool;
    std::optional<std::string> currentToolContext;
    std::optional<std::string> error;
    SseConnectionStatus connectionStatus = SseConnectionStatus::disconnected;
    std::string currentAgentType = "build";
    std::string currentModelName;
    // Set only when the state is made; see copyWith.
    std::optional<AgentType> pendingAgentType;
    SharedTokenCounters tokenUsage;
    std::optional<GoAgentContextUsage> contextUsage;
    std::int64_t llmInputTokens = 0;
    std::int64_t llmOutputTokens = 0;
    std::int64_t currentContextTokens = 0;
    std::string currentContextSource;
    std::int64_t contextLimit = 0;
    double cumulativeCostUsd = 0.0;
    std::int64_t compactionThresholdTokens = 0;
    SharedJson stateMetadata;
    bool isSubagentActive = false;
    std::optional<std::string> subagentTool;
    std::optional<std::string> subagentStatus;
    SharedSubagentStates subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>();
    std::optional<DateTime> lastSseEventTime;
    bool autoAnswer = false;
    BigInt stateVersion;
    bool stateLoaded = false;
    SharedList<GoAgentTodoItem> todos = makeSharedList<GoAgentTodoItem>({});
    std::optional<GoAgentPlanSummary> plan;
    std::optional<GoAgentGoalSummary> goal;
    SharedList<GoAgentMcpServer> mcpServers = makeSharedList<GoAgentMcpServer>({});
    SharedList<GoAgentLspServer> lspServers = makeSharedList<GoAgentLspServer>({});
    std::optional<WorkspaceChangedEventData> workspaceChange;

    // A new state: given values replace fields (none keeps the old one), a
    // clear flag sets its field to none and wins over a value given with it.
    // The pending agent type goes once the given currentAgentType is its wire value.
    GoAgentSessionState copyWith(const GoAgentSessionStateChanges& changes) const;

    // The server session is running, queued or waiting.
    bool isProcessing() const { return runtimeStatus.isOccupied(); }
    // Connected, with a worker, idle and not compacting, no question open,
    // and at least one subagent running.
    bool isWaitingForSubagents() const;
};

// copyWith's named values: an empty optional or a null pointer is "not given".
struct GoAgentSessionStateChanges {
    std::optional<AgentSession> session;
    SharedList<ChatMessage> messages;
    std::optional<bool> isConnected;
    std::optional<bool> workerConnected;
    std::optional<GoAgentSessionPhase> phase;
    std::optional<SessionRuntimeStatus> runtimeStatus;
    std::optional<std::string> streamingMessage;
    std::optional<std::int64_t> streamFoldOffset;
    std::optional<bool> streamFoldValid;
    std::optional<bool> isStreaming;
    PartList streamingParts;
    PartList toolTimelineParts;
    std::optional<std::string> currentReasoning;
    std::shared_ptr<const PendingQuestion> pendingQuestion;
    std::optional<AgentStatus> agentStatus;
    std::optional<std::string> currentTool;
    std::optional<std::string> currentToolContext;
    std::optional<std::string> error;
    std::optional<SseConnectionStatus> connectionStatus;
    std::optional<std::string> currentAgentType;
    std::optional<std::string> currentModelName;
    SharedTokenCounters tokenUsage;
    std::optional<GoAgentContextUsage> contextUsage;
    std::optional<std::int64_t> llmInputTokens;
    std::optional<std::int64_t> llmOutputTokens;
    std::optional<std::int64_t> currentContextTokens;
    std::optional<std::string> currentContextSource;
    std::optional<std::int64_t> contextLimit;
    std::optional<double> cumulativeCostUsd;
    std::optional<std::int64_t> compactionThresholdTokens;
    SharedJson stateMetadata;
    std::optional<bool> isSubagentActive;
    std::optional<std::string> subagentTool;
    std::optional<std::string> subagentStatus;
    SharedSubagentStates subagentRuntimeStates;
    std::optional<DateTime> lastSseEventTime;
    std::optional<bool> autoAnswer;
    std::optional<BigInt> stateVersion;
    std::optional<bool> stateLoaded;
    SharedList<GoAgentTodoItem> todos;
    std::optional<GoAgentPlanSummary> plan;
    std::optional<GoAgentGoalSummary> goal;
    SharedList<GoAgentMcpServer> mcpServers;
    SharedList<GoAgentLspServer> lspServers;
    std::optional<WorkspaceChangedEventData> workspaceChange;

    bool clearCurrentReasoning = false;
    bool clearCurrentTool = false;
    bool clearCurrentToolContext = false;
    bool clearError = false;
    bool clearGoal = false;
    bool clearPendingQuestion = false;
    bool clearPlan = false;
    bool clearStateMetadata = false;
    bool clearSubagentStatus = false;
    bool clearSubagentTool = false;
};

}  // namespace vondi
