// The chat panel's composer against the fake agent service: layout by width,
// the pending question, keys, sending and its failures, attachments, the
// delivery chip, compaction, speech mode and the speech button's look.

#include "engine/async/listenable.h"
#include "engine/async/clock.h"
#include "testing/widgets.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/widgets/chat/speech_input_button.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/textview.h>

#include <memory>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using chat_panel_testing::TestAdapter;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::findByName;
using testing_support::InputDriver;

// "data:image/png;base64," of a 1x1 PNG.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
                                     "\0\0\0\rIDATx\x9c\x63\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae\x42\x60\x82",
                                     67);

// Colleagues whose sessions and selection the test sets.
class Peers final : public ChatPeerSessionsSource {
public:
    // The getters read the public fields below, so a test steers the panel by writing those
    // fields. Writing alone tells nobody; the test must then call changed.notifyListeners()
    // itself, while selectPeer does both.
    std::vector<PeerSession> sessions() const override { return list; }
    std::optional<PeerSession> selectedPeer() const override { return selected; }
    bool isLoading() const override { return false; }
    bool isProcessing() const override { return false; }
    // No peer state buffer is ever offered, so a test that selects a peer checks the panel with
    // nothing to show from that session.
    std::shared_ptr<const SessionStateBuffer> stateBuffer() const override { return nullptr; }
    std::string streamingMessage() const override { return {}; }
    void selectPeer(std::optional<PeerSession> peer) override {
        selected = std::move(peer);
        changed.notifyListeners();
    }
    void enableLiveUpdates() override {}
    engine::Subscription addListener(std::function<void()> listener) override {
        return changed.addListener(std::move(listener));
    }
    std::vector<PeerSession> list;
    std::optional<PeerSession> selected;
    engine::ChangeNotifier changed;
};

// The adapter that open() installs unless the test brings its own. What a test wants to vary sits
// in public fields (peers, pick, defaultChoice), and what the panel reports through notify piles
// up in notices, oldest first, so back() is the latest one.
class PickingAdapter final : public ChatDomainAdapter {
public:
    explicit PickingAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return {}; }
    void notify(Gtk::Widget&, ChatNotifyLevel level, const std::string& message) const override {
        notices.push_back({level, message});
    }
    // The returned picker looks up pick when it is invoked, not when it is handed out, so a test
    // can set pick after the panel is already open. It holds a bare this, so the adapter must
    // outlive the picker. Calling it with pick unset throws std::bad_function_call.
    ChatAttachmentPicker pickAndUploadAttachments() const override {
        return [this](Gtk::Widget&, const engine::Ref&) { return pick(); };
    }
    // Read afresh on each call, but a provider may hold an earlier answer: a test that changes
    // defaultChoice after open() invalidates chatDefaultDeliveryProvider as well.
    ChatDeliverySelection defaultDelivery(const engine::Ref&) const override { return defaultChoice; }
    bool eventTriggerPending(const engine::Ref&) const override { return true; }
    // Null unless the test fills in peers before the adapter goes to open().
    std::shared_ptr<ChatPeerSessionsSource> peerSessions(const engine::Ref&) const override { return peers; }
    std::shared_ptr<Peers> peers;

    std::function<engine::Future<std::vector<ChatAttachment>>()> pick;
    ChatDeliverySelection defaultChoice = ChatDeliveryImmediate{};
    // Mutable because notify() is const in the adapter interface yet has to record here.
    mutable std::vector<std::pair<ChatNotifyLevel, std::string>> notices;

private:
    std::string key_;
};

// Fills in the uid and the name and leaves the rest at its defaults, so the result has no data
// URL. The uid also names the chip widget: "f1" is found as chat_pending_attachment_f1.
ChatAttachment file(std::string uid, std::string name) {
    ChatAttachment a;
    a.uid = std::move(uid);
    a.name = std::move(name);
    return a;
}

