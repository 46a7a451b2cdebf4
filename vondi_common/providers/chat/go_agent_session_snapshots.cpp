// The session controller's snapshots: full state replies, state diffs, the
// four typed snapshots and the usage report after a turn. State versions
// compare exactly (BigInt), so versions beyond 64 bits still order.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/chat/go_agent_session_rules.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

namespace {

bool isBusy(SessionRuntimeStatus status) { return status.isOccupied(); }

// The object elements of a list member; none for an absent or non-list member.
template <typename T>
std::vector<T> objectElements(const Json& object, std::string_view key) {
    std::vector<T> out;
    const Json* list = object.findMember(key);
    if (!list || !list->is_array()) return out;
    for (const Json& element : *list) {
        if (element.is_object()) out.push_back(T::fromJson(element));
    }
    return out;
}

std::vector<ClientMessage> snapshotMessages(const Json& object) {
    return objectElements<ClientMessage>(object, "messages");
}

// A whole number when the value is a number (reals truncated; none beyond 64 bits).
std::optional<std::int64_t> wholeNumber(const Json* value) {
    // The type is checked first, so a text such as "12" counts as none and does not depend on how
    // the conversion treats text.
    if (!value || !value->is_number()) return std::nullopt;
    return nullableIntFromJson(value);
}

// The value under key, or under alternative when the first is absent or null.
const Json* memberOr(const Json& object, std::string_view key, std::string_view alternative) {
    // A present value of the wrong type still wins over the alternative, so wholeNumber then
    // yields none instead of trying the second key.
    const Json* value = presentMember(object, key);
    return value ? value : presentMember(object, alternative);
}

// The counters and cost of a "token_usage" object; none when it is absent or not an object.
struct TokenUsageRead {
    std::optional<TokenCounters> counters;
    // Goes to cumulativeCostUsd as a double, apart from the counters, and only when the member is
    // a number.
    std::optional<double> cost;
};

TokenUsageRead readTokenUsage(const Json& object) {
    TokenUsageRead out;
    const Json* usage = object.findMember("token_usage");
    if (!usage || !usage->is_object()) return out;
    out.counters = parseTokenUsage(*usage);
    if (const Json* c = usage->findMember("cost"); c && c->is_number()) out.cost = c->get<double>();
    return out;
}

std::shared_ptr<const PendingQuestion> readQuestion(const Json& question) {
    return std::make_shared<const PendingQuestion>(PendingQuestion::fromJson(question));
}

// What the tool-calling hold leaves of the incoming agent status and tool.
struct ToolCallingHold {
    // When true, the caller keeps toolCalling and leaves currentTool out of its changes.
    bool held = false;
};

// Keeps a running tool on display when an update names no tool. With toolCalling and "read_file"
// in the state, a busy update without a tool leaves both as they are. An update that names a tool,
// reports compacting or says the session is no longer busy ends the hold. Callers pass the runtime
// status after gating, because that is the status they store.
ToolCallingHold toolCallingHold(const GoAgentSessionState& current, SessionRuntimeStatus runtime,
                                AgentStatus incomingAgent, const std::optional<std::string>& incomingTool) {
    bool applies = isBusy(runtime) && incomingAgent != AgentStatus::compacting &&
                   current.agentStatus == AgentStatus::toolCalling && current.currentTool &&
                   !current.currentTool->empty();
    return {applies && (!incomingTool || incomingTool->empty())};
}

// A changes record carries removal in its own flag, so a missing or empty text has to raise that
// flag; leaving the target unset would not remove the old text.
void setOrClear(std::optional<std::string>& target, bool& clearFlag, const std::optional<std::string>& value) {
    if (value && !value->empty()) {
        target = value;
    } else {
        clearFlag = true;
    }
}

}  // namespace

