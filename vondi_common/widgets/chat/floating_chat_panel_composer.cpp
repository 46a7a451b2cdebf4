// The chat panel's composer: the bottom block, its rows and input row, keys,
// attachments, delivery chip, trigger button, speech toggle and compaction.

#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/chat_clipboard_paste.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_commands.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_trigger_manager.h"
#include "vondi_common/widgets/chat/chat_widgets_images.h"
#include "vondi_common/widgets/chat/connection_status_banner.h"
#include "vondi_common/widgets/chat/chat_widgets_preview.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/widgets/chat/speech_input_button.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

#include <utility>

namespace vondi {

namespace {

// Builds the composer's widgets in buildComposer and then keeps them in step with the session, the
// delivery choice, the attachments and the text. refreshComposer condenses what the rows show into
// a revision string and rebuilds them when it differs; the text field itself stays, so caret and
// focus survive. Buffer signals lead to onInputTextChanged, which updates composerText_ first and
// then the rows or the slash list, the hint and the completion. Coroutines that touch the panel
// after a wait test a weak alive_ token first. The default trigger manager opener yields no choice
// when its context is not a FloatingChatPanel.
engine::Future<std::optional<ChatDeliverySelection>> openTriggerManager(Gtk::Widget& context,
                                                                        ChatTriggerManagerRequest request) {
    auto* panel = dynamic_cast<FloatingChatPanel*>(&context);
    if (!panel) return engine::makeReadyFuture(std::optional<ChatDeliverySelection>());
    return showChatTriggerManager(context, panel->overlayRef(), request.effectiveDelivery, request.questionPending,
                                  request.sessionKey);
}

// A function-local static is made at its first use, so it does not matter whether installing or
// opening comes first.
ChatTriggerManagerOpener& triggerManagerOpener() {
    static ChatTriggerManagerOpener opener = openTriggerManager;
    return opener;
}

// Used as the bar's border and, doubled, in updateComposerLayout. The two must agree, or the
// layout would switch at the wrong width.
constexpr int kBarPadding = 8;

// Aligned to the bottom, so the buttons stay beside the last line when the field grows taller.
Gtk::Button* iconButton(const char* name, const char* icon, const std::string& tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::ALIGN_END);
    return button;
}

Gtk::Widget* progressIndicator(const char* name, int size) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name(name);
    spinner->set_size_request(size, size);
    spinner->start();
    return spinner;
}

// A count drawn over the corner of child.
Gtk::Widget* withBadge(Gtk::Widget* child, std::size_t count) {
    // With a count of 0 the child itself is returned, so callers pack the result without knowing
    // which widget they got. Pass-through on the badge lets a click on the number reach the button
    // under it.
    if (count == 0) return child;
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*child);
    auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(count));
    badge->set_name("chat_trigger_badge");
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    applyThemeRole(GTK_WIDGET(badge->gobj()), ThemeRole::primaryContainer);
    overlay->add_overlay(*badge);
    overlay->set_overlay_pass_through(*badge, true);
    overlay->set_valign(Gtk::ALIGN_END);
    return overlay;
}

// The accessible object may be missing, in which case no name is set.
void setAccessibleName(Gtk::Widget& widget, const std::string& name) {
    if (auto* accessible = widget.get_accessible().get()) accessible->set_name(name);
}

}  // namespace

// An empty function puts the default opener back.
void installChatTriggerManagerOpener(ChatTriggerManagerOpener opener) {
    triggerManagerOpener() = opener ? std::move(opener) : ChatTriggerManagerOpener(openTriggerManager);
}

