// The chat panel's status bar against the fake agent service and a scripted
// colleague source: chips for administrators, dots for others, the "main"
// chip's status, selecting a subagent or a colleague and coming back.
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"

#include "engine/async/listenable.h"
#include "testing/widgets.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace vondi {
namespace panel_status_bar_tests {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using testing_support::findByName;


// Each test opens a real panel through the fixture, changes what it sees, and waits for named
// widgets to follow. Subagent state goes in through controller("s1")->copyState, colleague state
// through ScriptedPeers and its notifier, and selections are made by tapping chips. Results are
// read back from tooltips, labels and style classes, and from the requests and stream openings
// that the fake service recorded. open() has to succeed first, because it waits for the session to
// be ready and sets the transcript pointer that later checks read. Updates arrive asynchronously,
// so a check normally follows a waitFor on a widget that proves the new state was built.
SubagentRuntimeState subagent(std::string id, SessionRuntimeStatus status, std::string lifecycle, int minute,
                              std::optional<std::string> error = std::nullopt) {
    SubagentRuntimeState s;
    // The task id follows from the id, so "sa" gives "task-sa" on every call. A later copyState
    // with the same id therefore describes the same generation of that subagent, not a new run.
    s.backgroundTaskId = "task-" + id;
    // Widget names end in this id: "sa" becomes chat_subagent_chip_sa or
    // chat_subagent_status_dot_sa.
    s.subagentSessionId = id;
    s.promptName = "Reviewer " + id;
    s.runtimeStatus = status;
    s.lifecycleState = std::move(lifecycle);
    // Only the minute differs between subagents, so it must stay a valid minute of the hour.
    s.createdAt = DateTime::utc(2026, 12, 19, 10, minute);
    s.firstSeenAt = s.createdAt;
    s.error = std::move(error);
    return s;
}

// Takes the list by value so that its entries can be moved into the shared map.
SharedSubagentStates states(std::vector<SubagentRuntimeState> list) {
    auto map = std::make_shared<SubagentRuntimeStates>();
    for (SubagentRuntimeState& s : list) {
        // The key is copied out before the entry is moved from, so it does not depend on what the
        // move leaves behind.
        const std::string id = s.subagentSessionId;
        map->emplace(id, std::move(s));
    }
    return map;
}

// A colleague source whose state the test sets.
class ScriptedPeers final : public ChatPeerSessionsSource {
public:
    // The getters hand out the fields as they are now. Setting a field tells nobody, so a test
    // that changes one on an open panel has to call changed.notifyListeners() afterwards.
    std::vector<PeerSession> sessions() const override { return peers; }
    std::optional<PeerSession> selectedPeer() const override { return selected; }
    bool isLoading() const override { return loading; }
    bool isProcessing() const override { return processing; }
    std::shared_ptr<const SessionStateBuffer> stateBuffer() const override { return buffer; }
    std::string streamingMessage() const override { return streaming; }
    // The panel's own way in: unlike a direct field write it notifies by itself. An empty optional
    // means back to the own session.
    void selectPeer(std::optional<PeerSession> peer) override {
        selected = std::move(peer);
        changed.notifyListeners();
    }
    // Counted rather than acted on, so a test can tell one call from repeated ones.
    void enableLiveUpdates() override { ++liveUpdates; }
    engine::Subscription addListener(std::function<void()> listener) override {
        return changed.addListener(std::move(listener));
    }