class ComposerTest : public ChatPanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusKept;
    FloatingChatPanel* panel = nullptr;
    // Set by open() only when the caller passes no adapter. A test that brings its own and wants
    // to read notices must assign this field too.
    std::shared_ptr<PickingAdapter> adapter;
    std::string sessionId;

    // Must run first in a test: panel, adapter and sessionId are unset before it. It waits for the
    // session under key "s1" whatever key args carry, so it suits panels on that key. The ASSERT
    // leaves only this helper when it fails; the test body goes on with an empty sessionId.
    void open(FloatingChatPanelArgs args = {}) {
        installDefaultChatAdapterWidgets();
        if (args.sessionKey.empty()) args.sessionKey = "s1";
        if (!args.adapter) {
            adapter = std::make_shared<PickingAdapter>(args.sessionKey);
            args.adapter = adapter;
        }
        args.embedded = true;
        panel = addPanel(args);
        ASSERT_TRUE(waitFor([&] {
            return session("s1").isConnected && container->read(goAgentSessionIdProvider("s1")).has_value();
        }));
        // The agent service knows the session by this id, not by the panel's key "s1". Calls on
        // agent take sessionId; providers and controller() take the key.
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        frames();
    }
    Gtk::TextView& field() { return dynamic_cast<Gtk::TextView&>(find("chat_input_field")); }
    Gtk::Widget* maybe(const char* name) { return findByName(*window, name); }
    // Mapped is asked for as well as visible, because GTK can leave a widget unmapped although it
    // and its parents are all marked visible. An absent widget counts as not shown, so callers
    // need no null check.
    bool shown(const char* name) {
        Gtk::Widget* w = maybe(name);
        return w && w->is_visible() && w->get_mapped();
    }
    std::string tooltip(const char* name) { return find(name).get_tooltip_text(); }
    // Built on first use, since it needs the window, and then kept for the rest of the test.
    InputDriver& keys() {
        if (!driver) driver = std::make_unique<InputDriver>(*window);
        return *driver;
    }
    // Goes through real key events with the field focused, so the composer's key handling and
    // history navigation see it. panel->setComposerText() is the shortcut for tests that only need
    // the text in place.
    void type(std::string_view text) {
        field().grab_focus();
        keys().type(text);
        frames();
    }
    // Keeps POSTs alone, so reads of the same path do not disturb the counts. The list is a fresh
    // copy at each call; compare sizes before and after an action to see what it sent.
    std::vector<testing_support::LoggedRequest> posts(const std::string& suffix) {
        std::vector<testing_support::LoggedRequest> out;
        for (auto& r : agent.requestsFor(sessionId, suffix)) {
            if (r.method == "POST") out.push_back(r);
        }
        return out;
    }
    // Writes into the session controller directly instead of having the fake service send an
    // event, so the new state is in place before the frames are drawn.
    void change(GoAgentSessionStateChanges changes) {
        controller("s1")->copyState(changes);
        frames();
    }
    // Changes the panel's bounds and the real window together, because the layout is tested
    // against both. The args are copied from the panel first, so the session key and adapter stay
    // as they were.
    void resizeTo(int width) {
        FloatingChatPanelArgs args = panel->args();
        args.bounds = {static_cast<double>(width), 720};
        panel->setArgs(args);
        window->resize(width, 720);
        // The result is ignored on purpose: the ASSERT that follows repeats the check and adds the
        // window's minimum width to the message. GTK does not shrink a window below its minimum,
        // which is the likely reason for a miss.
        waitFor([&] { return window->get_allocated_width() == width; });
        ASSERT_EQ(window->get_allocated_width(), width) << "minimum " << [&] {
            int minimum = 0, natural = 0;
            window->get_preferred_width(minimum, natural);
            return minimum;
        }();
        frames();
    }
    // Stores the choice under the key "s1", the same place the panel's send consumes it from.
    void choose(ChatDeliverySelection delivery) {
        container->read(chatDeliverySelectionControllerProvider("s1").notifier())->select(delivery);
        frames();
    }
    std::unique_ptr<InputDriver> driver;
};

// The window width that gives the input row `rowWidth` px.
int windowWidthForRow(Gtk::Widget& bar, Gtk::Window& window, int rowWidth) {
    // The row is the bar's width less 16 px, and the rest of the window is taken to keep its width
    // as the window changes. With a window of 800 and a bar of 700 the row is 684, so a row of 419
    // needs 800 + 419 - 684 = 535. The bar must already be laid out.
    return window.get_allocated_width() + rowWidth - (bar.get_allocated_width() - 16);
}