// Makes the fixed widget tree; later changes go through refreshComposer, which fills, empties or
// hides the boxes made here. The order of packing is the order on screen from top to bottom.
void FloatingChatPanel::buildComposer() {
    ChatComposerUi& ui = composerUi_;
    composer_.set_name("chat_composer");
    // The bottom block: the session status bar, then either a colleague's
    // read-only banner or what stands above the input and the bar.
    if (statusBar_) composer_.pack_start(*statusBar_, false, false);
    ui.readonly = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    composer_.pack_start(*ui.readonly, false, false);
    // Then the plan strip, the adapter's block, the pending question's card and the bar.
    ui.planStrip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    planStrip_ = Gtk::make_managed<ChatPlanTaskStrip>(ref(), planStripFlags_);
    ui.planStrip->pack_start(*planStrip_, false, false);
    composer_.pack_start(*ui.planStrip, false, false);
    ui.aboveInput = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    composer_.pack_start(*ui.aboveInput, false, false);
    // Has to come before the next line, which dereferences questionCard_.
    buildQuestionCard();
    composer_.pack_start(*questionCard_, false, false);
    ui.bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    ui.bar->set_name("chat_input_bar");
    ui.bar->get_style_context()->add_class("chat-input-bar");
    ui.bar->set_border_width(kBarPadding);
    composer_.pack_start(*ui.bar, false, false);
    auto flow = [](const char* name) {
        auto* box = Gtk::make_managed<Gtk::FlowBox>();
        box->set_name(name);
        box->set_selection_mode(Gtk::SELECTION_NONE);
        box->set_homogeneous(false);
        box->set_column_spacing(6);
        box->set_row_spacing(6);
        box->set_max_children_per_line(32);
        return box;
    };
    ui.contextChips = flow("chat_context_chips");
    ui.attachmentChips = flow("chat_pending_attachments");
    ui.deliveryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    ui.drafts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    ui.compactionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    ui.inputRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    ui.inputRow->set_name("chat_input_row");
    // Top to bottom within the bar, with the input row last. The rows above it are hidden while
    // they have nothing to show.
    for (Gtk::Widget* row : std::initializer_list<Gtk::Widget*>{ui.contextChips, ui.attachmentChips, ui.deliveryRow,
                                                                 ui.drafts, ui.compactionRow, ui.inputRow}) {
        ui.bar->pack_start(*row, false, false);
    }
    ui.leading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    ui.inputSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    ui.actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    ui.inputRow->pack_start(*ui.leading, false, false);
    ui.inputRow->pack_start(*ui.inputSlot, true, true);
    ui.inputRow->pack_start(*ui.actions, false, false);
    ui.actions->set_margin_start(8);

    // The field: 1 to 5 lines, at most 120 px, then it scrolls; the hint lies over it while empty.
    ui.textView = Gtk::make_managed<Gtk::TextView>();
    ui.textView->set_name("chat_input_field");
    ui.textView->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab is not inserted as text: the key handler uses it to accept a suggestion or a slash
    // command, and when it declines, GTK moves the focus.
    ui.textView->set_accepts_tab(false);
    ui.textView->set_left_margin(8);
    ui.textView->set_right_margin(8);
    ui.textView->set_top_margin(8);
    ui.textView->set_bottom_margin(8);
    // Made before the buffer signals are connected, so the handlers can take the model text from
    // it.
    ui.completion.ghost = std::make_unique<ChatGhostBuffer>(ui.textView->get_buffer()->gobj());
    ui.textScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    ui.textScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    ui.textScroller->set_propagate_natural_height(true);
    ui.textScroller->set_max_content_height(120);
    ui.textScroller->add(*ui.textView);
    ui.hint = Gtk::make_managed<Gtk::Label>();
    ui.hint->set_name("chat_input_hint");
    ui.hint->set_halign(Gtk::ALIGN_START);
    ui.hint->set_valign(Gtk::ALIGN_START);
    ui.hint->set_margin_start(10);
    ui.hint->set_margin_top(8);
    ui.hint->set_ellipsize(Pango::ELLIPSIZE_END);
    ui.hint->set_lines(1);
    // Shown and hidden by updateComposerHint alone.
    ui.hint->set_no_show_all(true);
    applyThemeRole(GTK_WIDGET(ui.hint->gobj()), ThemeRole::onSurfaceVariant);
    ui.textArea = Gtk::make_managed<Gtk::Overlay>();
    ui.textArea->set_hexpand(true);
    ui.textArea->add(*ui.textScroller);
    ui.textArea->add_overlay(*ui.hint);
    // Clicks go through the hint to the field below; otherwise a click on the hint would not place
    // the caret.
    ui.textArea->set_overlay_pass_through(*ui.hint, true);
    ui.inputSlot->pack_start(*ui.textArea, true, true);

    ui.textView->add_events(Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::FOCUS_CHANGE_MASK);
    // Before the view's own handling: Enter sends, Up steps through history.
    ui.textView->signal_key_press_event().connect(
        [this](GdkEventKey* event) { return onComposerKeyPress(event->keyval, event->state); }, false);
    ui.textView->signal_key_release_event().connect(
        [this](GdkEventKey* event) {
            // Lower-cased as on the press: Shift+A is pressed as A, and if Shift is let go first
            // the release arrives as a. Both map to a, so the key does not stay marked as held.
            composerUi_.heldKeys.erase(gdk_keyval_to_lower(event->keyval));
            return false;
        },
        false);
    // Non-empty preedit text means that an input method is composing, and onComposerKeyPress then
    // leaves the keys to it. The handler gets a raw pointer to composerUi_, which must stay valid
    // as long as the view can emit the signal.
    g_signal_connect(ui.textView->gobj(), "preedit-changed",
                     G_CALLBACK(+[](GtkTextView*, const char* preedit, gpointer ui) {
                         static_cast<ChatComposerUi*>(ui)->preediting = preedit && *preedit;
                     }),
                     &ui);
    ui.textView->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            // A key held while the focus leaves is released elsewhere. Without clearing, its next
            // press here would be taken for a repeat and get no special handling.
            composerUi_.heldKeys.clear();
            // A panel being taken down loses focus too; its providers are gone by then.
            if (!!composerLive()) discardGhostText();
            composerUi_.inputRow->get_style_context()->remove_class("chat-input-row-focused");
            composerUi_.inputRow->queue_draw();
            return false;
        },
        false);
    ui.textView->signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            composerUi_.inputRow->get_style_context()->add_class("chat-input-row-focused");
            composerUi_.inputRow->queue_draw();
            return false;
        },
        false);
    // Fires for the code's own writes as well; onInputTextChanged sorts them out by its flags.
    ui.textView->get_buffer()->signal_changed().connect([this] { onInputTextChanged(); });
    ui.textView->get_buffer()->signal_mark_set().connect(
        [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            auto buffer = composerUi_.textView->get_buffer();
            // A caret move sets both marks and tells of the insert mark first, with both in place.
            if (mark == buffer->get_insert()) onComposerCaretMoved();
        });
    // The Tab key cap of the opening suggestion, at the field's end.
    auto* tabChip = Gtk::make_managed<Gtk::Button>("Tab");
    tabChip->set_name("chat_accept_suggestion_chip");
    tabChip->set_tooltip_text("Accept suggestion");
    tabChip->set_halign(Gtk::ALIGN_END);
    tabChip->set_valign(Gtk::ALIGN_CENTER);
    tabChip->set_margin_end(8);
    // A click on the key cap must not take the focus from the field, whose focus-out handler drops
    // the ghost and clears the held keys.
    tabChip->set_can_focus(false);
    tabChip->set_no_show_all(true);
    tabChip->signal_clicked().connect([this] {
        // Asked anew at the click, as the suggestion may have gone since the key cap was shown.
        const std::string suggestion = openingSuggestion();
        if (!suggestion.empty()) acceptInlineSuggestion(suggestion);
    });
    ui.textArea->add_overlay(*tabChip);
    ui.completion.tabChip = tabChip;
    ui.bar->signal_size_allocate().connect([this](Gtk::Allocation&) { updateComposerLayout(); });
    // A colleague's running session: a 2 px error-colour border round the bar.
    ui.bar->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (!composerUi_.bar->get_style_context()->has_class("chat-input-bar-peer-running")) return false;
            const Gtk::Widget& bar = *composerUi_.bar;
            setSourceArgb(cr->cobj(), appThemeOf(bar).colorScheme.error);
            cr->set_line_width(2);
            // A stroke is centred on its path. With a line width of 2 the path is inset by 1: in a
            // bar 100 px wide it runs from 1 to 99 and the line covers 0 to 100, so nothing is cut
            // off.
            roundedRectPath(cr->cobj(), {1, 1, bar.get_allocated_width() - 2.0, bar.get_allocated_height() - 2.0}, 12);
            cr->stroke();
            return false;
        },
        true);
    // The narrow layout's box: primary while the field has focus, else the outline colour.
    ui.inputRow->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const Gtk::Widget& row = *composerUi_.inputRow;
            auto style = row.get_style_context();
            if (!style->has_class("chat-input-row-boxed")) return false;
            const ColorScheme& scheme = appThemeOf(row).colorScheme;
            setSourceArgb(cr->cobj(), style->has_class("chat-input-row-focused") ? scheme.primary : scheme.outline);
            cr->set_line_width(1);
            // Inset by half the line width, so the 1 px line fills whole pixels at the edge
            // instead of spreading over two.
            roundedRectPath(cr->cobj(), {0.5, 0.5, row.get_allocated_width() - 1.0, row.get_allocated_height() - 1.0},
                            20);
            cr->stroke();
            return false;
        },
        false);
    // show_all has to come first, because it would reveal the parts hidden after it. The hint and
    // the key cap are marked to be left out of it; updateComposerHint decides about them at the
    // end.
    composer_.show_all();
    questionCard_->hide();
    planStrip_->refresh();
    tabChip->hide();
    ui.contextChips->hide();
    ui.attachmentChips->hide();
    updateComposerHint();
}

// Moves the subscriptions to the current session key. The old ones are closed before the key is
// tested, so with an empty key none of them goes on reporting about a former session. The opening
// suggestion, the plan strip and the question card are told before that return, as they must react
// to an empty key too.
void FloatingChatPanel::listenToComposer() {
    deliveryListener_.close();
    effectiveDeliveryListener_.close();
    compactionMetricsListener_.close();
    questionListener_.close();
    listenToOpeningSuggestion();
    if (planStrip_) planStrip_->setSessionKey(args_.sessionKey);
    refreshQuestionCard();
    if (args_.sessionKey.empty()) return;
    questionListener_ = listen(goAgentPendingQuestionProvider(args_.sessionKey),
                               [this](const std::shared_ptr<const PendingQuestion>&) { refreshQuestionCard(); });
    listenToSlashCommands();
    // Three sources share one callback: refreshComposerNow reads their values itself, and the
    // revision check drops notifications that change nothing on display.
    auto changed = [this](const auto&) { refreshComposerNow(); };
    deliveryListener_ = listen(chatDeliverySelectionControllerProvider(args_.sessionKey), changed);
    effectiveDeliveryListener_ = listen(effectiveChatDeliveryProvider(args_.sessionKey), changed);
    compactionMetricsListener_ = listen(goAgentCompactionMetricsProvider(args_.sessionKey), changed);
}

