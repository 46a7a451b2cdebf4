// The session controller's event dispatch: every decoded stream event enters
// through handleEvent, which books it, drops stale repeats, and folds it into
// the state or hands it to the concern that owns it.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "engine/async/uncaught.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_rules.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

namespace {

// A part that carries no status counts as unfinished.
bool isFinishedToolPart(const Part& part) { return part.status && part.status->isFinished(); }

// A key that is present but holds JSON null is treated like a missing key, so callers can fall
// back to an earlier value in both cases.
const Json* nonNullMetadata(const SharedJson& metadata, std::string_view key) {
    const Json* value = sharedMember(metadata, key);
    return value && !value->is_null() ? value : nullptr;
}

// Compaction outranks ordinary activity: while the status is compacting, reasoning and tool events
// leave it alone. With current compacting and next toolCalling the result is compacting; with
// current idle it is toolCalling.
AgentStatus unlessCompacting(AgentStatus current, AgentStatus next) {
    return current == AgentStatus::compacting ? current : next;
}

}  // namespace

// Runs in a fixed order: count the event, check its sequence, publish buffered text, then switch
// on the type. The handlers below rely on the earlier steps and do no sequence check or flush of
// their own.
void GoAgentSessionController::handleEvent(const GoAgentEvent& event) {
    lastEventType_ = goAgentEventTypeName(event.type);
    bool counted = false;
    // Counted before the sequence check, so a stale repeat that is dropped below still raises its
    // type's count. A linear scan is enough because there is one entry per distinct type name.
    for (auto& [name, count] : turnEventCounts_) {
        if (name == lastEventType_) {
            ++count;
            counted = true;
            break;
        }
    }
    if (!counted) turnEventCounts_.emplace_back(lastEventType_, 1);

    // Durable-sync notices carry the projection's own cursors, not the stream's sequence.
    bool bypassesSequence =
        event.type == GoAgentEventType::chatChanged || event.type == GoAgentEventType::chatResetRequired;
    // A sequence of zero or less marks an unnumbered event, which passes unchecked. With 7 as the
    // last sequence, events 5 and 7 are dropped while 9 is accepted and becomes the new mark; the
    // skipped 8 is not noticed here, and would be dropped if it came later.
    if (!bypassesSequence && event.sequence > 0) {
        if (event.sequence <= lastEventSequence_) return;
        lastEventSequence_ = event.sequence;
    }
    // Token text waits in a buffer between publishes. Any other event publishes it first, so that
    // its handler works on a state that holds all the text received before it.
    if (event.type != GoAgentEventType::token) flushPendingStreamingTail();

    using T = GoAgentEventType;
    switch (event.type) {
        case T::connected: {
            ref().invalidate(goAgentBoardTasksProvider);
            const GoAgentSessionState& current = state();
            // A connected event may leave out the worker flag or the status; the values already in
            // the state then stay in force.
            bool worker = event.workerConnected.value_or(current.workerConnected);
            SessionRuntimeStatus runtime = event.status ? gateRuntimeStatus(*event.status) : current.runtimeStatus;
            GoAgentSessionStateChanges changes;
            changes.isConnected = true;
            changes.runtimeStatus = runtime;
            changes.workerConnected = worker;
            // An open stream alone is not enough for the ready phase; a connected worker is needed
            // too. Without one the phase stays at streamConnected and the worker poll is started
            // below.
            changes.phase = worker ? GoAgentSessionPhase::ready : GoAgentSessionPhase::streamConnected;
            changes.connectionStatus = SseConnectionStatus::connected;
            changes.clearError = true;
            if (event.agentType) changes.currentAgentType = std::string(event.agentType->wireValue());
            changes.tokenUsage = mergeTokenUsage(current.tokenUsage.get(),
                                                 event.tokenUsage ? &*event.tokenUsage : nullptr);
            changes.llmInputTokens = event.lastInputTokens;
            changes.llmOutputTokens = event.lastOutputTokens;
            changes.compactionThresholdTokens = event.compactionThresholdTokens;
            copyState(changes);
            if (worker) {
                stopWorkerStatusPoll();
            } else {
                startWorkerStatusPoll();
            }
            // Must come after the sequence check above, which has just stored this event's own
            // number. Zeroing it lets the numbering start again from any positive value; otherwise
            // low numbers on the new stream would be dropped as repeats.
            lastEventSequence_ = 0;
            // Cleared for each connection, so stateChanged events are honoured again until a typed
            // snapshot is noted on this stream.
            typedSnapshotSeen_ = false;
            // With a durable chat active the transcript does not depend on this stream and counts
            // as bootstrapped at once. Otherwise the fallback is scheduled.
            transcriptBootstrapped_ = durableChatActive_;
            if (!durableChatActive_) scheduleLegacyBootstrapFallback();
            break;
        }
        case T::disconnected:
        case T::close: {
            GoAgentSessionStateChanges changes;
            changes.isConnected = false;
            changes.workerConnected = false;
            changes.runtimeStatus = SessionRuntimeStatus::unknown;
            changes.phase = GoAgentSessionPhase::disconnected;
            // A close event shares all the other resets but leaves connectionStatus as it was.
            if (event.type == T::disconnected) changes.connectionStatus = SseConnectionStatus::disconnected;
            // Once the stream is down nothing reports on the subagents, so their last known
            // runtime statuses can no longer be vouched for.
            changes.subagentRuntimeStates = markSubagentRuntimeStatusesUnknown(state().subagentRuntimeStates);
            copyState(changes);
            break;
        }
        case T::token:
            foldStreamingDelta(event.content.value_or(std::string()), event.streamOffset);
            break;
        case T::part:
            handlePart(event.part, event.timestamp);
            break;
        case T::thinking:
            // Only the status changes here; the reasoning text itself arrives through part events.
            copyState({.agentStatus = unlessCompacting(state().agentStatus, AgentStatus::reasoning)});
            break;
        case T::toolCall:
            handleToolCall(event.toolCall);
            break;
        case T::toolResult:
            handleToolResult(event.toolResult);
            break;
        // These types need no handling of their own, yet they have already been counted, moved the
        // sequence mark and flushed the buffered text.
        case T::stateUpdate:
        case T::runCompleted:
        case T::userMessage:
        case T::question:
        case T::imageAnalysis:
        case T::assessmentEntityChanged:
        case T::peerStatusSnapshot:
        case T::peerStatus:
            break;
        case T::clearChat: {
            ++generation_;
            // A recovery still in flight would make recoverStreamingFold return early, so it is
            // forgotten here and the emptied chat can start a fetch of its own.
            foldRecoveryFuture_.reset();
            // The streamed text is wiped below anyway, and a hold left behind would later reseat
            // the fold at an offset belonging to the cleared chat.
            heldStreamClear_.reset();
            GoAgentSessionStateChanges changes;
            changes.messages = makeSharedList<ChatMessage>({});
            // The flush above has already moved any buffered tail into streamingMessage, so
            // emptying this one field drops that text as well.
            changes.streamingMessage = std::string();
            // The fold has no known position after a clear. The next token with a usable offset
            // therefore triggers a forced state fetch instead of being appended.
            changes.streamFoldValid = false;
            changes.isStreaming = false;
            changes.streamingParts = makePersistentVector<Part>({});
            changes.toolTimelineParts = makePersistentVector<Part>({});
            // Version zero together with stateLoaded false puts the state back to one that has
            // loaded nothing.
            changes.stateVersion = BigInt(0);
            changes.stateLoaded = false;
            changes.isSubagentActive = false;
            changes.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>();
            changes.todos = makeSharedList<GoAgentTodoItem>({});
            changes.clearCurrentReasoning = true;
            changes.clearPendingQuestion = true;
            changes.clearCurrentTool = true;
            changes.clearCurrentToolContext = true;
            changes.clearError = true;
            changes.clearStateMetadata = true;
            changes.clearSubagentTool = true;
            changes.clearSubagentStatus = true;
            changes.clearPlan = true;
            copyState(changes);
            break;
        }
        case T::stateChanged:
            // Typed snapshots supersede this older form of update: once one has been seen on the
            // connection, diffs and version notices are ignored.
            if (typedSnapshotSeen_) break;
            // A notice without a diff only says that something changed, so the state is fetched in
            // the background. A diff is applied directly, with version 0 when the event names
            // none.
            if (!event.stateDiff) {
                engine::unawaited(fetchAndApplyState(false, event.stateVersion));
            } else {
                applyStateDiff(*event.stateDiff, event.stateVersion.value_or(BigInt(0)));
            }
            break;
        case T::transcriptSnapshot:
            // Noted before the payload is looked at, so even a snapshot without a payload ends the
            // use of stateChanged events. The same holds for the three snapshot types below.
            noteTypedSnapshot(true);
            if (event.payload) applyTranscriptSnapshot(*event.payload);
            break;
        case T::boardSnapshot:
            ref().invalidate(goAgentBoardTasksProvider);
            noteTypedSnapshot();
            if (event.payload) applyBoardSnapshot(*event.payload);
            break;
        case T::subagentsSnapshot:
            noteTypedSnapshot();
            if (event.payload) applySubagentsSnapshot(*event.payload);
            break;
        case T::runtimeSnapshot:
            noteTypedSnapshot();
            if (event.payload) applyRuntimeSnapshot(*event.payload);
            break;
        case T::chatChanged: {
            if (!event.payload) break;
            std::string cursor = chatChangedCursor(*event.payload);
            // An empty cursor gives the sync no target, so the notice is dropped.
            if (!cursor.empty()) engine::unawaited(requestDurableChatSync(std::move(cursor)));
            break;
        }
        case T::chatResetRequired:
            engine::unawaited(bootstrapDurableChat());
            break;
        case T::statusChanged:
            // A subagent id takes precedence and routes the change to that subagent. Without one,
            // the change applies only when its session id matches the current session; a status
            // for any other session, or one arriving before a session exists, is ignored.
            if (event.subagentSessionId && !event.subagentSessionId->empty()) {
                handleSubagentStatusChanged(*event.subagentSessionId, event.newStatus, event.timestamp);
            } else if (state().session && event.sessionId == state().session->sessionId) {
                handleStatusChanged(event.newStatus, event.subState);
            }
            break;
        case T::compaction:
            handleCompaction(event);
            break;
        case T::backgroundTaskCreated:
        case T::backgroundTaskStarted:
        case T::backgroundTaskCompleted:
        case T::backgroundTaskFailed:
        case T::backgroundTaskCancelled:
        case T::backgroundTaskEvent:
            handleBackgroundTaskEvent(event);
            break;
        case T::questionAnswered:
            handleQuestionAnswered(event);
            break;
        case T::questionTimeout:
            handleQuestionTimeout(event);
            break;
        case T::permissionRequest:
            handlePermissionRequest(event.permission);
            break;
        case T::permissionResult:
            handlePermissionResult(event.permissionResult);
            break;
        case T::todosUpdated:
            ref().invalidate(goAgentBoardTasksProvider);
            break;
        case T::mcpConnecting:
            upsertMcpServer(event.serverId, "connecting", 0, std::nullopt);
            break;
        case T::mcpReady:
            upsertMcpServer(event.serverId, "ready", event.toolCount.value_or(0), std::nullopt);
            break;
        case T::mcpFailed:
            upsertMcpServer(event.serverId, "failed", 0, event.mcpError);
            break;
        case T::lspInstalling:
            upsertLspServer(event.serverId, "installing");
            break;
        case T::lspReady:
            upsertLspServer(event.serverId, "ready");
            break;
        case T::workspaceChanged:
            // An event without a change record must not overwrite the last one held in the state.
            if (event.workspaceChange) copyState({.workspaceChange = event.workspaceChange});
            break;
        case T::chatTriggerUpdated:
            if (event.chatTrigger && event.chatTrigger->state) {
                announceTriggerState(ref(), sessionKey(), event.chatTrigger->id, *event.chatTrigger->state);
            }
            break;
        case T::complete:
            // The order matters: handleComplete first ends streaming but keeps the streamed text,
            // and only then is a held clear marked completed and given the chance to remove that
            // text. If the durable sync is still behind, the hold stays and the text remains
            // visible.
            handleComplete(event.finishReason);
            if (heldStreamClear_) {
                heldStreamClear_->completed = true;
                settleHeldStreamClear();
            }
            engine::unawaited(refreshAuthoritativeUsage());
            break;
        case T::error:
            handleError(event.error);
            break;
        case T::heartbeat:
            // The heartbeat's whole effect is to record when the stream last gave a sign of life.
            copyState({.lastSseEventTime = DateTime::now()});
            break;
    }
}