// Fetches the full state and merges it into the current one. Without force it asks only when
// nothing is loaded yet, when the caller knows no server version, or when that version is newer
// than the state's. The reply is then checked again, because other events may have moved the state
// while the request ran.
engine::Future<void> GoAgentSessionController::fetchAndApplyState(bool force, std::optional<BigInt> serverVersion) {
    if (!restService_ || !state().session) co_return;
    {
        // The inner block ends this reference before the co_await, after which the state may have
        // been replaced.
        const GoAgentSessionState& current = state();
        bool wanted = force || !current.stateLoaded || !serverVersion || *serverVersion > current.stateVersion;
        if (!wanted) co_return;
    }
    // Holds the controller alive across the co_await. Generation, session id and service are
    // copied for the same reason: the members may have changed by the time the reply arrives.
    auto self = shared_from_this();
    std::uint64_t generation = generation_;
    std::string sessionId = state().session->sessionId;
    std::shared_ptr<GoAgentRestService> rest = restService_;
    try {
        SessionStateBuffer reply = co_await rest->getState(sessionId);
        // A reply for a session that was left or cleared in the meantime is dropped before
        // anything is read from it.
        if (leftSession(generation, sessionId)) co_return;
        const GoAgentSessionState& current = state();
        // An older reply is dropped even under force, unless it has version zero. With the state
        // loaded at 7, a forced reply of 7 or 0 goes on and one of 6 does not; the next check
        // drops all three when the fetch is not forced.
        if (current.stateLoaded && !reply.version.isZero() && reply.version < current.stateVersion) co_return;
        if (!force && current.stateLoaded && reply.version <= current.stateVersion) co_return;

        // Has to run before gatePendingQuestion below: this gate clears a cancel window that has
        // ended, while the question gate only reads it.
        SessionRuntimeStatus runtime = gateRuntimeStatus(reply.status);
        bool busy = isBusy(runtime);
        GoAgentSessionStateChanges changes;
        std::optional<std::string> reasoning = current.currentReasoning;
        // A reply with version zero cannot be ordered against the local transcript, so it supplies
        // messages only when there are none yet.
        if (!reply.version.isZero() || current.messages->empty()) {
            changes.messages =
                makeSharedList(reconcileChatMessages(reply.messages, *current.messages, showsCompactionDetail()));
            reasoning = latestReasoningText(reply.messages);
            // While the session is busy the current tool parts are handed over as a starting
            // point; once it is not, the timeline is built from the reply's messages alone.
            changes.toolTimelineParts = makePersistentVector(toolTimelineFromMessages(
                reply.messages, busy ? current.toolTimelineParts.toVector() : std::vector<Part>{}));
        }

        AgentStatus agent = agentStatusForSessionStatus(runtime, AgentStatus::fromString(reply.agentStatus));
        // A held tool keeps its context text too. Otherwise the context is cleared even if the
        // reply names the same tool, since the reply is not a source for it.
        if (toolCallingHold(current, runtime, agent, reply.currentTool).held) {
            agent = AgentStatus::toolCalling;
        } else {
            setOrClear(changes.currentTool, changes.clearCurrentTool, reply.currentTool);
            changes.clearCurrentToolContext = true;
        }

        std::optional<std::int64_t> replyOffset = usableStreamOffset(reply.streamingTextOffset);
        // If the local stream is already past the reply's offset, the local text stays and the
        // fold is not reseated further down; text and fold have to be treated alike.
        bool adopt = adoptAuthoritativeStream(replyOffset);
        std::string streaming = adopt ? reply.streamingText : current.streamingMessage;

        // Takes the larger of the two, so a reply of version 0 applied over state 7 leaves 7 and
        // later diffs still compare against the right number.
        changes.stateVersion = reply.version > current.stateVersion ? reply.version : current.stateVersion;
        changes.stateLoaded = true;
        changes.currentAgentType = reply.agentType;
        changes.currentModelName = reply.modelName;
        // The gate may turn a question into null right after a cancel. The clear flag is therefore
        // decided from the gated result, not from the reply.
        if (reply.pendingQuestion) changes.pendingQuestion = gatePendingQuestion(reply.pendingQuestion);
        if (!changes.pendingQuestion) changes.clearPendingQuestion = true;
        changes.runtimeStatus = runtime;
        changes.agentStatus = agent;
        changes.tokenUsage =
            mergeTokenUsage(current.tokenUsage.get(), reply.tokenUsage ? &*reply.tokenUsage : nullptr);
        changes.contextUsage = reply.contextUsage;
        changes.llmInputTokens = reply.llmInputTokens;
        changes.llmOutputTokens = reply.llmOutputTokens;
        changes.currentContextTokens = reply.currentContextTokens;
        changes.currentContextSource = reply.currentContextSource;
        changes.contextLimit = reply.contextLimit;
        changes.cumulativeCostUsd = reply.cost;
        changes.compactionThresholdTokens = reply.compactionThresholdTokens;
        setOrClear(changes.error, changes.clearError, reply.error);
        changes.isStreaming = !streaming.empty();
        changes.streamingParts = makePersistentVector<Part>({});
        // Without a reasoning text the old one goes only when the session is idle and nothing is
        // streaming; during a turn it stays, since the messages may not hold the reasoning yet.
        if (reasoning) {
            changes.currentReasoning = reasoning;
        } else if (!busy && streaming.empty()) {
            changes.clearCurrentReasoning = true;
        }
        changes.streamingMessage = std::move(streaming);
        changes.clearStateMetadata = true;
        changes.isSubagentActive = reply.subagentActive;
        setOrClear(changes.subagentTool, changes.clearSubagentTool, reply.subagentTool);
        setOrClear(changes.subagentStatus, changes.clearSubagentStatus, reply.subagentStatus);
        changes.autoAnswer = reply.autoAnswer;
        if (reply.todos) {
            changes.todos = makeSharedList(*reply.todos);
            if (!reply.plan) changes.clearPlan = true;
        }
        if (reply.plan) changes.plan = reply.plan;
        if (reply.goal) {
            changes.goal = reply.goal;
        } else {
            changes.clearGoal = true;
        }
        changes.subagentRuntimeStates = mergeRosterRuntimeStates(reply.subagents, current.subagentRuntimeStates);

        // The fold is seated on the copy before the single setState, so watchers do not see new
        // text with an old fold position.
        GoAgentSessionState next = current.copyWith(changes);
        if (adopt) next = seatStreamFold(std::move(next), replyOffset);
        setState(std::move(next));
    } catch (const std::exception& e) {
        // A failed request is only logged; the state stays as it was and a later call may try
        // again.
        logWarning(std::string("Failed to fetch state buffer: ") + e.what());
    }
}

