#pragma once

// The chat panel's state class, shared by its source files (lifecycle and
// fields, session connection, frame and geometry). Hosts use floating_chat_panel.h.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/widgets/chat/connection_status_banner.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/widgets/chat/floating_chat_panel_composer.h"
#include "vondi_common/widgets/chat/floating_chat_panel_plan_strip.h"
#include "vondi_common/widgets/chat/floating_chat_panel_selector.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

class ChatAdapterRegistry;
struct ChatCitation;
class ChatSessionStatusBar;
class GoAgentSessionController;
class GoAgentSseService;
struct GoAgentEvent;

// What the panel took charge of. Shared with the stop scheduled after the
// panel is gone, which keeps only values.
struct ChatPanelSessionBook {
    std::set<std::string> ownedSessionKeys;
    std::set<std::string> connectingSessionKeys;
};

class FloatingChatPanel : public engine::ui::View<Gtk::Fixed> {
public:
    FloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args);
    ~FloatingChatPanel() override;

    void setArgs(FloatingChatPanelArgs args);
    const FloatingChatPanelArgs& args() const { return args_; }

    // Placed by an overlay: the card or the bubble sits at the panel's corner, and the
    // overlay gives the panel the place shownFrame() names.
    void placeInOverlay(Gtk::Overlay& overlay);
    // Where in the bounds the panel draws; none while it draws nothing.
    const std::optional<ChatPanelFrame>& shownFrame() const { return shownFrame_; }

    // The composer's state as far as it lands here; the composer fills it in.
    const std::string& composerText() const { return composerText_; }
    // Writes the text into the field as the panel does, caret at its end.
    void setComposerText(std::string text);
    const std::vector<ChatAttachment>& attachments() const { return attachments_; }
    void stageAttachment(ChatAttachment attachment);
    std::int64_t composerGeneration() const { return composerGeneration_; }
    bool useSpeechInput() const { return useSpeechInput_; }

    // What an overlay opened from the panel builds with: its Ref, its notices,
    // and citations handed to the screen's chat adapter.
    engine::Ref overlayRef() const { return ref(); }
    std::function<void(ChatNotifyLevel, const std::string&)> overlayNotify();
    std::function<void(const ChatCitation&)> overlayCitationHandler();

    // --- composer, sending and history ---
    engine::Future<void> sendMessage();
    engine::Future<void> compactChat();
    engine::Future<void> cancelAgent();
    const std::vector<chat_composer::UnsentDraft>& unsentDrafts() const { return unsentDrafts_; }
    std::optional<std::size_t> messageHistoryIndex() const { return composerUi_.history.index; }
    bool isAddingAttachments() const { return isAddingAttachments_; }
    bool isCompactingManually() const { return isCompactingManually_; }
    // The paste's clipboard reader; empty: the display clipboard.
    void setClipboardImageReader(std::function<engine::Future<std::optional<std::string>>()> reader) {
        clipboardReader_ = std::move(reader);
    }

    // Session connection.
    engine::Future<bool> connectToGoAgent();
    engine::Future<void> reconnect();
    engine::Future<void> clearChatMessages();
    void onAppResumed();

    // The one-second refresh while a subagent runs, and its ticks so far.
    bool subagentElapsedTimerActive() const { return subagentElapsedTimer_.active(); }
    int subagentElapsedTicks() const { return subagentElapsedTicks_; }

