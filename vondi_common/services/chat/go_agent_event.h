#pragma once

// One event of the agent's stream, decoded from its name and JSON data, with
// the payload records that only events carry.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_payloads.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/services/chat/go_agent_event_type.h"
#include "vondi_common/utils/big_int.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One session working on an assessment.
struct AssessmentStatusEvent {
    std::string sessionId;
    std::string status;

    static AssessmentStatusEvent fromJson(const Json& json);
};

// Records of an assessment that the agent changed.
struct AssessmentEntityChangedEventData {
    std::string assessmentId;
    std::string entityType;
    std::string action;
    std::vector<std::string> entityIds;

    static AssessmentEntityChangedEventData fromJson(const Json& json);
};

// Progress of the analysis of one photo.
struct ImageAnalysisEventData {
    std::string imageId;
    std::string analysisType;
    std::string status;

    static ImageAnalysisEventData fromJson(const Json& json);
};

// A permission the agent asks the user for.
struct PermissionRequestPayload {
    std::string id;
    std::string kind;
    // An object; empty when none was sent.
    SharedJson data;
    std::string suggestedRule;

    static PermissionRequestPayload fromJson(const Json& json);
};

// How a permission request was decided.
struct PermissionResultPayload {
    std::string id;
    std::string decision;

    static PermissionResultPayload fromJson(const Json& json);
};

// The state of a background task, read from the event's task metadata
// ("state" → "metadata"); it never fails.
struct BackgroundTaskEventData {
    std::string backgroundTaskId;
    std::string subagentSessionId;
    std::optional<std::string> description;
    std::optional<std::string> agentType;
    std::optional<std::string> promptName;
    std::optional<std::string> teammateId;
    std::optional<std::string> state;
    std::optional<std::int64_t> progress;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> lastActivityAt;
    std::optional<DateTime> completedAt;
    std::optional<std::string> currentTool;
    bool resultAvailable = false;
    std::optional<std::string> resultPreview;
    std::optional<std::string> error;

    static BackgroundTaskEventData fromJson(const Json& json);
};

// A finished compaction of the conversation context.
struct CompactionEventData {
    std::int64_t originalCount = 0;
    std::int64_t compactedCount = 0;
    std::int64_t currentContextTokens = 0;
    std::string summary;

    static CompactionEventData fromJson(const Json& json);
};

// One decoded event of the agent's stream. Fields other than the common four
// (type, sessionId, sequence, timestamp) are set only by the event types
// that carry them.
struct GoAgentEvent {
    GoAgentEventType type = GoAgentEventType::stateUpdate;
    std::string sessionId;
    std::optional<std::string> subagentSessionId;
    std::int64_t sequence = 0;
    std::optional<std::string> content;
    std::optional<Part> part;
    std::optional<ToolPartData> toolCall;
    SharedJson toolResult;
    std::optional<SessionRuntimeStatus> status;
    std::shared_ptr<const PendingQuestion> question;
    std::optional<std::string> error;
    std::optional<std::string> finishReason;
    std::optional<AgentType> agentType;
    std::optional<TokenCounters> tokenUsage;
    std::optional<std::int64_t> lastInputTokens;
    std::optional<std::int64_t> lastOutputTokens;
    std::optional<std::int64_t> compactionThresholdTokens;
    std::optional<BigInt> stateVersion;
    SharedJson stateDiff;
    std::optional<std::int64_t> streamOffset;
    // The whole data object of snapshot and chat-sync events.
    SharedJson payload;
    std::optional<std::string> newStatus;
    std::optional<std::string> subState;
    std::optional<CompactionEventData> compaction;
    std::optional<PermissionRequestPayload> permission;
    std::optional<PermissionResultPayload> permissionResult;
    std::optional<bool> workerConnected;
    std::optional<std::string> serverId;
    std::optional<std::int64_t> toolCount;
    std::optional<std::string> mcpError;
    std::optional<ImageAnalysisEventData> imageAnalysis;
    std::optional<AssessmentEntityChangedEventData> entityChange;
    std::optional<std::vector<AssessmentStatusEvent>> peerStatuses;
    std::optional<WorkspaceChangedEventData> workspaceChange;
    std::optional<ChatTriggerStateEventData> chatTrigger;
    std::optional<BackgroundTaskEventData> backgroundTask;
    DateTime timestamp;

    // eventName from the "event:" line, data the decoded JSON object,
    // sequence from the "id:" line. Throws TypeError for a value of the wrong
    // JSON type, FormatException for a "snapshot" without a sessions list; an
    // unknown name gives stateUpdate with a warning.
    static GoAgentEvent fromSseData(const std::string& eventName, const Json& data, std::int64_t sequence);
};

}  // namespace vondi
