/*
 * Reads the records that accompany an agent session: questions, subagents, context usage, goal and
 * plan summaries, and trigger states. Each reader requires an object and then fills its record
 * member by member, mostly replacing absent values with empty texts, zeros or false. Subagent
 * texts are trimmed and blanks become none, so callers have one way to test for absence. An
 * unknown trigger state is logged and tolerated where other bad values may raise.
 */
#include "vondi_common/models/chat/agent_session_records.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// A text member trimmed; absent, null or blank gives none.
std::optional<std::string> trimmedTextOrNone(const Json& json, std::string_view key) {
    // Trimming happens after the type check, so a non-text value still raises and only blank text
    // is turned into none.
    auto text = optionalText(json, key);
    if (!text) return std::nullopt;
    std::string_view trimmed = trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// A missing key gives none; otherwise the raw JSON value goes to parseChatTimestamp, so the kind
// is not checked here.
std::optional<DateTime> timestampOrNone(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    return value ? parseChatTimestamp(*value) : std::nullopt;
}

}  // namespace

PendingQuestion PendingQuestion::fromJson(const Json& json) {
    requireObject(json);
    PendingQuestion q;
    q.id = optionalText(json, "id").value_or("");
    q.question = optionalText(json, "question").value_or("");
    q.options = optionalTextList(json, "options");
    q.multiSelect = optionalBool(json, "multi_select").value_or(false);
    q.header = optionalText(json, "header");
    q.context = optionalText(json, "context");
    return q;
}

// Case and outer white space are ignored, so " Failed " is terminal. Both spellings of complete
// and cancelled are accepted. A word not listed, such as "running" or an empty text, counts as not
// finished.
bool isTerminalBackgroundTaskState(std::string_view state) {
    std::string word = lowerAscii(trimWhitespace(state));
    return word == "completed" || word == "complete" || word == "failed" || word == "error" || word == "cancelled" ||
           word == "canceled";
}

SubagentRosterEntry SubagentRosterEntry::fromJson(const Json& json) {
    requireObject(json);
    SubagentRosterEntry entry;
    // Unlike the other texts of the entry, the session id is kept untrimmed and becomes empty
    // instead of none.
    entry.subagentSessionId = optionalText(json, "subagent_session_id").value_or("");
    entry.teammateId = trimmedTextOrNone(json, "teammate_id");
    // Kept as free text and not converted to AgentType, which would turn an unlisted word into
    // build and lose it.
    entry.agentType = trimmedTextOrNone(json, "agent_type");
    entry.promptName = trimmedTextOrNone(json, "prompt_name");
    // The session's runtime status is folded into an enum, while the task status below stays text
    // because it uses a different set of words.
    entry.status = SessionRuntimeStatus::fromString(optionalText(json, "status"));
    entry.taskStatus = trimmedTextOrNone(json, "task_status");
    entry.backgroundTaskId = trimmedTextOrNone(json, "background_task_id");
    entry.resultPreview = trimmedTextOrNone(json, "result_preview");
    entry.error = trimmedTextOrNone(json, "error");
    entry.createdAt = timestampOrNone(json, "created_at");
    entry.updatedAt = timestampOrNone(json, "updated_at");
    return entry;
}