    std::vector<PeerSession> peers;
    std::optional<PeerSession> selected;
    bool loading = false;
    bool processing = false;
    std::shared_ptr<const SessionStateBuffer> buffer;
    std::string streaming;
    int liveUpdates = 0;
    engine::ChangeNotifier changed;
};

// Hands the panel the same source object that the test holds, so changes made after opening still
// reach it.
class PeerAdapter final : public ChatDomainAdapter {
public:
    explicit PeerAdapter(std::shared_ptr<ScriptedPeers> peers) : peers_(std::move(peers)) {}
    // Matches the sessionKey in the panel arguments and the key the tests pass to controller().
    std::string sessionKey() const override { return "s1"; }
    ChatSessionParams sessionParams() const override { return {}; }
    std::shared_ptr<ChatPeerSessionsSource> peerSessions(const engine::Ref&) const override { return peers_; }

private:
    std::shared_ptr<ScriptedPeers> peers_;
};

class ChatStatusBarTest : public ChatPanelTest {
protected:
    // Borrowed from the widget tree and null until open() has run. It must not be used once the
    // window is reset.
    ChatTranscriptList* list = nullptr;
    // The ASSERTs in here only leave this function, not the calling test. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, or they would carry on with a null list.
    void open(FloatingChatPanelArgs args = {.sessionKey = "s1"}) {
        addPanel(std::move(args));
        // State pushed by the tests is meant for a session that is already up, so nothing proceeds
        // before the ready phase.
        ASSERT_TRUE(waitFor([&] { return session("s1").phase == GoAgentSessionPhase::ready; }));
        testing_support::pumpUntilIdle();
        list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
        // The cast also gives null when a widget of that name exists but has another type.
        ASSERT_NE(list, nullptr);
    }
    // Gives null when no widget has the name, which the tests use to check absence. Wait for the
    // widget before dereferencing the result.
    Gtk::Widget* named(const std::string& name) { return findByName(*window, name.c_str()); }
    // Scrolls the chip row until the chip is in view, then taps it.
    void tapChip(const std::string& name) {
        // A chip built just now is laid out on the next frame.
        ASSERT_TRUE(waitFor([&] { return named(name) && named(name)->get_allocated_width() > 1; }));
        // Looked up again after the wait, since a rebuild during it may have replaced the widget.
        Gtk::Widget* chip = named(name);
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(named("chat_session_selector_scroll"));
        // The chip's left edge serves as the scroll offset, which brings the chip towards the left
        // end of the view. GTK clamps an offset past the end of the row.
        const double x = chip->get_allocation().get_x();
        scroller->get_hadjustment()->set_value(x);
        // Lets the new scroll position take effect before the tap works out where the chip is.
        frames();
        testing_support::tap(*chip);
    }
};

// The viewer starts without the administrator role and gains it halfway, so both layouts are
// checked against the same three subagents.
TEST_F(ChatStatusBarTest, AdministratorsGetChipsOthersADotPerRunningSubagent) {
    ASSERT_NO_FATAL_FAILURE(open());
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::running, "running", 1),
                                     subagent("sb", SessionRuntimeStatus::idle, "completed", 2),
                                     subagent("sc", SessionRuntimeStatus::idle, "failed", 3, "boom"),
                                 })});
    // Others: a dot for the running one, nothing for finished ones, no fold chip.
    ASSERT_TRUE(waitFor([&] { return named("chat_subagent_status_dot_sa") != nullptr; }));
    // Others get the generic "Agent", not the prompt name "Reviewer sa" that the state carries.
    EXPECT_EQ(named("chat_subagent_status_dot_sa")->get_tooltip_text(), "Agent (running)");
    // The wait for sa's dot showed that the new state was built, so absence can be checked at once
    // here.
    EXPECT_EQ(named("chat_subagent_status_dot_sb"), nullptr);
    EXPECT_EQ(named("chat_subagent_chip_sa"), nullptr);
    EXPECT_EQ(named("chat_subagent_fold_toggle"), nullptr);
    // Connected, worker up, idle, a subagent running: the own session waits.
    EXPECT_EQ(labelTextOf(*named("chat_main_session_status_label")), "Waiting");
    EXPECT_EQ(named("chat_session_chip_main")->get_tooltip_text(), "Your session (waiting for subagents)");
    EXPECT_EQ(named("chat_main_session_running_indicator"), nullptr);

    // Only the role changes. The bar has to swap dots for chips without any new subagent state.
    setAdmin(true);
    ASSERT_TRUE(waitFor([&] { return named("chat_subagent_chip_sa") != nullptr; }));
    EXPECT_EQ(named("chat_subagent_status_dot_sa"), nullptr);
    EXPECT_EQ(named("chat_subagent_chip_sb"), nullptr);
    ASSERT_NE(named("chat_subagent_fold_toggle"), nullptr);
    // The two are sb, which completed, and sc, which failed; a failure counts as finished too.
    EXPECT_EQ(named("chat_subagent_fold_toggle")->get_tooltip_text(), "Show 2 finished teammates");
    testing_support::tap(*named("chat_subagent_fold_toggle"));
    ASSERT_TRUE(waitFor([&] { return named("chat_subagent_chip_sc") != nullptr; }));
    EXPECT_EQ(named("chat_subagent_fold_toggle")->get_tooltip_text(), "Hide finished teammates");

    // Selecting the failed one shows its transcript; "main" comes back.
    tapChip("chat_subagent_chip_sc");
    ASSERT_TRUE(waitFor([&] { return labelTextOf(*list).find("Subagent failed: boom") != std::string::npos; }));
    // This button belongs to the own session's view, so the tests use its absence and return to
    // tell which transcript is showing.
    EXPECT_EQ(named("chat_history_transcript_button"), nullptr);
    EXPECT_TRUE(named("chat_subagent_chip_sc")->get_style_context()->has_class("selected"));
    tapChip("chat_session_chip_main");
    ASSERT_TRUE(waitFor([&] { return named("chat_history_transcript_button") != nullptr; }));

    // A choice whose subagent vanished is cleared after the next build.
    tapChip("chat_subagent_chip_sc");
    ASSERT_TRUE(waitFor([&] { return labelTextOf(*list).find("Subagent failed: boom") != std::string::npos; }));
    // The new map holds sa alone, so the selected sc no longer exists and the panel must fall back
    // to the own session without a tap.
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::running, "running", 1)})});
    ASSERT_TRUE(waitFor([&] { return named("chat_history_transcript_button") != nullptr; }));
    EXPECT_TRUE(named("chat_session_chip_main")->get_style_context()->has_class("selected"));
}