void GoAgentSessionController::applyStateDiff(const Json& diff, const BigInt& version) {
    const GoAgentSessionState& current = state();
    if (version <= current.stateVersion) return;
    GoAgentSessionStateChanges changes;

    SessionRuntimeStatus runtime = current.runtimeStatus;
    // An absent status keeps the current one and skips the runtime gate further down. An explicit
    // null becomes unknown and does go through the gate.
    if (const Json* status = diff.findMember("status")) {
        runtime = status->is_null() ? SessionRuntimeStatus(SessionRuntimeStatus::unknown)
                                    : SessionRuntimeStatus::fromString(optionalText(diff, "status"));
    }
    AgentStatus agent = diff.contains("agent_status") ? AgentStatus::fromString(optionalText(diff, "agent_status"))
                                                      : current.agentStatus;
    std::optional<std::string> incomingTool = optionalText(diff, "current_tool");

    std::optional<std::string> reasoning;
    std::vector<ClientMessage> messages;
    // Null counts as absent and leaves the transcript alone; an empty list is present and is
    // reconciled like any other.
    bool hasMessages = presentMember(diff, "messages") != nullptr;
    if (hasMessages) {
        messages = readObjectList(MemberRef{diff.findMember("messages"), "messages"},
                                  [](const Json& m) { return ClientMessage::fromJson(m); });
    }
    std::shared_ptr<const PendingQuestion> question;
    if (const Json* pending = presentMember(diff, "pending_question")) {
        // Throws before anything has changed, so a malformed question rejects the whole diff.
        if (!pending->is_object()) throwWrongType(*pending, "Map<String, dynamic>?", "pending_question");
        question = readQuestion(*pending);
    }
    auto [counters, cost] = readTokenUsage(diff);
    // Looks up a counter inside token_usage, as a fallback for the last input and output sizes
    // when the diff has no top-level value.
    auto usageCounter = [&](std::string_view name) -> std::optional<std::int64_t> {
        if (!counters) return std::nullopt;
        auto found = counters->find(name);
        return found == counters->end() ? std::nullopt : std::optional<std::int64_t>(found->second);
    };
    std::optional<std::int64_t> llmInput = optionalInt(diff, "llm_input_tokens");
    std::optional<std::int64_t> llmOutput = optionalInt(diff, "llm_output_tokens");
    std::optional<std::int64_t> threshold = optionalInt(diff, "compaction_threshold_tokens");
    std::optional<std::int64_t> contextTokens = optionalInt(diff, "current_context_tokens");
    std::optional<std::int64_t> contextLimit = optionalInt(diff, "context_limit");
    std::optional<std::string> contextSource = optionalText(diff, "current_context_source");
    std::optional<std::string> agentType = optionalText(diff, "agent_type");
    std::optional<std::string> modelName = optionalText(diff, "model_name");
    std::optional<std::string> error = optionalText(diff, "error");
    std::optional<bool> subagentActive = optionalBool(diff, "subagent_active");
    std::optional<std::string> subagentTool = optionalText(diff, "subagent_tool");
    std::optional<std::string> subagentStatus = optionalText(diff, "subagent_status");
    std::optional<bool> autoAnswer = optionalBool(diff, "auto_answer");
    // None covers two cases: the diff has no streaming text, or its text lies behind what is
    // already folded. Either way the local stream is kept.
    std::optional<StreamingProjection> projection = readStreamingProjection(diff);

    // Everything is read: from here on nothing throws before the state is replaced.
    if (diff.contains("status")) runtime = gateRuntimeStatus(runtime);
    // Comes before the hold, which needs the gated runtime status and the agent status that goes
    // with it.
    agent = agentStatusForSessionStatus(runtime, agent);
    if (toolCallingHold(current, runtime, agent, incomingTool).held) {
        agent = AgentStatus::toolCalling;
    } else {
        setOrClear(changes.currentTool, changes.clearCurrentTool, incomingTool);
    }
    changes.runtimeStatus = runtime;
    changes.agentStatus = agent;
    if (hasMessages) {
        changes.messages = makeSharedList(reconcileChatMessages(messages, *current.messages, showsCompactionDetail()));
        reasoning = latestReasoningText(messages);
        // No current parts are handed over here, unlike in a full fetch: the diff's messages alone
        // decide the timeline.
        changes.toolTimelineParts = makePersistentVector(toolTimelineFromMessages(messages));
    }
    // A diff may still carry a question that has been answered; without this check it would open
    // again. The ids are collected by handleQuestionAnswered.
    if (question && answeredQuestionIds_.contains(question->id)) question.reset();
    if (question) question = gatePendingQuestion(std::move(question));
    if (question) {
        changes.pendingQuestion = std::move(question);
    } else {
        changes.clearPendingQuestion = true;
    }
    if (counters) changes.tokenUsage = mergeTokenUsage(current.tokenUsage.get(), &*counters);
    if (cost) changes.cumulativeCostUsd = cost;
    if (const Json* context = diff.findMember("context_usage"); context && context->is_object()) {
        changes.contextUsage = GoAgentContextUsage::fromJson(*context);
    }
    // The top-level number wins. With no llm_input_tokens but a last_input_tokens of 800 inside
    // token_usage, 800 is used.
    changes.llmInputTokens = llmInput ? llmInput : usageCounter("last_input_tokens");
    changes.llmOutputTokens = llmOutput ? llmOutput : usageCounter("last_output_tokens");
    changes.compactionThresholdTokens = threshold;
    changes.currentContextTokens = contextTokens;
    changes.contextLimit = contextLimit;
    changes.currentContextSource = contextSource;
    changes.currentAgentType = agentType;
    changes.currentModelName = modelName;
    if (const Json* todos = diff.findMember("todos")) {
        std::vector<GoAgentTodoItem> items;
        if (todos->is_array()) {
            for (const Json& item : *todos) {
                if (item.is_object()) items.push_back(GoAgentTodoItem::fromJson(item));
            }
        }
        changes.todos = makeSharedList(std::move(items));
        const Json* plan = diff.findMember("plan");
        if (plan && plan->is_object()) {
            changes.plan = GoAgentPlanSummary::fromJson(*plan);
        } else {
            changes.clearPlan = true;
        }
    }
    if (const Json* goal = diff.findMember("goal")) {
        if (goal->is_object()) {
            changes.goal = GoAgentGoalSummary::fromJson(*goal);
        } else {
            changes.clearGoal = true;
        }
    }
    // Null or a non-list value is merged as an empty roster, while an absent member skips the
    // merge.
    if (const Json* roster = diff.findMember("subagents")) {
        std::vector<SubagentRosterEntry> entries;
        if (roster->is_array()) {
            for (const Json& entry : *roster) {
                if (entry.is_object()) entries.push_back(SubagentRosterEntry::fromJson(entry));
            }
        }
        changes.subagentRuntimeStates = mergeRosterRuntimeStates(std::move(entries), current.subagentRuntimeStates);
    }
    setOrClear(changes.error, changes.clearError, error);
    changes.isSubagentActive = subagentActive.value_or(false);
    setOrClear(changes.subagentTool, changes.clearSubagentTool, subagentTool);
    setOrClear(changes.subagentStatus, changes.clearSubagentStatus, subagentStatus);
    // Absent or null clears the metadata; a value that is not an object leaves the old metadata in
    // place.
    if (const Json* metadata = presentMember(diff, "state_metadata")) {
        if (metadata->is_object()) changes.stateMetadata = makeSharedJson(*metadata);
    } else {
        changes.clearStateMetadata = true;
    }
    changes.autoAnswer = autoAnswer;
    // Refers into projection or the current state without copying, so the projection's text must
    // not be moved away before the checks below are done.
    const std::string& streaming = projection ? projection->text : current.streamingMessage;
    changes.isStreaming = !streaming.empty();
    if (reasoning) {
        changes.currentReasoning = reasoning;
    } else if (!isBusy(runtime) && streaming.empty()) {
        changes.clearCurrentReasoning = true;
    }
    if (projection) changes.streamingMessage = projection->text;
    changes.stateVersion = version;
    changes.stateLoaded = true;

    GoAgentSessionState next = current.copyWith(changes);
    // Without a projection the old text stays, and so does the fold that measures it.
    if (projection) next = seatStreamFold(std::move(next), projection->offset);
    setState(std::move(next));
}