void FloatingChatPanel::resetComposer() {
    ChatComposerUi& ui = composerUi_;
    ui.history.reset();
    ui.menu = {};
    // A switch of session drops the ghost without a report.
    cancelPendingCompletion();
    setActiveCompletion(std::nullopt);
    ui.completion.lastAcceptedSplit.reset();
    composerText_.clear();
    // The ghost is gone by now, so get_text is the user's text alone. The flag quiets the caret
    // handler and spares the history, but onInputTextChanged still runs and brings hasInputText,
    // the rows and the hint up to date.
    if (ui.textView && !ui.textView->get_buffer()->get_text().empty()) {
        ui.isSettingInputText = true;
        ui.textView->get_buffer()->set_text("");
        ui.isSettingInputText = false;
    }
    // A built revision contains at least the separator, so it differs from the empty string and
    // the next refreshComposer rebuilds the rows.
    ui.revision.clear();
}

void FloatingChatPanel::setComposerText(std::string text) { setChatInputText(text); }

// An empty shared state stands in when there is no session, so sessionState() is not asked with an
// empty key.
void FloatingChatPanel::refreshComposerNow() {
    static const GoAgentSessionState kNoSession;
    refreshComposer(args_.sessionKey.empty() ? kNoSession : sessionState());
}

void FloatingChatPanel::stageAttachment(ChatAttachment attachment) {
    std::vector<ChatAttachment> next = attachments_;
    next.push_back(std::move(attachment));
    attachments_ = std::move(next);
    // Forces the rebuild that shows the new chip, whatever the last revision was.
    composerUi_.revision.clear();
    refreshComposerNow();
}

bool FloatingChatPanel::questionPending() const {
    return !args_.sessionKey.empty() && sessionState().pendingQuestion != nullptr;
}

std::optional<ChatDeliverySelection> FloatingChatPanel::selectedDelivery() const {
    if (args_.sessionKey.empty()) return std::nullopt;
    return read(chatDeliverySelectionControllerProvider(args_.sessionKey));
}

// Without a session the answer is immediate delivery, for which the rows show no chip.
ChatDeliverySelection FloatingChatPanel::effectiveDelivery() const {
    if (args_.sessionKey.empty()) return ChatDeliveryImmediate{};
    return read(effectiveChatDeliveryProvider(args_.sessionKey));
}

std::size_t FloatingChatPanel::activeTriggerCount() const {
    if (args_.sessionKey.empty()) return 0;
    // A list that has no value yet counts as 0, so no badge is drawn until the triggers are known.
    const auto& list = read(goAgentTriggersControllerProvider(args_.sessionKey));
    const auto* value = list.valueOrNull();
    return value ? value->size() : 0;
}

// The metrics' offer is one input of the decision; a working agent, a compaction under way and an
// open question are passed along with it.
bool FloatingChatPanel::shouldShowManualCompaction() const {
    if (args_.sessionKey.empty()) return false;
    const bool flag = read(goAgentCompactionMetricsProvider(args_.sessionKey)).offerManualCompaction;
    return chat_composer::shouldShowManualCompaction(flag, isProcessing(), isCompactingManually_, questionPending());
}

// Rebuilds the rows only when what they show changed; the field stays.
void FloatingChatPanel::refreshComposer(const GoAgentSessionState& state) {
    ChatComposerUi& ui = composerUi_;
    // There is nothing to refresh until buildComposer has made the bar.
    if (!ui.bar) return;
    // Ahead of the revision check, so the question card is brought up to date even when the rows
    // stay as they are.
    refreshQuestionCard();
    const bool question = questionPending();
    const ChatDeliverySelection effective = effectiveDelivery();
    const bool processing = state.isProcessing();
    bool peerRunning = false;
    bool peerSelected = false;
    std::optional<PeerSession> selectedPeer;
    if (peers_) {
        selectedPeer = peers_->selectedPeer();
        peerSelected = selectedPeer.has_value();
        // One active colleague's session in the running state is enough for the coloured border,
        // whichever session is selected.
        for (const PeerSession& p : peers_->sessions()) {
            peerRunning = peerRunning || (p.isActive && p.status == SessionRuntimeStatus::running);
        }
    }
    // Stands for what the rows display. A value that one of the rebuild methods newly shows has to
    // be added here, or its change would not reach the screen until something else differs as
    // well.
    std::string revision = std::to_string(question) + std::to_string(processing) +
                           std::to_string(ui.hasInputText) + std::to_string(ui.narrow) +
                           std::to_string(isMobile()) + std::to_string(useSpeechInput_) +
                           std::to_string(isAddingAttachments_) + std::to_string(isCompactingManually_) +
                           std::to_string(shouldShowManualCompaction()) + std::to_string(activeTriggerCount()) +
                           std::to_string(effective.index()) + chat_composer::deliveryChipLabel(effective) +
                           std::to_string(hasChosenTrigger()) + std::to_string(peerRunning) +
                           (selectedPeer ? selectedPeer->sessionId : "") + std::to_string(unsentDrafts_.size()) +
                           std::to_string(composerText_.empty()) + std::to_string(attachments_.size()) +
                           std::to_string(static_cast<int>(args_.mode)) + '|';
    // Adds the uid and whether a decode result is stored for it: p1 with a result and p2 without
    // one give "p1+,p2-,".
    for (const ChatAttachment& a : attachments_) revision += a.uid + (ui.thumbnails.count(a.uid) ? "+" : "-") + ',';
    if (revision == ui.revision) return;
    // Stored before the rebuild, so a call from further down that leads back here with the same
    // values stops at the comparison.
    ui.revision = std::move(revision);

    // A colleague's session shown read-only: its banner stands instead of the composer.
    ui.bar->set_visible(!peerSelected);
    ui.aboveInput->set_visible(!peerSelected);
    // The plan strip belongs to the user's own session.
    ui.planStrip->set_visible(!peerSelected);
    // A refresh can start inside a click on a widget that is about to be replaced, such as a
    // chip's remove button, so the old children are destroyed on idle and not on the spot.
    engine::ui::destroyChildrenOnIdle(*ui.readonly);
    if (selectedPeer) {
        ui.readonly->pack_start(*Gtk::make_managed<ChatReadonlyBanner>(*selectedPeer, peers_), false, false);
        ui.readonly->show_all();
    }
    ui.readonly->set_visible(peerSelected);
    auto style = ui.bar->get_style_context();
    if (peerRunning) {
        style->add_class("chat-input-bar-peer-running");
    } else {
        style->remove_class("chat-input-bar-peer-running");
    }
    ui.bar->queue_draw();
    // The pointer serves as identity. The adapter's chips and its block above the input are made
    // again only when another adapter is set, unlike the rows below, so these widgets keep their
    // state across refreshes.
    if (ui.chipsAdapter != args_.adapter.get()) {
        ui.chipsAdapter = args_.adapter.get();
        engine::ui::destroyChildrenOnIdle(*ui.contextChips);
        engine::ui::destroyChildrenOnIdle(*ui.aboveInput);
        std::vector<Gtk::Widget*> chips;
        if (args_.adapter) chips = args_.adapter->buildContextChips(*this, ref());
        for (Gtk::Widget* chip : chips) ui.contextChips->add(*chip);
        ui.contextChips->show_all();
        ui.contextChips->set_visible(!chips.empty());
        if (Gtk::Widget* above = args_.adapter ? args_.adapter->buildAboveInput() : nullptr) {
            ui.aboveInput->pack_start(*above, false, false);
            ui.aboveInput->show_all();
        }
    }
    rebuildAttachmentChips();
    rebuildComposerRows(state);
    rebuildInputRow(state);
    updateSuggestionContext();
    refreshSlashList();
    updateComposerHint();
    // On narrow screens the compaction sits at the status bar's end.
    if (statusBar_) {
        // Null is passed when the button has no place here; outside the mobile layout
        // rebuildComposerRows puts it in a row of its own.
        statusBar_->setAction(isMobile() && shouldShowManualCompaction() ? buildCompactionButton(true) : nullptr);
    }
}

