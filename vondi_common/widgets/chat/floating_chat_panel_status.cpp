// The chat panel's status bar and what it selects: the discovered subagent
// sessions and the effective choice among them, a selected subagent's
// transcript, and a colleague's session shown read-only.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"
#include "vondi_common/widgets/chat/floating_chat_panel_subagent.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

using chat_assembly::TimelineItem;
using chat_assembly::TimelineItemKind;
using chat_selector::SubagentSessionEntry;

namespace {

ChatMessageBubble* textBubble(const engine::Ref& ref, const std::string& id, const std::string& role,
                              const std::string& text, bool streaming) {
    // The item's key becomes the message id, and only the id, role, content and streaming flag are
    // set. The other fields of the inputs keep their defaults.
    ChatMessageBubbleInputs inputs;
    inputs.message.id = id;
    inputs.message.role = role;
    inputs.message.content = text;
    inputs.streaming = streaming;
    return Gtk::manage(new ChatMessageBubble(ref, std::move(inputs)));
}

// Declared ahead because the two functions call each other: a fold builds its children through
// subagentItemWidget, and an item can itself be a fold.
Gtk::Widget* subagentItemWidget(const engine::Ref& ref, const std::shared_ptr<const std::vector<Part>>& list,
                                const TimelineItem& item);

ChatProcessFoldInputs subagentFoldInputs(const engine::Ref& ref, const std::shared_ptr<const std::vector<Part>>& list,
                                         const TimelineItem& item) {
    ChatProcessFoldInputs fold{item.reasoningCount, item.toolCount, item.durationMs, item.startedAt, item.endedAt, {}};
    // ref and list are captured by value. The shared pointer keeps the parts alive for as long as
    // the callback exists, so it can run long after the rows were built.
    fold.children = foldChildrenOnOpen(
        item.entries, [ref, list](const TimelineItem& entry) { return subagentItemWidget(ref, list, entry); });
    return fold;
}

// Turns one timeline item into a managed widget for its container to own. The result is null for a
// kind not handled here, and for a part or tool item whose part can't be found, so callers must
// expect null.
Gtk::Widget* subagentItemWidget(const engine::Ref& ref, const std::shared_ptr<const std::vector<Part>>& list,
                                const TimelineItem& item) {
    const std::vector<Part>& parts = *list;
    // An item refers to its part by index into this very list, so item and list must come from the
    // same build. With 3 parts, index 3 or no index gives null: text items then fall back to the
    // role "assistant", part and tool items give no widget.
    const Part* part = item.partIndex && *item.partIndex < parts.size() ? &parts[*item.partIndex] : nullptr;
    switch (item.kind) {
        case TimelineItemKind::subagentStreaming:
        case TimelineItemKind::subagentText:
            return textBubble(ref, item.key, part ? chat_subagent::childPartRole(*part) : "assistant", item.text,
                              item.kind == TimelineItemKind::subagentStreaming);
        case TimelineItemKind::subagentFallback: return textBubble(ref, item.key, "assistant", item.text, false);
        case TimelineItemKind::subagentPart:
            return part ? Gtk::manage(new ChatSubagentTimelinePart(ref, item.key, *part)) : nullptr;
        case TimelineItemKind::toolEntry:
            return part ? Gtk::manage(new ChatToolTimelineEntry(ref, item.key, *part)) : nullptr;
        case TimelineItemKind::reasoning:
            return Gtk::manage(new ChatReasoningTimelineEntry(ref, item.key, item.text, item.time));
        case TimelineItemKind::subagentThinking: {
            ChatThinkingInputs inputs;
            inputs.status = item.subagentStatus;
            inputs.currentTool = item.subagentTool;
            auto* indicator = Gtk::manage(new ChatThinkingIndicator(ref, std::move(inputs)));
            // The other timeline widgets take the key in their constructor. This indicator
            // doesn't, so the key is set as its name here.
            indicator->set_name(item.key);
            return indicator;
        }
        case TimelineItemKind::processFold:
            return Gtk::manage(new ChatProcessFold(ref, item.key, subagentFoldInputs(ref, list, item)));
        default: return nullptr;
    }
}

// Joins what can change in an item into one string, so a row can be compared without looking at
// widgets. Fields are separated by \x1f; a streaming "Hi" without status, tool or part gives "Hi",
// \x1f, "s", \x1f, \x1f. A visible field left out of this string can change without changing the
// revision.
std::string subagentItemRevision(const std::vector<Part>& parts, const TimelineItem& item) {
    std::string r = item.text + '\x1f' + (item.isStreaming ? "s" : "") + '\x1f' + item.subagentStatus.value_or("") +
                    '\x1f' + item.subagentTool.value_or("");
    if (item.partIndex && *item.partIndex < parts.size()) {
        const Part& p = parts[*item.partIndex];
        r += '\x1f' + std::string(p.status ? p.status->wireValue() : "") + '\x1f' + p.text.value_or("");
        // Output and error arrive after the tool part itself exists, so they count towards the
        // revision along with the status.
        if (p.tool) r += '\x1f' + p.tool->output.value_or("") + '\x1f' + p.tool->error.value_or("");
    }
    // Entries are added recursively behind \x1e, so a change deep inside a fold also changes the
    // revision of the fold.
    for (const TimelineItem& entry : item.entries) r += '\x1e' + subagentItemRevision(parts, entry);
    return r;
}

}  // namespace