// Replaces the transcript, or splices a partial one onto the local messages, and settles what
// happens to the streaming text. A version equal to the state's is accepted here, unlike in
// applyStateDiff. When a partial snapshot cannot be joined it is still applied, and a full fetch
// is then started to fill the gap.
void GoAgentSessionController::applyTranscriptSnapshot(const Json& data) {
    std::optional<BigInt> version = projectionVersion(data);
    if (!version) return;
    const GoAgentSessionState& current = state();
    std::vector<ClientMessage> messages = snapshotMessages(data);
    const Json* complete = data.findMember("complete");
    // Only an explicit false makes the snapshot partial; a missing or non-boolean member counts as
    // complete.
    bool partial = complete && complete->is_boolean() && !complete->get<bool>();
    bool headMissing = false;
    if (partial) {
        // A partial snapshot is a suffix and joins where its first message is already known. With
        // a, b, c held locally, c, d joins at c, but e, f leaves a possible gap. An empty partial
        // snapshot has no joint either and counts as missing its head.
        headMissing = true;
        if (!messages.empty()) {
            for (const ChatMessage& local : *current.messages) {
                if (local.id == messages.front().id) {
                    headMissing = false;
                    break;
                }
            }
        }
    }
    std::optional<std::string> reasoning = latestReasoningText(messages);
    std::optional<StreamingProjection> projection = readStreamingProjection(data);
    bool settled = false;
    std::string streaming;
    if (projection) {
        streaming = projection->text;
    } else {
        std::string_view trimmed = trimWhitespace(current.streamingMessage);
        // When the streamed text equals the latest assistant message, the transcript has caught up
        // with the stream. Dropping the stream then keeps the same text from showing twice.
        settled = !trimmed.empty() && trimmed == latestAssistantContent(messages);
        if (!settled) streaming = current.streamingMessage;
    }

    GoAgentSessionStateChanges changes;
    changes.stateVersion = *version;
    changes.stateLoaded = true;
    changes.messages = makeSharedList(reconcileChatMessages(messages, *current.messages, showsCompactionDetail(),
                                                            ReconcileOptions{.spliceSuffix = partial}));
    changes.isStreaming = !streaming.empty();
    changes.streamingMessage = std::move(streaming);
    // A partial snapshot may lack the messages of earlier tools, and a busy turn may have tools
    // not yet in the transcript, so both start from the current parts.
    bool seeded = partial || isBusy(current.runtimeStatus);
    changes.toolTimelineParts = makePersistentVector(
        toolTimelineFromMessages(messages, seeded ? current.toolTimelineParts.toVector() : std::vector<Part>{}));
    if (reasoning) {
        changes.currentReasoning = reasoning;
    } else if (!partial) {
        // A partial snapshot without reasoning proves nothing about the messages it leaves out, so
        // only a complete one clears it.
        changes.clearCurrentReasoning = true;
    }
    GoAgentSessionState next = current.copyWith(changes);
    if (projection) {
        next = seatStreamFold(std::move(next), projection->offset);
    } else if (settled) {
        // The settled text is gone, so its offset must no longer be used to judge later
        // projections as stale.
        next.streamFoldValid = false;
    }
    setState(std::move(next));

    // The flag allows one such fetch at a time, however many gapped snapshots arrive while it
    // runs.
    if (headMissing && !snapshotRefreshInFlight_) {
        snapshotRefreshInFlight_ = true;
        // Force is needed: the state now has the snapshot's version, and an unforced fetch would
        // drop a reply of that same version.
        engine::Future<void> fetch = fetchAndApplyState(true);
        std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
        // The callback holds only a weak reference, so it does not prolong the controller's life,
        // and it touches the member only while the controller exists. Its copy of the future
        // serves to mark an error as handled.
        fetch.onComplete([this, weak, fetch] {
            fetch.ignoreError();
            if (!weak.expired()) snapshotRefreshInFlight_ = false;
        });
    }
}

