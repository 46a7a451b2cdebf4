#pragma once

// The small records of an agent session that the decoder, the state reply,
// the REST client and the session state share.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_trigger_state.h"
#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class Json;

class PendingQuestionSource {
public:
    enum Value : std::uint8_t { askUser, permission };
    constexpr PendingQuestionSource(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const { return v_ == askUser ? "askUser" : "permission"; }
    // "PendingQuestionSource.askUser"
    std::string toString() const { return "PendingQuestionSource." + std::string(name()); }

private:
    Value v_;
};

struct PermissionMeta {
    std::string permissionId;
    // What an "Always allow" answer would store; empty when none was suggested.
    std::string suggestedRule;
};

// A question the agent waits on (or a permission request). Holders keep it
// behind a pointer: it is compared by identity.
struct PendingQuestion {
    std::string id;
    std::string question;
    std::optional<std::vector<std::string>> options;
    bool multiSelect = false;
    std::optional<std::string> header;
    std::optional<std::string> context;
    PendingQuestionSource source = PendingQuestionSource::askUser;
    std::optional<PermissionMeta> permission;

    // Source askUser; a member of the wrong JSON type raises TypeError.
    static PendingQuestion fromJson(const Json& json);
};

// Whether a lifecycle word (trimmed, any case) ends a background task:
// completed, failed or cancelled, and the raw forms complete, error, canceled.
bool isTerminalBackgroundTaskState(std::string_view state);

struct SubagentRuntimeState {
    std::string backgroundTaskId;
    std::string subagentSessionId;
    std::optional<std::string> description;
    std::optional<std::string> agentType;
    std::optional<std::string> promptName;
    std::optional<std::string> teammateId;
    SessionRuntimeStatus runtimeStatus = SessionRuntimeStatus::unknown;
    std::string lifecycleState;
    std::int64_t progress = 0;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> lastActivityAt;
    std::optional<DateTime> completedAt;
    std::optional<std::string> currentTool;
    std::optional<DateTime> firstSeenAt;
    std::optional<DateTime> lastObservedAt;
    bool resultAvailable = false;
    std::optional<std::string> resultPreview;
    std::optional<std::string> error;

    bool isRunning() const { return runtimeStatus == SessionRuntimeStatus::running; }
    bool isTerminal() const { return isTerminalBackgroundTaskState(lifecycleState); }
};

// One element of the server's subagent roster.
struct SubagentRosterEntry {
    std::string subagentSessionId;
    std::optional<std::string> teammateId;
    std::optional<std::string> agentType;
    std::optional<std::string> promptName;
    SessionRuntimeStatus status = SessionRuntimeStatus::unknown;
    std::optional<std::string> taskStatus;
    std::optional<std::string> backgroundTaskId;
    std::optional<std::string> resultPreview;
    std::optional<std::string> error;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    // Texts trimmed, blank ones none; a non-text raises TypeError.
    static SubagentRosterEntry fromJson(const Json& json);
};

// The server's breakdown of the context window.
struct GoAgentContextUsage {
    std::int64_t systemPromptTokens = 0;
    std::int64_t promptTokens = 0;
    std::int64_t customAgentTokens = 0;
    std::int64_t memoryFileTokens = 0;
    std::int64_t categoryPromptTokens = 0;
    std::int64_t dynamicContextTokens = 0;
    std::int64_t toolSchemaTokens = 0;
    std::int64_t mcpToolSchemaTokens = 0;
    std::int64_t deferredToolTokens = 0;
    std::int64_t messageTokens = 0;
    std::int64_t totalTokens = 0;
    std::int64_t freeTokens = 0;
    std::int64_t contextLimit = 0;
    std::int64_t compactionThresholdTokens = 0;
    std::int64_t messageCount = 0;
    std::int64_t toolCount = 0;
    std::int64_t mcpToolCount = 0;
    std::vector<std::string> promptNames;
    bool estimated = false;

    static GoAgentContextUsage fromJson(const Json& json);
};

struct GoAgentGoalSummary {
    std::string objective;
    std::string status;
    std::string pauseReason;
    std::string blocker;

    static GoAgentGoalSummary fromJson(const Json& json);
};

struct GoAgentPlanSummary {
    std::string id;
    std::string name;
    std::string objective;
    std::string status;
    std::string markdown;
    std::int64_t completed = 0;
    std::int64_t total = 0;

    static GoAgentPlanSummary fromJson(const Json& json);
};

struct GoAgentMcpServer {
    std::string serverId;
    // "connecting", "ready" or "failed".
    std::string status;
    std::int64_t toolCount = 0;
    std::optional<std::string> error;

    // Same server; the error is cleared, replaced, or kept when none is given.
    GoAgentMcpServer copyWith(std::string newStatus, std::int64_t newToolCount,
                              std::optional<std::string> newError = std::nullopt, bool clearError = false) const;
};

struct GoAgentLspServer {
    std::string serverId;
    // "installing" or "ready".
    std::string status;

    GoAgentLspServer copyWith(std::string newStatus) const { return {serverId, std::move(newStatus)}; }
};

// The payload of a "chat_trigger_updated" event.
struct ChatTriggerStateEventData {
    std::string id;
    // None when the server sent a state this client does not know (a warning is logged).
    std::optional<AgentTriggerState> state;

    static ChatTriggerStateEventData fromJson(const Json& json);
};

}  // namespace vondi