// Merges an incoming part with what is already known about it, then writes it to the streaming
// list, the tool timeline or both. Subagent detail goes to the timeline only, plain and reasoning
// parts to the streaming list only, and tool parts to both. The references into the state are read
// before copyState publishes the result.
void GoAgentSessionController::handlePart(const std::optional<Part>& incoming, const DateTime& timestamp) {
    if (!incoming) return;
    const Part& p = *incoming;
    const GoAgentSessionState& current = state();
    const PartList& streaming = current.streamingParts;
    const PartList& timeline = current.toolTimelineParts;
    std::string_view callId = p.tool ? std::string_view(p.tool->toolCallId) : std::string_view();

    // The merged part keeps p's id and call id, so this is also where it lands.
    toolPartIndex_.follow(timeline);
    const std::optional<std::size_t> timelineAt = toolPartIndex_.find(p.id, callId);
    const Part* existing = nullptr;
    // The streaming copy wins over the timeline copy when both exist; the timeline serves parts
    // that are no longer streaming.
    if (std::optional<std::size_t> at = findToolPart(streaming, p.id, callId)) {
        existing = &streaming[*at];
    } else if (timelineAt) {
        existing = &timeline[*timelineAt];
    }
    // The newest message at this moment is the candidate anchor for a tool seen for the first
    // time. With an empty transcript there is none.
    const std::string* anchor = current.messages->empty() ? nullptr : &current.messages->back().id;

    Part merged = p;
    // An order once assigned sticks, so updates do not move the part around in the timeline.
    if (existing && !existing->timelineOrder.empty()) merged.timelineOrder = existing->timelineOrder;
    // The first known creation time wins, then the part's own, then the event's. A part first seen
    // at 10:00 and updated at 10:05 keeps 10:00 as createdAt and gets 10:05 as updatedAt, if the
    // update brings no times of its own.
    merged.createdAt = existing && existing->createdAt ? existing->createdAt : p.createdAt ? p.createdAt : timestamp;
    merged.updatedAt = p.updatedAt ? p.updatedAt : timestamp;
    if (p.type == PartType::tool) {
        // Works on a copy, because the incoming metadata is shared. Anything other than a JSON
        // object is replaced by an empty object so that keys can be set.
        Json metadata = p.metadata && p.metadata->is_object() ? *p.metadata : Json::object();
        // A start time sent with the part is kept. Otherwise the earlier one is carried over, and
        // only a tool with neither takes the event's time, so a running tool's start does not jump
        // forward with each update.
        if (!nonNullMetadata(p.metadata, "started_at")) {
            const Json* earlier = existing ? nonNullMetadata(existing->metadata, "started_at") : nullptr;
            metadata["started_at"] = earlier ? *earlier : Json(timestamp.toIso8601String());
        }
        // The same precedence as for the start time. Carrying the earlier anchor over keeps the
        // tool tied to the message it first followed, even after newer messages arrive. With no
        // earlier anchor and no messages, none is set.
        if (!nonNullMetadata(p.metadata, "timeline_anchor_message_id")) {
            const Json* earlier = existing ? nonNullMetadata(existing->metadata, "timeline_anchor_message_id") : nullptr;
            if (earlier) {
                metadata["timeline_anchor_message_id"] = *earlier;
            } else if (anchor) {
                metadata["timeline_anchor_message_id"] = *anchor;
            }
        }
        merged.metadata = makeSharedJson(std::move(metadata));
    }

    // Replaces the entry at its known position or appends a new one. The old list stays untouched
    // and the changed list is returned for the caller to publish; the index is told of the change
    // at once so that it matches the returned list.
    auto upsertIntoTimeline = [&] {
        const std::size_t at = timelineAt.value_or(timeline.size());
        PartList next = timelineAt ? timeline.set(at, mergeToolPart(timeline[at], merged)) : timeline.pushBack(merged);
        toolPartIndex_.noteUpsert(next, at, next[at]);
        return next;
    };
    // Handled before the finished check and kept out of streamingParts, so a subagent's inner
    // steps neither show as the main answer's parts nor change the current tool or status.
    if (isSubagentDetailPart(merged)) {
        copyState({.toolTimelineParts = upsertIntoTimeline()});
        return;
    }
    std::string_view mergedCallId = merged.tool ? std::string_view(merged.tool->toolCallId) : std::string_view();
    // A finished tool is never reopened by a late update.
    if (merged.type == PartType::tool && toolPartIndex_.hasFinished(merged.id, mergedCallId)) return;

    GoAgentSessionStateChanges changes;
    // Matching is by part id: a known id is replaced in place and keeps its position, a new one
    // goes to the end.
    auto sameId = std::find_if(streaming.begin(), streaming.end(), [&](const Part& part) { return part.id == merged.id; });
    changes.streamingParts = sameId != streaming.end()
                                 ? streaming.set(static_cast<std::size_t>(sameId - streaming.begin()), merged)
                                 : streaming.pushBack(merged);
    if (merged.type == PartType::reasoning) {
        std::string_view trimmed = merged.text ? trimWhitespace(*merged.text) : std::string_view();
        // Blank reasoning text removes the current line instead of showing an empty one.
        if (trimmed.empty()) {
            changes.clearCurrentReasoning = true;
        } else {
            changes.currentReasoning = std::string(trimmed);
        }
        changes.agentStatus = unlessCompacting(current.agentStatus, AgentStatus::reasoning);
        copyState(changes);
        return;
    }
    // Other kinds of part end here, as does a tool part without tool data, since the code below
    // needs a name and a call id.
    if (merged.type != PartType::tool || !merged.tool) {
        copyState(changes);
        return;
    }

    changes.toolTimelineParts = upsertIntoTimeline();
    bool finished = isFinishedToolPart(merged);
    const ToolPartData& tool = *merged.tool;
    // A finished tool clears the current tool but leaves agentStatus alone; the next event decides
    // what the agent is doing.
    if (finished) {
        changes.clearCurrentTool = true;
        changes.clearCurrentToolContext = true;
    } else {
        std::optional<std::string> context = extractToolContext(tool.name, tool.arguments.get());
        changes.currentTool = tool.name;
        // The context must be cleared explicitly when the new tool has none, or the previous
        // tool's context would be shown beside the new name.
        if (context && !context->empty()) {
            changes.currentToolContext = std::move(context);
        } else {
            changes.clearCurrentToolContext = true;
        }
        changes.agentStatus = unlessCompacting(current.agentStatus, AgentStatus::toolCalling);
    }
    std::string name = tool.name;
    std::string toolCallId = tool.toolCallId;
    copyState(changes);
    // Sent after the state is published, so a hook that reads the session finds the tool already
    // finished.
    if (finished) {
        notifyToolCompleted(name, toolCallId,
                            makeSharedJson(Json::object({{"name", name}, {"tool_call_id", toolCallId}})));
    }
}