void FloatingChatPanel::rebuildComposerRows(const GoAgentSessionState&) {
    ChatComposerUi& ui = composerUi_;
    const bool question = questionPending();
    engine::ui::destroyChildrenOnIdle(*ui.deliveryRow);
    engine::ui::destroyChildrenOnIdle(*ui.drafts);
    engine::ui::destroyChildrenOnIdle(*ui.compactionRow);
    const ChatDeliverySelection effective = effectiveDelivery();
    if (!std::holds_alternative<ChatDeliveryImmediate>(effective)) {
        ui.deliveryRow->pack_start(*buildDeliverySelectionChip(effective, question), false, false);
    }
    // A draft can be restored only while the composer holds nothing it would collide with. The
    // text is tested untrimmed, so a single blank already disables the button; the revision
    // carries the same test for this reason.
    const bool canRestore = composerText_.empty() && attachments_.empty() && !hasChosenTrigger();
    for (std::size_t i = 0; i < unsentDrafts_.size(); ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("chat_unsent_draft_" + std::to_string(i));
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* title = Gtk::make_managed<Gtk::Label>(chat_composer::unsentDraftTitle(unsentDrafts_[i]));
        title->set_name("chat_unsent_draft_title");
        title->set_lines(2);
        title->set_line_wrap(true);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_xalign(0);
        auto* subtitle = Gtk::make_managed<Gtk::Label>("Not sent. Clear the composer to restore.");
        subtitle->set_xalign(0);
        applyThemeRole(GTK_WIDGET(subtitle->gobj()), ThemeRole::error);
        texts->pack_start(*title, false, false);
        texts->pack_start(*subtitle, false, false);
        row->pack_start(*texts, true, true);
        auto* restore = Gtk::make_managed<Gtk::Button>("Restore draft");
        restore->set_name("chat_restore_draft");
        restore->set_valign(Gtk::ALIGN_CENTER);
        restore->set_sensitive(canRestore);
        std::weak_ptr<bool> alive = alive_;
        // The position is fixed when the row is made. The number of drafts is part of the
        // revision, so adding or removing one rebuilds the rows with new positions.
        restore->signal_clicked().connect([this, alive, i] {
            if (alive.lock()) restoreUnsentDraft(i);
        });
        row->pack_start(*restore, false, false);
        ui.drafts->pack_start(*row, false, false);
    }
    if (!isMobile() && shouldShowManualCompaction()) {
        ui.compactionRow->pack_start(*buildCompactionButton(false), false, false);
    }
    // Empty rows take no room (nor the bar's spacing).
    ui.deliveryRow->show_all();
    // Must follow show_all, which makes the row itself visible too, even when it holds nothing.
    ui.deliveryRow->set_visible(!std::holds_alternative<ChatDeliveryImmediate>(effective));
    ui.drafts->show_all();
    ui.drafts->set_visible(!unsentDrafts_.empty());
    ui.compactionRow->show_all();
    ui.compactionRow->set_visible(!isMobile() && shouldShowManualCompaction());
}

void FloatingChatPanel::rebuildInputRow(const GoAgentSessionState& state) {
    ChatComposerUi& ui = composerUi_;
    const bool question = questionPending();
    const ChatDeliverySelection effective = effectiveDelivery();
    const bool immediate = std::holds_alternative<ChatDeliveryImmediate>(effective);
    std::weak_ptr<bool> alive = alive_;
    engine::ui::destroyChildrenOnIdle(*ui.leading);
    engine::ui::destroyChildrenOnIdle(*ui.actions);
    // The old button goes with the leading widgets; buildComposerMenuButton sets the pointer again
    // when it makes a new one.
    ui.menuButton = nullptr;
    // Empty without an adapter or when the adapter offers no upload; the wide layout then has no
    // attach button.
    ChatAttachmentPicker picker = args_.adapter ? args_.adapter->pickAndUploadAttachments() : ChatAttachmentPicker{};
    auto rowStyle = ui.inputRow->get_style_context();
    auto areaStyle = ui.textArea->get_style_context();
    // The field's filled background and the outline drawn round the whole row exclude each other:
    // wide has the first, narrow the second.
    if (ui.narrow) {
        areaStyle->remove_class(themeRoleClass(ThemeRole::surfaceContainerHigh));
    } else {
        applyThemeRole(GTK_WIDGET(ui.textArea->gobj()), ThemeRole::surfaceContainerHigh);
    }
    // In the narrow layout the attach, trigger and speech buttons give way to one menu button with
    // the same actions.
    if (ui.narrow) {
        rowStyle->add_class("chat-input-row-boxed");
        ui.leading->pack_start(*buildComposerMenuButton(question), false, false);
    } else {
        rowStyle->remove_class("chat-input-row-boxed");
        if (picker) {
            // The spinner takes the button's place, so no second pick can start from here.
            // addAttachments has its own guard, as pasting does not go through this button.
            if (isAddingAttachments_) {
                ui.leading->pack_start(*progressIndicator("chat_attach_progress", 36), false, false);
            } else {
                auto* attach = iconButton("chat_attach_button", "mail-attachment-symbolic",
                                          chat_composer::attachTooltip(question, args_.mode == ChatPanelMode::document));
                attach->set_sensitive(!question);
                attach->signal_clicked().connect([this, alive] {
                    if (alive.lock()) pickAttachments();
                });
                ui.leading->pack_start(*attach, false, false);
            }
        }
        ui.leading->pack_start(*buildTriggerButton(question), false, false);
        auto* speech = iconButton("chat_speech_toggle",
                                  useSpeechInput_ ? "input-keyboard-symbolic" : "audio-input-microphone-symbolic",
                                  useSpeechInput_ ? "Switch to text input" : "Switch to speech input");
        speech->set_sensitive(!question);
        speech->signal_clicked().connect([this, alive] {
            if (alive.lock()) toggleSpeechInput();
        });
        ui.leading->pack_start(*speech, false, false);
    }

    // The input: the speech control in speech mode, else the text field (also
    // where no speech control is installed). The field stays in place, hidden,
    // and the control is made again only when its enabled flag changes.
    const bool enabled = !question;
    // The own control takes a new flag in place, so a recording survives a question.
    if (auto* own = dynamic_cast<SpeechInputButton*>(ui.speechInput); own && useSpeechInput_) {
        own->setEnabled(enabled);
        // With the stored flag brought in line, the test below finds no difference and leaves the
        // control alone.
        ui.speechEnabled = enabled;
    }
    // Also true while no control could be made, so each rebuild in speech mode asks the adapter
    // again.
    if (useSpeechInput_ && (!ui.speechInput || ui.speechEnabled != enabled)) {
        if (ui.speechInput) engine::ui::destroyOnIdle(*ui.speechInput);
        ui.speechInput = buildSpeechInput(question);
        ui.speechEnabled = enabled;
        if (ui.speechInput) {
            ui.inputSlot->pack_start(*ui.speechInput, true, true);
            ui.speechInput->show_all();
        }
    } else if (!useSpeechInput_ && ui.speechInput) {
        engine::ui::destroyOnIdle(*ui.speechInput);
        ui.speechInput = nullptr;
    }
    // Tests the control and not the mode: with speech mode on but no control at hand, the text
    // field stays in use.
    ui.textArea->set_visible(!ui.speechInput);
    ui.textView->set_sensitive(!question);

    auto* sendTooltip = immediate ? "Send to active turn" : "Schedule message";
    // During a run the stop button is there regardless of text and works even with a question
    // open, while send joins it once there is text. Otherwise send stands alone and does not
    // depend on the text.
    if (state.isProcessing()) {
        if (ui.hasInputText) {
            auto* send = iconButton("chat_send_button", "mail-send-symbolic", sendTooltip);
            send->set_sensitive(!question);
            send->signal_clicked().connect([this, alive] {
                if (alive.lock()) spawn(sendMessage());
            });
            ui.actions->pack_start(*send, false, false);
        }
        auto* stop = iconButton("chat_stop_agent_button", "media-playback-stop-symbolic", "Stop agent");
        stop->set_size_request(36, 36);
        stop->set_relief(Gtk::RELIEF_NORMAL);
        applyThemeRole(GTK_WIDGET(stop->gobj()), ThemeRole::errorFill);
        setAccessibleName(*stop, "Stop agent");
        stop->signal_clicked().connect([this, alive] {
            if (alive.lock()) spawn(cancelAgent());
        });
        ui.actions->pack_start(*stop, false, false);
    } else {
        auto* send = iconButton("chat_send_button", "mail-send-symbolic", "Send");
        if (ui.narrow) {
            send->set_size_request(36, 36);
            send->set_relief(Gtk::RELIEF_NORMAL);
            applyThemeRole(GTK_WIDGET(send->gobj()), ThemeRole::primaryContainer);
        }
        send->set_sensitive(!question);
        send->signal_clicked().connect([this, alive] {
            if (alive.lock()) spawn(sendMessage());
        });
        ui.actions->pack_start(*send, false, false);
    }
    ui.leading->show_all();
    ui.actions->show_all();
}