namespace {
bool anySubagentOccupied(const GoAgentSessionState& state) {
    if (!state.subagentRuntimeStates) return false;
    for (const auto& [id, runtime] : *state.subagentRuntimeStates) {
        if (runtime.runtimeStatus.isOccupied()) return true;
    }
    return false;
}
}  // namespace

// Starts the one-second tick when a subagent is occupied and no tick is running, so repeated calls
// never stack timers. Nothing is stopped here: the tick cancels itself once there is no more work
// for it.
void FloatingChatPanel::syncSubagentElapsedTimer(const GoAgentSessionState& state) {
    if (subagentElapsedTimer_.active() || !anySubagentOccupied(state)) return;
    // The callback holds a bare this. The weak copy of alive_ is tested first, so a tick arriving
    // after the panel is gone touches no member.
    std::weak_ptr<bool> alive = alive_;
    subagentElapsedTimer_ = every(std::chrono::seconds(1), [this, alive] {
        if (alive.lock()) onSubagentElapsedTick();
    });
}

void FloatingChatPanel::onSubagentElapsedTick() {
    // The empty key is tested first, so the session state isn't read when there is no session.
    // Cancelling makes the timer inactive, which lets syncSubagentElapsedTimer start a new one
    // when a subagent becomes occupied again.
    if (args_.sessionKey.empty() || !anySubagentOccupied(sessionState())) {
        subagentElapsedTimer_.cancel();
        return;
    }
    ++subagentElapsedTicks_;
    // What reads the session without watching it: the chips and the newest
    // end. Unchanged rows and chips keep their widgets (a chip rebuilt under
    // the pointer would lose its tap).
    refreshTranscript(sessionState());
}

// Finds the subagents from two sources: the reported runtime states, and the delegate lanes named
// in the messages and live tool parts. Missing states or messages count as empty. The list is
// built anew on each call, so entries from an earlier call don't follow the session.
std::vector<SubagentSessionEntry> FloatingChatPanel::visibleSubagentSessions(const GoAgentSessionState& state) const {
    std::vector<SubagentRuntimeState> runtimes;
    if (state.subagentRuntimeStates) {
        for (const auto& [id, runtime] : *state.subagentRuntimeStates) runtimes.push_back(runtime);
    }
    const std::vector<ChatMessage> messages = state.messages ? *state.messages : std::vector<ChatMessage>{};
    const std::vector<Part> live(state.toolTimelineParts.begin(), state.toolTimelineParts.end());
    return chat_selector::discoverSubagentSessions(runtimes, chat_selector::delegateLaneIdentities(messages, live));
}