// Shows the call as the current tool without adding it to the timeline; that happens when its part
// arrives in handlePart.
void GoAgentSessionController::handleToolCall(const std::optional<ToolPartData>& toolCall) {
    if (!toolCall) return;
    const GoAgentSessionState& current = state();
    toolPartIndex_.follow(current.toolTimelineParts);
    // A call event can arrive after the part that finished the same call. Acting on it would show
    // the finished tool as running again. Without a call id there is nothing to check, so the
    // event is applied.
    if (!toolCall->toolCallId.empty() && toolPartIndex_.hasFinished({}, toolCall->toolCallId)) {
        return;
    }
    std::optional<std::string> context = extractToolContext(toolCall->name, toolCall->arguments.get());
    GoAgentSessionStateChanges changes;
    changes.currentTool = toolCall->name;
    if (context && !context->empty()) {
        changes.currentToolContext = std::move(context);
    } else {
        changes.clearCurrentToolContext = true;
    }
    changes.agentStatus = unlessCompacting(current.agentStatus, AgentStatus::toolCalling);
    copyState(changes);
}

void GoAgentSessionController::handleToolResult(const SharedJson& result) {
    const std::string* resultName = sharedText(result, "name");
    // The fallback to the current tool must be read before copyState below clears that field.
    std::optional<std::string> name =
        resultName && !resultName->empty() ? std::optional<std::string>(*resultName) : state().currentTool;
    copyState({.clearCurrentTool = true, .clearCurrentToolContext = true});
    // The current tool is cleared even when no name can be found; only the notification needs one.
    if (!name || name->empty()) return;
    const std::string* callId = sharedText(result, "tool_call_id");
    notifyToolCompleted(*name, callId ? std::optional<std::string>(*callId) : std::nullopt, result);
}