void GoAgentSessionController::applyBoardSnapshot(const Json& data) {
    std::optional<BigInt> version = projectionVersion(data);
    if (!version) return;
    GoAgentSessionStateChanges changes;
    changes.stateVersion = *version;
    changes.todos = makeSharedList(objectElements<GoAgentTodoItem>(data, "todos"));
    const Json* plan = data.findMember("plan");
    if (plan && plan->is_object()) {
        changes.plan = GoAgentPlanSummary::fromJson(*plan);
    } else {
        changes.clearPlan = true;
    }
    copyState(changes);
}

void GoAgentSessionController::applySubagentsSnapshot(const Json& data) {
    std::optional<BigInt> version = projectionVersion(data);
    if (!version) return;
    std::vector<SubagentRosterEntry> roster = objectElements<SubagentRosterEntry>(data, "items");
    // Merged with the states already known and not simply replaced. Like the board, this snapshot
    // does not mark the state as loaded.
    SharedSubagentStates merged = mergeRosterRuntimeStates(std::move(roster), state().subagentRuntimeStates);
    copyState({.subagentRuntimeStates = std::move(merged), .stateVersion = *version});
}

// Takes over status, question, usage and streaming text, but no messages. As in applyStateDiff,
// all reads come before the gates and the held clear, which change the controller's own members
// and could not be undone by a later throw.
void GoAgentSessionController::applyRuntimeSnapshot(const Json& data) {
    std::optional<BigInt> version = projectionVersion(data);
    if (!version) return;
    const GoAgentSessionState& current = state();
    SessionRuntimeStatus readStatus = SessionRuntimeStatus::fromString(optionalText(data, "status"));
    AgentStatus readAgent = AgentStatus::fromString(optionalText(data, "agent_status"));
    std::shared_ptr<const PendingQuestion> question;
    // A question that is not an object is treated as none here, where a diff would be rejected.
    if (const Json* pending = data.findMember("pending_question"); pending && pending->is_object()) {
        question = readQuestion(*pending);
    }
    std::optional<std::string> tool = optionalText(data, "current_tool");
    std::optional<std::string> agentType = optionalText(data, "agent_type");
    std::optional<std::string> modelName = optionalText(data, "model_name");
    std::optional<std::string> error = optionalText(data, "error");
    auto [counters, cost] = readTokenUsage(data);
    std::optional<std::int64_t> llmInput = optionalInt(data, "llm_input_tokens");
    std::optional<std::int64_t> llmOutput = optionalInt(data, "llm_output_tokens");
    std::optional<std::int64_t> contextTokens = optionalInt(data, "current_context_tokens");
    std::optional<std::int64_t> contextLimit = optionalInt(data, "context_limit");
    std::optional<std::int64_t> threshold = optionalInt(data, "compaction_threshold_tokens");
    std::optional<std::string> contextSource = optionalText(data, "current_context_source");
    std::optional<bool> autoAnswer = optionalBool(data, "auto_answer");
    std::optional<StreamingProjection> projection = readStreamingProjection(data);
    std::optional<GoAgentContextUsage> contextUsage;
    if (const Json* context = data.findMember("context_usage"); context && context->is_object()) {
        contextUsage = GoAgentContextUsage::fromJson(*context);
    }

    // Everything is read: from here on nothing throws before the state is replaced.
    SessionRuntimeStatus runtime = gateRuntimeStatus(readStatus);
    // Ending the stream before its message is in the transcript would make the text vanish for a
    // moment, so the clear is put aside and the projection dropped, which keeps the shown text and
    // its fold. A repeated hold takes the new offset but keeps the first revision: held at 12 and
    // again at 13, it stays at 12.
    if (projection && shouldHoldStreamClear(*projection)) {
        std::int64_t revision = heldStreamClear_ ? heldStreamClear_->transcriptRevision : chatRevisions_.transcript;
        heldStreamClear_ = HeldStreamClear{projection->offset, revision, false};
        projection.reset();
    }
    if (question && answeredQuestionIds_.contains(question->id)) question.reset();
    if (question) question = gatePendingQuestion(std::move(question));

    GoAgentSessionStateChanges changes;
    changes.stateVersion = *version;
    changes.stateLoaded = true;
    changes.runtimeStatus = runtime;
    // There is no tool-calling hold here: status and tool are taken as the snapshot gives them,
    // and a missing tool clears the current one.
    changes.agentStatus = agentStatusForSessionStatus(runtime, readAgent);
    setOrClear(changes.currentTool, changes.clearCurrentTool, tool);
    if (question) {
        changes.pendingQuestion = std::move(question);
    } else {
        changes.clearPendingQuestion = true;
    }
    if (projection) {
        changes.streamingMessage = projection->text;
        changes.isStreaming = !projection->text.empty();
    } else {
        // With no projection the text stays, so the flag has to follow the text that is already
        // there.
        changes.isStreaming = !current.streamingMessage.empty();
    }
    changes.currentAgentType = agentType;
    changes.currentModelName = modelName;
    setOrClear(changes.error, changes.clearError, error);
    if (counters) changes.tokenUsage = mergeTokenUsage(current.tokenUsage.get(), &*counters);
    changes.contextUsage = contextUsage;
    changes.llmInputTokens = llmInput;
    changes.llmOutputTokens = llmOutput;
    changes.currentContextTokens = contextTokens;
    changes.currentContextSource = contextSource;
    changes.contextLimit = contextLimit;
    changes.cumulativeCostUsd = cost;
    changes.compactionThresholdTokens = threshold;
    // Three outcomes: absent or null clears, an object replaces, and any other type keeps the
    // current metadata.
    const Json* metadata = presentMember(data, "state_metadata");
    if (!metadata) {
        changes.clearStateMetadata = true;
    } else if (metadata->is_object()) {
        changes.stateMetadata = makeSharedJson(*metadata);
    }
    changes.autoAnswer = autoAnswer;

    GoAgentSessionState next = current.copyWith(changes);
    // Text and fold reach the watchers in one setState; a projection that was held above is no
    // longer set and leaves the fold as it is.
    if (projection) next = seatStreamFold(std::move(next), projection->offset);
    setState(std::move(next));
}

