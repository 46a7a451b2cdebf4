/*
 * Turns chat session state into keyed transcript rows and handles the actions those rows offer.
 * refreshTranscript picks one of three sources: a selected colleague's session, a selected
 * subagent, or the own timeline. A row pairs a revision string with functions that create its
 * widget and, for some kinds, update it in place. The own timeline's rows are cached between
 * calls, while the rows at its newest end are rebuilt on each refresh. Callbacks that can outlast
 * the panel hold a weak copy of alive_ and test it before they touch a member.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/navigation/layer_popups.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/chat_history_panel.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"
#include "vondi_common/widgets/chat/chat_widgets_trigger.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <exception>

namespace vondi {

using chat_assembly::TimelineItem;
using chat_assembly::TimelineItemKind;

namespace {

// Gives a pointer into the message list, so it holds only while that list lives unchanged. A
// message index out of range, an item without a part index, a message without parts or a part
// index out of range all give null.
const Part* itemPart(const std::vector<ChatMessage>& messages, const TimelineItem& item) {
    if (item.messageIndex >= messages.size() || !item.partIndex) return nullptr;
    const ChatMessage& m = messages[item.messageIndex];
    if (!m.parts || *item.partIndex >= m.parts->size()) return nullptr;
    return &(*m.parts)[*item.partIndex];
}

// What a row shows, in short: an unchanged revision keeps the widget as it is.
std::string revisionOf(const std::vector<ChatMessage>& messages, const TimelineItem& item) {
    // The pieces are joined with control characters, so text moving from one field to the next
    // still changes the string: "ab" then "c" differs from "a" then "bc".
    std::string revision = item.text;
    if (item.messageIndex < messages.size()) {
        const ChatMessage& m = messages[item.messageIndex];
        // The number of parts is included, so a part added to a message counts as a change even
        // when its content stays the same.
        revision += '\x1f' + m.content + '\x1f' + std::to_string(m.parts ? m.parts->size() : 0);
        // What else a bubble shows: its form, time and attachments.
        if (item.kind == TimelineItemKind::bubble) {
            // The literals are split on purpose: a hex escape takes in as many hex digits as
            // follow, so "\x1fc" would be read as one oversized character and not as a separator
            // and a letter.
            revision += '\x1f' + m.role + (m.isCompactionNotice() ? "\x1f" "c" : "") + (m.isTurnError() ? "\x1f" "e" : "");
            if (m.timestamp) revision += '\x1f' + m.timestamp->toIso8601String();
            if (m.attachments) {
                for (const ChatAttachment& a : *m.attachments) {
                    // Image data counts only as present or absent, which keeps a large data URL
                    // out of a string that is built and compared for each row.
                    revision += '\x1d' + a.uid + '\x1f' + a.name + (a.imageDataUrl ? "\x1f" "i" : "") +
                                (a.previewImageDataUrl ? "\x1f" "p" : "");
                }
            }
        }
    }
    if (const Part* part = itemPart(messages, item)) {
        // Status, output and error are what make a tool's row change while it runs; a missing
        // value and an empty one give the same text.
        revision += '\x1f' + std::string(part->status ? part->status->wireValue() : "");
        if (part->tool) revision += '\x1f' + part->tool->output.value_or("") + '\x1f' + part->tool->error.value_or("");
    }
    // A fold's revision contains those of its entries, so new output in a nested tool also changes
    // the fold's own revision and reaches its update function.
    for (const TimelineItem& entry : item.entries) revision += '\x1e' + revisionOf(messages, entry);
    return revision;
}

// A user's bubble inside a box that takes a long press anywhere on it. The
// press is watched on its way down to the bubble (not caught above it), so the
// bubble still gets the pointer: its hover, copy mark and text selection.
class ChatRewindTarget : public Gtk::EventBox {
public:
    // The bubble is kept by reference and becomes this box's child, so both must go together;
    // callers pass a managed bubble. The message id is used only for the widget name.
    ChatRewindTarget(ChatMessageBubble& bubble, const std::string& messageId, std::function<void()> onLongPress)
        : bubble_(bubble), onLongPress_(std::move(onLongPress)) {
        set_name("chat_rewind_target_" + messageId);
        // Without a visible window the box paints no background of its own over or around the
        // bubble.
        set_visible_window(false);
        add(bubble);
        bubble.show();
        press_ = Gtk::GestureLongPress::create(*this);
        press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
        // The handler captures this; the gesture is held in press_, a member, so both belong to
        // the same widget.
        press_->signal_pressed().connect([this](double, double) {
            // A held press asks to rewind; its release is not a click on what lies under it.
            press_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            if (onLongPress_) onLongPress_();
        });
    }
    ChatMessageBubble& bubble() { return bubble_; }

private:
    ChatMessageBubble& bubble_;
    std::function<void()> onLongPress_;
    Glib::RefPtr<Gtk::GestureLongPress> press_;
};

// A bubble row's widget comes in two shapes, wrapped when it can be rewound and bare when it
// can't. Updates go through here to reach the bubble in either case; another widget gives null.
ChatMessageBubble* bubbleIn(Gtk::Widget& widget) {
    if (auto* target = dynamic_cast<ChatRewindTarget*>(&widget)) return &target->bubble();
    return dynamic_cast<ChatMessageBubble*>(&widget);
}

// Returns a reference to one function-local static, built at first use, so setChatHistoryOpener
// can replace the opener by assigning to it.
ChatHistoryOpener& historyOpener() {
    static ChatHistoryOpener opener = [](Gtk::Widget& context, const std::string& serverSessionId) {
        // The default opener takes its overlay, citation handler and notifier from the panel, so
        // it does nothing for a context that is not a FloatingChatPanel.
        auto* panel = dynamic_cast<FloatingChatPanel*>(&context);
        if (!panel) return;
        engine::unawaited(showChatHistoryPanel(context, panel->overlayRef(), panel->overlayCitationHandler(),
                                               panel->overlayNotify(), serverSessionId));
    };
    return opener;
}

Gtk::Widget* historyButton(std::function<void()> onPress) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(std::string(chat_assembly::kHistoryButtonKey));
    button->get_style_context()->add_class("outlined");
    button->set_halign(Gtk::ALIGN_CENTER);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // materialIcon gives a plain GTK widget; it is wrapped for gtkmm and managed, so the row owns
    // it once packed.
    Gtk::Widget* glyph = Gtk::manage(Glib::wrap(materialIcon("history", 16)));
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* label = Gtk::manage(new Gtk::Label("View full history"));
    row->pack_start(*label, Gtk::PACK_SHRINK);
    button->add(*row);
    // Shows the row and what is in it, but not the button itself.
    row->show_all();
    button->signal_clicked().connect(std::move(onPress));
    return button;
}

// Joins the indicator's inputs into one string. A new input that the indicator shows must be added
// here as well, or a change in it alone would leave the revision, and with it the row, as they
// were.
std::string thinkingRevision(const ChatThinkingInputs& in) {
    std::string r = in.status.value_or("") + '\x1f' + in.currentTool.value_or("") + '\x1f' +
                    in.toolContext.value_or("") + '\x1f' + in.reasoning.value_or("") + '\x1f' +
                    (in.isSubagentActive ? "1" : "0") + '\x1f' + in.subagentTool.value_or("") + '\x1f' +
                    in.subagentStatus.value_or("");
    if (in.stateMetadata) r += '\x1f' + in.stateMetadata->dump();
    return r;
}

// The file counts are joined as total, finished and timed out: 3 files with 2 finished and none
// timed out give "3/2/0". The processing flag is part of the string because the bubble receives it
// as an input too.
std::string triggerRevision(const AgentSessionTrigger& t, bool processing) {
    auto time = [](const std::optional<DateTime>& d) { return d ? d->toIso8601String() : std::string(); };
    return t.id + '\x1f' + std::to_string(static_cast<int>(t.state)) + '\x1f' + t.message.toJson().dump() + '\x1f' +
           t.updatedAt.toIso8601String() + '\x1f' + time(t.runAt) + '\x1f' + time(t.waitUntil) + '\x1f' +
           std::to_string(t.filesTotal) + '/' + std::to_string(t.filesFinished) + '/' +
           std::to_string(t.filesTimedOut) + '\x1f' + t.lastError.value_or("") + (processing ? "\x1f" "p" : "");
}

// The fold keeps only the messages its run comes from: a fold on screen holds
// no copy of the whole transcript as it was when the fold was made.
ChatProcessFoldInputs foldInputs(const engine::Ref& ref, const std::vector<ChatMessage>& messages,
                                 const TimelineItem& item) {
    ChatProcessFoldInputs fold{item.reasoningCount, item.toolCount, item.durationMs, item.startedAt, item.endedAt, {}};
    // own[i] is the copy of the message whose old index is from[i]; the two lists grow together.
    // With entries at messages 7, 7 and 9, from becomes {7, 9}, own holds two messages and the
    // entries are renumbered 0, 0 and 1.
    auto own = std::make_shared<std::vector<ChatMessage>>();
    std::vector<std::size_t> from;
    std::vector<TimelineItem> entries = item.entries;
    for (TimelineItem& entry : entries) {
        // An index past the end is left as it is. It stays out of range in the shorter list too,
        // as own never holds more messages than the full one, so buildTimelineItemWidget returns
        // null for it.
        if (entry.messageIndex >= messages.size()) continue;
        const auto at = static_cast<std::size_t>(std::find(from.begin(), from.end(), entry.messageIndex) - from.begin());
        if (at == from.size()) {
            from.push_back(entry.messageIndex);
            own->push_back(messages[entry.messageIndex]);
        }
        // This renumbers the local copy of the entries. The caller's item still refers to the full
        // list and can be used for the next update.
        entry.messageIndex = at;
    }
    std::shared_ptr<const std::vector<ChatMessage>> list = std::move(own);
    // The callback shares the short list, so those messages live as long as the fold can still
    // build children from them.
    fold.children = foldChildrenOnOpen(
        std::move(entries), [ref, list](const TimelineItem& entry) { return buildTimelineItemWidget(ref, list, entry); });
    return fold;
}

}  // namespace

// The function returned may be called after the panel is gone, so the weak flag is tested before
// this is used; a late notice is then dropped.
std::function<void(ChatNotifyLevel, const std::string&)> FloatingChatPanel::overlayNotify() {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive](ChatNotifyLevel level, const std::string& message) {
        if (alive.lock()) notify(level, message);
    };
}

// The adapter is read when a citation is clicked, not when the handler is made, so a link goes to
// the adapter the panel has at that moment.
std::function<void(const ChatCitation&)> FloatingChatPanel::overlayCitationHandler() {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive](const ChatCitation& citation) {
        if (!alive.lock() || !args_.adapter) return;
        args_.adapter->handleCitationLink(ref(), *this, citation.uri, citation.text);
    };
}

// An empty opener is ignored and the current one stays. openChatHistory calls the opener without a
// test, and calling an empty std::function would throw.
void setChatHistoryOpener(ChatHistoryOpener opener) {
    if (opener) historyOpener() = std::move(opener);
}

// Gives a managed widget, owned by the container it is added to, or null when the index is stale,
// the kind is not drawn here or the part it needs is missing. Callers must accept null.
Gtk::Widget* buildTimelineItemWidget(const engine::Ref& ref, const std::shared_ptr<const std::vector<ChatMessage>>& list,
                                     const TimelineItem& item) {
    const std::vector<ChatMessage>& messages = *list;
    if (item.messageIndex >= messages.size()) return nullptr;
    const ChatMessage& m = messages[item.messageIndex];
    // May be null. The tool entry and the question exchange depend on it and test it; the other
    // kinds don't use it.
    const Part* part = itemPart(messages, item);
    switch (item.kind) {
        case TimelineItemKind::bubble: {
            ChatMessageBubbleInputs inputs;
            // Reasoning has timeline entries of its own, so it is taken out of the bubble.
            inputs.message = chat_assembly::withoutReasoningParts(m);
            return Gtk::manage(new ChatMessageBubble(ref, std::move(inputs)));
        }
        case TimelineItemKind::reasoning:
            return Gtk::manage(new ChatReasoningTimelineEntry(ref, item.key, item.text, item.time));
        case TimelineItemKind::toolEntry:
            return part ? Gtk::manage(new ChatToolTimelineEntry(ref, item.key, *part)) : nullptr;
        case TimelineItemKind::askUserExchange: {
            // A part that can't be read as a question exchange yields no card.
            const std::optional<AskUserExchange> exchange = part ? askUserExchange(*part) : std::nullopt;
            return exchange ? Gtk::manage(new ChatAskUserExchangeCard(ref, item.key, *exchange)) : nullptr;
        }
        case TimelineItemKind::processFold:
            return Gtk::manage(new ChatProcessFold(ref, item.key, foldInputs(ref, messages, item)));
        default:
            return nullptr;
    }
}

// Builds one row per item, in the order given. The rows' functions share ownership of the message
// list, so it stays alive until the last of them is gone. Reasoning and question rows get no
// update function.
std::vector<ChatTranscriptRow> timelineRows(const engine::Ref& ref,
                                            std::shared_ptr<const std::vector<ChatMessage>> messages,
                                            const std::vector<TimelineItem>& items,
                                            std::function<void(const std::string& messageId)> onRewind) {
    std::vector<ChatTranscriptRow> rows;
    rows.reserve(items.size());
    for (const TimelineItem& entry : items) {
        ChatTranscriptRow row;
        row.key = entry.key;
        row.revision = revisionOf(*messages, entry);
        // Shared, so the panel's copies of its rows (one per token) copy no item.
        auto item = std::make_shared<const TimelineItem>(entry);
        // Only a rewindable bubble is wrapped, and only when the caller gave a rewind handler. The
        // range test here is what lets the create function index the list directly.
        if (entry.kind == TimelineItemKind::bubble && entry.rewindable && onRewind &&
            entry.messageIndex < messages->size()) {
            row.create = [ref, messages, item, onRewind]() -> Gtk::Widget* {
                auto* bubble = dynamic_cast<ChatMessageBubble*>(buildTimelineItemWidget(ref, messages, *item));
                if (!bubble) return nullptr;
                // The id is copied into the press handler, which therefore doesn't depend on the
                // message list.
                const std::string id = (*messages)[item->messageIndex].id;
                return Gtk::manage(new ChatRewindTarget(*bubble, id, [onRewind, id] { onRewind(id); }));
            };
        } else {
            row.create = [ref, messages, item] { return buildTimelineItemWidget(ref, messages, *item); };
        }
        if (entry.kind == TimelineItemKind::bubble) {
            row.update = [messages, item](Gtk::Widget& widget) {
                if (auto* bubble = bubbleIn(widget)) {
                    ChatMessageBubbleInputs inputs;
                    inputs.message = chat_assembly::withoutReasoningParts((*messages)[item->messageIndex]);
                    bubble->setInputs(std::move(inputs));
                }
            };
        } else if (entry.kind == TimelineItemKind::processFold) {
            // An open fold stays open while its run grows.
            row.update = [ref, messages, item](Gtk::Widget& widget) {
                if (auto* fold = dynamic_cast<ChatProcessFold*>(&widget)) fold->setInputs(foldInputs(ref, *messages, *item));
            };
        } else if (entry.kind == TimelineItemKind::toolEntry) {
            // The part is looked up again at each call and not kept as a pointer; the shared list
            // it points into is held by this function.
            row.update = [messages, item](Gtk::Widget& widget) {
                const Part* part = itemPart(*messages, *item);
                if (auto* tool = dynamic_cast<ChatToolTimelineEntry*>(&widget); tool && part) tool->setPart(*part);
            };
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool FloatingChatPanel::showToolTimeline() const {
    // False until the administrator check has answered, and when it failed.
    const engine::AsyncValue<bool>& admin = read(vondiAdminStatusProvider);
    const bool* value = admin.valueOrNull();
    return value && *value;
}

// Either source is enough: the panel's own flag for a compaction it started, or the status the
// session reports.
bool FloatingChatPanel::isCompacting() const {
    return isCompactingManually_ || sessionState().agentStatus == AgentStatus::compacting;
}

std::vector<AgentSessionTrigger> FloatingChatPanel::pendingTriggers() const {
    if (args_.sessionKey.empty()) return {};
    // A list that is loading or failed shows none.
    const engine::AsyncValue<std::vector<AgentSessionTrigger>>& list =
        read(goAgentTriggersControllerProvider(args_.sessionKey));
    // A loading list counts as empty even if it has a value, so the pending rows disappear until
    // it has loaded.
    if (list.isLoading() || list.hasError() || !list.valueOrNull()) return {};
    return chat_assembly::sortedPendingTriggers(*list.valueOrNull());
}

// The own session's timeline: the listed messages with the running turn's
// live tool parts merged in, reconciled by key so unchanged rows stay; below
// it the streaming message, the thinking indicator and the pending triggers,
// above it the history button.
void FloatingChatPanel::refreshTranscript(const GoAgentSessionState& state) {
    // Until the transcript widget exists this does nothing at all, so the status bar and composer
    // aren't refreshed from here either.
    if (!transcript_) return;
    // This refresh covers whatever a scheduled one would have done, so the pending frame hook is
    // dropped; a later notice can then schedule a new one.
    newestEndHook_ = {};
    // These three run before the early returns below, so they also follow the own session while a
    // colleague's or a subagent's transcript is on screen.
    syncSubagentElapsedTimer(state);
    refreshStatusBar(state);
    refreshComposer(state);
    auto showOnly = [this](std::vector<ChatTranscriptRow> rows) {
        transcript_->set_visible(true);
        if (emptyState_) emptyState_->set_visible(false);
        transcript_->setRows(std::move(rows));
    };
    // A selected colleague comes before a selected subagent. The subagent stream is released
    // first, as it is not shown in this view.
    if (peers_ && peers_->selectedPeer()) {
        syncSubagentStream(nullptr);
        showOnly(peerRows());
        return;
    }
    const std::vector<chat_selector::SubagentSessionEntry> entries = visibleSubagentSessions(state);
    const std::optional<std::string> effective = effectiveSubagentSelection(entries);
    normaliseSubagentSelection(effective);
    // If the chosen id matches no listed entry, the loop ends without returning and the own
    // timeline is shown.
    if (effective) {
        for (const chat_selector::SubagentSessionEntry& entry : entries) {
            if (entry.subagentSessionId == *effective) {
                showOnly(subagentRows(entry, state));
                return;
            }
        }
    }
    syncSubagentStream(nullptr);
    const bool admin = showToolTimeline();
    const bool processing = state.isProcessing();
    TimelineRowsCache& cache = timelineCache_;
    // Tokens and status notices leave the listed messages alone: their rows stay as built.
    if (!cache.valid || cache.messages != state.messages || !(cache.liveParts == state.toolTimelineParts) ||
        cache.runtimeStatus != state.runtimeStatus || cache.showToolTimeline != admin) {
        // An empty list to refer to when the session has none. Being a named object of the same
        // type, it lets the next line bind a reference without copying the messages.
        static const std::vector<ChatMessage> none;
        const std::vector<ChatMessage>& listed = state.messages ? *state.messages : none;
        const std::vector<Part> live(state.toolTimelineParts.begin(), state.toolTimelineParts.end());
        const std::vector<Part> kept = chat_assembly::keptLiveToolParts(listed, live);
        const bool occupied = chat_assembly::isOccupied(state.runtimeStatus) || processing;
        // With no live part to merge in, the rows read the listed messages themselves (a long
        // transcript is not copied at each change).
        std::shared_ptr<const std::vector<ChatMessage>> merged =
            kept.empty() && state.messages ? state.messages
                                           : std::make_shared<const std::vector<ChatMessage>>(
                                                 chat_assembly::mergeLiveToolMessages(listed, kept, occupied));
        // The items' indices count into merged, which can differ from the session's own list, so
        // the rows must be given merged as well.
        const std::vector<chat_assembly::TimelineItem> items =
            chat_assembly::buildHistoricalTimeline(*merged, state.runtimeStatus, admin);
        std::weak_ptr<bool> alive = alive_;
        // The rows sit behind a shared pointer, so a refresh that finds the cache current passes
        // on the same pointer and copies no row.
        cache.rows = std::make_shared<const std::vector<ChatTranscriptRow>>(
            timelineRows(ref(), merged, items, [this, alive](const std::string& messageId) {
                if (alive.lock()) spawn(rewindToMessage(messageId));
            }));
        // Kept with the rows because it comes from the same live parts. It is false for those who
        // don't see the tool timeline, as no running entry is on screen for them.
        cache.runningLiveToolEntry =
            admin && std::any_of(kept.begin(), kept.end(), [processing](const Part& p) {
                return chat_assembly::isRunningToolTimelinePart(p, processing);
            });
        // The inputs are recorded only after the rows are built. If building throws, they still
        // differ from the state and the next refresh builds again.
        cache.messages = state.messages;
        cache.liveParts = state.toolTimelineParts;
        cache.runtimeStatus = state.runtimeStatus;
        cache.showToolTimeline = admin;
        cache.valid = true;
    }

    const std::vector<AgentSessionTrigger> triggers = pendingTriggers();
    // From here on nothing is cached: the newest end follows tokens and status, which change far
    // more often than the listed messages.
    chat_assembly::NewestEndFacts facts;
    facts.pendingTriggers = triggers.size();
    if (state.messages) {
        facts.anyRenderableMessage = std::any_of(state.messages->begin(), state.messages->end(),
                                                 [](const ChatMessage& m) { return m.hasRenderableContent(); });
    }
    facts.processing = processing;
    facts.compacting = isCompacting();
    facts.waitingForSubagents = state.isWaitingForSubagents();
    facts.pendingQuestion = state.pendingQuestion != nullptr;
    facts.runningLiveToolEntry = cache.runningLiveToolEntry;
    facts.streamingText = state.streamingMessage;
    if (processing) facts.agentStatus = std::string(state.agentStatus.wireValue());
    // Filled in the order of triggers, so the triggerIndex that comes back for an item can index
    // triggers directly.
    std::vector<std::string> triggerIds;
    for (const AgentSessionTrigger& t : triggers) triggerIds.push_back(t.id);

    const bool showTranscript = chat_assembly::showsTranscript(facts);
    // Exactly one of the transcript and the empty state is visible. The rows are set below in both
    // cases, so the transcript is up to date when it appears.
    transcript_->set_visible(showTranscript);
    if (emptyState_) emptyState_->set_visible(!showTranscript);

    std::vector<ChatTranscriptRow> rows;
    rows.reserve(triggers.size() + 2);
    std::weak_ptr<bool> alive = alive_;
    for (const chat_assembly::NewestItem& item : chat_assembly::newestEndItems(facts, triggerIds)) {
        ChatTranscriptRow row;
        row.key = item.key;
        switch (item.kind) {
            case chat_assembly::NewestItemKind::pendingTrigger: {
                ChatPendingTriggerInputs inputs;
                inputs.trigger = triggers[item.triggerIndex];
                inputs.isProcessing = processing;
                // The callbacks keep a copy of the id, as the trigger list is local to this call
                // and gone by the time a button is pressed.
                const std::string id = inputs.trigger.id;
                inputs.onCancel = [this, alive, id] {
                    if (alive.lock()) spawn(cancelTrigger(id));
                };
                inputs.onSendNow = [this, alive, id] {
                    if (alive.lock()) spawn(sendTriggerNow(id));
                };
                row.revision = triggerRevision(inputs.trigger, processing);
                const engine::Ref r = ref();
                row.create = [r, inputs] { return Gtk::manage(new ChatPendingTriggerBubble(r, inputs)); };
                // The new inputs carry new callbacks too, so an updated bubble acts on the trigger
                // it now shows.
                row.update = [inputs](Gtk::Widget& w) {
                    if (auto* bubble = dynamic_cast<ChatPendingTriggerBubble*>(&w)) bubble->setInputs(inputs);
                };
                break;
            }
            case chat_assembly::NewestItemKind::thinkingIndicator: {
                ChatThinkingInputs inputs;
                // An empty status stays unset; thinkingRevision gives the same string for both.
                if (!item.status.empty()) inputs.status = item.status;
                inputs.currentTool = state.currentTool;
                inputs.toolContext = state.currentToolContext;
                inputs.reasoning = state.currentReasoning;
                inputs.stateMetadata = state.stateMetadata;
                inputs.isSubagentActive = state.isSubagentActive;
                inputs.subagentTool = state.subagentTool;
                inputs.subagentStatus = state.subagentStatus;
                row.revision = thinkingRevision(inputs);
                const engine::Ref r = ref();
                row.create = [r, inputs] { return Gtk::manage(new ChatThinkingIndicator(r, inputs)); };
                row.update = [inputs](Gtk::Widget& w) {
                    if (auto* indicator = dynamic_cast<ChatThinkingIndicator*>(&w)) indicator->setInputs(inputs);
                };
                break;
            }
            case chat_assembly::NewestItemKind::streamingMessage: {
                ChatStreamingInputs inputs;
                inputs.text = facts.streamingText;
                inputs.isStreaming = item.isStreaming;
                inputs.onNotify = [this, alive](ChatNotifyLevel level, const std::string& message) {
                    if (alive.lock()) notify(level, message);
                };
                // The leading letter makes the end of streaming a change of its own: with the text
                // "Hi" unchanged, the revision goes from s to d and the bubble is told that it is
                // finished.
                row.revision = (item.isStreaming ? "s\x1f" : "d\x1f") + inputs.text;
                const engine::Ref r = ref();
                row.create = [r, inputs] { return Gtk::manage(new ChatStreamingMessage(r, inputs)); };
                // A token changes only this bubble's text.
                row.update = [inputs](Gtk::Widget& w) {
                    if (auto* message = dynamic_cast<ChatStreamingMessage*>(&w)) message->setInputs(inputs);
                };
                break;
            }
        }
        rows.push_back(std::move(row));
    }

    // Without a server id there is no history to ask for. The button still stands there, but
    // greyed out.
    const bool hasServerId =
        !args_.sessionKey.empty() && read(goAgentSessionIdProvider(args_.sessionKey)).has_value();
    ChatTranscriptRow history;
    history.key = std::string(chat_assembly::kHistoryButtonKey);
    // When the id arrives, the revision goes from "0" to "1" and update enables the existing
    // button without building a new one.
    history.revision = hasServerId ? "1" : "0";
    history.create = [this, alive, hasServerId] {
        Gtk::Widget* button = historyButton([this, alive] {
            if (alive.lock()) openChatHistory();
        });
        button->set_sensitive(hasServerId);
        return button;
    };
    history.update = [hasServerId](Gtk::Widget& w) { w.set_sensitive(hasServerId); };
    std::vector<ChatTranscriptRow> oldest;
    oldest.push_back(std::move(history));
    // The groups are passed from newest to oldest: pending and live rows, the cached timeline,
    // then the history button.
    transcript_->setRows(std::move(rows), cache.rows, std::move(oldest));
}

void FloatingChatPanel::scheduleNewestEndRefresh() {
    // Several notices within one frame make one update after it.
    if (newestEndHook_.active()) return;
    std::weak_ptr<bool> alive = alive_;
    newestEndHook_ = afterFrame([this, alive] {
        if (!alive.lock()) return;
        newestEndHook_ = {};
        // The state is read when the frame has passed, not when the refresh was scheduled, so one
        // run covers all the notices that came in between.
        refreshTranscript(sessionState());
    });
}

// A colleague's session, read-only: no banner, history button or rewind.
std::vector<ChatTranscriptRow> FloatingChatPanel::peerRows() {
    // Rows are added newest first: thinking, streaming text, then messages from last to first. The
    // caller has already checked that peers_ is set.
    std::vector<ChatTranscriptRow> rows;
    const engine::Ref r = ref();
    // While loading, the spinner is the only row. It never changes, so it needs neither a revision
    // nor an update function.
    if (peers_->isLoading()) {
        ChatTranscriptRow loading;
        loading.key = "peer_chat_loading";
        loading.create = [] {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("peer_chat_loading");
            spinner->set_size_request(24, 24);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->start();
            return spinner;
        };
        rows.push_back(std::move(loading));
        return rows;
    }
    // Holding the shared pointer keeps this buffer alive for the whole call. There may be none,
    // which reads as a session without messages.
    const std::shared_ptr<const SessionStateBuffer> buffer = peers_->stateBuffer();
    const std::vector<ChatMessage> messages =
        buffer ? chat_assembly::peerChatMessages(buffer->messages) : std::vector<ChatMessage>{};
    const std::string streaming = peers_->streamingMessage();
    const bool running = peers_->isProcessing();
    // The status text alone is not enough: the session must also be occupied, so a "compacting"
    // left over in an idle session doesn't count.
    const bool compacting =
        buffer && chat_assembly::isOccupied(buffer->status) && buffer->agentStatus == "compacting";
    // A running session isn't called empty, even before its first message or token.
    if (messages.empty() && streaming.empty() && !running) {
        ChatTranscriptRow empty;
        empty.key = "peer_chat_empty";
        empty.create = [] {
            auto* label = Gtk::manage(new Gtk::Label("No messages yet"));
            label->set_name("peer_chat_empty");
            label->set_halign(Gtk::ALIGN_CENTER);
            return label;
        };
        rows.push_back(std::move(empty));
        return rows;
    }
    // Running without text shows only the indicator, and running with text only the streaming
    // message. Compacting with text shows both, and the text is then marked as no longer
    // streaming.
    if (buffer && (compacting || (running && streaming.empty()))) {
        ChatThinkingInputs inputs;
        inputs.status = buffer->agentStatus;
        inputs.currentTool = buffer->currentTool;
        inputs.isSubagentActive = buffer->subagentActive;
        inputs.subagentTool = buffer->subagentTool;
        inputs.subagentStatus = buffer->subagentStatus;
        ChatTranscriptRow row;
        row.key = "peer_chat_thinking_indicator";
        row.revision = thinkingRevision(inputs);
        row.create = [r, inputs] { return Gtk::manage(new ChatThinkingIndicator(r, inputs)); };
        row.update = [inputs](Gtk::Widget& w) {
            if (auto* indicator = dynamic_cast<ChatThinkingIndicator*>(&w)) indicator->setInputs(inputs);
        };
        rows.push_back(std::move(row));
    }
    if (!streaming.empty()) {
        ChatStreamingInputs inputs;
        inputs.text = streaming;
        inputs.isStreaming = running && !compacting;
        ChatTranscriptRow row;
        row.key = "peer_chat_streaming_message";
        row.revision = (inputs.isStreaming ? "s\x1f" : "d\x1f") + streaming;
        row.create = [r, inputs] { return Gtk::manage(new ChatStreamingMessage(r, inputs)); };
        row.update = [inputs](Gtk::Widget& w) {
            if (auto* message = dynamic_cast<ChatStreamingMessage*>(&w)) message->setInputs(inputs);
        };
        rows.push_back(std::move(row));
    }
    // Equal messages share an id: the keys tell them apart.
    const std::vector<std::string> keys = chat_assembly::peerMessageKeys(messages);
    // Counts down without letting the unsigned index wrap inside the loop: three messages give 2,
    // 1, 0, and an empty list never enters it.
    for (std::size_t i = messages.size(); i-- > 0;) {
        ChatTranscriptRow row;
        row.key = keys[i];
        row.revision = messages[i].content;
        // The row needs its own copy, as the message list is local and create may run after this
        // function has returned.
        const ChatMessage message = messages[i];
        row.create = [r, message] {
            ChatMessageBubbleInputs inputs;
            inputs.message = message;
            return Gtk::manage(new ChatMessageBubble(r, std::move(inputs)));
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

// The id is read again at the press, because the button's state dates from the last refresh.
// Without a session key or an id nothing opens.
void FloatingChatPanel::openChatHistory() {
    if (args_.sessionKey.empty()) return;
    const std::optional<std::string> serverId = read(goAgentSessionIdProvider(args_.sessionKey));
    if (!serverId) return;
    historyOpener()(*this, *serverId);
}

engine::Future<void> FloatingChatPanel::sendTriggerNow(std::string triggerId) {
    if (args_.sessionKey.empty()) co_return;
    // Taken before the first wait: afterwards the panel may be gone, and only this local copy can
    // tell.
    const std::weak_ptr<bool> alive = alive_;
    auto controller = read(goAgentTriggersControllerProvider(args_.sessionKey).notifier());
    std::exception_ptr failure;
    try {
        AgentTriggerUpdateRequest request;
        request.action = AgentTriggerUpdateAction::runNow;
        co_await controller->updateTrigger(std::move(triggerId), std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Logging doesn't need the panel, so the failure is recorded even when the panel closed during
    // the request; only the notice depends on it.
    logError("Failed to send chat trigger now: " + errorText(failure));
    if (alive.lock()) notify(ChatNotifyLevel::error, "Failed to send the scheduled message now.");
}

// Works like sendTriggerNow but deletes the trigger. On success it changes nothing in the panel
// itself.
engine::Future<void> FloatingChatPanel::cancelTrigger(std::string triggerId) {
    if (args_.sessionKey.empty()) co_return;
    const std::weak_ptr<bool> alive = alive_;
    auto controller = read(goAgentTriggersControllerProvider(args_.sessionKey).notifier());
    std::exception_ptr failure;
    try {
        co_await controller->del(std::move(triggerId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    logError("Failed to cancel chat trigger: " + errorText(failure));
    if (alive.lock()) notify(ChatNotifyLevel::error, "Failed to cancel the scheduled trigger.");
}

engine::Future<void> FloatingChatPanel::rewindToMessage(std::string messageId) {
    if (args_.sessionKey.empty()) co_return;
    const std::weak_ptr<bool> alive = alive_;
    // A copy of the session the question is about. If the panel moves from session A to B while
    // the dialog is open, a "Rewind" answered then is dropped and B is left alone.
    const std::string key = args_.sessionKey;
    // The block limits ownEntry to the opening of the dialog. It is destroyed when the lambda
    // returns, before the wait for the answer begins.
    engine::Future<bool> question = [this] {
        UnreportedLayerPopups ownEntry;
        return showOverlayConfirmation(
            *this, OverlayConfirmation{"Rewind to here?",
                                       "The conversation after this message will be removed and you can continue "
                                       "from there. This cannot be undone from the UI.",
                                       "restore", "Rewind"});
    }();
    const bool confirmed = co_await question;
    // The order matters: args_ belongs to the panel, so it may be read only after the alive test
    // has passed.
    if (!confirmed || !alive.lock() || key != args_.sessionKey) co_return;
    auto controller = sessionController();
    std::exception_ptr failure;
    try {
        co_await controller->rewindSession(std::move(messageId));
    } catch (...) {
        failure = std::current_exception();
    }
    // Here nothing is logged once the panel is gone, unlike with the triggers, since the rest of
    // the function works through the panel.
    if (!failure || !alive.lock()) co_return;
    const std::string text = "Failed to rewind: " + errorText(failure);
    logError(text);
    // The failure also goes into the conversation as a system message, so it can still be read
    // after the notice has disappeared.
    controller->addSystemMessage(text);
    notify(ChatNotifyLevel::error, text);
}

}  // namespace vondi