TEST_F(ComposerTest, LayoutFollowsRowAndWindowWidth) {
    open();
    // An idle session at 600 of 1000 tokens has a compaction action, which each case below looks
    // up.
    change({.runtimeStatus = SessionRuntimeStatus::idle, .llmInputTokens = 600, .compactionThresholdTokens = 1000});
    struct Case {
        int rowWidth;  // 0: window width alone
        int windowWidth;
        bool menu;
        bool compactionInStatusBar;
    };
    // Two pairs, each one pixel either side of a limit. A row of 419 px folds the buttons into the
    // menu and 420 does not; a window of 767 px keeps compaction in the status bar and 768 moves
    // it out. The limits are independent: the 420 case has no menu, yet compaction is still in the
    // status bar.
    const Case cases[] = {{419, 0, true, true}, {420, 0, false, true}, {0, 767, false, true}, {0, 768, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rowWidth) + "/" + std::to_string(c.windowWidth));
        if (c.rowWidth) {
            resizeTo(windowWidthForRow(find("chat_input_bar"), *window, c.rowWidth));
            // Confirms the computed window width really gave the wanted row, so that a wrong sum
            // shows up here and not as a puzzling button failure.
            ASSERT_EQ(find("chat_input_bar").get_allocated_width() - 16, c.rowWidth);
        } else {
            resizeTo(c.windowWidth);
        }
        frames();
        EXPECT_EQ(shown("chat_composer_menu_button"), c.menu);
        EXPECT_EQ(shown("chat_attach_button"), !c.menu);
        EXPECT_EQ(shown("chat_speech_toggle"), !c.menu);
        Gtk::Widget* compaction = maybe("chat_compaction_action");
        ASSERT_NE(compaction, nullptr);
        bool inStatusBar = false;
        // The action has the same widget name in both places, so its place is told by climbing the
        // parents until a ChatSessionStatusBar turns up or the top is reached.
        for (Gtk::Widget* w = compaction; w; w = w->get_parent()) {
            inStatusBar = inStatusBar || dynamic_cast<ChatSessionStatusBar*>(w) != nullptr;
        }
        EXPECT_EQ(inStatusBar, c.compactionInStatusBar);
        if (!c.compactionInStatusBar) {
            EXPECT_EQ(labelTextOf(*compaction), "Compact chat");
            EXPECT_EQ(compaction->get_tooltip_text(), "Reduce chat context before it reaches the compaction limit");
        }
    }
    // The menu: at least 220 px, attach, triggers with their count, speech.
    resizeTo(windowWidthForRow(find("chat_input_bar"), *window, 419));
    EXPECT_EQ(tooltip("chat_composer_menu_button"), "More actions");
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_composer_menu_button")));
    // A widget that GTK has not laid out yet reports a width of 1, so waiting for more than 1
    // keeps the 220 px check from reading a menu that is not yet sized.
    ASSERT_TRUE(waitFor([&] { return shown("chat_composer_menu") && find("chat_composer_menu").get_allocated_width() > 1; }));
    EXPECT_GE(find("chat_composer_menu").get_allocated_width(), 220);
    EXPECT_EQ(labelTextOf(find("chat_menu_attach")), "Attach images");
    EXPECT_EQ(labelTextOf(find("chat_menu_speech_toggle")), "Switch to speech input");
}

TEST_F(ComposerTest, ActionButtonsFollowProcessingTextAndDelivery) {
    open();
    EXPECT_EQ(find("chat_input_hint").get_tooltip_text(), "");
    EXPECT_EQ(dynamic_cast<Gtk::Label&>(find("chat_input_hint")).get_text(), "Ask a question...");
    EXPECT_TRUE(shown("chat_send_button"));
    EXPECT_EQ(tooltip("chat_trigger_button"), "Message triggers");
    EXPECT_EQ(find("chat_trigger_button").get_accessible()->get_name(), "Message triggers");
    // Added at the service, so the count has to travel to the panel on its own; hence the wait. It
    // then appears in three forms: "(2 active)" in the tooltip, ", 2 active" in the accessible
    // name, and a bare "2" on the badge.
    for (const char* id : {"t1", "t2"}) {
        agent.addTrigger(sessionId, Json::object({{"id", id},
                                                  {"type", "delay"},
                                                  {"state", "ACTIVE"},
                                                  {"message", Json::object({{"content", "Check again"}})},
                                                  {"run_at", "2026-12-19T10:00:00Z"},
                                                  {"created_at", "2026-12-19T09:00:00Z"},
                                                  {"updated_at", "2026-12-19T09:00:00Z"}}));
    }
    ASSERT_TRUE(waitFor([&] { return tooltip("chat_trigger_button") == "Message triggers (2 active)"; }));
    EXPECT_EQ(find("chat_trigger_button").get_accessible()->get_name(), "Message triggers, 2 active");
    EXPECT_EQ(labelTextOf(find("chat_trigger_badge")), "2");

    // With a turn running and the field empty, stop takes the place of send. Typing brings send
    // back with a tooltip about the active turn, and a chosen delay changes that tooltip again
    // although the turn still runs.
    change({.runtimeStatus = SessionRuntimeStatus::running});
    EXPECT_FALSE(shown("chat_send_button"));
    EXPECT_TRUE(shown("chat_stop_agent_button"));
    EXPECT_EQ(dynamic_cast<Gtk::Label&>(find("chat_input_hint")).get_text(), "Type the next message...");
    type("more");
    EXPECT_EQ(tooltip("chat_send_button"), "Send to active turn");
    choose(ChatDeliveryDelay{{15, AgentTriggerDelayUnit::minutes}});
    EXPECT_EQ(tooltip("chat_send_button"), "Schedule message");
    EXPECT_EQ(labelTextOf(find("chat_delivery_chip")), "In 15 minutes");
    EXPECT_EQ(tooltip("chat_delivery_chip_body"), "In 15 minutes");
}