// Board, subagent and runtime snapshots bring no messages, so only a transcript snapshot completes
// the bootstrap and stops the timer.
void GoAgentSessionController::noteTypedSnapshot(bool transcript) {
    typedSnapshotSeen_ = true;
    if (!transcript) return;
    transcriptBootstrapped_ = true;
    legacyBootstrapTimer_.cancel();
}

// Runs the "status" command and merges the usage numbers of its reply into the state. The reply
// may use several spellings of a number, so each is looked up in order of preference, and missing
// ones leave the stored counter as it is.
engine::Future<void> GoAgentSessionController::refreshAuthoritativeUsage() {
    if (!restService_ || !state().session || state().session->sessionId.empty()) co_return;
    auto self = shared_from_this();
    std::uint64_t generation = generation_;
    std::string sessionId = state().session->sessionId;
    std::shared_ptr<GoAgentRestService> rest = restService_;
    // A usage refresh is best effort: any failure leaves the numbers as they are.
    try {
        Json reply = co_await rest->executeCommand(sessionId, "status", std::nullopt, true);
        // The generation too: numbers of a cleared chat must not come back.
        if (leftSession(generation, sessionId)) co_return;
        const Json* data = reply.findMember("data");
        if (!data || !data->is_object()) co_return;
        const Json& d = *data;
        auto whole = [&](std::string_view key, std::string_view alternative) {
            return wholeNumber(memberOr(d, key, alternative));
        };
        auto firstWhole = [&](std::optional<std::int64_t> a, std::optional<std::int64_t> b) { return a ? a : b; };
        // The camel-case key ranks between the two others, because it is the first lookup's
        // alternative: with inputTokens 900 and input_tokens 200 the result is 900. A cumulative
        // number beats both.
        std::optional<std::int64_t> input =
            firstWhole(whole("cumulative_input_tokens", "inputTokens"), whole("input_tokens", "inputTokens"));
        std::optional<std::int64_t> output =
            firstWhole(whole("cumulative_output_tokens", "outputTokens"), whole("output_tokens", "outputTokens"));
        std::optional<std::int64_t> total =
            firstWhole(wholeNumber(presentMember(d, "cumulative_total_tokens")),
                       wholeNumber(presentMember(d, "total_tokens")));
        std::optional<std::int64_t> cacheRead;
        // Zero does not end the search: with cumulative_cache_read_tokens 0 and cache_read_tokens
        // 40 the result is 40. If no key has a positive value, cacheRead stays empty and the
        // stored counter is kept.
        for (std::string_view key :
             {"cumulative_cache_read_tokens", "cache_read_tokens", "cache_read_input_tokens", "cacheReadInputTokens"}) {
            auto value = wholeNumber(presentMember(d, key));
            if (value && *value > 0) {
                cacheRead = value;
                break;
            }
        }
        // The nested details are a last resort, tried only when no top-level key gave a positive
        // number.
        if (!cacheRead) {
            for (std::string_view details : {"input_tokens_details", "prompt_tokens_details"}) {
                const Json* object = d.findMember(details);
                if (!object || !object->is_object()) continue;
                auto value = wholeNumber(presentMember(*object, "cached_tokens"));
                if (value && *value > 0) {
                    cacheRead = value;
                    break;
                }
            }
        }
        std::optional<std::int64_t> cacheCreation =
            firstWhole(whole("cumulative_cache_creation_input_tokens", "cacheCreationInputTokens"),
                       whole("cache_creation_input_tokens", "cacheCreationInputTokens"));
        std::optional<std::int64_t> contextTokens = wholeNumber(presentMember(d, "current_context_tokens"));
        std::optional<std::int64_t> contextLimit = wholeNumber(presentMember(d, "context_limit"));
        std::optional<double> cost;
        // The first key that holds a number wins, and here zero counts as a number.
        for (std::string_view key : {"cumulative_cost_usd", "cost_usd"}) {
            const Json* value = presentMember(d, key);
            if (value && value->is_number()) {
                cost = value->get<double>();
                break;
            }
        }
        std::optional<GoAgentContextUsage> contextUsage;
        if (const Json* context = d.findMember("context_usage"); context && context->is_object()) {
            contextUsage = GoAgentContextUsage::fromJson(*context);
        }
        // With none of these numbers there is nothing to merge, so the state is not replaced and
        // watchers are not told.
        if (!input && !output && !total && !cacheRead && !cacheCreation && !cost && !contextTokens && !contextLimit) {
            co_return;
        }
        // Read after the co_await, so the merge starts from counters that other events may have
        // updated meanwhile.
        const GoAgentSessionState& current = state();
        TokenCounters counters = current.tokenUsage ? *current.tokenUsage : TokenCounters{};
        auto put = [&](const char* name, const std::optional<std::int64_t>& value) {
            if (value) counters[name] = *value;
        };
        put("input_tokens", input);
        put("output_tokens", output);
        put("total_tokens", total);
        put("cache_read_tokens", cacheRead);
        put("cache_creation_input_tokens", cacheCreation);
        GoAgentSessionStateChanges changes;
        // The second pass through the merge applies the no-decrease rule against the stored
        // counters: with input_tokens at 500 a reply of 300 leaves 500, while total_tokens may
        // fall.
        changes.tokenUsage = mergeTokenUsage(current.tokenUsage.get(), &counters);
        changes.contextUsage = contextUsage;
        changes.currentContextTokens = contextTokens;
        if (const Json* source = d.findMember("current_context_source"); source && source->is_string()) {
            changes.currentContextSource = source->get<std::string>();
        }
        changes.contextLimit = contextLimit;
        changes.cumulativeCostUsd = cost;
        copyState(changes);
    } catch (...) {
    }
}