void FloatingChatPanel::rebuildAttachmentChips() {
    ChatComposerUi& ui = composerUi_;
    engine::ui::destroyChildrenOnIdle(*ui.attachmentChips);
    for (const ChatAttachment& a : attachments_) ui.attachmentChips->add(*buildAttachmentChip(a));
    ui.attachmentChips->show_all();
    ui.attachmentChips->set_visible(!attachments_.empty());
}

Gtk::Widget* FloatingChatPanel::buildAttachmentChip(const ChatAttachment& attachment) {
    ChatComposerUi& ui = composerUi_;
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chip->set_name("chat_pending_attachment_" + attachment.uid);
    chip->get_style_context()->add_class("chat-attachment-chip");
    auto* body = Gtk::make_managed<Gtk::Button>();
    body->set_relief(Gtk::RELIEF_NONE);
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    Gtk::Image* avatar = nullptr;
    // A stored null marks an image that could not be decoded; such an attachment gets the icon
    // below.
    if (auto it = ui.thumbnails.find(attachment.uid); it != ui.thumbnails.end() && it->second) {
        // The scaled copy comes as a new reference, which Glib::wrap takes over; the stored pixbuf
        // keeps its full size.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(it->second.get(), 24, 24, GDK_INTERP_BILINEAR);
        avatar = Gtk::make_managed<Gtk::Image>(Glib::wrap(scaled));
    } else {
        avatar = Gtk::make_managed<Gtk::Image>();
        avatar->set_from_icon_name(attachment.isImage ? "image-x-generic-symbolic" : "text-x-generic-symbolic",
                                   Gtk::ICON_SIZE_BUTTON);
        avatar->set_pixel_size(24);
        // Decoded once per attachment, off the main loop.
        std::optional<std::string> bytes;
        // Neither finished nor in progress. Without the second set, a rebuild during the decoding
        // would start the same work again.
        if (!ui.thumbnails.count(attachment.uid) && !ui.thumbnailsDecoding.count(attachment.uid)) {
            bytes = chatAttachmentImageBytes(attachment);
        }
        if (bytes) {
            ui.thumbnailsDecoding.insert(attachment.uid);
            // Nothing is captured, because the coroutine goes on after the local lambda object is
            // gone; its parameters are kept in its frame.
            auto decode = [](FloatingChatPanel* self, std::weak_ptr<bool> alive, std::string uid,
                             std::string data) -> engine::Future<void> {
                std::shared_ptr<GdkPixbuf> image;
                try {
                    image = co_await decodeChatImageOnWorker(std::move(data));
                } catch (...) {
                }
                // After the wait self may point to a destroyed panel, so nothing of it is touched
                // before this test.
                if (!alive.lock()) co_return;
                // A failure is stored as null, which keeps the decoding from being repeated. Only
                // a real image asks for a rebuild, since the icon is already on display.
                self->composerUi_.thumbnails[uid] = image;
                self->composerUi_.thumbnailsDecoding.erase(uid);
                if (image) {
                    self->composerUi_.revision.clear();
                    self->refreshComposerNow();
                }
            };
            spawn(decode(this, alive_, attachment.uid, std::move(*bytes)));
        }
    }
    avatar->set_size_request(24, 24);
    face->pack_start(*avatar, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(attachment.name);
    label->get_style_context()->add_class("chat-attachment-name");
    face->pack_start(*label, false, false);
    body->add(*face);
    std::weak_ptr<bool> alive = alive_;
    // The button can be clicked either way, but without image data the click does nothing. The
    // attachment is copied because attachments_ is replaced as a whole when it changes, and a
    // reference into it would dangle.
    const bool previewable = attachment.isImage && chatAttachmentDataUrl(attachment) != nullptr;
    ChatAttachment copy = attachment;
    body->signal_clicked().connect([this, alive, previewable, copy] {
        if (alive.lock() && previewable) spawn(showChatImagePreview(*this, copy));
    });
    chip->pack_start(*body, false, false);
    auto* remove = iconButton("chat_pending_attachment_delete", "window-close-symbolic", "Remove");
    remove->set_valign(Gtk::ALIGN_CENTER);
    const std::string uid = attachment.uid;
    remove->signal_clicked().connect([this, alive, uid] {
        if (alive.lock()) removeAttachment(uid);
    });
    chip->pack_start(*remove, false, false);
    return chip;
}

// Goes by uid and not by position, as the list may have changed since the chip was made. An
// unknown uid leaves the list as it was, and the unchanged revision then skips the rebuild.
void FloatingChatPanel::removeAttachment(const std::string& uid) {
    std::vector<ChatAttachment> next;
    for (const ChatAttachment& a : attachments_) {
        if (a.uid != uid) next.push_back(a);
    }
    attachments_ = std::move(next);
    refreshComposerNow();
}

Gtk::Widget* FloatingChatPanel::buildDeliverySelectionChip(const ChatDeliverySelection& delivery, bool question) {
    const std::string text = chat_composer::deliveryChipLabel(delivery);
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    chip->set_name("chat_delivery_chip");
    chip->get_style_context()->add_class("chat-delivery-chip");
    auto* body = Gtk::make_managed<Gtk::Button>();
    body->set_name("chat_delivery_chip_body");
    body->set_relief(Gtk::RELIEF_NONE);
    body->set_tooltip_text(text);
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_BUTTON);
    face->pack_start(*icon, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name("chat_delivery_chip_label");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    // About 360 px of chip text.
    label->set_max_width_chars(44);
    face->pack_start(*label, false, false);
    body->add(*face);
    std::weak_ptr<bool> alive = alive_;
    body->signal_clicked().connect([this, alive, question] {
        if (alive.lock()) spawn(showTriggerManager(question));
    });
    chip->pack_start(*body, false, false);
    auto* remove = iconButton("chat_delivery_chip_delete", "window-close-symbolic", "Send immediately");
    remove->set_valign(Gtk::ALIGN_CENTER);
    const std::string key = args_.sessionKey;
    remove->signal_clicked().connect([this, alive, key] {
        // A click on a chip left from a former session must not change the new session's delivery.
        // The chip is not removed here: the delivery listener brings the refresh that does it.
        if (!alive.lock() || key != args_.sessionKey) return;
        read(chatDeliverySelectionControllerProvider(key).notifier())->select(ChatDeliveryImmediate{});
    });
    chip->pack_start(*remove, false, false);
    return chip;
}

// The colour tells that the delivery in effect is not immediate, the badge how many triggers the
// session has. The two are independent: 2 triggers with immediate delivery give a badge but no
// colour.
Gtk::Widget* FloatingChatPanel::buildTriggerButton(bool question) {
    const std::size_t n = activeTriggerCount();
    const bool highlighted = !std::holds_alternative<ChatDeliveryImmediate>(effectiveDelivery());
    auto* button = iconButton("chat_trigger_button", "alarm-symbolic", chat_composer::triggerButtonTooltip(n));
    if (highlighted) applyThemeRole(GTK_WIDGET(button->gobj()), ThemeRole::primary);
    setAccessibleName(*button, chat_composer::triggerButtonAccessibleName(n));
    std::weak_ptr<bool> alive = alive_;
    button->signal_clicked().connect([this, alive, question] {
        if (alive.lock()) spawn(showTriggerManager(question));
    });
    return withBadge(button, n);
}

Gtk::Widget* FloatingChatPanel::buildComposerMenuButton(bool question) {
    // While attachments are being added the spinner replaces the menu button, so the menu's other
    // entries are out of reach until the adding ends.
    if (isAddingAttachments_) return progressIndicator("chat_attach_progress", 36);
    const std::size_t n = activeTriggerCount();
    // Unlike buildTriggerButton, existing triggers alone are enough for the highlight: with 2
    // triggers and immediate delivery this button is coloured and its badge shows 2.
    const bool highlighted = n >= 1 || !std::holds_alternative<ChatDeliveryImmediate>(effectiveDelivery());
    auto* button = iconButton("chat_composer_menu_button", "view-more-symbolic", "More actions");
    if (highlighted) applyThemeRole(GTK_WIDGET(button->gobj()), ThemeRole::primary);
    composerUi_.menuButton = button;
    std::weak_ptr<bool> alive = alive_;
    button->signal_clicked().connect([this, alive, question, n, highlighted, button] {
        if (!alive.lock()) return;
        // A click while the menu is open closes it instead of opening another.
        if (composerUi_.menu.active()) {
            composerUi_.menu = {};
            return;
        }
        auto* menu = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        menu->set_name("chat_composer_menu");
        menu->set_size_request(220, -1);
        auto entry = [&](const char* name, const std::string& text, bool sensitive, std::function<void()> run) {
            auto* item = Gtk::make_managed<Gtk::Button>(text);
            item->set_name(name);
            item->set_relief(Gtk::RELIEF_NONE);
            item->set_sensitive(sensitive);
            if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child())) label->set_xalign(0);
            item->signal_clicked().connect([this, alive, run = std::move(run)] {
                if (!alive.lock()) return;
                composerUi_.menu = {};
                run();
            });
            menu->pack_start(*item, false, false);
            return item;
        };
        // Asked when the menu opens, so the entry fits the adapter in place at that moment.
        if (args_.adapter && args_.adapter->pickAndUploadAttachments()) {
            entry("chat_menu_attach", chat_composer::attachTooltip(question, args_.mode == ChatPanelMode::document),
                  !question, [this] { pickAttachments(); });
        }
        auto* triggers = entry("chat_trigger_button", chat_composer::triggerButtonTooltip(n), true,
                               [this, question] { spawn(showTriggerManager(question)); });
        if (highlighted) applyThemeRole(GTK_WIDGET(triggers->gobj()), ThemeRole::primary);
        entry("chat_menu_speech_toggle", useSpeechInput_ ? "Switch to text input" : "Switch to speech input",
              !question, [this] { toggleSpeechInput(); });
        menu->show_all();
        // The handle is kept in composerUi_, where resetComposer clears it too, so an open menu
        // does not stay behind when the composer is reset.
        composerUi_.menu = engine::ui::showPopover(*button, *menu);
    });
    return withBadge(button, n);
}