// The stored choice is only a wish. What is shown also depends on the entries that exist now and
// on whether the user may see the tool timeline, so display code asks here instead of reading
// selectedSubagentSessionId_.
std::optional<std::string> FloatingChatPanel::effectiveSubagentSelection(
    const std::vector<SubagentSessionEntry>& entries) const {
    return chat_selector::effectiveSelectedSubagentSessionId(entries, showToolTimeline(), selectedSubagentSessionId_);
}

// Brings the stored choice in line with the effective one, after the frame rather than during the
// build that found the difference. Because time passes in between, the hook checks everything
// again. Say "a" is stored and nothing is effective: if "b" has been chosen and is effective by
// the time the hook runs, the old result no longer matches and "b" stays.
void FloatingChatPanel::normaliseSubagentSelection(const std::optional<std::string>& effective) {
    if (effective == selectedSubagentSessionId_) return;
    std::weak_ptr<bool> alive = alive_;
    const std::string key = args_.sessionKey;
    selectionHook_ = afterFrame([this, alive, effective, key] {
        // The key was copied when the hook was scheduled. If the panel has moved to another
        // session since, the result belongs to the old one and is dropped.
        if (!alive.lock() || key != args_.sessionKey || effective == selectedSubagentSessionId_) return;
        // A choice whose subagent vanished, or of a user who lost the right to it, goes.
        const std::vector<SubagentSessionEntry> entries = visibleSubagentSessions(sessionState());
        if (effectiveSubagentSelection(entries) != effective) return;
        selectedSubagentSessionId_ = effective;
        refresh();
    });
}

// Passing no id returns to the main session. Choosing what is already chosen does nothing, not
// even a refresh, so a caller that changed something else as well must refresh by itself.
void FloatingChatPanel::selectSubagentSession(std::optional<std::string> id) {
    if (id == selectedSubagentSessionId_) return;
    selectedSubagentSessionId_ = std::move(id);
    // The cached timeline was built for the previous choice and must be invalidated before the
    // refresh, which could otherwise reuse it.
    timelineCache_.valid = false;
    refresh();
}

void FloatingChatPanel::listenToPeers() {
    // The old subscription is dropped before peers_ is replaced, so the former source can't call
    // back into the panel. Without an adapter peers_ ends up null, which the code using it has to
    // test for.
    peersListener_ = {};
    peers_ = args_.adapter ? args_.adapter->peerSessions(ref()) : nullptr;
    if (!peers_) return;
    std::weak_ptr<bool> alive = alive_;
    peersListener_ = peers_->addListener([this, alive] {
        if (!alive.lock()) return;
        timelineCache_.valid = false;
        scheduleNewestEndRefresh();
    });
}

