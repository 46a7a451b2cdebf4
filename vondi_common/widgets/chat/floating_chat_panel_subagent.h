#pragma once

// A subagent's transcript without a display: the stable key of a part across
// its sources, the generation and memo keys of its one state fetch, the
// conversion of a fetched state into parts, merging and ordering, the status
// an event's diff implies, the running rules and the fallback report.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi::chat_subagent {

// "tool:<call id>", else "<type>:<id>", else "<type>:<message id>:<text>".
std::string subagentTimelinePartKey(const Part& part);
// "<subagent session id>:<task id>": a new task is a new generation.
std::string subagentGenerationKey(const SubagentRuntimeState& runtime);
// "<main session id>|<generation key>".
std::string subagentMemoKey(const std::string& mainSessionId, const std::string& generationKey);

// The messages of a fetched state as the subagent's parts.
std::vector<Part> subagentTimelinePartsFromState(const std::vector<ClientMessage>& messages,
                                                 const std::string& subagentSessionId);
// New keys go to the end; a known key keeps its place and takes the new part.
std::vector<Part> appendSubagentParts(const std::vector<Part>& current, const std::vector<Part>& incoming);
// The stored, transcript and live parts of one subagent (later sources win
// per key), ordered by timeline order, else message sequence, else time.
std::vector<Part> subagentTimelinePartsFor(const std::string& subagentSessionId, const std::vector<Part>& stored,
                                           const std::vector<ChatMessage>& messages,
                                           const std::vector<Part>& liveParts);

// A part a stream event carried, as one of the subagent's parts (missing
// times from the event, subagent metadata added); none for a part this
// transcript does not show.
std::optional<Part> subagentPartFromEvent(const Part& part, const DateTime& eventTime,
                                          const std::string& subagentSessionId);

// The status after a "runtime.snapshot" payload or a "state_diff"; none when
// the diff names neither "status" nor "agent_status".
std::optional<AgentStatus> subagentStatusFromDiff(const Json& diff, const std::optional<AgentStatus>& recorded);

bool isRunningSubagentTextPart(const Part& part, bool occupied);
bool isRunningSubagentTimelinePart(const Part& part, bool occupied);
// Newest running part first: "tool_calling", "reasoning" or "streaming".
std::optional<std::string> selectedSubagentStatus(const std::vector<Part>& parts, bool occupied);
std::optional<std::string> selectedSubagentCurrentTool(const std::vector<Part>& parts);
// "user", "system" or "assistant" from metadata "role"; "assistant" otherwise.
std::string childPartRole(const Part& part);

struct SubagentFallbackReport {
    std::string text;
    bool isFailure = false;
};
std::optional<SubagentFallbackReport> subagentFallbackReport(const SubagentRuntimeState& runtime);
// "Subagent failed: <error>", or the preview as it is.
std::string subagentFallbackText(const SubagentFallbackReport& report);

// The selected subagent's transcript, newest first: its parts (tool entries
// only for administrators) with finished steps folded, the fallback report at
// the oldest end and the thinking indicator at the newest while it works.
// Part indexes point into parts.
std::vector<chat_assembly::TimelineItem> buildSelectedSubagentTranscript(const SubagentRuntimeState& runtime,
                                                                         const std::vector<Part>& parts,
                                                                         const std::optional<AgentStatus>& recorded,
                                                                         bool showToolTimeline);

}  // namespace vondi::chat_subagent