// While a compaction runs the button is insensitive and its icon is a spinner. In the status bar
// there is just the icon, so the text moves to the tooltip; in its own row the text is the label
// and the tooltip explains the action.
Gtk::Widget* FloatingChatPanel::buildCompactionButton(bool inStatusBar) {
    const bool running = isCompactingManually_;
    const std::string text = running ? "Compacting chat..." : "Compact chat";
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("chat_compaction_action");
    button->set_sensitive(!running);
    Gtk::Widget* icon = running ? progressIndicator("chat_compaction_progress", 16) : nullptr;
    if (!icon) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name("view-compact-symbolic", Gtk::ICON_SIZE_BUTTON);
        icon = image;
    }
    if (inStatusBar) {
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(32, 32);
        button->set_tooltip_text(text);
        button->add(*icon);
    } else {
        button->set_tooltip_text("Reduce chat context before it reaches the compaction limit");
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        face->pack_start(*icon, false, false);
        face->pack_start(*Gtk::make_managed<Gtk::Label>(text), false, false);
        button->add(*face);
    }
    std::weak_ptr<bool> alive = alive_;
    button->signal_clicked().connect([this, alive] {
        if (alive.lock()) spawn(compactChat());
    });
    return button;
}

Gtk::Widget* FloatingChatPanel::buildSpeechInput(bool question) {
    // With null, rebuildInputRow keeps the text field in place.
    if (!args_.adapter) return nullptr;
    std::weak_ptr<bool> alive = alive_;
    return args_.adapter->buildSpeechInput(ref(), !question, [this, alive](const std::string& text) {
        if (!alive.lock()) return;
        // The field is hidden in speech mode: the dictation is the message.
        setChatInputText(text);
        // Comes after setChatInputText, which brings composerText_ and the field up to date with
        // the dictated text.
        spawn(sendMessage());
    });
}