TEST_F(ComposerTest, AColleaguesRunningSessionFramesTheBar) {
    auto peers = std::make_shared<Peers>();
    adapter = std::make_shared<PickingAdapter>("s1");
    adapter->peers = peers;
    // The peers have to be on the adapter before the panel is built with it, and open() keeps an
    // adapter it is given.
    open({.sessionKey = "s1", .adapter = adapter});
    auto framed = [&] { return find("chat_input_bar").get_style_context()->has_class("chat-input-bar-peer-running"); };
    EXPECT_FALSE(framed());
    PeerSession bo;
    bo.sessionId = "peer-bo";
    bo.isActive = true;
    bo.status = SessionRuntimeStatus::running;
    // The list holds a copy of bo. Setting list[0] to idle below leaves bo itself running, and
    // that running copy is what gets selected later.
    peers->list = {bo};
    peers->changed.notifyListeners();
    ASSERT_TRUE(waitFor(framed));
    peers->list[0].status = SessionRuntimeStatus::idle;
    peers->changed.notifyListeners();
    EXPECT_TRUE(waitFor([&] { return !framed(); }));

    // Bo's session selected: his read-only banner instead of the composer.
    peers->selected = bo;
    peers->changed.notifyListeners();
    ASSERT_TRUE(waitFor([&] { return shown("chat_readonly_banner"); }));
    EXPECT_FALSE(shown("chat_input_bar"));
    peers->selected.reset();
    peers->changed.notifyListeners();
    EXPECT_TRUE(waitFor([&] { return shown("chat_input_bar") && !shown("chat_readonly_banner"); }));
}

TEST_F(ComposerTest, APendingQuestionLocksTheComposerButNotTheTriggers) {
    open();
    auto question = std::make_shared<PendingQuestion>();
    question->id = "q1";
    question->question = "Which floor?";
    change({.pendingQuestion = question});
    EXPECT_FALSE(field().is_sensitive());
    EXPECT_EQ(dynamic_cast<Gtk::Label&>(find("chat_input_hint")).get_text(), "Please answer the question above...");
    EXPECT_FALSE(find("chat_send_button").is_sensitive());
    EXPECT_FALSE(find("chat_attach_button").is_sensitive());
    EXPECT_FALSE(find("chat_speech_toggle").is_sensitive());
    EXPECT_EQ(tooltip("chat_attach_button"), "Answer the question first");
    EXPECT_TRUE(find("chat_trigger_button").is_sensitive());
    // Enter does nothing under a question, even with text set by the panel.
    panel->setComposerText("an answer?");
    // Counted just before the key press, so the later check compares against what was already
    // sent.
    const std::size_t before = posts("/messages").size();
    // An insensitive field takes neither focus nor keys, so Enter would never reach the composer
    // and the test would prove nothing. Forcing it sensitive leaves the refusal to the key
    // handling and the send itself.
    field().set_sensitive(true);
    field().grab_focus();
    keys().key(GDK_KEY_Return);
    frames();
    EXPECT_EQ(posts("/messages").size(), before);
}

TEST_F(ComposerTest, KeysActInTheirOrder) {
    open();
    // Neighbouring repeats fold into one while a later repeat stays: A, A, B, A becomes A, B, A.
    // The contents are pasted into the JSON as they are, so they must not need escaping.
    for (const char* content : {"A", "A", "B", "A"}) {
        agent.appendMessage(sessionId, Json::parse(std::string(R"({"role":"user","content":")") + content + "\"}"));
    }
    // The history must have arrived before the first Up, or the steps below would walk through a
    // shorter list.
    ASSERT_TRUE(waitFor([&] {
        return chat_composer::messageHistoryItems(*session("s1").messages) == std::vector<std::string>{"A", "B", "A"};
    }));

    // Control+C with a selection empties everything and copies nothing; Super+C passes on.
    // A buffer that loses the primary selection to another program on the shared display
    // drops its own selection, so this one does not offer it.
    field().get_buffer()->remove_selection_clipboard(
        Gtk::Clipboard::get_for_display(field().get_display(), GDK_SELECTION_PRIMARY));
    type("hello");
    field().get_buffer()->select_range(field().get_buffer()->begin(), field().get_buffer()->end());
    keys().key(GDK_KEY_c, Gdk::SUPER_MASK);
    frames();
    EXPECT_EQ(panel->composerText(), "c");  // the field's own typing, not a clear
    field().get_buffer()->select_range(field().get_buffer()->begin(), field().get_buffer()->end());
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    frames();
    EXPECT_EQ(panel->composerText(), "");

    // Up three times: A, B, A and it stays; Down walks back to what was typed.
    type("draft");
    // Index 0 is the oldest item, so the walk starts at the newest: index 2 is A, 1 is B, 0 is A,
    // and a fourth Up has nowhere to go. The typed "draft" is set aside at the first step, and
    // stepping Down past index 2 brings it back.
    for (const char* expected : {"A", "B", "A", "A"}) {
        keys().key(GDK_KEY_Up);
        frames();
        EXPECT_EQ(panel->composerText(), expected);
    }
    for (const char* expected : {"B", "A", "draft"}) {
        keys().key(GDK_KEY_Down);
        frames();
        EXPECT_EQ(panel->composerText(), expected);
    }
    EXPECT_FALSE(panel->messageHistoryIndex());
    // One typed character ends navigation: Down then moves the caret.
    keys().key(GDK_KEY_Up);
    type("!");
    // The typed character lands after the recalled text, so the caret was left at its end. Had
    // navigation still been on, the Down below would have replaced "A!" with the draft.
    EXPECT_EQ(panel->composerText(), "A!");
    keys().key(GDK_KEY_Down);
    frames();
    EXPECT_EQ(panel->composerText(), "A!");

    // A held Up: the first press steps, repeats move the caret.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    type("one\ntwo");
    // Two presses without a release between them are what a held key looks like. If the repeat
    // also stepped, the text would be B and the index 1.
    keys().keyPress(GDK_KEY_Up);
    frames();
    EXPECT_EQ(panel->composerText(), "A");
    keys().keyPress(GDK_KEY_Up);
    keys().keyRelease(GDK_KEY_Up);
    frames();
    EXPECT_EQ(panel->composerText(), "A");
    EXPECT_EQ(panel->messageHistoryIndex(), 2u);

    // Shift+Enter breaks the line; Enter sends.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    type("line");
    keys().key(GDK_KEY_Return, Gdk::SHIFT_MASK);
    frames();
    EXPECT_EQ(panel->composerText(), "line\n");
    const std::size_t before = posts("/messages").size();
    keys().key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return posts("/messages").size() == before + 1; }));
    EXPECT_EQ(panel->composerText(), "");
    // The field held "line" and a line break, but the message carries "line" alone: blank space at
    // the end is trimmed on sending.
    EXPECT_EQ(Json::parse(posts("/messages").back().body)["content"].stringRef(), "line");

    // While an input method composes, Enter and Up are its own: nothing is sent or replaced.
    type("kana");
    // Emitting the text view's signal by hand stands for an input method with unfinished text, so
    // no real one is needed. The second emission, with nothing in it, says the composition is
    // over.
    g_signal_emit_by_name(field().gobj(), "preedit-changed", "\xe3\x81\x8b");
    keys().key(GDK_KEY_Return);
    keys().key(GDK_KEY_Up);
    frames();
    EXPECT_EQ(posts("/messages").size(), before + 1);
    EXPECT_FALSE(panel->messageHistoryIndex());
    g_signal_emit_by_name(field().gobj(), "preedit-changed", "");
    // Up works again, and the newest history item is now the message sent above, so sent messages
    // join the history.
    keys().key(GDK_KEY_Up);
    frames();
    EXPECT_EQ(panel->composerText(), "line");
}

