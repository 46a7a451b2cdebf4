#pragma once

// How one subagent's runtime entry takes in background task lifecycle
// events, runtime status changes and the server's roster, and the names the
// chat shows for a subagent lane. Every function is pure and returns a new
// entry.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/services/chat/go_agent_event_type.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace vondi {

struct BackgroundTaskEventData;

// Lifecycle words: "completed", "failed", "cancelled", "blocked", "pending",
// "running" from their raw forms (trimmed, any case); another word stays as
// it came, lower-cased; none or blank gives none.
std::optional<std::string> normalizeBackgroundTaskState(const std::optional<std::string>& state);
// The state an event implies: the data's own state when it has one, else by
// the event type (created and plain updates keep the existing state).
std::string stateForBackgroundTaskEvent(GoAgentEventType type, const std::optional<std::string>& rawState,
                                        const std::optional<std::string>& existingState = std::nullopt);
// A roster task status ("SUCCEEDED", "NEEDS_INPUT", …) as a lifecycle state.
std::string backgroundTaskStateFromTaskStatus(const std::optional<std::string>& taskStatus);
// The earlier of two start times, the later of two activity times; an
// incoming time wins only when strictly earlier (later).
std::optional<DateTime> mergeSubagentStartTime(const std::optional<DateTime>& existing,
                                               const std::optional<DateTime>& incoming);
std::optional<DateTime> mergeSubagentActivityTime(const std::optional<DateTime>& existing,
                                                  const std::optional<DateTime>& incoming);
// The trimmed candidate unless it is blank, else the fallback as it is.
std::optional<std::string> preferNonEmpty(const std::optional<std::string>& candidate,
                                          const std::optional<std::string>& fallback);
// "Prompt: <name>" gives the trimmed name.
std::optional<std::string> promptNameFromSubagentDescription(const std::optional<std::string>& description);
// The entry's prompt name, else one read from its description.
std::optional<std::string> displayPromptName(const SubagentRuntimeState& entry);

// An entry from the first lifecycle event of a subagent.
SubagentRuntimeState subagentFromLifecycle(const BackgroundTaskEventData& data, GoAgentEventType type,
                                           const DateTime& time);
// The entry after a later lifecycle event: a finished task stays finished
// unless a new task starts in the same subagent session.
SubagentRuntimeState mergeSubagentLifecycle(const SubagentRuntimeState& entry, const BackgroundTaskEventData& data,
                                            GoAgentEventType type, const DateTime& time);
// A new runtime status; the current tool is kept only while running.
SubagentRuntimeState withSubagentRuntimeStatus(const SubagentRuntimeState& entry, SessionRuntimeStatus status,
                                               const std::optional<DateTime>& observedAt = std::nullopt);
// A roster element as a runtime entry; now stands in for missing times.
SubagentRuntimeState subagentFromRoster(const SubagentRosterEntry& roster, const DateTime& now);
// A known entry merged with the entry made from the roster: the same task
// keeps its finished state, earlier start and later activity; another task
// replaces the entry.
SubagentRuntimeState mergeAuthoritativeSnapshot(const SubagentRuntimeState& entry,
                                                const SubagentRuntimeState& snapshot);

// The subagent lane of a "delegate_task" tool call in the chat timeline.
struct DelegateLaneIdentity {
    std::optional<std::string> promptName;
    std::optional<std::string> agentType;
    std::optional<std::string> teammateId;
    std::optional<std::string> subagentSessionId;
    std::optional<std::string> backgroundTaskId;

    // "reviewer · mate-2": the prompt name, else the agent type, else
    // "subagent", with the teammate when it differs from that name.
    std::string fullName() const;
};

}  // namespace vondi
