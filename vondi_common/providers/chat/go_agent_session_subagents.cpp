// The session controller's subagents and background tasks: lifecycle events,
// runtime status changes and the server's roster merged into one entry per
// subagent session, and the pure entry operations they use.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "vondi_common/providers/chat/subagent_runtime.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vondi {

// Keeps one entry per subagent session, keyed by session id, and folds three sources into it:
// background task lifecycle events, runtime status changes and the server's roster. State words
// are first reduced to a small vocabulary, then free functions build or merge whole entries
// without touching shared data. The controller methods copy the current map, change the copy and
// hand it on as a new shared constant map, so holders of the old map never see it change. Two
// rules run through the merges: a finished task is not reopened by a late report about itself, and
// a blank text never erases a known one.
std::optional<std::string> normalizeBackgroundTaskState(const std::optional<std::string>& state) {
    if (!state) return std::nullopt;
    std::string word = lowerCaseForMatching(trimWhitespace(*state));
    // A blank word counts as no state at all, so stateForBackgroundTaskEvent falls back to the
    // event type instead of storing an empty state.
    if (word.empty()) return std::nullopt;
    if (word == "complete" || word == "completed") return "completed";
    if (word == "error" || word == "failed") return "failed";
    if (word == "canceled" || word == "cancelled") return "cancelled";
    if (word == "blocked" || word == "waiting_on_parent") return "blocked";
    // An idle subagent still has an open task, so idle maps to running rather than to an end
    // state.
    if (word == "running" || word == "idle") return "running";
    // An unlisted word is kept, trimmed and in lower case: " Queued " becomes "queued".
    return word;
}

// A state given in the event outranks the event type: a completed event that carries "error"
// yields "failed". The type decides only when the state is missing or blank.
std::string stateForBackgroundTaskEvent(GoAgentEventType type, const std::optional<std::string>& rawState,
                                        const std::optional<std::string>& existingState) {
    if (std::optional<std::string> normalized = normalizeBackgroundTaskState(rawState)) return *normalized;
    const bool hasExisting = existingState && !existingState->empty();
    switch (type) {
        case GoAgentEventType::backgroundTaskCreated:
            // A created event that arrives after the task is already known keeps the known state,
            // so "running" does not drop back to "pending".
            return hasExisting ? *existingState : "pending";
        case GoAgentEventType::backgroundTaskStarted:
            return "running";
        case GoAgentEventType::backgroundTaskCompleted:
            return "completed";
        case GoAgentEventType::backgroundTaskFailed:
            return "failed";
        case GoAgentEventType::backgroundTaskCancelled:
            return "cancelled";
        default:
            return hasExisting ? *existingState : "running";
    }
}

// Maps the roster's task status to the lifecycle words used by the events. A missing or unlisted
// status gives "pending", which is not an end state, so an unfamiliar value cannot finish a task.
std::string backgroundTaskStateFromTaskStatus(const std::optional<std::string>& taskStatus) {
    if (!taskStatus) return "pending";
    const std::string status = upperCaseForMatching(trimWhitespace(*taskStatus));
    if (status == "SUCCEEDED" || status == "COMPLETED" || status == "COMPLETE") return "completed";
    if (status == "FAILED" || status == "ERRORED") return "failed";
    if (status == "CANCELLED" || status == "CANCELED" || status == "ARCHIVED") return "cancelled";
    if (status == "NEEDS_INPUT") return "blocked";
    return "pending";
}

// The earliest known time wins, so a repeated or late report cannot move a start forward. A
// missing side never erases the other.
std::optional<DateTime> mergeSubagentStartTime(const std::optional<DateTime>& existing,
                                               const std::optional<DateTime>& incoming) {
    if (!incoming) return existing;
    if (!existing) return incoming;
    return *incoming < *existing ? incoming : existing;
}

// The counterpart for activity: the latest time wins, so events handled out of order cannot move
// activity backwards.
std::optional<DateTime> mergeSubagentActivityTime(const std::optional<DateTime>& existing,
                                                  const std::optional<DateTime>& incoming) {
    if (!incoming) return existing;
    if (!existing) return incoming;
    return *incoming > *existing ? incoming : existing;
}

