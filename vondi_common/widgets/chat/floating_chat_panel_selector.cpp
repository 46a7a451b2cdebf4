/*
 * Turns session records into what the status bar shows, using nothing but the arguments passed in.
 * The usual path starts with delegateLaneIdentities, whose map discoverSubagentSessions uses to
 * build the ordered entries. Those entries then feed the labels, the check of the stored selection
 * and selectorRow, which expects the selection already checked. SelectorRow points into the entry
 * vector, so that vector must stay alive and unchanged while the row is in use. The own session
 * and the peers have separate functions that do not depend on the entries.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_selector.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include <algorithm>
#include <set>

namespace vondi::chat_selector {

namespace {

// Files one identity under both of the call's ids, so a lookup by either finds it. Ids that are
// absent or empty are skipped, and parts other than a "delegate_task" tool call are ignored.
void storeIdentity(std::map<std::string, DelegateLaneIdentity>& out, const Part& part) {
    if (part.type != PartType::tool || !part.tool || part.tool->name != "delegate_task") return;
    const DelegateLaneIdentity identity = delegateLaneIdentity(*part.tool);
    for (const std::optional<std::string>& id : {identity.subagentSessionId, identity.backgroundTaskId}) {
        if (id && !id->empty()) out.insert_or_assign(*id, identity);
    }
}

}  // namespace

std::map<std::string, DelegateLaneIdentity> delegateLaneIdentities(const std::vector<ChatMessage>& messages,
                                                                   const std::vector<Part>& liveParts) {
    std::map<std::string, DelegateLaneIdentity> out;
    for (const ChatMessage& message : messages) {
        if (!message.parts) continue;
        for (const Part& part : *message.parts) storeIdentity(out, part);
    }
    // Live parts go last, so they replace what the stored messages gave for the same id.
    for (const Part& part : liveParts) storeIdentity(out, part);
    return out;
}

std::vector<SubagentSessionEntry> discoverSubagentSessions(
    const std::vector<SubagentRuntimeState>& states, const std::map<std::string, DelegateLaneIdentity>& identities) {
    // Sorts pointers to avoid moving whole states around; each kept state is copied into its
    // entry, so the result does not depend on the input vector.
    std::vector<const SubagentRuntimeState*> sorted;
    for (const SubagentRuntimeState& state : states) sorted.push_back(&state);
    auto since = [](const SubagentRuntimeState* s) { return s->createdAt ? s->createdAt : s->firstSeenAt; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const SubagentRuntimeState* a, const SubagentRuntimeState* b) {
        const std::optional<DateTime> ta = since(a);
        const std::optional<DateTime> tb = since(b);
        // An empty optional compares less than any value, so a state with neither time comes
        // before all dated ones.
        if (ta != tb) return ta < tb;
        return a->subagentSessionId < b->subagentSessionId;
    });
    std::vector<SubagentSessionEntry> entries;
    std::set<std::string> teammates;
    for (const SubagentRuntimeState* state : sorted) {
        if (state->subagentSessionId.empty()) continue;
        // States are taken in sorted order, so the first with a given key wins. If teammate "bob"
        // has sessions from 10:00 and 11:00, only the 10:00 one becomes an entry. Without a
        // teammate id the session id is the key.
        const std::string key = chat_tools::nonEmpty(state->teammateId).value_or(state->subagentSessionId);
        if (!teammates.insert(key).second) continue;
        SubagentSessionEntry entry;
        entry.subagentSessionId = state->subagentSessionId;
        // Counted from the kept entries, not the input: if the second of three states is dropped,
        // the third gets index 2.
        entry.index = entries.size() + 1;
        entry.runtime = *state;
        // The session id is the first choice; the background task id is tried only when that finds
        // nothing.
        if (auto it = identities.find(state->subagentSessionId); it != identities.end()) {
            entry.identity = it->second;
        } else if (auto task = identities.find(state->backgroundTaskId);
                   !state->backgroundTaskId.empty() && task != identities.end()) {
            entry.identity = task->second;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Gives the stored selection only while it can be honoured: inspection is allowed and the session
// is still among the entries. The stored value itself is left alone.
std::optional<std::string> effectiveSelectedSubagentSessionId(const std::vector<SubagentSessionEntry>& entries,
                                                              bool canInspect,
                                                              const std::optional<std::string>& stored) {
    if (entries.empty() || !canInspect || !stored) return std::nullopt;
    const bool present = std::any_of(entries.begin(), entries.end(),
                                     [&](const SubagentSessionEntry& e) { return e.subagentSessionId == *stored; });
    return present ? stored : std::nullopt;
}

std::string subagentSessionFullLabel(const SubagentSessionEntry& entry) {
    const SubagentRuntimeState& r = entry.runtime;
    const std::optional<DelegateLaneIdentity>& id = entry.identity;
    // Gives the conditionals below an empty value of the right type when there is no identity.
    const std::optional<std::string> none;
    // The order is the priority: the first candidate that is not empty wins, with the runtime's
    // own value ahead of the identity's for each kind of name. With none, the entry at index 3
    // reads "subagent 3".
    for (const std::optional<std::string>& candidate :
         {r.teammateId, displayPromptName(r), id ? id->teammateId : none, id ? id->promptName : none, r.description,
          r.agentType, id ? id->agentType : none}) {
        if (std::optional<std::string> label = chat_tools::nonEmpty(candidate)) return *label;
    }
    return "subagent " + std::to_string(entry.index);
}

std::string collapseSelectorLabel(std::string_view label) {
    std::string collapsed;
    bool blank = false;
    for (char c : trimWhitespace(label)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = true;
            continue;
        }
        // A run of white space is only remembered, then written as one blank before the next
        // character: "run \n\n tests" becomes "run tests".
        if (blank && !collapsed.empty()) collapsed += ' ';
        blank = false;
        collapsed += c;
    }
    // Cuts by code points, not bytes, so a multi-byte character is not split.
    return chat_tools::cutToCodePoints(collapsed, 24);
}

std::string subagentSessionLabel(const SubagentSessionEntry& entry) {
    return collapseSelectorLabel(subagentSessionFullLabel(entry));
}

std::string subagentChipTooltipLabel(const SubagentSessionEntry& entry) {
    std::string full = subagentSessionFullLabel(entry);
    if (entry.identity) {
        std::string name = entry.identity->fullName();
        // The identity's full name is used only if it contains the chip's full label; otherwise
        // the tooltip would name something different from the chip.
        if (name.find(full) != std::string::npos) return name;
    }
    return full;
}

std::string subagentStatusDescription(SessionRuntimeStatus status, bool sessionConnected) {
    switch (status) {
        case SessionRuntimeStatus::waiting: return "waiting";
        case SessionRuntimeStatus::queued: return "queued for a board seat";
        case SessionRuntimeStatus::running: return "running";
        case SessionRuntimeStatus::idle: return "idle";
        case SessionRuntimeStatus::unattached: return "worker not connected";
        // The connection matters only here, for a status without a case of its own; a known status
        // is described the same way when disconnected.
        default: return sessionConnected ? "status not reported yet" : "disconnected";
    }
}

std::string subagentChipTooltip(const SubagentSessionEntry& entry, bool sessionConnected) {
    return subagentChipTooltipLabel(entry) + " (" +
           subagentStatusDescription(entry.runtime.runtimeStatus, sessionConnected) + ")";
}

// The label and tooltip come from the first condition that holds, so the connection outranks the
// worker, and the worker outranks the runtime status.
OwnSessionStatus ownSessionStatus(const OwnSessionFacts& f) {
    const SessionRuntimeStatus s = f.runtimeStatus;
    const bool occupied = s == SessionRuntimeStatus::running || s == SessionRuntimeStatus::queued ||
                          s == SessionRuntimeStatus::waiting;
    OwnSessionStatus out;
    out.spinner = occupied;
    out.dot = !f.connected ? DotColour::error
              : f.workerConnected && !occupied && !f.waitingForSubagents ? DotColour::green
                                                                         : DotColour::amber;
    auto set = [&](const char* label, const char* state) {
        out.label = label;
        out.tooltip = std::string("Your session (") + state + ")";
    };
    if (!f.connected) set("Disconnected", "disconnected");
    else if (!f.workerConnected) set("Waiting for worker", "waiting for worker");
    else if (s == SessionRuntimeStatus::unknown || s == SessionRuntimeStatus::unattached)
        set("Status unavailable", "status unavailable");
    else if (s == SessionRuntimeStatus::waiting) set("Waiting", "waiting");
    else if (occupied) set("Running", "processing");
    else if (f.waitingForSubagents) set("Waiting", "waiting for subagents");
    else set("Ready", "ready");
    return out;
}

int peerRank(const PeerSession& peer) {
    // Tested first, so a closed session ranks last even if its status still says running.
    if (!peer.isActive) return 3;
    if (peer.status == SessionRuntimeStatus::running) return 0;
    return peer.hasSubscribers ? 1 : 2;
}

std::vector<PeerSession> sortedPeers(std::vector<PeerSession> peers) {
    // The stable sort keeps peers of equal rank in the order they came.
    std::stable_sort(peers.begin(), peers.end(),
                     [](const PeerSession& a, const PeerSession& b) { return peerRank(a) < peerRank(b); });
    return peers;
}

PeerDot peerDotStatus(const PeerSession& peer, bool selectedAndProcessing) {
    if (!peer.isActive) return {DotColour::muted, "closed"};
    if (peer.status == SessionRuntimeStatus::running || selectedAndProcessing) return {DotColour::amber, "processing"};
    if (peer.status == SessionRuntimeStatus::waiting) return {DotColour::blue, "waiting"};
    if (peer.hasSubscribers) return {DotColour::green, "online"};
    // Waiting and idle share the blue dot; the word tells them apart.
    return {DotColour::blue, "idle"};
}

bool isFinishedSubagent(const SubagentSessionEntry& entry) {
    return entry.runtime.isTerminal() && entry.runtime.runtimeStatus != SessionRuntimeStatus::running;
}

// Splits the entries into those shown and those folded. Without inspection only running subagents
// appear, as dots, and there is no fold chip.
SelectorRow selectorRow(const std::vector<SubagentSessionEntry>& entries, bool canInspect, bool showFinished,
                        const std::optional<std::string>& effectiveSelection) {
    SelectorRow row;
    row.asDots = !canInspect;
    std::size_t finished = 0;
    std::size_t foldable = 0;
    for (const SubagentSessionEntry& entry : entries) {
        const bool done = isFinishedSubagent(entry);
        // The selected entry does not fold, so a finished session being viewed keeps its chip.
        // With no selection the comparison is true for every id.
        const bool folds = done && entry.subagentSessionId != effectiveSelection;
        finished += done ? 1 : 0;
        foldable += folds ? 1 : 0;
        if (!canInspect) {
            if (entry.runtime.runtimeStatus == SessionRuntimeStatus::running) row.shown.push_back(&entry);
        } else if (showFinished || !folds) {
            row.shown.push_back(&entry);
        }
    }
    if (canInspect) {
        // Of five entries with three finished, one of them selected, the folded row shows three
        // and counts 2. Unfolded it shows all five and counts 3, so the chip to fold again stays.
        const std::size_t count = showFinished ? finished : foldable;
        if (count > 0) row.foldCount = count;
    }
    return row;
}

std::pair<std::string, std::string> foldChipTexts(std::size_t count, bool showFinished) {
    if (showFinished) return {"less", "Hide finished teammates"};
    return {std::to_string(count),
            "Show " + std::to_string(count) + " finished " + (count == 1 ? "teammate" : "teammates")};
}

}  // namespace vondi::chat_selector