// Both handlePart and handleToolResult can report the same completion. The set of call ids lets
// the first report through and stops the second, whichever path it takes. Calls without an id
// cannot be told apart, so each of those is passed on.
void GoAgentSessionController::notifyToolCompleted(const std::string& name,
                                                   const std::optional<std::string>& toolCallId,
                                                   const SharedJson& result) {
    // Trimming makes ids that differ only in surrounding whitespace count as one, and a blank id
    // count as none.
    std::string id(trimWhitespace(toolCallId.value_or(std::string())));
    if (!id.empty() && !notifiedToolCallIds_.insert(id).second) return;
    std::shared_ptr<const ChatDomainAdapter> registered = adapter();
    if (!registered) return;
    // A screen's hook failing must not cost the stream its later events.
    try {
        registered->onToolCompleted(containerRef(), name, result ? *result : Json::object());
    } catch (...) {
        engine::reportUncaughtError(std::current_exception(), engine::captureStackText());
    }
    // Reached whether the hook succeeded or threw, since the catch above does not leave the
    // method.
    lastFingerprint_.reset();
}

std::optional<std::string> GoAgentSessionController::extractToolContext(const std::string& toolName,
                                                                        const Json* arguments) const {
    if (!arguments) return std::nullopt;
    return vondi::extractToolContext(toolName, *arguments);
}