TEST_F(ComposerTest, SendingRefusalsAndDeliveries) {
    open();
    // Blanks alone: nothing, and the blanks stay.
    type("   ");
    settle(panel->sendMessage());
    EXPECT_EQ(panel->composerText(), "   ");
    EXPECT_TRUE(posts("/messages").empty());

    // A slash command with an attachment, then with a trigger chosen: warnings, composer untouched.
    panel->setComposerText("/compact");
    panel->stageAttachment(file("f1", "plan.pdf"));
    // The refusal must come before anything is cleared, since the text and the file are both
    // checked afterwards. The file is still staged when the attachments-only send follows.
    settle(panel->sendMessage());
    EXPECT_EQ(adapter->notices.back().second, "Slash commands cannot include attachments.");
    EXPECT_EQ(panel->composerText(), "/compact");
    EXPECT_EQ(panel->attachments().size(), 1u);
    panel->stageAttachment(file("f2", "x"));
    // Attachments only: sent with an empty text.
    panel->setComposerText("");
    settle(panel->sendMessage());
    ASSERT_EQ(posts("/messages").size(), 1u);
    EXPECT_EQ(Json::parse(posts("/messages")[0].body)["content"].stringRef(), "");
    EXPECT_TRUE(panel->attachments().empty());

    // Chosen only after the attachments have gone, so the trigger alone can cause the next
    // refusal.
    choose(ChatDeliveryDelay{{15, AgentTriggerDelayUnit::minutes}});
    panel->setComposerText("/compact");
    settle(panel->sendMessage());
    EXPECT_EQ(adapter->notices.back().second, "Slash commands cannot use message triggers.");
    EXPECT_EQ(panel->composerText(), "/compact");

    // A delayed message is a trigger carrying the message and the delay; the choice is used once.
    panel->setComposerText("later please");
    settle(panel->sendMessage());
    ASSERT_EQ(posts("/triggers").size(), 1u);
    const Json trigger = Json::parse(posts("/triggers")[0].body);
    EXPECT_EQ(trigger["type"].stringRef(), "delay");
    EXPECT_EQ(trigger["delay"]["value"].int64(), 15);
    EXPECT_EQ(trigger["delay"]["unit"].stringRef(), "minutes");
    EXPECT_EQ(trigger["message"]["content"].stringRef(), "later please");
    EXPECT_EQ(panel->composerText(), "");
    // An empty selection means the session falls back to its default delivery. The message count
    // below stays at 1, so the delayed text went out as a trigger and not as a message too.
    EXPECT_FALSE(container->read(chatDeliverySelectionControllerProvider("s1")).has_value());
    EXPECT_EQ(posts("/messages").size(), 1u);
}