// Follows one colleague through selection, loading, an empty conversation and deselection.
TEST_F(ChatStatusBarTest, AColleagueShowsReadOnlyAndASecondTapReturns) {
    auto peers = std::make_shared<ScriptedPeers>();
    PeerSession ann;
    ann.sessionId = "p1";
    ann.firstName = "Ann";
    ann.isActive = true;
    ann.hasSubscribers = true;
    // Set before the panel opens, so the chip comes from the first read of the source and no
    // notification is needed.
    peers->peers = {ann};
    auto buffer = std::make_shared<SessionStateBuffer>();
    // Role and text are the same and no id is set, so dropping duplicates by content would lose
    // one of them.
    for (const char* text : {"Same words", "Same words"}) {
        ClientMessage m;
        m.role = "user";
        m.content = text;
        buffer->messages.push_back(m);
    }
    peers->buffer = buffer;
    ASSERT_NO_FATAL_FAILURE(open({.sessionKey = "s1", .adapter = std::make_shared<PeerAdapter>(peers)}));
    // The own session gets one message, whose rewind target u1 later shows whether the own
    // transcript is on screen.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({[] {
                                     ChatMessage m;
                                     m.id = "u1";
                                     m.role = "user";
                                     m.content = "Mine";
                                     return m;
                                 }()})});
    ASSERT_TRUE(waitFor([&] { return named("chat_colleague_chip_p1") != nullptr; }));
    EXPECT_EQ(named("chat_colleague_chip_p1")->get_tooltip_text(), "Ann (online)");

    testing_support::tap(*named("chat_colleague_chip_p1"));
    ASSERT_TRUE(waitFor([&] { return named("chat_history_transcript_button") == nullptr; }));
    // Selecting the colleague has asked for live updates exactly once by the time the transcript
    // has switched.
    EXPECT_EQ(peers->liveUpdates, 1);
    // Two equal messages, both shown; no rewind on a colleague's bubble.
    std::size_t bubbles = 0;
    // Each match adds 1, so widgets are counted. Searching the joined text of the list would not
    // tell one bubble from two.
    for (Gtk::Widget* w : list->widgetsTopDown()) bubbles += labelTextOf(*w).find("Same words") != std::string::npos;
    EXPECT_EQ(bubbles, 2u);
    EXPECT_EQ(named("chat_rewind_target_u1"), nullptr);

    // Loading, then a colleague with nothing said yet.
    peers->loading = true;
    // The flag was written directly, so the panel has to be told.
    peers->changed.notifyListeners();
    ASSERT_TRUE(waitFor([&] { return named("peer_chat_loading") != nullptr; }));
    peers->loading = false;
    // An empty buffer, not a null one: the conversation is known and has no messages in it.
    peers->buffer = std::make_shared<SessionStateBuffer>();
    peers->changed.notifyListeners();
    ASSERT_TRUE(waitFor([&] { return named("peer_chat_empty") != nullptr; }));
    EXPECT_EQ(labelTextOf(*named("peer_chat_empty")), "No messages yet");

    testing_support::tap(*named("chat_colleague_chip_p1"));
    ASSERT_TRUE(waitFor([&] { return named("chat_rewind_target_u1") != nullptr; }));
    // The second tap passed an empty optional to selectPeer, so the source agrees with the panel
    // that nobody is selected.
    EXPECT_FALSE(peers->selected.has_value());
}