// Ends the streaming phase: parts, reasoning and current tool are dropped, but streamingMessage is
// deliberately absent from the changes, so the answer's text stays visible until something else
// replaces or clears it.
void GoAgentSessionController::handleComplete(const std::optional<std::string>& finishReason) {
    GoAgentSessionStateChanges changes;
    changes.isStreaming = false;
    // Closes the fold at the end of the answer, so text for a later one is not appended at the old
    // offset without a fresh position.
    changes.streamFoldValid = false;
    changes.streamingParts = makePersistentVector<Part>({});
    changes.clearCurrentReasoning = true;
    changes.clearCurrentTool = true;
    changes.clearCurrentToolContext = true;
    // Only this finish reason changes the agent type; any other, or none, leaves it as it is.
    bool orchestratorDone = finishReason && *finishReason == "orchestrator_complete";
    if (orchestratorDone) changes.currentAgentType = std::string("build");
    copyState(changes);
    if (orchestratorDone) {
        logInfo("Orchestrator completed, switching to build mode");
    } else {
        logInfo("Agent response complete", Json::object({{"finishReason", finishReason.value_or("unknown")}}));
    }
}

void GoAgentSessionController::handleStatusChanged(const std::optional<std::string>& newStatus,
                                                   const std::optional<std::string>& subState) {
    if (!newStatus || newStatus->empty()) return;
    SessionRuntimeStatus parsed = SessionRuntimeStatus::fromString(*newStatus);
    // An unrecognised status carries no information, so the state is kept instead of being
    // overwritten with unknown.
    if (parsed == SessionRuntimeStatus::unknown) return;
    SessionRuntimeStatus gated = gateRuntimeStatus(parsed);
    const GoAgentSessionState& current = state();
    AgentStatus agent = current.agentStatus;
    // An unoccupied session forces idle, even out of compacting. While running, a recognised
    // sub-state decides; without one, idle becomes thinking and a more specific status such as
    // toolCalling is kept. Compacting is left alone as long as the session stays occupied.
    if (!gated.isOccupied()) {
        agent = AgentStatus::idle;
    } else if (gated == SessionRuntimeStatus::running && current.agentStatus != AgentStatus::compacting) {
        std::optional<AgentStatus> fromSubState = agentStatusForSubState(subState);
        if (fromSubState) {
            agent = *fromSubState;
        } else if (current.agentStatus == AgentStatus::idle) {
            agent = AgentStatus::thinking;
        }
    }
    GoAgentSessionStateChanges changes;
    changes.runtimeStatus = gated;
    changes.agentStatus = agent;
    // A session that is not occupied has no tool or reasoning in progress, so leftovers from the
    // last run go in the same update as the status.
    if (!gated.isOccupied()) {
        changes.clearCurrentTool = true;
        changes.clearCurrentToolContext = true;
        changes.clearCurrentReasoning = true;
    }
    copyState(changes);
    // Tests the gated value, not the raw one, so the poll follows the status that was actually
    // published.
    if (gated == SessionRuntimeStatus::idle) pollFingerprintOnceAfterIdle();
}

