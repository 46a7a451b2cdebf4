#pragma once

// The session status bar's decisions without a display: which subagent
// sessions are discovered and in what order, their labels and descriptions,
// the effective selection, the own session's status texts and dot, colleague
// ranks and dots, and which finished subagents fold away.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/providers/chat/subagent_runtime.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi::chat_selector {

struct SubagentSessionEntry {
    std::string subagentSessionId;
    // 1-based position among the discovered entries.
    std::size_t index = 0;
    SubagentRuntimeState runtime;
    std::optional<DelegateLaneIdentity> identity;
};

// Subagent session id or task id to the identity of the "delegate_task" call
// that started it; later calls win.
std::map<std::string, DelegateLaneIdentity> delegateLaneIdentities(const std::vector<ChatMessage>& messages,
                                                                   const std::vector<Part>& liveParts);

// Oldest first by creation (else first-seen) time, ties by session id; one
// entry per teammate, the first created; no entry without a session id.
std::vector<SubagentSessionEntry> discoverSubagentSessions(
    const std::vector<SubagentRuntimeState>& states, const std::map<std::string, DelegateLaneIdentity>& identities);

std::optional<std::string> effectiveSelectedSubagentSessionId(const std::vector<SubagentSessionEntry>& entries,
                                                              bool canInspect,
                                                              const std::optional<std::string>& stored);

std::string subagentSessionFullLabel(const SubagentSessionEntry& entry);
// Trimmed, white space runs as one blank, over 24 characters cut to 24 and "...".
std::string collapseSelectorLabel(std::string_view label);
std::string subagentSessionLabel(const SubagentSessionEntry& entry);
std::string subagentChipTooltipLabel(const SubagentSessionEntry& entry);
std::string subagentStatusDescription(SessionRuntimeStatus status, bool sessionConnected);
std::string subagentChipTooltip(const SubagentSessionEntry& entry, bool sessionConnected);

// What the "main" chip reads of the own session.
struct OwnSessionFacts {
    bool connected = false;
    bool workerConnected = false;
    SessionRuntimeStatus runtimeStatus = SessionRuntimeStatus::unknown;
    bool waitingForSubagents = false;
};
enum class DotColour { error, green, amber, blue, muted };

struct OwnSessionStatus {
    std::string label;
    std::string tooltip;
    DotColour dot = DotColour::amber;
    bool spinner = false;
};
OwnSessionStatus ownSessionStatus(const OwnSessionFacts& facts);

// 0 active and running, 1 active with subscribers, 2 active, 3 closed.
int peerRank(const PeerSession& peer);
std::vector<PeerSession> sortedPeers(std::vector<PeerSession> peers);
struct PeerDot {
    DotColour colour;
    std::string word;
};
PeerDot peerDotStatus(const PeerSession& peer, bool selectedAndProcessing);

// Finished: a terminal task whose runtime is not running.
bool isFinishedSubagent(const SubagentSessionEntry& entry);

struct SelectorRow {
    // Entries shown as chips (administrators) or dots (others), in order.
    std::vector<const SubagentSessionEntry*> shown;
    bool asDots = false;
    // None when the fold chip is absent.
    std::optional<std::size_t> foldCount;
};
SelectorRow selectorRow(const std::vector<SubagentSessionEntry>& entries, bool canInspect, bool showFinished,
                        const std::optional<std::string>& effectiveSelection);
// "less" or the count, and the tooltip.
std::pair<std::string, std::string> foldChipTexts(std::size_t count, bool showFinished);

}  // namespace vondi::chat_selector