// A generation is one run of a subagent, identified by its session id and task id. Both stay the
// same in this test, so one state request per subagent is the limit.
TEST_F(ChatStatusBarTest, ASubagentsStateIsFetchedOncePerGenerationAndAFailureIsNotRetried) {
    ASSERT_NO_FATAL_FAILURE(open());
    setAdmin(true);
    // Read before other sessions are added, so that it is the id of the session the panel opened.
    // Requests for a subagent name it as their parent.
    const std::string mainId = agent.sessionIds().front();
    agent.addSession("sa");
    // The message has to be on the service before the chip is tapped, because the tap triggers the
    // fetch.
    agent.appendMessage("sa", Json::object({{"role", "assistant"}, {"content", "Measured the kitchen: 12 m²."}}));
    // Both are idle by runtime status yet get chips without opening the fold: the lifecycle
    // "running" keeps them out of it, where "completed" and "failed" put them in.
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::idle, "running", 1),
                                     subagent("sb", SessionRuntimeStatus::idle, "running", 2)})});
    const std::string base = std::string(testing_support::FakeAgentService::kBase) + "/sessions/";
    tapChip("chat_subagent_chip_sa");
    ASSERT_TRUE(waitFor([&] { return labelTextOf(*list).find("Measured the kitchen: 12 m².") != std::string::npos; }));
    const auto reads = backend.requestsTo("GET", base + "sa/state");
    // Must stop the test on failure, since front() below needs an entry.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads.front().queryValue("parent_session_id"), mainId);

    // Away and back: the same generation is not fetched again.
    tapChip("chat_session_chip_main");
    // Without this wait the next search could match text still left over from the first visit.
    ASSERT_TRUE(waitFor([&] { return named("chat_history_transcript_button") != nullptr; }));
    tapChip("chat_subagent_chip_sa");
    ASSERT_TRUE(waitFor([&] { return labelTextOf(*list).find("Measured the kitchen: 12 m².") != std::string::npos; }));
    EXPECT_EQ(backend.requestsTo("GET", base + "sa/state").size(), 1u);

    // A failed fetch stays failed for its generation.
    agent.addFault({.route = testing_support::AgentRoute::state, .status = 400});
    // The fault is already in place, so sb's very first state request is the one that fails.
    tapChip("chat_subagent_chip_sb");
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo("GET", base + "sb/state").size() == 1; }));
    tapChip("chat_session_chip_main");
    tapChip("chat_subagent_chip_sb");
    // A request that should not happen cannot be waited for, so a few frames give it the chance to
    // show up before counting.
    frames();
    EXPECT_EQ(backend.requestsTo("GET", base + "sb/state").size(), 1u);
}

// A part event of the subagent's stream, as the service sends it.
Json textPartEvent(const std::string& id, const std::string& text) {
    // textPartEvent("t1", "Hi") gives {"part":{"id":"t1","type":"text","text":"Hi"}}.
    return Json::object({{"part", Json::object({{"id", id}, {"type", "text"}, {"text", text}})}});
}