std::optional<AgentStatus> GoAgentSessionController::agentStatusForSubState(const std::optional<std::string>& subState) {
    return vondi::agentStatusForSubState(subState);
}

AgentStatus GoAgentSessionController::agentStatusForSessionStatus(SessionRuntimeStatus runtimeStatus,
                                                                  AgentStatus agentStatus) {
    return vondi::agentStatusForSessionStatus(runtimeStatus, agentStatus);
}

// Adds a local system message that tells the reader about a compaction, and updates the input
// token count when one is given.
void GoAgentSessionController::handleCompaction(const GoAgentEvent& event) {
    if (!event.compaction) return;
    const CompactionEventData& compaction = *event.compaction;
    std::string id = compactionNoticeId(event.timestamp, compaction);
    const GoAgentSessionState& current = state();
    // The id is derived from the event's time and data, so a redelivered event yields the same id
    // and is recognised here instead of adding a second notice.
    for (const ChatMessage& message : *current.messages) {
        if (message.id == id) return;
    }
    std::optional<std::string> identity = compactionIdentity(compaction.summary);
    std::string shownSummary = showsCompactionDetail() ? compaction.summary : std::string();
    Json metadata = Json::object({{"compaction", true}, {"compaction_local", true}});
    // Written as JSON null when the summary yields no identity, so the key is present either way,
    // unlike the summary key below.
    metadata["compaction_identity"] = identity ? Json(*identity) : Json();
    if (!shownSummary.empty()) metadata["compaction_summary"] = shownSummary;

    ChatMessage notice;
    notice.id = std::move(id);
    notice.role = "system";
    notice.content = formatCompactionMessage(compaction);
    notice.sequence = 0;
    notice.timestamp = event.timestamp;
    notice.metadata = makeSharedJson(std::move(metadata));
    notice.attachments = makeSharedList<ChatAttachment>({});
    notice.parts = makeSharedList<Part>({});
    // The published list is shared with readers, so the notice is appended to a copy.
    auto messages = std::make_shared<std::vector<ChatMessage>>(*current.messages);
    messages->push_back(std::move(notice));

    GoAgentSessionStateChanges changes;
    changes.messages = std::move(messages);
    // A count below 1 is taken as not reported and leaves the shown token figure alone.
    if (compaction.currentContextTokens >= 1) changes.llmInputTokens = compaction.currentContextTokens;
    copyState(changes);
}