// Gathers everything the bar shows, condenses it into a revision string and passes the inputs on
// only when that string differs from the last one. The bar replaces all its chips on every
// setInputs, so skipping equal inputs keeps a chip alive under the pointer. Anything new the bar
// displays must also go into the revision, or its changes won't appear.
void FloatingChatPanel::refreshStatusBar(const GoAgentSessionState& state) {
    if (!statusBar_) return;
    ChatStatusBarInputs in;
    in.own = {state.isConnected, state.workerConnected, state.runtimeStatus, state.isWaitingForSubagents()};
    in.entries = visibleSubagentSessions(state);
    in.canInspect = showToolTimeline();
    in.showFinished = showFinishedSubagents_;
    // The effective choice is used, not the stored one, so the bar is already right in the frame
    // before normaliseSubagentSelection catches up.
    in.selection = effectiveSubagentSelection(in.entries);
    std::optional<PeerSession> selectedPeer;
    if (peers_) {
        in.hasPeerSource = true;
        in.peers = chat_selector::sortedPeers(peers_->sessions());
        selectedPeer = peers_->selectedPeer();
        if (selectedPeer) in.selectedPeerId = selectedPeer->sessionId;
        in.selectedPeerProcessing = peers_->isProcessing();
    }
    // Rebuilt only when what it shows changed: tokens leave it alone.
    std::string revision = std::to_string(in.own.connected) + std::to_string(in.own.workerConnected) +
                           std::string(in.own.runtimeStatus.name()) + std::to_string(in.own.waitingForSubagents) +
                           std::to_string(in.canInspect) + std::to_string(in.showFinished) + '|' +
                           in.selection.value_or("") + '|' + in.selectedPeerId.value_or("") +
                           std::to_string(in.selectedPeerProcessing);
    // The tooltip is part of the revision, so a change in its text alone also rebuilds the chips.
    for (const SubagentSessionEntry& e : in.entries) {
        revision += '|' + e.subagentSessionId + ':' + std::string(e.runtime.runtimeStatus.name()) + ':' +
                    e.runtime.lifecycleState + ':' + chat_selector::subagentChipTooltip(e, in.own.connected);
    }
    for (const PeerSession& p : in.peers) {
        revision += '|' + p.sessionId + ':' + p.firstNameLabel() + ':' + std::string(p.status.name()) +
                    std::to_string(p.isActive) + std::to_string(p.hasSubscribers);
    }
    if (revision == statusBarRevision_) return;
    statusBarRevision_ = std::move(revision);
    // The callbacks aren't part of the revision, so the bar may keep an old set for a long time.
    // That works because they read the panel's members when tapped and capture no state from this
    // call.
    std::weak_ptr<bool> alive = alive_;
    // A colleague and a subagent are never meant to be selected together, so each of the three
    // selecting callbacks clears the other kind of choice.
    in.onMain = [this, alive] {
        if (!alive.lock()) return;
        if (peers_) peers_->selectPeer(std::nullopt);
        selectSubagentSession(std::nullopt);
    };
    in.onSubagent = [this, alive](const std::string& id) {
        if (!alive.lock()) return;
        if (peers_) peers_->selectPeer(std::nullopt);
        selectSubagentSession(id);
    };
    in.onPeer = [this, alive](const PeerSession& peer) {
        if (!alive.lock() || !peers_) return;
        peers_->enableLiveUpdates();
        selectSubagentSession(std::nullopt);
        const std::optional<PeerSession> current = peers_->selectedPeer();
        // A tap on the selected colleague deselects: with "p1" selected, tapping "p1" passes
        // nothing and tapping "p2" passes "p2".
        peers_->selectPeer(current && current->sessionId == peer.sessionId ? std::nullopt
                                                                            : std::optional<PeerSession>(peer));
        // Needed in addition to selectSubagentSession above, which returns without a refresh when
        // no subagent was selected.
        timelineCache_.valid = false;
        refresh();
    };
    in.onFold = [this, alive] {
        if (!alive.lock()) return;
        // showFinished is in the revision, so flipping it is enough to make the next status bar
        // refresh rebuild the row.
        showFinishedSubagents_ = !showFinishedSubagents_;
        refresh();
    };
    statusBar_->setInputs(std::move(in));
}

void FloatingChatPanel::fetchSubagentTimelineIfNeeded(const SubagentSessionEntry& entry, const std::string& memoKey,
                                                      const std::string& mainSessionId) {
    // The key is inserted before the fetch starts, so the many refreshes during one fetch don't
    // start it again. It also stays after a failure; the same key is fetched again only once it
    // has left the set.
    if (!subagentFetches_.insert(memoKey).second) return;
    // The lambda captures nothing on purpose. The closure is destroyed when this function returns,
    // while the coroutine is still suspended; its parameters are taken by value and so live in the
    // coroutine's own frame.
    auto fetch = [](FloatingChatPanel* self, std::weak_ptr<bool> alive,
                    engine::Future<std::shared_ptr<GoAgentRestService>> restFuture, std::string memo,
                    std::string generation, std::string subId, std::string mainId) -> engine::Future<void> {
        std::vector<Part> parts;
        AgentStatus status = AgentStatus::idle;
        try {
            std::shared_ptr<GoAgentRestService> rest = co_await std::move(restFuture);
            const SessionStateBuffer state = co_await rest->getStateOnce(memo, subId, mainId);
            parts = chat_subagent::subagentTimelinePartsFromState(state.messages, subId);
            // Only an occupied state replaces the idle default, so a session that has ended is
            // recorded as idle whatever its exact status.
            if (chat_assembly::isOccupied(state.status)) status = AgentStatus::fromString(state.agentStatus);
        } catch (...) {
            logWarning("Failed to load subagent timeline for " + subId + ": " + errorText(std::current_exception()));
            co_return;
        }
        // The panel may be gone, or on another session, by now.
        if (!alive.lock() || !self->subagentFetches_.count(memo)) co_return;
        // A status the stream already reported is newer than the fetched one.
        self->subagentStatusByGeneration_.try_emplace(generation, status);
        // Parts are kept per subagent session but the status per generation, so a later generation
        // adds to the same list while having a status of its own.
        std::vector<Part>& stored = self->subagentStoredParts_[subId];
        stored = chat_subagent::appendSubagentParts(stored, parts);
        // The refresh can lead back to subagentRows, which now finds the stored parts. The key in
        // subagentFetches_ keeps that from starting another fetch.
        self->refresh();
    };
    spawn(fetch(this, alive_, read(goAgentRestServiceProvider.future()), memoKey,
                chat_subagent::subagentGenerationKey(entry.runtime), entry.subagentSessionId, mainSessionId));
}