TEST_F(ComposerTest, FailedSendsComeBackOrBecomeDrafts) {
    open();
    // Still empty when it fails: text, attachments and delivery return.
    agent.addFault({.route = AgentRoute::sendMessage, .kind = AgentFault::Kind::status, .status = 409});
    panel->setComposerText("first ");
    panel->stageAttachment(file("f1", "plan.pdf"));
    settle(panel->sendMessage());
    // The trailing space returns as well: what comes back is the raw text, not a trimmed copy.
    EXPECT_EQ(panel->composerText(), "first ");
    EXPECT_EQ(panel->attachments().size(), 1u);
    EXPECT_TRUE(panel->unsentDrafts().empty());
    EXPECT_EQ(adapter->notices.back().first, ChatNotifyLevel::error);

    // Typed again while it was out: a draft row whose restore waits for an empty composer.
    agent.addFault({.route = AgentRoute::sendMessage, .kind = AgentFault::Kind::status, .status = 400});
    // The failed send put f1 back, so it is removed by hand before the next round. Delete buttons
    // share one name across chips and have to be looked up inside their own chip.
    testing_support::click(
        dynamic_cast<Gtk::Button&>(*findByName(find("chat_pending_attachment_f1"), "chat_pending_attachment_delete")));
    frames();
    panel->setComposerText("");
    panel->stageAttachment(file("f9", "a.png"));
    panel->stageAttachment(file("f8", "b.pdf"));
    auto sending = panel->sendMessage();
    // Before the loop runs again, so before the reply.
    panel->setComposerText("typing on");
    settle(sending);
    frames();
    ASSERT_EQ(panel->unsentDrafts().size(), 1u);
    EXPECT_EQ(panel->composerText(), "typing on");
    // There was no text, so the row is titled with the file names. The rest is the reason
    // restoring is blocked, followed by the button's label.
    EXPECT_EQ(labelTextOf(find("chat_unsent_draft_0")), "a.png, b.pdf Not sent. Clear the composer to restore. Restore draft");
    EXPECT_FALSE(find("chat_restore_draft").is_sensitive());
    field().grab_focus();
    // Control+C empties the composer, which is what enables the restore button. Restoring then
    // uses up the draft and stages both files again.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    frames();
    EXPECT_TRUE(find("chat_restore_draft").is_sensitive());
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_restore_draft")));
    frames();
    EXPECT_TRUE(panel->unsentDrafts().empty());
    EXPECT_EQ(panel->attachments().size(), 2u);
}

TEST_F(ComposerTest, AKeyChangeBeforeTheFailureWritesNothing) {
    open();
    agent.addFault({.route = AgentRoute::sendMessage, .kind = AgentFault::Kind::hold});
    panel->setComposerText("for s1 only");
    engine::unawaited(panel->sendMessage());
    // Waits until the service really holds the request, so that the key changes while the send is
    // out and not before it started.
    ASSERT_TRUE(waitFor([&] { return agent.heldCount() == 1; }));
    FloatingChatPanelArgs args = panel->args();
    args.sessionKey = "s2";
    args.adapter = std::make_shared<TestAdapter>("s2");
    panel->setArgs(args);
    // The session goes before the release, so the held request is answered with its session
    // already gone.
    agent.removeSession(sessionId);
    agent.releaseHeld();
    frames();
    // Under an unchanged key a failed send puts its text back into an empty composer, as the test
    // above shows. Staying empty here means the text of s1 did not leak into s2.
    EXPECT_EQ(panel->composerText(), "");
    EXPECT_TRUE(panel->unsentDrafts().empty());
}

TEST_F(ComposerTest, AttachmentsFromPasteAndPick) {
    open();
    // Replaces the image reader, so the image does not depend on the desktop clipboard. The real
    // clipboard gets plain text, and one Control+V has to deliver both: the image as an attachment
    // and the text into the field.
    panel->setClipboardImageReader([] { return engine::makeReadyFuture(std::optional<std::string>(kPng)); });
    Gtk::Clipboard::get()->set_text(" and text");
    type("x");
    keys().key(GDK_KEY_v, Gdk::CONTROL_MASK);
    ASSERT_TRUE(waitFor([&] { return panel->attachments().size() == 1; }));
    // The field's own paste still happens.
    EXPECT_TRUE(waitFor([&] { return panel->composerText() == "x and text"; })) << panel->composerText();
    // The panel made this uid itself, so the chip's widget name can only be built by reading it
    // back.
    const std::string uid = panel->attachments()[0].uid;
    frames();
    EXPECT_TRUE(shown(("chat_pending_attachment_" + uid).c_str()));

    // A pick held open: a paste meanwhile is ignored; a key change drops the pick and its busy mark.
    engine::Completer<std::vector<ChatAttachment>> picked;
    // The pick stays open until picked is completed below. The lambda refers to the local
    // completer, so it must not be invoked after this test ends.
    adapter->pick = [&] { return picked.future(); };
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_attach_button")));
    ASSERT_TRUE(waitFor([&] { return panel->isAddingAttachments(); }));
    EXPECT_TRUE(shown("chat_attach_progress"));
    keys().key(GDK_KEY_v, Gdk::CONTROL_MASK);
    frames();
    EXPECT_EQ(panel->attachments().size(), 1u);
    FloatingChatPanelArgs args = panel->args();
    // Only the key changes; the adapter stays the same, so the dropped pick is due to the key
    // alone.
    args.sessionKey = "s2";
    panel->setArgs(args);
    // Checked without drawing a frame in between: setArgs itself has to clear the mark.
    EXPECT_FALSE(panel->isAddingAttachments());
    picked.complete(std::vector<ChatAttachment>{file("late", "late.pdf")});
    frames();
    // Neither the image pasted under s1 nor the late file may show up under s2.
    EXPECT_TRUE(panel->attachments().empty());
}