// Gives the version a typed snapshot should store, or none when it is stale and must be skipped.
// Without a usable number the current version is returned, so the snapshot applies and the version
// stays put.
std::optional<BigInt> GoAgentSessionController::projectionVersion(const Json& snapshot) const {
    const BigInt& current = state().stateVersion;
    const Json* raw = snapshot.findMember("state_version");
    if (!raw || !raw->is_number()) return current;
    std::optional<BigInt> version = BigInt::fromJson(*raw);
    if (!version) return current;
    const Json* baseline = snapshot.findMember("baseline");
    // A baseline may move the version backwards. With the state at 9, a snapshot of 8 is skipped,
    // but 8 marked as baseline is applied and later updates compare against 8.
    if (baseline && baseline->is_boolean() && baseline->get<bool>()) return version;
    // Equal versions pass, so several typed snapshots that share one version can all be applied.
    if (*version < current) return std::nullopt;
    return version;
}

// None tells the caller to leave the stream alone, whereas a present but null text gives an empty
// projection, which ends the stream. Callers must keep these two apart.
std::optional<StreamingProjection> GoAgentSessionController::readStreamingProjection(const Json& object) const {
    const Json* text = object.findMember("streaming_text");
    if (!text) return std::nullopt;
    std::optional<std::int64_t> offset;
    if (const Json* raw = object.findMember("streaming_text_offset"); raw && raw->is_number()) {
        offset = usableStreamOffset(nullableIntFromJson(raw));
    }
    const GoAgentSessionState& current = state();
    // Stale only when both positions are known and the new one is smaller. With the fold at 120,
    // an offset of 100 is refused and 120 is accepted; a text without a usable offset cannot be
    // compared and is accepted.
    if (offset && current.streamFoldValid && *offset < current.streamFoldOffset) return std::nullopt;
    return StreamingProjection{offset, optionalText(object, "streaming_text").value_or(std::string())};
}

// The full fetch's counterpart to the check in readStreamingProjection. It compares with the
// effective fold instead of the one in the state, and a reply without an offset or level with the
// fold is adopted.
bool GoAgentSessionController::adoptAuthoritativeStream(std::optional<std::int64_t> offset) const {
    if (!offset) return true;
    return !(effectiveStreamFoldValid() && *offset < effectiveStreamFoldOffset());
}

}  // namespace vondi