// The candidate is returned trimmed, and a blank one counts as missing. The fallback is returned
// exactly as it is, even when it is blank or null.
std::optional<std::string> preferNonEmpty(const std::optional<std::string>& candidate,
                                          const std::optional<std::string>& fallback) {
    if (candidate) {
        std::string_view trimmed = trimWhitespace(*candidate);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return fallback;
}

// Takes the name out of a description such as "Prompt: reviewer", which gives "reviewer". The
// prefix match is case-sensitive, and a prefix with nothing after it gives no name.
std::optional<std::string> promptNameFromSubagentDescription(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    std::string_view text = trimWhitespace(*description);
    if (!text.starts_with("Prompt:")) return std::nullopt;
    // 7 is the length of "Prompt:".
    std::string_view name = trimWhitespace(text.substr(7));
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> displayPromptName(const SubagentRuntimeState& entry) {
    return preferNonEmpty(entry.promptName, promptNameFromSubagentDescription(entry.description));
}

// Builds the entry for a subagent not seen before. The event's own time stands in for times the
// data lacks, but a start is filled in only when the state is running and an end only when it is
// terminal, so a pending task shows neither.
SubagentRuntimeState subagentFromLifecycle(const BackgroundTaskEventData& data, GoAgentEventType type,
                                           const DateTime& time) {
    const std::string state = stateForBackgroundTaskEvent(type, data.state);
    const bool terminal = isTerminalBackgroundTaskState(state);
    SubagentRuntimeState entry;
    entry.backgroundTaskId = data.backgroundTaskId;
    entry.subagentSessionId = data.subagentSessionId;
    entry.description = data.description;
    entry.agentType = data.agentType;
    entry.promptName = data.promptName;
    entry.teammateId = data.teammateId;
    // Lifecycle events say nothing about the session's runtime status; it stays unknown until a
    // status change or a roster supplies it.
    entry.runtimeStatus = SessionRuntimeStatus::unknown;
    entry.lifecycleState = state;
    entry.progress = data.progress.value_or(0);
    entry.createdAt = data.createdAt ? data.createdAt : time;
    entry.startedAt = data.startedAt ? data.startedAt : (state == "running" ? std::optional(time) : std::nullopt);
    entry.lastActivityAt = data.lastActivityAt ? data.lastActivityAt : time;
    entry.completedAt = data.completedAt ? data.completedAt : (terminal ? std::optional(time) : std::nullopt);
    entry.currentTool = data.currentTool;
    entry.firstSeenAt = time;
    entry.lastObservedAt = time;
    entry.resultAvailable = data.resultAvailable;
    entry.resultPreview = data.resultPreview;
    entry.error = data.error;
    return entry;
}

// Folds an event into a known entry in one of three ways. A restart replaces the task's own
// values, a late non-terminal event on a finished task keeps the end state, and anything else is
// an ordinary update. For example, a progress event without a state, arriving after "completed",
// leaves the entry completed, while a started event with a different task id makes it running
// again.
SubagentRuntimeState mergeSubagentLifecycle(const SubagentRuntimeState& entry, const BackgroundTaskEventData& data,
                                            GoAgentEventType type, const DateTime& time) {
    const std::string state = stateForBackgroundTaskEvent(type, data.state, entry.lifecycleState);
    const bool terminal = isTerminalBackgroundTaskState(state);
    // A new task in a subagent session whose previous task had finished.
    const bool restart = type == GoAgentEventType::backgroundTaskStarted && !data.backgroundTaskId.empty() &&
                         data.backgroundTaskId != entry.backgroundTaskId && entry.isTerminal() && !terminal;
    // Otherwise a finished task stays finished.
    const bool stickyEnd = entry.isTerminal() && !terminal && !restart;

    SubagentRuntimeState next;
    next.backgroundTaskId = data.backgroundTaskId.empty() ? entry.backgroundTaskId : data.backgroundTaskId;
    next.subagentSessionId = data.subagentSessionId.empty() ? entry.subagentSessionId : data.subagentSessionId;
    next.description = preferNonEmpty(data.description, entry.description);
    next.agentType = preferNonEmpty(data.agentType, entry.agentType);
    next.promptName = preferNonEmpty(data.promptName, entry.promptName);
    next.teammateId = preferNonEmpty(data.teammateId, entry.teammateId);
    // Carried over unchanged, because this event describes the task and not the session's runtime
    // status.
    next.runtimeStatus = entry.runtimeStatus;
    next.lifecycleState = stickyEnd ? entry.lifecycleState : state;
    next.createdAt = mergeSubagentStartTime(entry.createdAt, data.createdAt);
    next.lastActivityAt =
        mergeSubagentActivityTime(entry.lastActivityAt, data.lastActivityAt ? data.lastActivityAt : time);
    next.firstSeenAt = entry.firstSeenAt;
    next.lastObservedAt = time;
    // The values below belong to one task, so they come from the event alone. Falling back to the
    // entry here would show the previous task's result, error or end time on the new one. Names,
    // creation time and first sighting above still carry over, since they describe the session's
    // entry.
    if (restart) {
        next.progress = data.progress.value_or(0);
        next.startedAt = data.startedAt ? data.startedAt : time;
        next.completedAt = data.completedAt;
        next.currentTool = data.currentTool;
        next.resultAvailable = data.resultAvailable;
        next.resultPreview = data.resultPreview;
        next.error = data.error;
        return next;
    }
    next.progress = data.progress.value_or(entry.progress);
    next.startedAt = mergeSubagentStartTime(entry.startedAt, data.startedAt);
    next.completedAt = data.completedAt ? data.completedAt : entry.completedAt;
    // A finished task keeps its tool value as it was, so a straggling event cannot show a tool in
    // use again.
    if (stickyEnd) {
        next.currentTool = entry.currentTool;
    } else {
        // Reaching an end state clears the tool even if the event names one.
        next.currentTool = terminal ? std::nullopt : preferNonEmpty(data.currentTool, entry.currentTool);
    }
    // Once a result has been reported, a later event without the flag does not withdraw it.
    next.resultAvailable = data.resultAvailable || entry.resultAvailable;
    next.resultPreview = preferNonEmpty(data.resultPreview, entry.resultPreview);
    next.error = preferNonEmpty(data.error, entry.error);
    return next;
}

// Changes the runtime status and leaves the lifecycle state alone. Without an observation time, an
// equal status returns the entry as it is; with one, even an equal status refreshes the last
// observed time.
SubagentRuntimeState withSubagentRuntimeStatus(const SubagentRuntimeState& entry, SessionRuntimeStatus status,
                                               const std::optional<DateTime>& observedAt) {
    if (status == entry.runtimeStatus && !observedAt) return entry;
    SubagentRuntimeState next = entry;
    next.runtimeStatus = status;
    // A current tool has meaning only while the session runs, so any other status drops it.
    if (status != SessionRuntimeStatus::running) next.currentTool.reset();
    if (observedAt) next.lastObservedAt = observedAt;
    return next;
}

// Turns one roster row into a full entry, deriving what the row does not carry. The result stands
// alone for an unknown session, or serves as the snapshot for mergeAuthoritativeSnapshot.
SubagentRuntimeState subagentFromRoster(const SubagentRosterEntry& roster, const DateTime& now) {
    const std::string state = backgroundTaskStateFromTaskStatus(roster.taskStatus);
    const bool terminal = isTerminalBackgroundTaskState(state);
    const std::optional<DateTime> firstSeen =
        roster.createdAt ? roster.createdAt : (roster.updatedAt ? roster.updatedAt : std::optional(now));
    const std::optional<DateTime> lastTouched = roster.updatedAt ? roster.updatedAt : roster.createdAt;
    SubagentRuntimeState entry;
    // A missing task id becomes empty, which never matches a known task in
    // mergeAuthoritativeSnapshot.
    entry.backgroundTaskId = roster.backgroundTaskId.value_or(std::string());
    entry.subagentSessionId = roster.subagentSessionId;
    entry.agentType = roster.agentType;
    entry.promptName = roster.promptName;
    entry.teammateId = roster.teammateId;
    entry.resultPreview = roster.resultPreview;
    entry.error = roster.error;
    entry.runtimeStatus = roster.status;
    entry.lifecycleState = state;
    // Progress is derived from the state alone: 100 for an ended task, including a failed or
    // cancelled one, and 0 otherwise.
    entry.progress = terminal ? 100 : 0;
    entry.createdAt = roster.createdAt;
    entry.startedAt = roster.createdAt;
    entry.lastActivityAt = lastTouched;
    // The last update, or else the creation time, serves as the end time.
    if (terminal) entry.completedAt = lastTouched;
    entry.firstSeenAt = firstSeen;
    entry.lastObservedAt = roster.updatedAt ? roster.updatedAt : firstSeen;
    entry.resultAvailable = roster.resultPreview.has_value();
    return entry;
}

// Merges a roster snapshot into the entry for the same session. The snapshot leads, and the entry
// fills gaps and keeps an end state the roster has not caught up with: an entry at "completed"
// against a snapshot at "pending" stays "completed".
SubagentRuntimeState mergeAuthoritativeSnapshot(const SubagentRuntimeState& entry,
                                                const SubagentRuntimeState& snapshot) {
    // With a different or unknown task, nothing in the entry can be tied to the snapshot, so the
    // snapshot replaces it whole, first sighting included.
    if (entry.backgroundTaskId.empty() || entry.backgroundTaskId != snapshot.backgroundTaskId) return snapshot;
    // The same task: what the client saw finish stays finished.
    const std::string& state =
        entry.isTerminal() && !snapshot.isTerminal() ? entry.lifecycleState : snapshot.lifecycleState;
    const bool terminal = isTerminalBackgroundTaskState(state);
    SubagentRuntimeState next;
    next.backgroundTaskId = snapshot.backgroundTaskId.empty() ? entry.backgroundTaskId : snapshot.backgroundTaskId;
    next.subagentSessionId = snapshot.subagentSessionId;
    next.description = preferNonEmpty(snapshot.description, entry.description);
    next.agentType = preferNonEmpty(snapshot.agentType, entry.agentType);
    next.promptName = preferNonEmpty(snapshot.promptName, entry.promptName);
    next.teammateId = preferNonEmpty(snapshot.teammateId, entry.teammateId);
    next.resultPreview = preferNonEmpty(snapshot.resultPreview, entry.resultPreview);
    next.error = preferNonEmpty(snapshot.error, entry.error);
    next.runtimeStatus = snapshot.runtimeStatus;
    next.lifecycleState = state;
    // Follows the merged state, not the snapshot's: a task kept as finished shows 100 although its
    // pending snapshot says 0.
    next.progress = terminal ? 100 : snapshot.progress;
    next.createdAt = mergeSubagentStartTime(entry.createdAt, snapshot.createdAt);
    next.startedAt = mergeSubagentStartTime(entry.startedAt, snapshot.startedAt);
    next.lastActivityAt = mergeSubagentActivityTime(entry.lastActivityAt, snapshot.lastActivityAt);
    // A snapshot that is not terminal has no end time, so a task kept as finished falls back on
    // the one the entry holds.
    if (terminal) next.completedAt = snapshot.completedAt ? snapshot.completedAt : entry.completedAt;
    // Roster snapshots carry no tool, so the known one is kept, but only while the snapshot still
    // reports running.
    if (snapshot.isRunning()) next.currentTool = entry.currentTool;
    next.firstSeenAt = entry.firstSeenAt;
    next.lastObservedAt = snapshot.lastObservedAt;
    next.resultAvailable = snapshot.resultAvailable || entry.resultAvailable;
    return next;
}

// Finds the entry by session id, then by task id, and creates or merges it. The new map is
// published only at the end, so an early return leaves the state untouched.
void GoAgentSessionController::handleBackgroundTaskEvent(const GoAgentEvent& event) {
    if (!event.backgroundTask) return;
    const BackgroundTaskEventData& data = *event.backgroundTask;
    if (data.subagentSessionId.empty() && data.backgroundTaskId.empty()) return;

    SubagentRuntimeStates states = *state().subagentRuntimeStates;
    auto existing = data.subagentSessionId.empty() ? states.end() : states.find(data.subagentSessionId);
    // An event that knows only the task (or a new session for it) finds the
    // entry by task id; the entry then moves to the event's session.
    std::optional<std::string> formerKey;
    if (existing == states.end() && !data.backgroundTaskId.empty()) {
        existing = std::find_if(states.begin(), states.end(), [&](const auto& item) {
            return item.second.backgroundTaskId == data.backgroundTaskId;
        });
        if (existing != states.end()) formerKey = existing->first;
    }
    // The result is a separate value, so the former entry can be erased below without losing what
    // was merged from it.
    SubagentRuntimeState next = existing == states.end()
                                    ? subagentFromLifecycle(data, event.type, event.timestamp)
                                    : mergeSubagentLifecycle(existing->second, data, event.type, event.timestamp);
    // An event with only a task id that matches no entry has no session to be filed under, so it
    // is dropped.
    if (next.subagentSessionId.empty()) return;
    // For example, task t1 filed under session a and then reported with session b moves to b.
    // Leaving a in place would list the same task twice.
    if (formerKey && *formerKey != next.subagentSessionId) states.erase(*formerKey);
    std::string key = next.subagentSessionId;
    states[key] = std::move(next);
    copyState({.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>(std::move(states))});
}

// Applies a status to a known entry only. A missing, empty or unrecognised status is ignored, so
// it cannot overwrite a known one with unknown.
void GoAgentSessionController::handleSubagentStatusChanged(const std::string& subagentSessionId,
                                                           const std::optional<std::string>& newStatus,
                                                           const DateTime& time) {
    if (!newStatus || newStatus->empty()) return;
    const SessionRuntimeStatus status = SessionRuntimeStatus::fromString(*newStatus);
    if (status == SessionRuntimeStatus::unknown) return;
    const SubagentRuntimeStates& current = *state().subagentRuntimeStates;
    // A status change never creates an entry.
    if (current.find(subagentSessionId) == current.end()) return;
    // The map is copied only after the lookup succeeds, so a status for an unlisted session costs
    // no copy.
    SubagentRuntimeStates states = current;
    auto entry = states.find(subagentSessionId);
    entry->second = withSubagentRuntimeStatus(entry->second, status, time);
    copyState({.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>(std::move(states))});
}

// Builds the map from the roster alone, so a known session the roster leaves out disappears and an
// empty roster gives an empty map. A null roster means there is nothing to merge, and the current
// map is returned as it is. The caller stores the result.
SharedSubagentStates GoAgentSessionController::mergeRosterRuntimeStates(
    const std::optional<std::vector<SubagentRosterEntry>>& roster, const SharedSubagentStates& current) const {
    if (!roster) return current;
    // Taken once, so rows without times of their own share the same first sighting.
    const DateTime now = DateTime::now();
    SubagentRuntimeStates merged;
    for (const SubagentRosterEntry& element : *roster) {
        if (element.subagentSessionId.empty()) continue;
        SubagentRuntimeState next = subagentFromRoster(element, now);
        if (current) {
            auto known = current->find(element.subagentSessionId);
            if (known != current->end()) next = mergeAuthoritativeSnapshot(known->second, next);
        }
        // If a session appears twice, the later row wins, since each row is merged with the
        // current map and not with the earlier row.
        merged[element.subagentSessionId] = std::move(next);
    }
    return std::make_shared<const SubagentRuntimeStates>(std::move(merged));
}

// Resets the runtime status of each entry and, through withSubagentRuntimeStatus, its current
// tool. Lifecycle state, results and times stay, and no observation time is passed because nothing
// was observed. A null map is returned as null.
SharedSubagentStates GoAgentSessionController::markSubagentRuntimeStatusesUnknown(const SharedSubagentStates& states) {
    if (!states) return states;
    SubagentRuntimeStates marked;
    marked.reserve(states->size());
    for (const auto& [key, entry] : *states) {
        // The keys come from an existing map, so appending them cannot introduce a duplicate, and
        // the order is kept.
        marked.emplace_back(key, withSubagentRuntimeStatus(entry, SessionRuntimeStatus::unknown));
    }
    return std::make_shared<const SubagentRuntimeStates>(std::move(marked));
}

}  // namespace vondi