TEST_F(ComposerTest, AFailingPickIsLoggedAndShowsNothing) {
    open();
    adapter->pick = [] {
        return engine::makeErrorFuture<std::vector<ChatAttachment>>(std::runtime_error("upload refused"));
    };
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_attach_button")));
    ASSERT_TRUE(waitFor([&] { return !panel->isAddingAttachments(); }));
    frames();
    const auto errors = messages("error");
    // The log line is a fixed prefix plus the exception's own text, so the cause is kept for the
    // log although the user sees no notice.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to pick/upload attachments: upload refused"), errors.end());
    EXPECT_TRUE(adapter->notices.empty());
    EXPECT_TRUE(panel->attachments().empty());
    EXPECT_TRUE(shown("chat_attach_button"));
}

TEST_F(ComposerTest, ChipsWithoutImagesAndTheirDeletes) {
    open();
    panel->stageAttachment(file("f1", "plan.pdf"));
    panel->stageAttachment(file("f2", "scope.docx"));
    frames();
    // Pressing a chip without a data URL does nothing; its delete removes only it.
    testing_support::tap(find("chat_pending_attachment_f1"));
    frames();
    EXPECT_EQ(panel->attachments().size(), 2u);
    auto& chip = find("chat_pending_attachment_f1");
    auto* remove = findByName(chip, "chat_pending_attachment_delete");
    ASSERT_NE(remove, nullptr);
    testing_support::click(dynamic_cast<Gtk::Button&>(*remove));
    frames();
    ASSERT_EQ(panel->attachments().size(), 1u);
    EXPECT_EQ(panel->attachments()[0].uid, "f2");
}

TEST_F(ComposerTest, DeliveryChipAndTriggerManager) {
    // Shared with the opener, which is installed globally and may be called at any later click. It
    // starts out empty, meaning the manager closed without a choice, and is filled in further
    // down.
    auto chosen = std::make_shared<std::optional<ChatDeliverySelection>>();
    installChatTriggerManagerOpener([chosen](Gtk::Widget&, ChatTriggerManagerRequest) {
        return engine::makeReadyFuture(*chosen);
    });
    open();
    adapter->defaultChoice = ChatDeliveryFileIndex{};
    // The provider was already read while the panel opened, so without this the new defaultChoice
    // would go unnoticed.
    container->invalidate(chatDefaultDeliveryProvider("s1"));
    frames();
    ASSERT_TRUE(maybe("chat_delivery_chip"));
    EXPECT_EQ(labelTextOf(find("chat_delivery_chip")), "After every file is indexed");
    // Its delete: the next message goes now, although the default waits for indexing.
    testing_support::click(dynamic_cast<Gtk::Button&>(*findByName(find("chat_delivery_chip"), "chat_delivery_chip_delete")));
    frames();
    // Merely forgetting the choice would fall back to the file-index default and bring the chip
    // back. The delete has to override the default, and the send below proves it: one message, no
    // trigger.
    EXPECT_FALSE(maybe("chat_delivery_chip"));
    panel->setComposerText("now");
    settle(panel->sendMessage());
    EXPECT_EQ(posts("/messages").size(), 1u);
    EXPECT_TRUE(posts("/triggers").empty());

    // The manager's choice becomes the delivery.
    *chosen = ChatDeliveryDelay{{2, AgentTriggerDelayUnit::hours}};
    // The opener returns whatever chosen holds at the time of the click, so the choice is set
    // first.
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_trigger_button")));
    frames();
    ASSERT_TRUE(maybe("chat_delivery_chip"));
    EXPECT_EQ(labelTextOf(find("chat_delivery_chip")), "In 2 hours");
    // The opener is global, so it is taken out again to keep it from reaching later tests.
    installChatTriggerManagerOpener({});
}