private:
    void onMount() override;

    // --- session connection ---
    static engine::Future<bool> finishChatPanelConnect(std::shared_ptr<GoAgentSessionController> controller,
                                                       std::shared_ptr<ChatPanelSessionBook> book,
                                                       std::weak_ptr<ChatAdapterRegistry> registry,
                                                       engine::Ref container, std::weak_ptr<bool> alive,
                                                       FloatingChatPanel* self, std::string key);
    void scheduleAuthenticationSync(bool signedIn);
    void syncAuthentication(bool signedIn);
    void disconnectGoAgentSession(const std::string& key);
    void disconnectGoAgentSessionAfterBuild(const std::string& key);
    void loadRememberedSpeechInput();
    void resetForNewKey();
    void listenToSession();
    void onSessionStateChanged(const GoAgentSessionState* previous, const GoAgentSessionState& next);
    const GoAgentSessionState& sessionState() const;
    std::shared_ptr<GoAgentSessionController> sessionController() const;
    bool signedIn() const;
    bool isConnected() const { return sessionState().isConnected; }
    bool isProcessing() const { return sessionState().isProcessing(); }
    void notify(ChatNotifyLevel level, const std::string& message);

    // --- frame ---
    void buildFrame();
    void buildHeaderRow(Gtk::Box& row, bool floating);
    void refresh();
    void refreshHeader(const GoAgentSessionState& state);
    void refreshTranscript(const GoAgentSessionState& state);
    // Token and status notices: one transcript update per frame.
    void scheduleNewestEndRefresh();
    bool showToolTimeline() const;
    bool isCompacting() const;
    std::vector<AgentSessionTrigger> pendingTriggers() const;
    engine::Future<void> sendTriggerNow(std::string triggerId);
    engine::Future<void> cancelTrigger(std::string triggerId);
    engine::Future<void> rewindToMessage(std::string messageId);
    void openChatHistory();

    // --- composer (floating_chat_panel_composer*.cpp) ---
    void buildComposer();
    void listenToComposer();
    void resetComposer();
    void refreshComposer(const GoAgentSessionState& state);
    void refreshComposerNow();
    void rebuildComposerRows(const GoAgentSessionState& state);
    void rebuildInputRow(const GoAgentSessionState& state);
    void rebuildAttachmentChips();
    void updateComposerHint();
    void updateComposerLayout();
    bool questionPending() const;
    std::optional<ChatDeliverySelection> selectedDelivery() const;
    ChatDeliverySelection effectiveDelivery() const;
    bool hasChosenTrigger() const { return chat_composer::isChosenTrigger(selectedDelivery()); }
    std::size_t activeTriggerCount() const;
    bool shouldShowManualCompaction() const;
    Gtk::Widget* buildCompactionButton(bool inStatusBar);
    Gtk::Widget* buildTriggerButton(bool questionPending);
    Gtk::Widget* buildComposerMenuButton(bool questionPending);
    Gtk::Widget* buildDeliverySelectionChip(const ChatDeliverySelection& delivery, bool questionPending);
    Gtk::Widget* buildAttachmentChip(const ChatAttachment& attachment);
    Gtk::Widget* buildSpeechInput(bool questionPending);
    engine::Future<void> showTriggerManager(bool questionPending);
    engine::Future<void> addAttachments(ChatAttachmentPicker source, std::string verb);
    void pasteAttachments();
    void pickAttachments();
    void removeAttachment(const std::string& uid);
    void toggleSpeechInput();
    bool onComposerKeyPress(unsigned keyval, unsigned state);
    void onInputTextChanged();
    void clearChatInput();
    void setChatInputText(const std::string& text);
    void resetMessageHistoryNavigation() { composerUi_.history.reset(); }
    bool showPreviousMessageHistory();
    bool showNextMessageHistory();
    std::vector<std::string> messageHistoryItems() const;
    void restoreUnsentDraft(std::size_t index);
    void handleSendError(const std::string& message);
    // --- the pending question's card (floating_chat_panel_question.cpp) ---
    void buildQuestionCard();
    void refreshQuestionCard();
    // The answer to the question the card was built for; reports its failure, never throws.
    engine::Future<void> answerQuestion(std::string questionId, std::string answer);
    // --- slash commands (floating_chat_panel_slash.cpp) ---
    void listenToSlashCommands();
    bool slashAutocompleteVisibleForText(const std::string& text) const;
    std::vector<SlashAutocompleteMatch> slashCommandMatches(const std::string& text) const;
    // There are suggestions for the current text.
    bool slashListOpen() const { return !composerUi_.slash.matches.empty(); }
    // Re-matches the text and updates the list in place.
    void refreshSlashList();
    Gtk::Widget* buildSlashRow(std::size_t index);
    void updateSlashRow(Gtk::Widget& widget, std::size_t index);
    void moveSlashSelection(int delta);
    void scrollSlashSelectionIntoView(int index, int count);
    void acceptSlashCommand(const SlashAutocompleteMatch& match);
    // The command word of a "/" text in bold primary.
    void styleCommandWord();
    engine::Future<void> executeSlashCommand(std::string text);

    // --- inline completion and the opening suggestion (floating_chat_panel_completion.cpp) ---
    // The panel's scope still stands: a panel being taken down gets focus and text signals too.
    bool composerLive() const { return !signal().aborted() && ref().mounted(); }
    void syncCompletion();
    // Cancels the pending request and discards the ghost text (reported).
    void discardGhostText();
    void cancelPendingCompletion();
    void discardActiveCompletion();
    void setActiveCompletion(std::optional<ChatActiveCompletion> completion);
    void showCompletion(const std::string& text, Json features, bool fromCache, std::int64_t latencyMs,
                        const CaretSplit& split);
    engine::Future<void> fetchCompletion(CaretSplit split, Json features, std::int64_t requestId);
    bool acceptInlineCompletion(bool wordOnly);
    void reportCompletionOutcome(const ChatActiveCompletion& completion, InlineCompletionOutcome outcome);
    void reportSuppression(const InlineCompletionGateDecision& decision, const CaretSplit& split);
    void sendCompletionTelemetry(CompletionTelemetry event);
    CaretSplit currentCaretSplit() const;
    // The model's caret and selection (characters, ghost left out).
    std::pair<int, int> modelSelection() const;
    // The composer's text without the ghost.
    std::string modelText() const;
    std::string shownGhost() const;
    void onComposerCaretMoved();
    void listenToOpeningSuggestion();
    std::string openingSuggestion() const;
    void acceptInlineSuggestion(const std::string& text);
    void updateSuggestionContext();
    static bool suggestionEvidenceChanged(const GoAgentSessionState& previous, const GoAgentSessionState& next);

    // --- status bar and subagent selection ---
    void refreshStatusBar(const GoAgentSessionState& state);
    std::vector<chat_selector::SubagentSessionEntry> visibleSubagentSessions(const GoAgentSessionState& state) const;
    std::optional<std::string> effectiveSubagentSelection(
        const std::vector<chat_selector::SubagentSessionEntry>& entries) const;
    // Stores the effective choice after the frame when it differs from the stored one.
    void normaliseSubagentSelection(const std::optional<std::string>& effective);
    void selectSubagentSession(std::optional<std::string> id);
    void listenToPeers();
    void syncSubagentElapsedTimer(const GoAgentSessionState& state);
    // One state fetch per subagent generation; a failure is logged and not retried.
    void fetchSubagentTimelineIfNeeded(const chat_selector::SubagentSessionEntry& entry, const std::string& memoKey,
                                       const std::string& mainSessionId);
    void onSubagentElapsedTick();
    // The one subagent stream follows the selection: another subagent or a
    // new task of it closes the open one first, and none selected closes it.
    void syncSubagentStream(const chat_selector::SubagentSessionEntry* entry);
    void closeSubagentStream();
    engine::Future<void> openSubagentStream(chat_selector::SubagentSessionEntry entry);
    void handleSubagentStreamEvent(const std::string& subagentSessionId, const std::string& generationKey,
                                   const GoAgentEvent& event);
    std::vector<ChatTranscriptRow> peerRows();
    // The selected subagent's transcript rows, newest first.
    std::vector<ChatTranscriptRow> subagentRows(const chat_selector::SubagentSessionEntry& entry,
                                                const GoAgentSessionState& state);
    void placeFloating(const FloatingChatPanelState& geometry);
    void placeDocked(const FloatingChatPanelState& geometry);
    void placeBubble();
    void placeEmbedded();
    // Puts part (the card or the bubble) at position with size and records the frame.
    void placePart(Gtk::Widget& part, ChatPanelOffset position, ChatPanelSize size);
    void drawNothing();
    // The area the panel's corner is anchored in: the bounds without what the page keeps clear.
    ChatPanelSize anchorArea() const;
    bool isMobile() const;
    ChatPanelSize windowSize() const;
    ChatPanelOffset bubblePosition() const;
    FloatingChatPanelController& geometryController() const;
    void setCursor(Gtk::Widget& widget, const char* name);
    void onCardMotion(double x, double y);
    void onHeaderDragBegin(double x, double y);
    void onDragUpdate(Glib::RefPtr<Gtk::GestureDrag> gesture);
    void onDragEnd();
    void onCardDragBegin(Glib::RefPtr<Gtk::GestureDrag> gesture);
    void onBubbleTap();
    void drawGrip(const Cairo::RefPtr<Cairo::Context>& cr);

    FloatingChatPanelArgs args_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<ChatPanelSessionBook> book_ = std::make_shared<ChatPanelSessionBook>();
    std::shared_ptr<ChatAdapterRegistry> adapterRegistry_;
    std::int64_t adapterRegistrationId_ = 0;
    engine::Subscription lifecycle_;
    engine::ListenerHandle sessionListener_;
    engine::ListenerHandle triggersListener_;
    engine::Subscription newestEndHook_;
    engine::Subscription selectionHook_;
    engine::Subscription subagentElapsedTimer_;
    int subagentElapsedTicks_ = 0;
    // Parts fetched or streamed, by subagent session id; they outlive a deselection.
    std::map<std::string, std::vector<Part>> subagentStoredParts_;
    // Memo keys ("<main id>|<sub id>:<task id>") fetched or fetching.
    std::set<std::string> subagentFetches_;
    // A subagent's agent status by generation key ("<sub id>:<task id>"):
    // the stream's always, a fetched one only when none is recorded.
    std::map<std::string, AgentStatus> subagentStatusByGeneration_;
    // The open subagent stream, and the (session id, task id) it is for or about to open for.
    std::shared_ptr<GoAgentSseService> subagentStream_;
    engine::Subscription subagentStreamEvents_;
    std::optional<std::pair<std::string, std::string>> streamedSubagent_;
    engine::Subscription subagentStreamHook_;
    engine::Subscription scrollStartHook_;
    std::shared_ptr<ChatPeerSessionsSource> peers_;
    engine::Subscription peersListener_;
    std::string statusBarRevision_;
    std::optional<engine::Duration> lastConnectAttemptAt_;

    std::string composerText_;
    std::vector<ChatAttachment> attachments_;
    std::vector<chat_composer::UnsentDraft> unsentDrafts_;
    ChatComposerUi composerUi_;
    std::function<engine::Future<std::optional<std::string>>()> clipboardReader_;
    engine::ListenerHandle deliveryListener_;
    engine::ListenerHandle effectiveDeliveryListener_;
    engine::ListenerHandle compactionMetricsListener_;
    bool isAddingAttachments_ = false;
    std::int64_t composerGeneration_ = 0;
    bool useSpeechInput_ = false;
    ChatPlanStripFlags planStripFlags_;
    ChatPlanTaskStrip* planStrip_ = nullptr;
    // The card of the pending question, its context's scroller and the slot that keys its control.
    Gtk::Box* questionCard_ = nullptr;
    std::shared_ptr<const PendingQuestion> questionShown_;
    engine::ListenerHandle questionListener_;
    bool showFinishedSubagents_ = false;
    std::optional<std::string> selectedSubagentSessionId_;
    bool isCompactingManually_ = false;

    bool isDragging_ = false;
    ChatPanelOffset dragStartPointer_;
    ChatPanelOffset dragStartPosition_;
    std::optional<ChatResizeHandle> activeResizeHandle_;
    ChatPanelSize resizeStartSize_;
    ChatPanelOffset resizeStartPosition_;
    ChatPanelSize lastScreenSize_;
    ChatPanelSize lastAnchorArea_;
    double lastKeepClearTop_ = 0;
    // The panel sits where it was last anchored: no drag or resize of the user's since.
    bool anchored_ = true;
    Gtk::Overlay* overlayHost_ = nullptr;
    std::optional<ChatPanelFrame> shownFrame_;
    std::optional<ChatPanelOffset> minimizedIconPosition_;
    bool bubbleDragged_ = false;
    bool wasMobile_ = false;
    engine::Subscription mobileHook_;
    engine::Subscription connectHook_;
    engine::Subscription authHook_;
    engine::Subscription placeHook_;
    engine::Subscription anchorHook_;

    // Widgets.
    Gtk::EventBox card_;
    Gtk::Box cardRow_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::DrawingArea grip_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox header_;
    Gtk::Box headerRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Widget* leadingIcon_ = nullptr;
    Gtk::Label title_;
    Gtk::Button autoAnswer_;
    Gtk::Button history_;
    Gtk::Button clear_;
    Gtk::Button dock_;
    Gtk::Button minimize_;
    Gtk::Box conversation_{Gtk::ORIENTATION_VERTICAL};
    ConnectionStatusBanner banner_;
    Gtk::Box messagesArea_{Gtk::ORIENTATION_VERTICAL};
    ChatTranscriptList* transcript_ = nullptr;
    Gtk::Widget* emptyState_ = nullptr;
    ChatSessionStatusBar* statusBar_ = nullptr;
    // The historical timeline's rows of the last build, and what they came from.
    struct TimelineRowsCache {
        SharedList<ChatMessage> messages;
        PartList liveParts = makePersistentVector<Part>({});
        SessionRuntimeStatus runtimeStatus = SessionRuntimeStatus::unknown;
        bool showToolTimeline = false;
        bool valid = false;
        bool runningLiveToolEntry = false;
        // Shared with the transcript: a token notice hands it over uncopied.
        std::shared_ptr<const std::vector<ChatTranscriptRow>> rows;
    };
    TimelineRowsCache timelineCache_;
    Gtk::Box composer_{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox bubble_;
    Gtk::DrawingArea bubbleFace_;
    Glib::RefPtr<Gtk::GestureDrag> headerDrag_;
    Glib::RefPtr<Gtk::GestureDrag> cardDrag_;
    Glib::RefPtr<Gtk::GestureDrag> gripDrag_;
    Glib::RefPtr<Gtk::GestureDrag> bubbleDrag_;
    double gripLastOffset_ = 0;
};

}  // namespace vondi
