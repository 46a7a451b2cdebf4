#include "vondi_common/services/chat/go_agent_event.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_call_numbers.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace vondi {

namespace agent_event_detail {
namespace {

constexpr std::array<std::string_view, goAgentEventTypeCount> kTypeNames = {
    "connected",
    "disconnected",
    "token",
    "part",
    "thinking",
    "toolCall",
    "toolResult",
    "stateUpdate",
    "runCompleted",
    "userMessage",
    "clearChat",
    "stateChanged",
    "transcriptSnapshot",
    "boardSnapshot",
    "subagentsSnapshot",
    "runtimeSnapshot",
    "chatChanged",
    "chatResetRequired",
    "statusChanged",
    "compaction",
    "backgroundTaskCreated",
    "backgroundTaskStarted",
    "backgroundTaskCompleted",
    "backgroundTaskFailed",
    "backgroundTaskCancelled",
    "backgroundTaskEvent",
    "question",
    "questionAnswered",
    "questionTimeout",
    "permissionRequest",
    "permissionResult",
    "todosUpdated",
    "mcpConnecting",
    "mcpReady",
    "mcpFailed",
    "lspInstalling",
    "lspReady",
    "imageAnalysis",
    "assessmentEntityChanged",
    "peerStatusSnapshot",
    "peerStatus",
    "workspaceChanged",
    "chatTriggerUpdated",
    "complete",
    "error",
    "heartbeat",
    "close",
};


// The rows of the name table: several names may share one.
enum class Row {
    connected, token, part, thinking, toolCall, toolResult, stateUpdate, runCompleted, userMessage, clearChat,
    stateChanged, transcriptSnapshot, boardSnapshot, subagentsSnapshot, runtimeSnapshot, chatChanged,
    chatResetRequired, statusChanged, compaction, question, questionAnswered, questionTimeout, complete, error,
    heartbeat, close, todosUpdated, backgroundTaskCreated, backgroundTaskStarted, backgroundTaskCompleted,
    backgroundTaskFailed, backgroundTaskCancelled, backgroundTaskEvent, permissionRequest, permissionResult,
    mcpConnecting, mcpReady, mcpFailed, lspInstalling, lspReady, imageAnalysis, assessmentEntityChanged,
    workspaceChanged, chatTriggerUpdated, snapshot, peerStatus,
};

const std::unordered_map<std::string_view, Row>& rowsByName() {
    static const std::unordered_map<std::string_view, Row> rows = {
        {"connected", Row::connected},
        {"token", Row::token},
        {"part", Row::part},
        {"part_created", Row::part},
        {"part_updated", Row::part},
        {"part_completed", Row::part},
        {"part.created", Row::part},
        {"part.updated", Row::part},
        {"part.completed", Row::part},
        {"thinking", Row::thinking},
        {"tool_call", Row::toolCall},
        {"tool_result", Row::toolResult},
        {"state_update", Row::stateUpdate},
        {"run_completed", Row::runCompleted},
        {"user_message", Row::userMessage},
        {"clear_chat", Row::clearChat},
        {"state_changed", Row::stateChanged},
        {"transcript.snapshot", Row::transcriptSnapshot},
        {"board.snapshot", Row::boardSnapshot},
        {"subagents.snapshot", Row::subagentsSnapshot},
        {"runtime.snapshot", Row::runtimeSnapshot},
        {"chat.changed", Row::chatChanged},
        {"chat.reset_required", Row::chatResetRequired},
        {"status_changed", Row::statusChanged},
        {"compaction", Row::compaction},
        {"question", Row::question},
        {"question_answered", Row::questionAnswered},
        {"question_timeout", Row::questionTimeout},
        {"complete", Row::complete},
        {"error", Row::error},
        {"heartbeat", Row::heartbeat},
        {"close", Row::close},
        {"todos_updated", Row::todosUpdated},
        {"background_task_created", Row::backgroundTaskCreated},
        {"background_task_started", Row::backgroundTaskStarted},
        {"background_task_completed", Row::backgroundTaskCompleted},
        {"background_task_failed", Row::backgroundTaskFailed},
        {"background_task_cancelled", Row::backgroundTaskCancelled},
        {"background_task_event", Row::backgroundTaskEvent},
        {"permission_request", Row::permissionRequest},
        {"permission_result", Row::permissionResult},
        {"mcp_connecting", Row::mcpConnecting},
        {"mcp_ready", Row::mcpReady},
        {"mcp_failed", Row::mcpFailed},
        {"lsp_installing", Row::lspInstalling},
        {"lsp_ready", Row::lspReady},
        {"image_analysis", Row::imageAnalysis},
        {"assessment_entity_changed", Row::assessmentEntityChanged},
        {"workspace_changed", Row::workspaceChanged},
        {"chat_trigger_updated", Row::chatTriggerUpdated},
        {"snapshot", Row::snapshot},
        {"peer_status", Row::peerStatus},
    };
    return rows;
}

std::string textOrEmpty(const Json& json, std::string_view key) { return optionalText(json, key).value_or(""); }

// "object" rule: the member when it is an object, none for null or absent.
const Json* optionalObject(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (value && !value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", key);
    return value;
}

const Json* optionalList(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (value && !value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
    return value;
}

// "integer" rule: a number without a fraction, of any width.
void requireInteger(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (value && !value->is_number_integer() && !(value->is_number_float() && value->bigIntegerDigits())) {
        throwWrongType(*value, "int?", key);
    }
}

// "number" rule, truncated toward zero; a real outside 64 bits gives none.
std::optional<std::int64_t> truncatedNumber(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throwWrongType(*value, "num?", key);
    return truncatedWholeNumber(*value);
}

SharedJson sharedObject(const Json* value) { return value ? makeSharedJson(*value) : nullptr; }

std::shared_ptr<const PendingQuestion> questionOf(const Json* value) {
    if (!value) return nullptr;
    return std::make_shared<const PendingQuestion>(PendingQuestion::fromJson(*value));
}

// "metadata" inside "state": none when "state" is no object; an object
// "state" must hold an object or null there.
const Json* serverMetadata(const Json& data) {
    const Json* state = data.findMember("state");
    if (!state || !state->is_object()) return nullptr;
    return optionalObject(*state, "metadata");
}

// The first non-null of source's and data's camelCase and snake_case keys;
// each place read must hold a text or null.
std::optional<std::string> statusField(const Json& source, const Json& data, std::string_view camel,
                                       std::string_view snake) {
    for (const auto& [object, key] : {std::pair{&source, camel}, std::pair{&source, snake}, std::pair{&data, camel},
                                      std::pair{&data, snake}}) {
        if (auto text = optionalText(*object, key)) return text;
    }
    return std::nullopt;
}

// The first of two keys that holds a value.
const Json* firstPresent(const Json& json, std::string_view first, std::string_view second) {
    if (const Json* value = presentMember(json, first)) return value;
    return presentMember(json, second);
}

std::optional<DateTime> timestampOf(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value) return std::nullopt;
    return parseChatTimestamp(*value);
}

}  // namespace
}  // namespace agent_event_detail

std::string_view goAgentEventTypeName(GoAgentEventType type) { return agent_event_detail::kTypeNames.at(static_cast<std::size_t>(type)); }

std::string toString(GoAgentEventType type) { return "GoAgentEventType." + std::string(goAgentEventTypeName(type)); }

AssessmentStatusEvent AssessmentStatusEvent::fromJson(const Json& json) {
    requireObject(json);
    return {agent_event_detail::textOrEmpty(json, "session_id"), agent_event_detail::textOrEmpty(json, "status")};
}

AssessmentEntityChangedEventData AssessmentEntityChangedEventData::fromJson(const Json& json) {
    requireObject(json);
    AssessmentEntityChangedEventData data;
    data.assessmentId = agent_event_detail::textOrEmpty(json, "assessmentId");
    data.entityType = agent_event_detail::textOrEmpty(json, "entityType");
    data.action = agent_event_detail::textOrEmpty(json, "action");
    if (const Json* ids = agent_event_detail::optionalList(json, "entityIds")) {
        for (const Json& id : *ids) data.entityIds.push_back(id.is_string() ? id.get<std::string>() : id.dump());
    }
    return data;
}

ImageAnalysisEventData ImageAnalysisEventData::fromJson(const Json& json) {
    requireObject(json);
    optionalText(json, "assessmentId");
    return {agent_event_detail::textOrEmpty(json, "imageId"), agent_event_detail::textOrEmpty(json, "analysisType"),
            agent_event_detail::textOrEmpty(json, "status")};
}

PermissionRequestPayload PermissionRequestPayload::fromJson(const Json& json) {
    requireObject(json);
    PermissionRequestPayload payload;
    payload.id = agent_event_detail::textOrEmpty(json, "id");
    payload.kind = agent_event_detail::textOrEmpty(json, "kind");
    const Json* data = agent_event_detail::optionalObject(json, "data");
    payload.data = makeSharedJson(data ? *data : Json::object());
    payload.suggestedRule = agent_event_detail::textOrEmpty(json, "suggested_rule");
    return payload;
}

PermissionResultPayload PermissionResultPayload::fromJson(const Json& json) {
    requireObject(json);
    optionalText(json, "rule");
    return {agent_event_detail::textOrEmpty(json, "id"), agent_event_detail::textOrEmpty(json, "decision")};
}

BackgroundTaskEventData BackgroundTaskEventData::fromJson(const Json& json) {
    static const Json none = Json::object();
    const Json* metadata = &none;
    if (const Json* state = json.is_object() ? json.findMember("state") : nullptr; state && state->is_object()) {
        if (const Json* inner = state->findMember("metadata"); inner && inner->is_object()) metadata = inner;
    }
    const Json& m = *metadata;
    BackgroundTaskEventData data;
    data.backgroundTaskId = stringFromJson(agent_event_detail::firstPresent(m, "background_task_id", "task_id"));
    data.subagentSessionId = stringFromJson(m.findMember("subagent_session_id"));
    if (data.subagentSessionId.empty() && !data.backgroundTaskId.empty()) {
        data.subagentSessionId = "subagent_" + data.backgroundTaskId;
    }
    data.description = nullableStringFromJson(m.findMember("description"));
    data.agentType = nullableStringFromJson(m.findMember("agent_type"));
    data.promptName = nullableStringFromJson(m.findMember("prompt_name"));
    data.teammateId = nullableStringFromJson(m.findMember("teammate_id"));
    data.state = nullableStringFromJson(m.findMember("state"));
    if (const Json* progress = m.findMember("progress")) data.progress = intFromJson(progress);
    data.createdAt = agent_event_detail::timestampOf(m, "created_at");
    data.startedAt = agent_event_detail::timestampOf(m, "started_at");
    data.lastActivityAt = agent_event_detail::timestampOf(m, "last_activity_at");
    data.completedAt = agent_event_detail::timestampOf(m, "completed_at");
    data.currentTool = nullableStringFromJson(agent_event_detail::firstPresent(m, "current_tool", "currentTool"));
    data.resultAvailable = boolFromJson(agent_event_detail::firstPresent(m, "result_available", "resultAvailable"));
    data.resultPreview = nullableStringFromJson(agent_event_detail::firstPresent(m, "result_preview", "resultPreview"));
    data.error = nullableStringFromJson(m.findMember("error"));
    return data;
}

CompactionEventData CompactionEventData::fromJson(const Json& json) {
    requireObject(json);
    optionalText(json, "model_name");
    CompactionEventData data;
    data.originalCount = intFromJson(json.findMember("original_count"));
    data.compactedCount = intFromJson(json.findMember("compacted_count"));
    data.currentContextTokens = intFromJson(json.findMember("current_context_tokens"));
    data.summary = std::string(trimWhitespace(agent_event_detail::textOrEmpty(json, "summary")));
    return data;
}

GoAgentEvent GoAgentEvent::fromSseData(const std::string& eventName, const Json& data, std::int64_t sequence) {
    namespace d = agent_event_detail;
    using Row = d::Row;
    requireObject(data);
    GoAgentEvent event;
    event.sessionId = d::textOrEmpty(data, "session_id");
    event.sequence = sequence;
    const Json* stamp = data.findMember("timestamp");
    std::optional<DateTime> when;
    if (stamp && (stamp->is_number() || stamp->is_string())) when = parseChatTimestamp(*stamp);
    event.timestamp = when ? *when : DateTime::now();

    const auto& rows = d::rowsByName();
    const auto found = rows.find(eventName);
    if (found == rows.end()) {
        logWarning("Unknown SSE event type: " + eventName);
        event.type = GoAgentEventType::stateUpdate;
        return event;
    }
    const Row row = found->second;
    const auto setType = [&](GoAgentEventType type) { event.type = type; };
    switch (row) {
    case Row::connected: {
        setType(GoAgentEventType::connected);
        if (const Json* usage = data.findMember("token_usage"); usage && usage->is_object()) {
            event.tokenUsage = parseTokenUsage(*usage);
        }
        event.status = SessionRuntimeStatus::fromString(optionalText(data, "status"));
        event.agentType = AgentType::fromString(optionalText(data, "agent_type"));
        const auto fromUsage = [&](const char* key) -> std::optional<std::int64_t> {
            if (!event.tokenUsage) return std::nullopt;
            auto it = event.tokenUsage->find(key);
            if (it == event.tokenUsage->end()) return std::nullopt;
            return it->second;
        };
        const std::int64_t input = intFromJson(data.findMember("llm_input_tokens"));
        event.lastInputTokens = input != 0 ? std::optional<std::int64_t>(input) : fromUsage("last_input_tokens");
        const std::int64_t output = intFromJson(data.findMember("llm_output_tokens"));
        event.lastOutputTokens = output != 0 ? std::optional<std::int64_t>(output) : fromUsage("last_output_tokens");
        event.compactionThresholdTokens = intFromJson(data.findMember("compaction_threshold_tokens"));
        if (const Json* version = presentMember(data, "state_version")) {
            if (!version->is_number()) throwWrongType(*version, "num?", "state_version");
            event.stateVersion = BigInt::fromJson(*version);
        }
        event.workerConnected = optionalBool(data, "worker_connected");
        d::requireInteger(data, "message_count");
        optionalText(data, "worker_kind");
        optionalText(data, "worker_id");
        optionalText(data, "worker_network_id");
        d::optionalList(data, "worker_capabilities");
        break;
    }
    case Row::token:
        setType(GoAgentEventType::token);
        event.content = optionalText(data, "content");
        event.streamOffset = d::truncatedNumber(data, "stream_offset");
        break;
    case Row::part:
        setType(GoAgentEventType::part);
        if (const Json* part = d::optionalObject(data, "part")) event.part = Part::fromJson(*part);
        break;
    case Row::thinking:
        setType(GoAgentEventType::thinking);
        event.content = optionalText(data, "content");
        break;
    case Row::toolCall:
        setType(GoAgentEventType::toolCall);
        if (const Json* call = d::optionalObject(data, "tool_call")) event.toolCall = ToolPartData::fromJson(*call);
        break;
    case Row::toolResult:
        setType(GoAgentEventType::toolResult);
        event.toolResult = d::sharedObject(d::optionalObject(data, "tool_result"));
        break;
    case Row::stateUpdate:
        setType(GoAgentEventType::stateUpdate);
        if (const Json* state = data.findMember("state"); state && state->is_object()) {
            optionalText(*state, "status");
            optionalText(*state, "current_tool");
            d::optionalObject(*state, "metadata");
        }
        break;
    case Row::runCompleted: setType(GoAgentEventType::runCompleted); break;
    case Row::userMessage:
        setType(GoAgentEventType::userMessage);
        event.content = optionalText(data, "content");
        optionalText(data, "message_id");
        optionalText(data, "admission_id");
        optionalText(data, "request_id");
        break;
    case Row::clearChat: setType(GoAgentEventType::clearChat); break;
    case Row::stateChanged:
        setType(GoAgentEventType::stateChanged);
        if (auto content = optionalText(data, "content")) event.stateVersion = BigInt::parse(trimWhitespace(*content));
        event.stateDiff = d::sharedObject(d::optionalObject(data, "state_diff"));
        break;
    case Row::transcriptSnapshot:
    case Row::boardSnapshot:
    case Row::subagentsSnapshot:
    case Row::runtimeSnapshot:
    case Row::chatChanged:
    case Row::chatResetRequired:
        setType(row == Row::transcriptSnapshot  ? GoAgentEventType::transcriptSnapshot
                : row == Row::boardSnapshot     ? GoAgentEventType::boardSnapshot
                : row == Row::subagentsSnapshot ? GoAgentEventType::subagentsSnapshot
                : row == Row::runtimeSnapshot   ? GoAgentEventType::runtimeSnapshot
                : row == Row::chatChanged       ? GoAgentEventType::chatChanged
                                                : GoAgentEventType::chatResetRequired);
        event.payload = makeSharedJson(data);
        break;
    case Row::statusChanged: {
        setType(GoAgentEventType::statusChanged);
        const Json* nested = data.findMember("status_changed");
        const Json& source = nested && nested->is_object() ? *nested : data;
        event.newStatus = d::statusField(source, data, "newStatus", "new_status");
        event.subState = d::statusField(source, data, "subState", "sub_state");
        d::statusField(source, data, "oldStatus", "old_status");
        event.subagentSessionId = nullableStringFromJson(data.findMember("subagent_session_id"));
        break;
    }
    case Row::compaction: {
        setType(GoAgentEventType::compaction);
        const Json* nested = data.findMember("compaction");
        event.compaction = CompactionEventData::fromJson(nested && nested->is_object() ? *nested : data);
        break;
    }
    case Row::question:
    case Row::questionTimeout:
        setType(row == Row::question ? GoAgentEventType::question : GoAgentEventType::questionTimeout);
        event.question = d::questionOf(d::optionalObject(data, "question"));
        break;
    case Row::questionAnswered: {
        setType(GoAgentEventType::questionAnswered);
        if (const Json* question = data.findMember("question"); question && question->is_object()) {
            event.question = d::questionOf(question);
        }
        if (!optionalText(data, "answer")) optionalText(data, "content");
        break;
    }
    case Row::complete:
        setType(GoAgentEventType::complete);
        event.finishReason = optionalText(data, "finish_reason");
        break;
    case Row::error:
        setType(GoAgentEventType::error);
        event.error = optionalText(data, "error");
        break;
    case Row::heartbeat: setType(GoAgentEventType::heartbeat); break;
    case Row::close: setType(GoAgentEventType::close); break;
    case Row::todosUpdated:
        setType(GoAgentEventType::todosUpdated);
        if (const Json* state = data.findMember("state"); state && state->is_object()) {
            d::optionalObject(*state, "metadata");
        }
        if (const Json* todos = data.findMember("todos"); todos && todos->is_array()) {
            for (const Json& todo : *todos) {
                if (todo.is_object()) GoAgentTodoItem::fromJson(todo);
            }
        }
        break;
    case Row::backgroundTaskCreated:
    case Row::backgroundTaskStarted:
    case Row::backgroundTaskCompleted:
    case Row::backgroundTaskFailed:
    case Row::backgroundTaskCancelled:
    case Row::backgroundTaskEvent:
        setType(row == Row::backgroundTaskCreated     ? GoAgentEventType::backgroundTaskCreated
                : row == Row::backgroundTaskStarted   ? GoAgentEventType::backgroundTaskStarted
                : row == Row::backgroundTaskCompleted ? GoAgentEventType::backgroundTaskCompleted
                : row == Row::backgroundTaskFailed    ? GoAgentEventType::backgroundTaskFailed
                : row == Row::backgroundTaskCancelled ? GoAgentEventType::backgroundTaskCancelled
                                                      : GoAgentEventType::backgroundTaskEvent);
        event.content = optionalText(data, "content");
        event.backgroundTask = BackgroundTaskEventData::fromJson(data);
        break;
    case Row::permissionRequest:
        setType(GoAgentEventType::permissionRequest);
        if (const Json* p = d::optionalObject(data, "permission")) event.permission = PermissionRequestPayload::fromJson(*p);
        break;
    case Row::permissionResult:
        setType(GoAgentEventType::permissionResult);
        if (const Json* p = d::optionalObject(data, "permission_result")) {
            event.permissionResult = PermissionResultPayload::fromJson(*p);
        }
        break;
    case Row::mcpConnecting:
    case Row::mcpReady:
    case Row::mcpFailed:
    case Row::lspInstalling:
    case Row::lspReady: {
        const Json* metadata = d::serverMetadata(data);
        if (metadata) event.serverId = optionalText(*metadata, "server_id");
        if (row == Row::mcpConnecting) setType(GoAgentEventType::mcpConnecting);
        if (row == Row::mcpReady) {
            setType(GoAgentEventType::mcpReady);
            event.toolCount = metadata ? intFromJson(metadata->findMember("tool_count")) : 0;
        }
        if (row == Row::mcpFailed) {
            setType(GoAgentEventType::mcpFailed);
            if (metadata) event.mcpError = optionalText(*metadata, "error");
        }
        if (row == Row::lspInstalling || row == Row::lspReady) {
            setType(row == Row::lspInstalling ? GoAgentEventType::lspInstalling : GoAgentEventType::lspReady);
            event.content = optionalText(data, "content");
        }
        break;
    }
    case Row::imageAnalysis:
        setType(GoAgentEventType::imageAnalysis);
        event.imageAnalysis = ImageAnalysisEventData::fromJson(data);
        break;
    case Row::assessmentEntityChanged:
        setType(GoAgentEventType::assessmentEntityChanged);
        event.entityChange = AssessmentEntityChangedEventData::fromJson(data);
        break;
    case Row::workspaceChanged:
        setType(GoAgentEventType::workspaceChanged);
        event.workspaceChange = WorkspaceChangedEventData::fromJson(data);
        break;
    case Row::chatTriggerUpdated: {
        setType(GoAgentEventType::chatTriggerUpdated);
        const Json* trigger = d::optionalObject(data, "chat_trigger");
        event.chatTrigger = ChatTriggerStateEventData::fromJson(trigger ? *trigger : Json::object());
        break;
    }
    case Row::snapshot: {
        setType(GoAgentEventType::peerStatusSnapshot);
        const Json* sessions = data.findMember("sessions");
        if (!sessions || !sessions->is_array()) {
            throw FormatException("snapshot payload must carry a sessions list, got " +
                                  jsonTypeName(sessions ? *sessions : Json()));
        }
        std::vector<AssessmentStatusEvent> statuses;
        statuses.reserve(sessions->size());
        for (const Json& session : *sessions) {
            if (!session.is_object()) throwWrongType(session, "Map<String, dynamic>", "sessions");
            statuses.push_back(AssessmentStatusEvent::fromJson(session));
        }
        event.peerStatuses = std::move(statuses);
        break;
    }
    case Row::peerStatus:
        setType(GoAgentEventType::peerStatus);
        event.peerStatuses = std::vector<AssessmentStatusEvent>{AssessmentStatusEvent::fromJson(data)};
        break;
    }
    return event;
}

}  // namespace vondi