GoAgentContextUsage GoAgentContextUsage::fromJson(const Json& json) {
    requireObject(json);
    GoAgentContextUsage u;
    // Each figure is copied as the server reports it. Nothing is summed or compared here, so the
    // total need not equal the categories added up.
    u.systemPromptTokens = intMember(json, "system_prompt_tokens");
    u.promptTokens = intMember(json, "prompt_tokens");
    u.customAgentTokens = intMember(json, "custom_agent_tokens");
    u.memoryFileTokens = intMember(json, "memory_file_tokens");
    u.categoryPromptTokens = intMember(json, "category_prompt_tokens");
    u.dynamicContextTokens = intMember(json, "dynamic_context_tokens");
    u.toolSchemaTokens = intMember(json, "tool_schema_tokens");
    u.mcpToolSchemaTokens = intMember(json, "mcp_tool_schema_tokens");
    u.deferredToolTokens = intMember(json, "deferred_tool_tokens");
    u.messageTokens = intMember(json, "message_tokens");
    u.totalTokens = intMember(json, "total_tokens");
    u.freeTokens = intMember(json, "free_tokens");
    u.contextLimit = intMember(json, "context_limit");
    u.compactionThresholdTokens = intMember(json, "compaction_threshold_tokens");
    u.messageCount = intMember(json, "message_count");
    u.toolCount = intMember(json, "tool_count");
    u.mcpToolCount = intMember(json, "mcp_tool_count");
    // A value that is not a list is an error, but elements that are not texts are skipped, so the
    // number of names can be lower than the number of elements sent.
    if (const Json* names = presentMember(json, "prompt_names")) {
        if (!names->is_array()) throwWrongType(*names, "List<dynamic>?", "prompt_names");
        for (const Json& name : *names) {
            if (name.is_string()) u.promptNames.push_back(name.get<std::string>());
        }
    }
    u.estimated = optionalBool(json, "estimated").value_or(false);
    return u;
}

GoAgentGoalSummary GoAgentGoalSummary::fromJson(const Json& json) {
    requireObject(json);
    // The braces fill the members by position, so this order must follow the declaration of
    // GoAgentGoalSummary. Swapping two of these texts could still compile.
    return {optionalText(json, "objective").value_or(""), optionalText(json, "status").value_or(""),
            optionalText(json, "pause_reason").value_or(""), optionalText(json, "blocker").value_or("")};
}

GoAgentPlanSummary GoAgentPlanSummary::fromJson(const Json& json) {
    requireObject(json);
    GoAgentPlanSummary plan;
    plan.id = optionalText(json, "id").value_or("");
    plan.name = optionalText(json, "name").value_or("");
    plan.objective = optionalText(json, "objective").value_or("");
    plan.status = optionalText(json, "status").value_or("");
    plan.markdown = optionalText(json, "markdown").value_or("");
    // The two counters are read independently; nothing here ensures that completed is at most
    // total.
    plan.completed = intMember(json, "completed");
    plan.total = intMember(json, "total");
    return plan;
}

GoAgentMcpServer GoAgentMcpServer::copyWith(std::string newStatus, std::int64_t newToolCount,
                                            std::optional<std::string> newError, bool clearError) const {
    // clearError wins over newError, and newError over the stored error. With "timeout" stored,
    // passing neither keeps "timeout", passing "refused" replaces it, and setting clearError gives
    // none even when a new error is passed.
    std::optional<std::string> keptError = clearError ? std::nullopt : newError ? std::move(newError) : error;
    // Status and tool count are always replaced; only the server id is carried over
    // unconditionally.
    return {serverId, std::move(newStatus), newToolCount, std::move(keptError)};
}

ChatTriggerStateEventData ChatTriggerStateEventData::fromJson(const Json& json) {
    requireObject(json);
    ChatTriggerStateEventData data;
    data.id = optionalText(json, "id").value_or("");
    const Json* state = json.findMember("state");
    // Stands in for a missing "state", so absence takes the same path through
    // AgentTriggerState::fromJson as an explicit null.
    const Json null;
    try {
        // When this throws, the assignment does not happen and data.state keeps its initial value,
        // while the id already read is still returned.
        data.state = AgentTriggerState::fromJson(state ? *state : null);
    } catch (const FormatException&) {
        // Only FormatException is caught; another kind of error passes to the caller. The log
        // shows the word itself when the state is text, and "null" otherwise.
        std::string shown = state && state->is_string() ? state->get<std::string>() : "null";
        logWarning("Unknown chat trigger state: " + shown);
    }
    return data;
}

}  // namespace vondi