// Sets the hint, the key cap and the field's least height together, since all three depend on the
// same suggestion and on the field being empty.
void FloatingChatPanel::updateComposerHint() {
    ChatComposerUi& ui = composerUi_;
    if (!ui.hint) return;
    const bool processing = !args_.sessionKey.empty() && isProcessing();
    const std::string suggestion = openingSuggestion();
    const std::string text = chat_composer::composerHint(suggestion, questionPending(), processing,
                                                         args_.mode == ChatPanelMode::document);
    // size() counts what stands in the buffer, a ghost included, so a field that holds just a
    // ghost is not empty here although modelText() would be.
    const bool empty = ui.textView->get_buffer()->size() == 0;
    // A keystroke changes none of this but the emptiness: what is unchanged is left
    // alone, since each setter asks the composer for a new size.
    const std::string revision = text + '\x1f' + std::to_string(empty) + std::to_string(suggestion.empty()) +
                                 std::to_string(ui.narrow);
    if (revision == ui.hintRevision) return;
    ui.hintRevision = revision;
    if (ui.hint->get_text() != text) ui.hint->set_text(text);
    ui.hint->set_visible(empty);
    // The suggestion: fainter, and up to two lines (one in the narrow layout).
    ui.hint->set_opacity(suggestion.empty() ? 1.0 : 0.55);
    ui.hint->set_lines(suggestion.empty() || ui.narrow ? 1 : 2);
    ui.hint->set_line_wrap(!suggestion.empty() && !ui.narrow);
    // Room for the suggestion's two lines, clear of the key cap.
    ui.hint->set_margin_end(suggestion.empty() ? 0 : 64);
    // The hint is an overlay and does not make the field grow, so two lines need a minimum height;
    // -1 takes the minimum away again.
    ui.textScroller->set_min_content_height(empty && !suggestion.empty() && !ui.narrow ? 56 : -1);
    if (ui.completion.tabChip) {
        ui.completion.tabChip->set_visible(empty && !suggestion.empty());
        if (auto* chip = dynamic_cast<Gtk::Button*>(ui.completion.tabChip)) {
            // The label tells which form the key cap has now, so it is changed once per switch of
            // layout. The narrow form has an icon and an empty label, the wide form the word and
            // an empty image.
            if (ui.narrow && chip->get_label() != "") {
                chip->set_label("");
                chip->set_image_from_icon_name("go-last-symbolic", Gtk::ICON_SIZE_MENU);
                chip->set_always_show_image(true);
            } else if (!ui.narrow && chip->get_label() != "Tab") {
                chip->set_image(*Gtk::make_managed<Gtk::Image>());
                chip->set_label("Tab");
            }
        }
    }
}

void FloatingChatPanel::updateComposerLayout() {
    ChatComposerUi& ui = composerUi_;
    // The width inside the border on both sides: a bar of 400 px leaves 400 - 16 = 384 to compare
    // with the limit.
    const double rowWidth = ui.bar->get_allocated_width() - 2 * kBarPadding;
    const bool narrow = rowWidth < kComposerNarrowWidth;
    if (narrow == ui.narrow) return;
    // Not during the allocation that told us.
    std::weak_ptr<bool> alive = alive_;
    ui.layoutHook = afterFrame([this, alive, narrow] {
        // By the next frame the panel may be gone or the layout already switched. Without a
        // session just the flag is kept; it is part of the revision, so the next refresh applies
        // it to the rows.
        if (!alive.lock() || composerUi_.narrow == narrow) return;
        composerUi_.narrow = narrow;
        if (!args_.sessionKey.empty()) refreshComposerNow();
    });
}

engine::Future<void> FloatingChatPanel::showTriggerManager(bool question) {
    const std::string key = args_.sessionKey;
    // A session key is not enough: without a session id the user gets a warning and no dialog
    // opens.
    if (key.empty() || !read(goAgentSessionIdProvider(key))) {
        notify(ChatNotifyLevel::warning, "No active chat session.");
        co_return;
    }
    // A copy, so that installing another opener during the wait does not take away the function
    // this call is running.
    ChatTriggerManagerOpener opener = triggerManagerOpener();
    if (!opener) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::optional<ChatDeliverySelection> chosen = co_await opener(*this, {effectiveDelivery(), question, key});
    // The answer belongs to the session it was asked for. No choice, a closed panel or a switched
    // session leaves the delivery as it is.
    if (!chosen || !alive.lock() || key != args_.sessionKey) co_return;
    read(chatDeliverySelectionControllerProvider(key).notifier())->select(*chosen);
    composerUi_.textView->grab_focus();
}

engine::Future<void> FloatingChatPanel::addAttachments(ChatAttachmentPicker source, std::string verb) {
    // One addition at a time, picked or pasted, as both share the flag. An empty source means that
    // the adapter offers no upload.
    if (isAddingAttachments_ || !source) co_return;
    // Tells after the wait whether the composer has moved on. If the numbers differ, neither the
    // list nor the flag is touched, so late files do not land in a composer they were not meant
    // for.
    const std::int64_t generation = composerGeneration_;
    std::weak_ptr<bool> alive = alive_;
    isAddingAttachments_ = true;
    refreshComposerNow();
    try {
        std::vector<ChatAttachment> added = co_await source(*this, ref());
        if (alive.lock() && composerGeneration_ == generation && !added.empty()) {
            std::vector<ChatAttachment> next = attachments_;
            next.insert(next.end(), added.begin(), added.end());
            attachments_ = std::move(next);
        }
    } catch (...) {
        // Execution goes on to the reset below, so a failure does not leave the spinner standing.
        logError("Failed to " + verb + " attachments: " + errorText(std::current_exception()));
    }
    if (!alive.lock() || composerGeneration_ != generation) co_return;
    isAddingAttachments_ = false;
    refreshComposerNow();
}

void FloatingChatPanel::pasteAttachments() {
    // The reader is copied into the source, which therefore needs nothing of the panel for itself.
    auto reader = clipboardReader_;
    spawn(addAttachments(
        [reader](Gtk::Widget& context, const engine::Ref& ref) { return pasteClipboardImage(context, ref, reader); },
        "paste"));
}

void FloatingChatPanel::pickAttachments() {
    if (!args_.adapter) return;
    spawn(addAttachments(args_.adapter->pickAndUploadAttachments(), "pick/upload"));
}

void FloatingChatPanel::toggleSpeechInput() {
    // The mode applies here and now; the preference is written in the background, and a failed
    // write is logged without turning the mode back.
    useSpeechInput_ = !useSpeechInput_;
    rememberUseSpeechInput(useSpeechInput_);
    refreshComposerNow();
    // Not awaited: the mode applies at once.
    auto write = [](bool value) -> engine::Future<void> {
        try {
            co_await Preferences::instance()->setBool("chat_composer_use_speech_input", value);
        } catch (...) {
            logWarning("Saving the speech input choice failed: " + errorText(std::current_exception()));
        }
    };
    engine::unawaited(write(useSpeechInput_));
}