// Switches sa, sb, sa, then the own session, then sa until the window goes, and checks after each
// step which streams are connected.
TEST_F(ChatStatusBarTest, ASelectedSubagentStreamsReadOnlyAndOnlyOneStreamIsOpenAtATime) {
    ASSERT_NO_FATAL_FAILURE(open());
    setAdmin(true);
    const std::string mainId = agent.sessionIds().front();
    agent.addSession("sa");
    agent.addSession("sb");
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::idle, "running", 1),
                                     subagent("sb", SessionRuntimeStatus::idle, "running", 2)})});
    // Reads the whole transcript afresh on each call, so it can serve both inside waitFor and as
    // an immediate check.
    auto shows = [&](const std::string& text) { return labelTextOf(*list).find(text) != std::string::npos; };

    tapChip("chat_subagent_chip_sa");
    // An event is emitted only after the connection is seen, so that there is a listener for it.
    ASSERT_TRUE(waitFor([&] { return agent.connectedStreamCount("sa") == 1; }));
    const std::string base = std::string(testing_support::FakeAgentService::kBase) + "/sessions/";
    const auto opened = backend.requestsTo("GET", base + "sa/stream");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().queryValue("readonly"), "true");
    // The stream spells this parameter parentSessionId, whereas the state request uses
    // parent_session_id.
    EXPECT_EQ(opened.front().queryValue("parentSessionId"), mainId);
    // The stream is on the REST origin and carries its token.
    EXPECT_EQ(opened.front().header("Authorization"), std::string("Bearer ") + client_testing::kToken);

    agent.emit("sa", "part", textPartEvent("t1", "Counting the doors now."));
    ASSERT_TRUE(waitFor([&] { return shows("Counting the doors now."); }));

    // Another subagent's stream opens only once the first is closed.
    tapChip("chat_subagent_chip_sb");
    // This proves the end state only. Whether the two streams overlapped on the way is checked
    // further down from the recorded openings.
    ASSERT_TRUE(waitFor(
        [&] { return agent.connectedStreamCount("sb") == 1 && agent.connectedStreamCount("sa") == 0; }));
    // Switching also replaces the transcript; the parts of sa must not remain under sb.
    EXPECT_FALSE(shows("Counting the doors now."));
    agent.emit("sb", "part", textPartEvent("t2", "Windows next."));
    ASSERT_TRUE(waitFor([&] { return shows("Windows next."); }));

    // Back to the first: what it streamed before shows at once, from a third stream.
    tapChip("chat_subagent_chip_sa");
    // Deliberately without a wait: the text has to come from parts kept from the first visit,
    // before the new stream can deliver anything.
    EXPECT_TRUE(shows("Counting the doors now."));
    ASSERT_TRUE(waitFor(
        [&] { return agent.connectedStreamCount("sa") == 1 && agent.connectedStreamCount("sb") == 0; }));

    std::vector<std::string> order;
    for (const auto& opening : agent.streamOpenings()) {
        // The panel's own session has a stream as well, which may stay open beside a subagent's,
        // so it is left out.
        if (opening.sessionId != "sa" && opening.sessionId != "sb") continue;
        order.push_back(opening.sessionId);
        // Each opening records which sessions had a stream open at that moment, so even a brief
        // overlap would be caught.
        for (const std::string& open : opening.openSessions) {
            EXPECT_TRUE(open != "sa" && open != "sb") << opening.sessionId << " opened while " << open << " was open";
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"sa", "sb", "sa"}));

    // The own session closes it; so does the panel going.
    tapChip("chat_session_chip_main");
    ASSERT_TRUE(waitFor([&] { return agent.connectedStreamCount("sa") == 0; }));
    tapChip("chat_subagent_chip_sa");
    ASSERT_TRUE(waitFor([&] { return agent.connectedStreamCount("sa") == 1; }));
    // Destroys the panel with sa still selected. The list pointer is dangling from here on, so
    // only the service is asked afterwards.
    window.reset();
    ASSERT_TRUE(waitFor([&] { return agent.connectedStreamCount("sa") == 0; }));
}

TEST_F(ChatStatusBarTest, ASubagentStreamThatFailsToOpenIsLoggedAndStaysClosed) {
    ASSERT_NO_FATAL_FAILURE(open());
    setAdmin(true);
    agent.addSession("sa");
    // Has to be set before the tap, since selecting the chip is what opens the stream.
    agent.addFault({.route = testing_support::AgentRoute::stream, .status = 500});
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::idle, "running", 1)})});
    tapChip("chat_subagent_chip_sa");
    // Only the part up to the subagent's id is fixed; the error text after it is left unchecked.
    const std::string prefix = "Failed to open subagent stream for sa: ";
    auto logged = [&] {
        for (const std::string& m : messages("warn")) {
            if (m.starts_with(prefix)) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor(logged));
    // The client's own retry is stopped: no second attempt, however long.
    for (int i = 0; i < 4; ++i) {
        // Four steps make two minutes of virtual time. Pumping after each one lets a timer that
        // came due run before the clock moves on.
        clock->advance(std::chrono::seconds(30));
        testing_support::pumpUntilIdle();
    }
    const std::string base = std::string(testing_support::FakeAgentService::kBase) + "/sessions/";
    EXPECT_EQ(backend.requestsTo("GET", base + "sa/stream").size(), 1u);
}