std::string GoAgentSessionController::formatCompactionMessage(const CompactionEventData& compaction) const {
    return vondi::formatCompactionMessage(compaction);
}

// Updates the server with this id or adds it, working on a copy of the shared list. An event
// without an id changes nothing.
void GoAgentSessionController::upsertMcpServer(const std::optional<std::string>& serverId, const std::string& status,
                                               std::int64_t toolCount, const std::optional<std::string>& error) {
    if (!serverId || serverId->empty()) return;
    auto servers = std::make_shared<std::vector<GoAgentMcpServer>>(*state().mcpServers);
    bool found = false;
    for (GoAgentMcpServer& server : *servers) {
        if (server.serverId != *serverId) continue;
        // A count below 1 keeps the known one: a server that was ready with 12 tools and is now
        // connecting with 0 still shows 12. The last argument is true when no error was passed.
        server = server.copyWith(status, toolCount >= 1 ? toolCount : server.toolCount, error, !error.has_value());
        found = true;
        break;
    }
    if (!found) servers->push_back(GoAgentMcpServer{*serverId, status, toolCount, error});
    copyState({.mcpServers = std::move(servers)});
}

// Follows the same copy, find and replace or append pattern as upsertMcpServer, with the status as
// the only value to update.
void GoAgentSessionController::upsertLspServer(const std::optional<std::string>& serverId, const std::string& status) {
    if (!serverId || serverId->empty()) return;
    auto servers = std::make_shared<std::vector<GoAgentLspServer>>(*state().lspServers);
    bool found = false;
    for (GoAgentLspServer& server : *servers) {
        if (server.serverId != *serverId) continue;
        server = server.copyWith(status);
        found = true;
        break;
    }
    if (!found) servers->push_back(GoAgentLspServer{*serverId, status});
    copyState({.lspServers = std::move(servers)});
}

}  // namespace vondi