// Nothing of the panel is touched after the wait, so no alive_ test is needed. The buttons change
// when the session state does.
engine::Future<void> FloatingChatPanel::cancelAgent() {
    if (args_.sessionKey.empty() || !isProcessing()) co_return;
    try {
        co_await sessionController()->cancelAgent();
    } catch (...) {
        logError("Failed to cancel agent: " + errorText(std::current_exception()));
    }
}

engine::Future<void> FloatingChatPanel::compactChat() {
    if (args_.sessionKey.empty() || isProcessing() || isCompacting()) co_return;
    // Numbers the attempt, so that after the wait only the latest one clears
    // isCompactingManually_. An older one that ends late would otherwise remove the spinner of a
    // newer one.
    const std::int64_t request = ++composerUi_.compactionRequestId;
    std::weak_ptr<bool> alive = alive_;
    isCompactingManually_ = true;
    refreshComposerNow();
    try {
        const GoAgentCompactionResult result = co_await sessionController()->compactSession();
        if (!alive.lock()) co_return;
        if (!result.success) notify(ChatNotifyLevel::error, result.message);
    } catch (...) {
        const std::string message = "Failed to compact chat: " + errorText(std::current_exception());
        // Logged before the alive_ test, so the failure is recorded even when the panel has been
        // closed; the notice needs the panel.
        logError(message);
        if (alive.lock()) notify(ChatNotifyLevel::error, message);
    }
    if (!alive.lock() || composerUi_.compactionRequestId != request) co_return;
    isCompactingManually_ = false;
    refreshComposerNow();
}

// True means the key is used up, false lets the text view handle it. The order sets the priority:
// repeats and the input method pass first, then come clearing and pasting, the open slash list,
// the ghost, the opening suggestion, the history and at last sending.
bool FloatingChatPanel::onComposerKeyPress(unsigned keyval, unsigned state) {
    ChatComposerUi& ui = composerUi_;
    const unsigned key = gdk_keyval_to_lower(keyval);
    // A press of a key already held is a repeat: it passes on.
    if (!ui.heldKeys.insert(key).second) return false;
    if (ui.preediting) return false;
    const bool control = state & GDK_CONTROL_MASK;
    const bool meta = state & (GDK_SUPER_MASK | GDK_META_MASK);
    const bool shift = state & GDK_SHIFT_MASK;
    // Clears the field in place of the view's own copy, which does not run because the key is used
    // up.
    if (key == GDK_KEY_c && control && !meta) {
        clearChatInput();
        return true;
    }
    if (key == GDK_KEY_v && (control || meta)) {
        pasteAttachments();
        // The view's own paste goes on, so text from the clipboard arrives as usual beside the
        // search for an image.
        return false;
    }
    const bool enter = key == GDK_KEY_Return || key == GDK_KEY_KP_Enter;
    const bool tab = key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab;
    if (slashListOpen()) {
        if (key == GDK_KEY_Up || key == GDK_KEY_Down) {
            moveSlashSelection(key == GDK_KEY_Up ? -1 : 1);
            return true;
        }
        if (tab || enter) {
            const auto& matches = ui.slash.matches;
            // The selection may lie beyond a list that has become shorter: with 3 matches and a
            // selection of 5 the index becomes 2. The list must hold at least one match here, or
            // the index would be -1.
            const int index = std::min(ui.slash.selection, static_cast<int>(matches.size()) - 1);
            acceptSlashCommand(matches[static_cast<std::size_t>(index)]);
            return true;
        }
    }
    // Both tests count: for a slash command a completion can be active while its ghost is hidden,
    // and Tab must not accept what is not visible.
    const bool ghost = ui.completion.active && !shownGhost().empty();
    if (ghost && key == GDK_KEY_Right && (control || meta)) return acceptInlineCompletion(true);
    if (ghost && tab) return acceptInlineCompletion(false);
    // hasInputText ignores blanks, so a field with spaces alone still takes the suggestion.
    // Without one, Tab falls through to the end and moves the focus.
    if (!ghost && tab && !ui.hasInputText) {
        const std::string suggestion = openingSuggestion();
        if (!suggestion.empty()) {
            acceptInlineSuggestion(suggestion);
            return true;
        }
    }
    // Used up even when there is no ghost to drop.
    if (key == GDK_KEY_Escape) {
        discardGhostText();
        return true;
    }
    // The history methods decide whether the key is theirs; on false the caret moves between the
    // lines as usual.
    if (key == GDK_KEY_Up) return showPreviousMessageHistory();
    if (key == GDK_KEY_Down) return showNextMessageHistory();
    if (enter) {
        // Shift+Enter goes to the view, which inserts a line break.
        if (shift || questionPending()) return false;
        spawn(sendMessage());
        return true;
    }
    return false;
}

void FloatingChatPanel::onInputTextChanged() {
    ChatComposerUi& ui = composerUi_;
    if (ui.isUpdatingGhostText || ui.quietTextChange) return;
    // Stored before the steps below, because the rows, the completion and the caret split read
    // composerText_.
    const std::string text = modelText();
    composerText_ = text;
    // Compared so that a call with unchanged text does not count as a keystroke and distort the
    // typing rate.
    const bool changed = text != ui.lastInputText;
    ui.lastInputText = text;
    // Typed text ends the walk through the history; text set by setChatInputText keeps its place
    // there.
    if (!ui.isSettingInputText) ui.history.reset();
    const bool hasText = !trimWhitespace(text).empty();
    styleCommandWord();
    // Going between empty and non-empty changes the buttons, so the rows are refreshed: from "" to
    // "a", but not from "a" to "ab". Blanks alone count as empty.
    if (hasText != ui.hasInputText) {
        ui.hasInputText = hasText;
        refreshComposerNow();
    } else if (!unsentDrafts_.empty()) {
        // "Restore draft" depends on an empty composer.
        refreshComposerNow();
    } else {
        // A keystroke touches only the list and the ghost.
        refreshSlashList();
    }
    updateComposerHint();
    if (changed) ui.typingRate.recordKeystroke(engine::Clock::current().monotonicNow());
    // Comes last, as the gate reads the keystroke time recorded just before.
    syncCompletion();
}

// Drops the ghost with a report, unlike setChatInputText. Emptying the buffer emits the change
// signal, through which onInputTextChanged updates composerText_ and the buttons.
void FloatingChatPanel::clearChatInput() {
    discardGhostText();
    resetMessageHistoryNavigation();
    composerUi_.textView->get_buffer()->set_text("");
    composerUi_.textView->grab_focus();
}

void FloatingChatPanel::setChatInputText(const std::string& text) {
    ChatComposerUi& ui = composerUi_;
    // The ghost belongs to the text being replaced.
    if (!shownGhost().empty()) setActiveCompletion(std::nullopt);
    ui.isSettingInputText = true;
    // One change, as the user sees it: not an empty text first.
    ui.quietTextChange = true;
    auto buffer = ui.textView->get_buffer();
    buffer->set_text(text);
    buffer->place_cursor(buffer->end());
    ui.quietTextChange = false;
    // Called by hand because the buffer signals were held back, and while isSettingInputText is
    // still set, so the history position survives.
    onInputTextChanged();
    ui.isSettingInputText = false;
}

}  // namespace vondi
