#include "vondi_common/models/chat/session_state_buffer.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

namespace vondi {

namespace {

// A counter from the reply, else (when it reads 0) the token usage's one.
std::int64_t tokensOr(std::int64_t direct, const std::optional<TokenCounters>& usage, std::string_view counter) {
    // An absent counter and one sent as 0 look alike here, so both use the fallback: direct 0 with
    // "last_input_tokens" at 1200 gives 1200, and 0 when the usage lacks that counter.
    if (direct != 0 || !usage) return direct;
    auto found = usage->find(counter);
    return found == usage->end() ? 0 : found->second;
}

// None means the reply held no list under the key, while an empty vector means it held one without
// objects. Callers can thus tell "not reported" from "now empty". Elements that are not objects
// are skipped, but an error thrown by T::fromJson passes through.
template <typename T>
std::optional<std::vector<T>> objectsOfList(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<T> out;
    for (const Json& element : *value) {
        if (element.is_object()) out.push_back(T::fromJson(element));
    }
    return out;
}

}  // namespace

SessionStateBuffer SessionStateBuffer::fromJson(const Json& json) {
    requireObject(json);
    SessionStateBuffer s;
    if (const Json* version = presentMember(json, "version")) {
        // Only the JSON type is enforced. A number BigInt can't take falls back to a default
        // BigInt instead of throwing.
        if (!version->is_number()) throwWrongType(*version, "num?", "version");
        s.version = BigInt::fromJson(*version).value_or(BigInt());
    }
    s.messages = readObjectList(json, "messages", [](const Json& m) { return ClientMessage::fromJson(m); });
    s.status = SessionRuntimeStatus::fromString(optionalText(json, "status"));
    s.agentStatus = optionalText(json, "agent_status").value_or("idle");
    s.currentTool = optionalText(json, "current_tool");
    // Strict where context_usage, plan and goal are lenient: a question of another type throws and
    // is not silently lost.
    if (const Json* question = presentMember(json, "pending_question")) {
        if (!question->is_object()) throwWrongType(*question, "Map<String, dynamic>?", "pending_question");
        s.pendingQuestion = std::make_shared<const PendingQuestion>(PendingQuestion::fromJson(*question));
    }
    s.agentType = optionalText(json, "agent_type").value_or("build");
    s.modelName = optionalText(json, "model_name").value_or("");
    const Json* usage = json.findMember("token_usage");
    if (usage && usage->is_object()) {
        s.tokenUsage = parseTokenUsage(*usage);
        // Taken from the raw JSON because parseTokenUsage has already cut the fraction off: a cost
        // of 0.75 is 0 among the counters but stays 0.75 here. A cost sent as text leaves this
        // field at 0.0.
        if (const Json* cost = usage->findMember("cost"); cost && cost->is_number()) s.cost = cost->get<double>();
    }
    if (const Json* context = json.findMember("context_usage"); context && context->is_object()) {
        s.contextUsage = GoAgentContextUsage::fromJson(*context);
    }
    // Must stay below the token_usage block; before it, s.tokenUsage would still be none and the
    // fallback would never apply.
    s.llmInputTokens = tokensOr(intMember(json, "llm_input_tokens"), s.tokenUsage, "last_input_tokens");
    s.llmOutputTokens = tokensOr(intMember(json, "llm_output_tokens"), s.tokenUsage, "last_output_tokens");
    s.currentContextTokens = intMember(json, "current_context_tokens");
    s.currentContextSource = optionalText(json, "current_context_source").value_or("");
    s.contextLimit = intMember(json, "context_limit");
    s.compactionThresholdTokens = intMember(json, "compaction_threshold_tokens");
    s.error = optionalText(json, "error");
    // The parsed time is dropped; the call is made only so that a malformed time raises its
    // exception.
    if (auto updatedAt = optionalText(json, "updated_at")) DateTime::parse(*updatedAt);
    s.subagentActive = optionalBool(json, "subagent_active").value_or(false);
    s.subagentTool = optionalText(json, "subagent_tool");
    s.subagentStatus = optionalText(json, "subagent_status");
    s.streamingText = optionalText(json, "streaming_text").value_or("");
    if (const Json* offset = presentMember(json, "streaming_text_offset")) {
        // Needed because nullableIntFromJson would also accept a text such as "12", which this
        // member may not hold.
        if (!offset->is_number()) throwWrongType(*offset, "num?", "streaming_text_offset");
        // Beyond 64 bits it is no offset at all.
        s.streamingTextOffset = nullableIntFromJson(offset);
    }
    s.autoAnswer = optionalBool(json, "auto_answer").value_or(false);
    s.todos = objectsOfList<GoAgentTodoItem>(json, "todos");
    // A plan or goal that is absent or not an object leaves the field none, and the rest of the
    // state is still read.
    if (const Json* plan = json.findMember("plan"); plan && plan->is_object()) s.plan = GoAgentPlanSummary::fromJson(*plan);
    if (const Json* goal = json.findMember("goal"); goal && goal->is_object()) s.goal = GoAgentGoalSummary::fromJson(*goal);
    s.subagents = objectsOfList<SubagentRosterEntry>(json, "subagents");
    return s;
}

}  // namespace vondi