// Builds the transcript of one subagent from its stored parts, the session's messages and the live
// tool parts. It also starts the one-time fetch and points the stream at this subagent, so calling
// it has effects beyond the returned rows.
std::vector<ChatTranscriptRow> FloatingChatPanel::subagentRows(const SubagentSessionEntry& entry,
                                                               const GoAgentSessionState& state) {
    const std::vector<ChatMessage> messages = state.messages ? *state.messages : std::vector<ChatMessage>{};
    const std::vector<Part> live(state.toolTimelineParts.begin(), state.toolTimelineParts.end());
    const std::string generation = chat_subagent::subagentGenerationKey(entry.runtime);
    // Without a session key or a main session id nothing can be fetched. The rows are then built
    // from what is already at hand.
    const std::optional<std::string> mainId =
        args_.sessionKey.empty() ? std::nullopt : read(goAgentSessionIdProvider(args_.sessionKey));
    if (mainId) fetchSubagentTimelineIfNeeded(entry, chat_subagent::subagentMemoKey(*mainId, generation), *mainId);
    syncSubagentStream(&entry);
    // Having a named empty list lets the conditional below yield a reference, so the stored parts
    // aren't copied just to be passed on.
    static const std::vector<Part> none;
    auto storedIt = subagentStoredParts_.find(entry.subagentSessionId);
    auto parts = std::make_shared<const std::vector<Part>>(chat_subagent::subagentTimelinePartsFor(
        entry.subagentSessionId, storedIt == subagentStoredParts_.end() ? none : storedIt->second, messages, live));
    auto statusIt = subagentStatusByGeneration_.find(generation);
    // No recorded status stays empty instead of becoming idle, so the transcript builder can tell
    // unknown from idle.
    const std::optional<AgentStatus> recorded =
        statusIt == subagentStatusByGeneration_.end() ? std::nullopt : std::optional<AgentStatus>(statusIt->second);
    const std::vector<TimelineItem> items =
        chat_subagent::buildSelectedSubagentTranscript(entry.runtime, *parts, recorded, showToolTimeline());
    std::vector<ChatTranscriptRow> rows;
    const engine::Ref r = ref();
    for (const TimelineItem& item : items) {
        ChatTranscriptRow row;
        row.key = item.key;
        row.revision = subagentItemRevision(*parts, item);
        // The callbacks outlive this function, so they share ownership of the parts. The item's
        // index stays valid because it travels with the list it was made for.
        row.create = [r, parts, item] { return subagentItemWidget(r, parts, item); };
        // Only folds get an update callback: new inputs go into the existing widget, so a fold
        // needn't be replaced when an entry inside it changes. The cast leaves a widget of another
        // type alone.
        if (item.kind == TimelineItemKind::processFold) {
            row.update = [r, parts, item](Gtk::Widget& widget) {
                if (auto* fold = dynamic_cast<ChatProcessFold*>(&widget)) fold->setInputs(subagentFoldInputs(r, parts, item));
            };
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vondi