TEST_F(ChatStatusBarTest, DraggingTheChipRowScrollsItAndTapsNoChip) {
    ASSERT_NO_FATAL_FAILURE(open());
    setAdmin(true);
    std::vector<SubagentRuntimeState> many;
    // The lifecycle "running" keeps all eight out of the fold, so s0 to s7 each get a chip and the
    // row grows wider than the panel.
    for (int i = 0; i < 8; ++i) many.push_back(subagent("s" + std::to_string(i), SessionRuntimeStatus::idle, "running", i));
    controller("s1")->copyState({.subagentRuntimeStates = states(std::move(many))});
    ASSERT_TRUE(waitFor([&] { return named("chat_subagent_chip_s7") != nullptr; }));
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(named("chat_session_selector_scroll"));
    auto adjustment = scroller->get_hadjustment();
    // More than 100 pixels must be scrollable, otherwise the drag could not reach the offset of 50
    // expected below.
    ASSERT_TRUE(waitFor([&] { return adjustment->get_upper() > adjustment->get_page_size() + 100; }));
    frames();
    auto driver = testing_support::InputDriver::of(*scroller);
    const int y = scroller->get_allocated_height() / 3;
    // Drags leftwards in 6 steps, from 20 pixels inside the right edge to x = 40, which increases
    // the scroll offset.
    driver.drag(driver.at(*scroller, scroller->get_allocated_width() - 20, y), driver.at(*scroller, 40, y), 6);
    frames();
    EXPECT_GT(adjustment->get_value(), 50);
    // The own session is still selected, so the press and release of the drag did not count as a
    // tap on a chip.
    EXPECT_TRUE(named("chat_session_chip_main")->get_style_context()->has_class("selected"));
}

TEST_F(ChatStatusBarTest, ElapsedTimerTicksOnlyWhileASubagentRunsAndRebuildsNoItem) {
    // Hides the fixture's clock of the same name for this test. It is created before open(), so
    // the panel's timers start on the clock that is advanced below.
    engine::ScopedVirtualClock clock;
    ASSERT_NO_FATAL_FAILURE(open());
    // A cast to a reference throws on a wrong type, so no null check is needed.
    auto& panel = dynamic_cast<FloatingChatPanel&>(find("floating_chat_panel"));
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({[] {
                                     ChatMessage m;
                                     m.id = "u1";
                                     m.role = "user";
                                     m.content = "Count the doors";
                                     return m;
                                 }()})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_u1") != nullptr; }));
    // A message alone starts no timer; it takes a running subagent.
    EXPECT_FALSE(panel.subagentElapsedTimerActive());

    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::running, "running", 1)})});
    ASSERT_TRUE(waitFor([&] { return panel.subagentElapsedTimerActive(); }));
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_thinking_indicator") != nullptr; }));
    testing_support::pumpUntilIdle();
    // Taken only after pending work has settled, so any item created later is due to the ticks.
    const std::size_t built = list->createdCount();
    Gtk::Widget* indicator = list->widgetFor("chat_thinking_indicator");
    for (int i = 0; i < 3; ++i) {
        // One second at a time with a pump in between, so that each tick is handled separately and
        // the count reaches 3.
        clock->advance(std::chrono::seconds(1));
        testing_support::pumpUntilIdle();
    }
    EXPECT_EQ(panel.subagentElapsedTicks(), 3);
    EXPECT_EQ(list->createdCount(), built);
    // The same pointer means the indicator was kept, where an equal count alone speaks only of
    // creations.
    EXPECT_EQ(list->widgetFor("chat_thinking_indicator"), indicator);

    // The first tick without a running subagent stops it.
    controller("s1")->copyState({.subagentRuntimeStates = states({
                                     subagent("sa", SessionRuntimeStatus::idle, "completed", 1)})});
    // Delivers the finished state before the clock moves, so the next tick already finds nothing
    // running.
    testing_support::pumpUntilIdle();
    clock->advance(std::chrono::seconds(1));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(panel.subagentElapsedTimerActive());
    // The tick that stops the timer is not counted, so the total stays at 3.
    EXPECT_EQ(panel.subagentElapsedTicks(), 3);
}

}  // namespace panel_status_bar_tests
}  // namespace vondi