TEST_F(ComposerTest, CompactionResults) {
    open();
    change({.runtimeStatus = SessionRuntimeStatus::idle, .llmInputTokens = 600, .compactionThresholdTokens = 1000});
    ASSERT_TRUE(maybe("chat_compaction_action"));
    // The request itself succeeds and the reply says the compaction did not. Its message is shown
    // word for word at level error.
    agent.setCommandReply("compact", Json::parse(R"({"success":false,"message":"Nothing to compact"})"));
    settle(panel->compactChat());
    EXPECT_EQ(adapter->notices.back(), std::make_pair(ChatNotifyLevel::error, std::string("Nothing to compact")));
    EXPECT_FALSE(panel->isCompactingManually());

    agent.addFault({.route = AgentRoute::command, .kind = AgentFault::Kind::hold});
    engine::unawaited(panel->compactChat());
    ASSERT_TRUE(waitFor([&] { return agent.heldCount() == 1; }));
    frames();
    EXPECT_EQ(labelTextOf(find("chat_compaction_action")), "Compacting chat...");
    EXPECT_FALSE(find("chat_compaction_action").is_sensitive());
    // The agent leaving compaction clears the flag before the reply comes.
    change({.agentStatus = AgentStatus::compacting});
    change({.agentStatus = AgentStatus::idle});
    EXPECT_FALSE(panel->isCompactingManually());
    // Lets the held command finish, so that the next part starts with no compaction under way.
    agent.releaseHeld();
    frames();

    // A lost reply is the controller's failed result, shown at level error.
    change({.runtimeStatus = SessionRuntimeStatus::idle, .llmInputTokens = 600, .compactionThresholdTokens = 1000});
    // The count covers repeated attempts, so a retry would lose its reply too.
    agent.addFault({.route = AgentRoute::command, .kind = AgentFault::Kind::drop, .count = 10});
    settle(panel->compactChat());
    EXPECT_EQ(adapter->notices.back().first, ChatNotifyLevel::error);
    // A search pinned to position 0 is a starts-with test. The text after the prefix depends on
    // the error, so it is only printed when the check fails.
    EXPECT_EQ(adapter->notices.back().second.rfind("Compaction response unavailable: ", 0), 0u)
        << adapter->notices.back().second;
}

TEST_F(ComposerTest, SpeechModeIsRememberedAndTheButtonShowsItsState) {
    open();
    testing_support::click(dynamic_cast<Gtk::Button&>(find("chat_speech_toggle")));
    frames();
    EXPECT_EQ(tooltip("chat_speech_toggle"), "Switch to text input");
    EXPECT_FALSE(shown("chat_input_field"));
    ASSERT_TRUE(maybe("speech_input_toggle"));
    // The preference is written asynchronously after the click, so it is read again and again
    // until the value is there.
    ASSERT_TRUE(waitFor([&] {
        return settle(Preferences::instance()->getBool("chat_composer_use_speech_input")) == std::optional<bool>(true);
    }));
    EXPECT_EQ(rememberedUseSpeechInput(), std::optional<bool>(true));
    // A panel for another session starts in speech mode, so the choice belongs to the user and not
    // to one session.
    auto* second = addPanel({.sessionKey = "s1b", .embedded = true});
    EXPECT_TRUE(second->useSpeechInput());
}

TEST_F(ComposerTest, SpeechButtonLooks) {
    open();
    // Both services are declared ahead of the loop because the buttons get plain pointers to them
    // and must not outlive them.
    SpeechRecognitionService unconfigured;
    SpeechRecognitionService configured;
    configured.configure([] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
                         [] { return std::optional<std::string>("user-1"); });
    struct Case {
        SpeechRecognitionService* service;
        bool enabled;
        std::string label;
        bool sensitive;
        double opacity;
    };
    // Insensitive has two looks. Without a configured service the label changes and the opacity
    // stays full; a button disabled by its owner keeps "Tap to talk" and fades to half.
    const Case cases[] = {
        {&unconfigured, true, "Speech unavailable", false, 1.0},
        {&configured, true, "Tap to talk", true, 1.0},
        {&configured, false, "Tap to talk", false, 0.5},
    };
    for (const Case& c : cases) {
        auto button =
            std::make_unique<SpeechInputButton>(scope->ref(), c.enabled, [](const std::string&) {}, c.service);
        host->pack_start(*button, false, false);
        button->show();
        frames();
        auto* toggle = findByName(*button, "speech_input_toggle");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(labelTextOf(*toggle), c.label);
        EXPECT_EQ(toggle->is_sensitive(), c.sensitive) << c.label;
        // GTK 3 keeps opacity in 8 bits, so 0.5 reads back as 128/255, about 0.502. An exact
        // comparison would fail.
        EXPECT_NEAR(toggle->get_opacity(), c.opacity, 0.01) << c.label;
        EXPECT_EQ(toggle->get_accessible()->get_name(), "Start voice input");
        EXPECT_FALSE(findByName(*button, "speech_input_cancel")->get_visible());
        // Taken out of the host before the unique_ptr destroys it at the end of the pass, so the
        // next case starts with the host as it was.
        host->remove(*button);
    }
}

}  // namespace
}  // namespace vondi
