// Event dispatch, snapshots and the streaming fold of the session controller,
// driven event by event on the virtual clock; state fetches and the usage
// command go to a loopback backend.

#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_rules.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"

#include "engine/async/uncaught.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gmock/gmock.h>

#include <random>
#include <string>
#include <vector>

namespace vondi {

// Drives one live session controller with hand-built events and reads back the state it publishes.
// Events enter synchronously through the probe, while fetches and usage commands travel over HTTP
// to the loopback backend, so tests of events alone need no waiting and tests with replies must
// pump the loop. The streaming fold sits between the two: token deltas gather in the controller
// and reach the published state on a timer tick or when another event arrives. The table tests
// seat a known state before each row, since all rows of a test share one controller.
struct ChatDispatchTestTag;
// Static doors into controller members, used to deliver events and to plant or inspect bookkeeping
// that the published state does not show. Values set here bypass whatever the controller does when
// it changes them itself, so a test has to plant related fields together, for instance the durable
// flag and the revisions.
template <>
struct GoAgentSessionControllerProbe<ChatDispatchTestTag> {
    using C = GoAgentSessionController;
    static void handleEvent(C& c, const GoAgentEvent& event) { c.handleEvent(event); }
    static void setRestService(C& c, std::shared_ptr<GoAgentRestService> rest) { c.restService_ = std::move(rest); }
    static std::int64_t lastEventSequence(const C& c) { return c.lastEventSequence_; }
    // Looks the event name up by a linear scan and answers 0 for a name that has not been counted,
    // so a test can ask for a type that never arrived.
    static int turnCount(const C& c, const std::string& name) {
        for (const auto& [type, count] : c.turnEventCounts_) {
            if (type == name) return count;
        }
        return 0;
    }
    static void setDurableChat(C& c, bool active) { c.durableChatActive_ = active; }
    // A catch-up counts as finished once the event revision reaches the target: 10 against a
    // target of 12 is still behind, 12 against 12 is done. The transcript revision moves on its
    // own.
    static void setRevisions(C& c, std::int64_t event, std::int64_t transcript, std::int64_t target) {
        c.chatRevisions_.event = event;
        c.chatRevisions_.transcript = transcript;
        c.chatTargetEventRevision_ = target;
    }
    static void setCatchUpRunning(C& c, bool running) {
        // Static, so the completer outlives this call, and nothing here completes it. The future
        // taken from it therefore stays pending, and the controller sees a running catch-up until
        // a test passes false.
        static engine::Completer<void> catchUp;
        if (running) {
            c.durableSyncFuture_ = catchUp.future();
        } else {
            c.durableSyncFuture_.reset();
        }
    }
    static void settleHeldStreamClear(C& c) { c.settleHeldStreamClear(); }
    static const std::optional<HeldStreamClear>& heldStreamClear(const C& c) { return c.heldStreamClear_; }
    static void answered(C& c, const std::string& id) { c.answeredQuestionIds_.insert(id); }
    static bool recoveryRunning(const C& c) { return c.foldRecoveryFuture_.has_value(); }
    // Handed out as a mutable reference, because tests plant a baseline through it and later check
    // that the controller dropped it.
    static std::optional<Json>& lastFingerprint(C& c) { return c.lastFingerprint_; }
    // With force false, the announced version decides whether a request is sent at all. With force
    // true the request goes out regardless, yet the version of the reply is still compared before
    // it is applied.
    static engine::Future<void> fetch(C& c, bool force, std::optional<BigInt> serverVersion = std::nullopt) {
        return c.fetchAndApplyState(force, std::move(serverVersion));
    }
};

}  // namespace vondi

using namespace vondi;
using namespace vondi::client_testing;
using Probe = GoAgentSessionControllerProbe<ChatDispatchTestTag>;
using T = GoAgentEventType;

namespace {

constexpr const char* kKey = "assessment:a1";
constexpr const char* kSessionId = "s1";
// Contains the value of kSessionId. The two must change together, or stateFetches would count
// requests to a path that the controller does not use.
constexpr const char* kStatePath = "/go-api/agent/sessions/s1/state";

// Sequence 0 stands for an unnumbered event, which the repeat check lets through, so helpers built
// on this one can be sent any number of times. The timestamp is fixed because start times and the
// compaction notice id are derived from it and compared exactly.
GoAgentEvent event(GoAgentEventType type, std::int64_t sequence = 0) {
    GoAgentEvent e;
    e.type = type;
    e.sessionId = kSessionId;
    e.sequence = sequence;
    e.timestamp = DateTime::utc(2026, 3, 1, 12, 0, 0);
    return e;
}

// The offset is the byte position in the whole stream at which this text begins, not a character
// index and not the position of its end. It has no default, so each caller states whether the
// delta can be placed.
GoAgentEvent token(std::string text, std::optional<std::int64_t> offset) {
    GoAgentEvent e = event(T::token);
    e.content = std::move(text);
    e.streamOffset = offset;
    return e;
}

GoAgentEvent withPayload(GoAgentEventType type, const char* json) {
    GoAgentEvent e = event(type);
    e.payload = makeSharedJson(Json::parse(json));
    return e;
}

GoAgentEvent diffEvent(const char* diff, std::optional<BigInt> version) {
    GoAgentEvent e = event(T::stateChanged);
    e.stateDiff = makeSharedJson(Json::parse(diff));
    e.stateVersion = std::move(version);
    return e;
}

// The part id and the call id are separate because the controller recognizes a tool by either of
// them. Passing an empty call id leaves the part id as the only match.
Part toolPart(std::string id, std::string callId, ToolPartState status, std::string name = "read_file") {
    Part p;
    p.id = std::move(id);
    p.type = PartType::tool;
    p.status = status;
    p.tool = ToolPartData{.toolCallId = std::move(callId), .name = std::move(name)};
    return p;
}

GoAgentEvent partEvent(Part part, DateTime at = DateTime::utc(2026, 3, 1, 12, 0, 0)) {
    GoAgentEvent e = event(T::part);
    e.part = std::move(part);
    e.timestamp = at;
    return e;
}

// Keys in extra replace the default ones at the top level and the rest stay: passing {"version":
// 3} still yields a running, streaming reply with an empty message list.
Json stateReply(const char* extra = "{}") {
    Json reply = Json::parse(R"({"version": 1, "messages": [], "status": "running", "agent_status": "streaming"})");
    reply.update(Json::parse(extra));
    return reply;
}

// Keeps one controller alive for the whole test and counts its published updates together with
// their virtual times. The members container, clock, http and backend come from the base fixture.
class ChatDispatchTest : public ClientTest {
protected:
    std::shared_ptr<GoAgentSessionController> controller;
    engine::Subscription watching;
    int updates = 0;
    std::vector<engine::Duration> updateTimes;

    void SetUp() override {
        ClientTest::SetUp();
        controller = container->read(goAgentSessionControllerProvider(kKey).notifier());
        // Listening records the virtual time of each published state, which lets the fold tests
        // check how far apart publications are without real waiting.
        watching = container->listen(goAgentSessionControllerProvider(kKey), [this](const GoAgentSessionState&) {
            ++updates;
            updateTimes.push_back(clock->monotonicNow());
        });
        // Routes state reads and commands through the fixture's HTTP client, so they end at the
        // loopback backend, where they can be counted, held back or answered.
        Probe::setRestService(*controller, std::make_shared<GoAgentRestService>(http));
        AgentSession session;
        session.sessionId = kSessionId;
        // The session id must equal the one that event() stamps on its events. A status change
        // carrying another session's id leaves the state alone, as the status table shows.
        controller->copyState({.session = session});
        // Seating the session above is itself a state change, so the counters start from zero only
        // after it.
        updates = 0;
        updateTimes.clear();
    }
    void TearDown() override {
        // The listener captures this fixture and reads its clock, so the subscription ends first.
        // Then the controller reference goes, and only after both does the base fixture tear down
        // what they came from.
        watching = {};
        controller.reset();
        ClientTest::TearDown();
    }

    const GoAgentSessionState& state() { return container->read(goAgentSessionControllerProvider(kKey)); }
    // Handling runs inside this call. An exception raised while an event is read therefore reaches
    // the test directly, and the state can be checked on the next line unless a reply is involved.
    void send(const GoAgentEvent& e) { Probe::handleEvent(*controller, e); }
    void send(GoAgentEventType type, std::int64_t sequence = 0) { send(event(type, sequence)); }
    // Counts requests as they arrive at the backend, so a request held open by Reply::never() is
    // included. The log is not emptied between table rows, which is why some tests compare against
    // an earlier count.
    std::size_t stateFetches() const { return backend.requestsTo("GET", kStatePath).size(); }
    void runLoop() { testing_support::pumpUntilIdle(); }
    // Runs the loop (in real time) until the backend has seen n state reads.
    void awaitFetches(std::size_t n) {
        testing_support::pumpUntil([&] { return stateFetches() >= n; }, std::chrono::seconds(2));
    }
    // Lets replies in flight land.
    void drain(std::chrono::milliseconds limit = std::chrono::milliseconds(60)) {
        // The predicate is never true, so the loop runs for the full limit in real time. Tests
        // that expect no further request rely on this wait; with a shorter one an unwanted request
        // could arrive after the check.
        testing_support::pumpUntil([] { return false; }, limit);
    }
    // Seats text and offset as if a stream had already been folded that far. The offset has to
    // match the byte length when the stream starts at 0: "hello" goes with 5. Deltas sent
    // afterwards are placed against this offset.
    void seatFold(std::string text, std::int64_t offset) {
        controller->copyState({.streamingMessage = std::move(text), .streamFoldOffset = offset,
                               .streamFoldValid = true, .isStreaming = true});
    }
};

// ---- event intake ----

TEST_F(ChatDispatchTest, SequenceDropsRepeatsButCountsThemAndChatChangedBypassesIt) {
    send(T::heartbeat, 7);
    auto firstBeat = state().lastSseEventTime;
    ASSERT_TRUE(firstBeat);
    clock->advance(engine::seconds(5));
    // Neither 7 nor 5 is above the last sequence, 7, so both are dropped. The clock moved five
    // seconds beforehand so that an applied beat would show a different time. The counter still
    // reaches 3, which means that an event is counted before the repeat check rejects it.
    for (std::int64_t stale : {7, 5}) send(T::heartbeat, stale);
    EXPECT_EQ(state().lastSseEventTime, firstBeat);
    EXPECT_EQ(Probe::turnCount(*controller, "heartbeat"), 3);

    send(withPayload(T::chatChanged, R"({"revisions": {"event": 1}})"));  // sequence 0 anyway
    GoAgentEvent changed = withPayload(T::chatChanged, R"({})");
    // Sequence 3 lies below the stored 7. The event is counted all the same and leaves the mark at
    // 7; were the mark lowered to 3, old events 4 to 7 would be accepted a second time.
    changed.sequence = 3;
    send(changed);
    EXPECT_EQ(Probe::lastEventSequence(*controller), 7);
    EXPECT_EQ(Probe::turnCount(*controller, "chatChanged"), 2);

    send(T::heartbeat, 0);
    EXPECT_NE(state().lastSseEventTime, firstBeat);

    // A new connection may number its events from the start again, so connected sets the mark back
    // to 0. Without that, the heartbeat with sequence 1 would be taken for a repeat of the earlier
    // run.
    send(T::connected, 0);
    EXPECT_EQ(Probe::lastEventSequence(*controller), 0);
    auto beforeOne = state().lastSseEventTime;
    clock->advance(engine::seconds(1));
    send(T::heartbeat, 1);
    EXPECT_NE(state().lastSseEventTime, beforeOne);
}

// The first usable source wins: event_cursor, then projection_revisions.event, then
// revisions.event. A null cursor or a projection that is not an object falls through to the next
// source, so 3 beside an event of 42 gives "v2:42". Event revision 0 yields an empty cursor rather
// than "v2:0".
TEST(ChatChangedCursor, FromTheCursorOrTheEventRevision) {
    struct Case {
        const char* payload;
        const char* cursor;
    } cases[] = {
        {R"({})", ""},
        {R"({"revisions": {"event": 0, "transcript": 9}})", ""},
        {R"({"revisions": {"event": 42}})", "v2:42"},
        {R"({"projection_revisions": {"event": 7}, "revisions": {"event": 42}})", "v2:7"},
        {R"({"projection_revisions": 3, "revisions": {"event": 42}})", "v2:42"},
        {R"({"event_cursor": "v2:99", "revisions": {"event": 42}})", "v2:99"},
        {R"({"event_cursor": null, "revisions": {"event": 5}})", "v2:5"},
    };
    for (const Case& c : cases) EXPECT_EQ(chatChangedCursor(Json::parse(c.payload)), c.cursor) << c.payload;
}

TEST_F(ChatDispatchTest, TypedSnapshotSwitchesStateChangedOffUntilTheNextConnect) {
    send(diffEvent(R"({"status": "running", "current_tool": "a"})", BigInt(1)));
    EXPECT_EQ(state().currentTool, "a");
    // From here on the typed snapshots own the state. The later stateChanged events are ignored
    // even though version 9 is newer than the applied 1, and the one without a diff does not start
    // the fetch it would otherwise cause.
    send(withPayload(T::runtimeSnapshot, R"({"status": "running", "current_tool": "b"})"));
    EXPECT_EQ(state().currentTool, "b");
    send(diffEvent(R"({"status": "running", "current_tool": "c"})", BigInt(9)));
    GoAgentEvent bare = event(T::stateChanged);
    bare.stateVersion = BigInt(10);
    send(bare);
    // Gives a wrongly started fetch the chance to go out before the count is read; without
    // pumping, zero would prove nothing.
    runLoop();
    EXPECT_EQ(state().currentTool, "b");
    EXPECT_EQ(stateFetches(), 0u);
    send(T::connected);
    // The same diff at version 9 now applies, so ignoring it earlier cannot have recorded its
    // version.
    send(diffEvent(R"({"status": "running", "current_tool": "c"})", BigInt(9)));
    EXPECT_EQ(state().currentTool, "c");
}

TEST_F(ChatDispatchTest, ConnectedSetsPhaseFromTheWorkerAndMergesUsage) {
    controller->copyState({.error = std::string("old"),
                           .tokenUsage = std::make_shared<const TokenCounters>(
                               TokenCounters{{"cumulative_input_tokens", 100}, {"last_input_tokens", 9}})});
    GoAgentEvent connected = event(T::connected);
    connected.workerConnected = true;
    connected.status = SessionRuntimeStatus::running;
    connected.agentType = AgentType::plan;
    // Counters merge by kind. The cumulative one keeps the larger value, 100 over the reported 80,
    // while the last_ counter takes the newest one, 4 over 9. The separate lastInputTokens field,
    // 12, feeds llmInputTokens.
    connected.tokenUsage = TokenCounters{{"cumulative_input_tokens", 80}, {"last_input_tokens", 4}};
    connected.lastInputTokens = 12;
    send(connected);
    const auto& s = state();
    EXPECT_EQ(s.phase, GoAgentSessionPhase::ready);
    EXPECT_EQ(s.connectionStatus, SseConnectionStatus::connected);
    EXPECT_TRUE(s.isConnected);
    EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::running);
    EXPECT_EQ(s.currentAgentType, "plan");
    EXPECT_FALSE(s.error);
    EXPECT_EQ(s.tokenUsage->at("cumulative_input_tokens"), 100);
    EXPECT_EQ(s.tokenUsage->at("last_input_tokens"), 4);
    EXPECT_EQ(s.llmInputTokens, 12);

    // A close ends the session phase and makes the runtime status unknown, but leaves the
    // connection status alone. Only the disconnected event that follows changes that one.
    send(T::close);
    EXPECT_EQ(state().phase, GoAgentSessionPhase::disconnected);
    EXPECT_EQ(state().connectionStatus, SseConnectionStatus::connected);  // the transport reports its own
    EXPECT_EQ(state().runtimeStatus, SessionRuntimeStatus::unknown);
    send(T::disconnected);
    EXPECT_EQ(state().connectionStatus, SseConnectionStatus::disconnected);
}

// ---- parts and tools ----

TEST_F(ChatDispatchTest, FinishedToolIsNeverReopenedAndKeepsItsFirstStartAndOrder) {
    Part first = toolPart("p1", "c1", ToolPartState::running);
    first.timelineOrder = "0001";
    send(partEvent(first, DateTime::utc(2026, 3, 1, 12, 0, 0)));
    // A second running update for the same tool, 30 seconds later and with another order. The
    // timeline keeps "0001" and the 12:00:00 start, so a tool does not jump or restart its elapsed
    // time with each progress report.
    Part later = toolPart("p1", "c1", ToolPartState::running);
    later.timelineOrder = "0099";
    send(partEvent(later, DateTime::utc(2026, 3, 1, 12, 0, 30)));
    ASSERT_EQ(state().toolTimelineParts->size(), 1u);
    const Part& kept = state().toolTimelineParts->front();
    EXPECT_EQ(kept.timelineOrder, "0001");
    EXPECT_EQ((*kept.metadata)["started_at"], Json(DateTime::utc(2026, 3, 1, 12, 0, 0).toIso8601String()));
    EXPECT_EQ(state().currentTool, "read_file");
    EXPECT_EQ(state().agentStatus, AgentStatus::toolCalling);

    send(partEvent(toolPart("p1", "c1", ToolPartState::completed)));
    EXPECT_FALSE(state().currentTool);
    // Both lists are captured after completion so that the late running updates below can be shown
    // to leave them as they were.
    auto streaming = state().streamingParts;
    auto timeline = state().toolTimelineParts;
    // Late updates by the same call id (another part id) and by the same part id.
    send(partEvent(toolPart("p9", "c1", ToolPartState::running)));
    send(partEvent(toolPart("p1", "", ToolPartState::running)));
    // A toolCall event names the tool without being a part, so it is tested apart from the part
    // updates. For the finished c1 it must not set currentTool again, because no further
    // completion would come to clear it.
    GoAgentEvent call = event(T::toolCall);
    call.toolCall = ToolPartData{.toolCallId = "c1", .name = "read_file"};
    send(call);
    EXPECT_EQ(state().streamingParts, streaming);
    EXPECT_EQ(state().toolTimelineParts, timeline);
    EXPECT_FALSE(state().currentTool);
}

// The anchor is the id of the last message at the time the part arrives, which ties the tool to
// its place in the conversation.
TEST_F(ChatDispatchTest, PartsAnchorToTheLastMessageAndSubagentDetailGoesOnlyToTheTimeline) {
    ChatMessage last;
    last.id = "m7";
    controller->copyState({.messages = makeSharedList<ChatMessage>({last})});
    send(partEvent(toolPart("p1", "c1", ToolPartState::running)));
    EXPECT_EQ((*state().toolTimelineParts->front().metadata)["timeline_anchor_message_id"], Json("m7"));

    // The source mark in the metadata decides where a part goes. The subagent's grep makes the
    // timeline grow to two entries, while the streaming parts stay at one and read_file remains
    // the current tool.
    Part detail = toolPart("sub1", "sc1", ToolPartState::running, "grep");
    detail.metadata = makeSharedJson(Json::object({{"source", "subagent"}}));
    send(partEvent(detail));
    EXPECT_EQ(state().toolTimelineParts->size(), 2u);
    EXPECT_EQ(state().streamingParts->size(), 1u);
    EXPECT_EQ(state().currentTool, "read_file");

    // The shown reasoning is the trimmed text, and text of blanks alone clears it instead of
    // showing an empty line. Sending r1 again leaves two streaming parts, p1 and r1.
    Part reasoning;
    reasoning.id = "r1";
    reasoning.type = PartType::reasoning;
    reasoning.text = "  weighing options  ";
    send(partEvent(reasoning));
    EXPECT_EQ(state().currentReasoning, "weighing options");
    EXPECT_EQ(state().agentStatus, AgentStatus::reasoning);
    reasoning.text = "   ";
    send(partEvent(reasoning));
    EXPECT_FALSE(state().currentReasoning);
    EXPECT_EQ(state().streamingParts->size(), 2u);  // replaced by id
}

// Tool calls and thinking events normally move the agent status, but neither may displace
// compacting. The tool name and its context are still recorded, so the call stays visible while
// the status holds.
TEST_F(ChatDispatchTest, ToolCallDuringCompactionKeepsCompacting) {
    controller->copyState({.agentStatus = AgentStatus::compacting});
    GoAgentEvent call = event(T::toolCall);
    call.toolCall = ToolPartData{.toolCallId = "c1", .name = "search_knowledge",
                                 .arguments = makeSharedJson(Json::object({{"search_query", "gutters"}}))};
    send(call);
    EXPECT_EQ(state().currentTool, "search_knowledge");
    EXPECT_EQ(state().currentToolContext, "gutters");
    EXPECT_EQ(state().agentStatus, AgentStatus::compacting);
    send(T::thinking);
    EXPECT_EQ(state().agentStatus, AgentStatus::compacting);

    // The result carries only the call id and no tool name. That is enough to end the running
    // call, and the context is cleared along with the tool so that "gutters" does not linger
    // beside the next one.
    GoAgentEvent result = event(T::toolResult);
    result.toolResult = makeSharedJson(Json::object({{"tool_call_id", "c1"}}));
    send(result);
    EXPECT_FALSE(state().currentTool);
    EXPECT_FALSE(state().currentToolContext);
}

// Rows arrive as a string with one JSON value per line. Blank lines do not count, so "[1]", a
// blank line and "[2]" give 2 rows; a line that is not JSON counts as a row. A name in the first
// row leads the text, as in "Gutter (2 rows)". A value of the wrong type, such as a numeric query,
// gives no context, and a start page without an end stays open as "pages 3-".
TEST(ToolContext, ByToolName) {
    struct Case {
        const char* tool;
        const char* arguments;
        std::optional<std::string> context;
    } cases[] = {
        {"read_file", R"({})", std::nullopt},
        {"read_file", R"({"file_name": "plan.pdf", "pages": [2, 3], "cursor": "x"})", "plan.pdf, pages 2, 3, continuing"},
        {"read_file", R"({"page_start": 3})", "pages 3-"},
        {"read_file", R"({"start_page": 3, "end_page": 5})", "pages 3-5"},
        {"read_file", R"({"views": ["a"]})", "1 BIM view"},
        {"read_file", R"({"views": ["a", "b"]})", "2 BIM views"},
        {"read_file", R"({"other": 1})", std::nullopt},
        {"search_tools", R"({"query": "rates"})", "rates"},
        {"do_web_search", R"({"search_query": "timber"})", "timber"},
        {"do_web_search", R"({"query": 5})", std::nullopt},
        {"upsert_line_items", R"({"file": "a/b/sheet.csv"})", "sheet.csv"},
        {"upsert_line_items", R"({"rows": "not json"})", "1 row"},
        {"upsert_line_items", R"({"rows": "{\"name\":\"Gutter\"}\n{\"name\":\"x\"}\n"})", "Gutter (2 rows)"},
        {"upsert_line_items", R"({"rows": "[1]\n  \n[2]"})", "2 rows"},
        {"upsert_line_items", R"({"rows": "  \n \n"})", std::nullopt},
        {"load_tool_schema", R"({"tool_name": "t"})", "t"},
        {"tool_call", R"({"name": "n"})", "n"},
        {"unknown_tool", R"({"query": "q"})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extractToolContext(c.tool, Json::parse(c.arguments)), c.context) << c.tool << " " << c.arguments;
    }
}

// ---- the adapter's tool-completed hook ----

class RecordingAdapter : public ChatDomainAdapter {
public:
    // Equals the key under which the tests register the adapter and from which the fixture reads
    // its controller, so the controller finds this adapter as its own.
    std::string sessionKey() const override { return kKey; }
    ChatSessionParams sessionParams() const override { return {}; }
    void onToolCompleted(const engine::Ref&, const std::string& toolName, const Json& data) const override {
        // Recorded before the possible throw, so a failing call is counted too. A result without a
        // call id is recorded with an empty one, as in "ls:".
        calls->push_back(toolName + ":" + data.value("tool_call_id", ""));
        if (*throws) throw std::runtime_error("screen hook failed");
    }
    // Held through pointers because the hook is const: it can still append to the vector behind
    // one, and a test can switch throwing on after construction.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<bool> throws = std::make_shared<bool>(false);
};

GoAgentEvent toolResult(const char* result) {
    GoAgentEvent e = event(T::toolResult);
    e.toolResult = makeSharedJson(Json::parse(result));
    return e;
}

// A completion can be announced twice, by a finished part and by a tool result, and the adapter
// should hear of it once. The call id, trimmed of blanks, is the key: " c2 " matches the c2 that
// the part already reported. Results without an id cannot be matched, so both "ls" results get
// through.
TEST_F(ChatDispatchTest, ToolCompletedReachesTheAdapterOncePerCallId) {
    send(partEvent(toolPart("p1", "c1", ToolPartState::completed)));  // no adapter yet: nothing to tell
    auto adapter = std::make_shared<RecordingAdapter>();
    container->read(chatAdapterRegistryProvider)->registerAdapter(kKey, adapter);
    // Planted so that the check at the end means something: a completed tool must drop the stored
    // fingerprint, and an empty one would pass without that.
    Probe::lastFingerprint(*controller) = Json("baseline");

    send(partEvent(toolPart("p2", "c2", ToolPartState::completed, "grep")));
    send(toolResult(R"({"name": "grep", "tool_call_id": " c2 "})"));
    send(toolResult(R"({"name": "grep", "tool_call_id": "c1"})"));  // already reported without an adapter
    send(toolResult(R"({"name": "ls"})"));
    send(toolResult(R"({"name": "ls"})"));
    controller->copyState({.currentTool = std::string("pwd")});
    send(toolResult(R"({})"));  // the name falls back to the running tool
    EXPECT_THAT(*adapter->calls, ::testing::ElementsAre("grep:c2", "ls:", "ls:", "pwd:"));
    EXPECT_FALSE(Probe::lastFingerprint(*controller));  // the next poll takes a fresh baseline
}

TEST_F(ChatDispatchTest, AThrowingToolHookReachesTheUncaughtHookAndLaterEventsApply) {
    std::vector<std::string> reported;
    // The handler is global to the process and captures a local vector by reference. It must be
    // taken off again before this test returns, and it is removed before the expectations run.
    engine::setUncaughtErrorHandler(
        [&](std::exception_ptr e, const std::string&) { reported.push_back(engine::describeException(e)); });
    auto adapter = std::make_shared<RecordingAdapter>();
    *adapter->throws = true;
    container->read(chatAdapterRegistryProvider)->registerAdapter(kKey, adapter);
    Probe::lastFingerprint(*controller) = Json("baseline");

    EXPECT_NO_THROW(send(partEvent(toolPart("p1", "c1", ToolPartState::completed))));
    send(T::heartbeat, 2);
    // The call id was marked as reported although the hook threw, so this result does not call the
    // hook a second time. A failing hook is thus not retried, and the call count stays at 1.
    send(toolResult(R"({"name": "read_file", "tool_call_id": "c1"})"));
    engine::setUncaughtErrorHandler(nullptr);

    EXPECT_THAT(reported, ::testing::ElementsAre(::testing::HasSubstr("screen hook failed")));
    EXPECT_EQ(adapter->calls->size(), 1u);
    EXPECT_EQ(state().toolTimelineParts->front().status, ToolPartState::completed);
    EXPECT_TRUE(state().lastSseEventTime);
    // Dropping the fingerprint does not depend on the hook succeeding, so the next poll starts
    // afresh here as well.
    EXPECT_FALSE(Probe::lastFingerprint(*controller));
}

// ---- runtime status, completion, compaction, server lists ----

TEST_F(ChatDispatchTest, StatusChangesByTable) {
    // The before columns are seated, the session, status and sub-state travel in the event, and
    // the last three are expected. keepsTool covers the current tool and the current reasoning
    // together. An unmatched sub-state turns an idle agent to thinking but leaves a streaming one
    // as it is, and a queued status changes neither the agent status nor the tool.
    struct Case {
        const char* name;
        SessionRuntimeStatus before;
        AgentStatus agentBefore;
        std::string sessionId;
        std::optional<std::string> status;
        std::optional<std::string> subState;
        SessionRuntimeStatus runtime;
        AgentStatus agent;
        bool keepsTool;
    } cases[] = {
        {"running with a known sub-state", SessionRuntimeStatus::idle, AgentStatus::idle, kSessionId, "running",
         "tool_calling", SessionRuntimeStatus::running, AgentStatus::toolCalling, true},
        {"sub-state is case-sensitive", SessionRuntimeStatus::idle, AgentStatus::idle, kSessionId, "running",
         "TOOL_CALLING", SessionRuntimeStatus::running, AgentStatus::thinking, true},
        {"unmatched sub-state keeps a busy status", SessionRuntimeStatus::running, AgentStatus::streaming, kSessionId,
         "running", "x", SessionRuntimeStatus::running, AgentStatus::streaming, true},
        {"running while compacting", SessionRuntimeStatus::running, AgentStatus::compacting, kSessionId, "running",
         "thinking", SessionRuntimeStatus::running, AgentStatus::compacting, true},
        {"queued keeps agent status and tool", SessionRuntimeStatus::running, AgentStatus::toolCalling, kSessionId,
         "queued", std::nullopt, SessionRuntimeStatus::queued, AgentStatus::toolCalling, true},
        {"idle clears tool and reasoning", SessionRuntimeStatus::running, AgentStatus::toolCalling, kSessionId,
         "idle", std::nullopt, SessionRuntimeStatus::idle, AgentStatus::idle, false},
        {"another session", SessionRuntimeStatus::running, AgentStatus::toolCalling, "s2", "idle", std::nullopt,
         SessionRuntimeStatus::running, AgentStatus::toolCalling, true},
        {"not a runtime status", SessionRuntimeStatus::running, AgentStatus::toolCalling, kSessionId, "sleeping",
         std::nullopt, SessionRuntimeStatus::running, AgentStatus::toolCalling, true},
        {"no status", SessionRuntimeStatus::running, AgentStatus::toolCalling, kSessionId, std::nullopt, std::nullopt,
         SessionRuntimeStatus::running, AgentStatus::toolCalling, true},
    };
    for (const Case& c : cases) {
        // Seated anew for each row, so that a row which clears the tool, such as idle, does not
        // influence the next.
        controller->copyState({.runtimeStatus = c.before, .currentReasoning = std::string("r"),
                               .agentStatus = c.agentBefore, .currentTool = std::string("grep")});
        GoAgentEvent e = event(T::statusChanged);
        e.sessionId = c.sessionId;
        e.newStatus = c.status;
        e.subState = c.subState;
        send(e);
        EXPECT_EQ(state().runtimeStatus, c.runtime) << c.name;
        EXPECT_EQ(state().agentStatus, c.agent) << c.name;
        EXPECT_EQ(state().currentTool.has_value(), c.keepsTool) << c.name;
        EXPECT_EQ(state().currentReasoning.has_value(), c.keepsTool) << c.name;
    }
}

// Completion empties the parts of the running answer and clears the current tool, but the finished
// turn's tools stay readable in the timeline, even p1, which never reported its own end.
TEST_F(ChatDispatchTest, CompletionEndsTheTurnButKeepsTheTimeline) {
    send(partEvent(toolPart("p1", "c1", ToolPartState::running)));
    GoAgentEvent done = event(T::complete);
    done.finishReason = "stop";
    send(done);
    EXPECT_TRUE(state().streamingParts->empty());
    EXPECT_EQ(state().toolTimelineParts->size(), 1u);
    EXPECT_FALSE(state().currentTool);
    EXPECT_EQ(state().currentAgentType, "build");
    EXPECT_TRUE(record("Agent response complete"));

    // The finish reason orchestrator_complete takes the session out of orchestrator mode. The mode
    // is seated first because the completion above already left it at "build", which would hide a
    // missing switch.
    controller->copyState({.currentAgentType = std::string("orchestrator")});
    done.finishReason = "orchestrator_complete";
    send(done);
    EXPECT_EQ(state().currentAgentType, "build");
    EXPECT_TRUE(record("Orchestrator completed, switching to build mode"));
}

// The text is assembled from optional pieces: message counts of zero drop the "120 -> 8" piece and
// a token count of zero drops the context sentence. Token counts are grouped by thousands, so
// 1234567 reads 1,234,567.
TEST_F(ChatDispatchTest, CompactionNoticesByTableAndOncePerCompaction) {
    struct Case {
        std::int64_t original, compacted, tokens;
        const char* text;
    } cases[] = {
        {120, 8, 45210, "Conversation compacted - 120 -> 8 messages. Current context: 45,210 tokens."},
        {0, 0, 0, "Conversation compacted."},
        {0, 0, 45210, "Conversation compacted. Current context: 45,210 tokens."},
        {3, 1, 1234567, "Conversation compacted - 3 -> 1 messages. Current context: 1,234,567 tokens."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatCompactionMessage(CompactionEventData{c.original, c.compacted, c.tokens, ""}), c.text);
    }
    GoAgentEvent compaction = event(T::compaction);
    compaction.compaction = CompactionEventData{120, 8, 45210, "the summary"};
    // Sending the same event twice leaves one notice, since a reconnecting stream may repeat it.
    // The notice id is built from the timestamp in microseconds and the two counts, which are
    // equal for both deliveries.
    send(compaction);
    send(compaction);
    ASSERT_EQ(state().messages->size(), 1u);
    const ChatMessage& notice = state().messages->front();
    EXPECT_EQ(notice.id, "compaction_notice_" + std::to_string(compaction.timestamp.microsecondsSinceEpoch()) + "_120_8");
    EXPECT_EQ(notice.role, "system");
    EXPECT_TRUE(isTrueFlag(notice.metadata, "compaction_local"));
    // The metadata carries an identity computed from the summary text and not the text itself, so
    // the notice can be recognized without exposing the summary.
    EXPECT_EQ((*notice.metadata)["compaction_identity"], Json(*compactionIdentity("the summary")));
    EXPECT_FALSE(notice.metadata->contains("compaction_summary"));  // not an administrator
    EXPECT_EQ(state().llmInputTokens, 45210);
}

TEST_F(ChatDispatchTest, ServerListsKeepOrderCountsAndClearErrors) {
    // Returns a copy of the first entry, so each expectation looks at the list as it was right
    // after its own event.
    auto mcp = [&](GoAgentEventType type, std::optional<std::int64_t> tools, std::optional<std::string> error) {
        GoAgentEvent e = event(type);
        e.serverId = "fs";
        e.toolCount = tools;
        e.mcpError = std::move(error);
        send(e);
        return state().mcpServers->at(0);
    };
    EXPECT_EQ(mcp(T::mcpReady, 12, std::nullopt).toolCount, 12);
    // A count of 0 does not overwrite the known 12. The error follows the opposite rule: an event
    // without one clears it, even when that event is another failure.
    EXPECT_EQ(mcp(T::mcpReady, 0, std::nullopt).toolCount, 12);
    EXPECT_EQ(mcp(T::mcpFailed, std::nullopt, "boom").error, "boom");
    EXPECT_EQ(mcp(T::mcpConnecting, std::nullopt, std::nullopt).error, std::nullopt);
    mcp(T::mcpFailed, std::nullopt, "boom");
    EXPECT_EQ(mcp(T::mcpFailed, std::nullopt, std::nullopt).error, std::nullopt);
    GoAgentEvent noId = event(T::mcpReady);
    // An event without a server id has no entry to belong to and is ignored, so the list still
    // holds only "fs".
    send(noId);
    EXPECT_EQ(state().mcpServers->size(), 1u);

    // The second "ts" updates the existing entry instead of adding a third. Entries keep the order
    // of first appearance, and the ready event changes "ts" in place at index 0.
    for (const char* id : {"ts", "py", "ts"}) {
        GoAgentEvent e = event(T::lspInstalling);
        e.serverId = id;
        send(e);
    }
    GoAgentEvent ready = event(T::lspReady);
    ready.serverId = "ts";
    send(ready);
    ASSERT_EQ(state().lspServers->size(), 2u);
    EXPECT_EQ(state().lspServers->at(0).status, "ready");
    EXPECT_EQ(state().lspServers->at(1).serverId, "py");
}

TEST_F(ChatDispatchTest, ClearChatEmptiesTheConversationButKeepsConnectionUsageAndServers) {
    send(T::connected);
    GoAgentEvent ready = event(T::mcpReady);
    ready.serverId = "fs";
    send(ready);
    controller->copyState({.tokenUsage = std::make_shared<const TokenCounters>(TokenCounters{{"input_tokens", 5}}),
                           .stateVersion = BigInt(4), .stateLoaded = true});
    send(partEvent(toolPart("p1", "c1", ToolPartState::running)));
    send(T::clearChat);
    const auto& s = state();
    EXPECT_TRUE(s.messages->empty());
    EXPECT_TRUE(s.toolTimelineParts->empty());
    EXPECT_FALSE(s.currentTool);
    // With the version back at 0 and the loaded flag off, the next server state counts as new
    // whatever its number. Had version 4 been kept, lower versions would be dropped as stale.
    EXPECT_EQ(s.stateVersion, BigInt(0));
    EXPECT_FALSE(s.stateLoaded);
    EXPECT_TRUE(s.isConnected);
    EXPECT_EQ(s.tokenUsage->at("input_tokens"), 5);
    EXPECT_EQ(s.mcpServers->size(), 1u);
}

// ---- state diffs and typed snapshots ----

TEST_F(ChatDispatchTest, DiffVersionsCompareExactlyBeyond64Bits) {
    // These two differ only beyond what narrower types can hold. As doubles both round to 2^64 and
    // would compare equal; cut to 64 bits they become 1 and 2, and the diff at version 5 would
    // then wrongly look newer than the first.
    BigInt huge = *BigInt::parse("18446744073709551617");  // 2^64 + 1
    BigInt next = *BigInt::parse("18446744073709551618");
    send(diffEvent(R"({"current_tool": "a"})", huge));
    EXPECT_EQ(state().stateVersion, huge);
    // A diff must be strictly newer to apply. Typed snapshots are laxer and also accept the
    // current version.
    send(diffEvent(R"({"current_tool": "b"})", huge));  // equal: ignored
    EXPECT_EQ(state().currentTool, "a");
    send(diffEvent(R"({"current_tool": "c"})", BigInt(5)));  // below
    EXPECT_EQ(state().currentTool, "a");
    send(diffEvent(R"({"current_tool": "d"})", next));
    EXPECT_EQ(state().currentTool, "d");
    EXPECT_EQ(state().stateVersion, next);

    // A typed snapshot whose version arrives as a JSON number beyond 64 bits.
    send(withPayload(T::boardSnapshot, R"({"state_version": 18446744073709551617, "todos": []})"));
    EXPECT_EQ(state().stateVersion, next);  // stale: ignored
    send(withPayload(T::boardSnapshot,
                     R"({"state_version": 18446744073709551617, "baseline": true, "todos": [{"id": "t"}]})"));
    EXPECT_EQ(state().stateVersion, huge);
    EXPECT_EQ(state().todos->size(), 1u);
}

TEST_F(ChatDispatchTest, DiffKeysByTable) {
    struct Case {
        const char* name;
        const char* diff;
        std::function<void(const GoAgentSessionState&)> check;
    } cases[] = {
        {"without error the error goes", R"({})", [](const auto& s) { EXPECT_FALSE(s.error); }},
        {"without auto_answer it stays", R"({})", [](const auto& s) { EXPECT_TRUE(s.autoAnswer); }},
        {"without subagent_active it is false", R"({})", [](const auto& s) { EXPECT_FALSE(s.isSubagentActive); }},
        {"plan without todos leaves the plan", R"({"plan": {"id": "new"}})",
         [](const auto& s) { EXPECT_EQ(s.plan->id, "old"); }},
        {"todos without plan clear it", R"({"todos": [{"id": "t1"}, 3]})",
         [](const auto& s) {
             EXPECT_FALSE(s.plan);
             EXPECT_EQ(s.todos->size(), 1u);
         }},
        {"todos that are no list", R"({"todos": "x", "plan": {"id": "p2"}})",
         [](const auto& s) {
             EXPECT_TRUE(s.todos->empty());
             EXPECT_EQ(s.plan->id, "p2");
         }},
        {"null status reads unknown, agent status idle", R"({"status": null, "agent_status": "streaming"})",
         [](const auto& s) {
             // A null status wins over the agent status sent beside it: the diff says "streaming",
             // but without a known runtime status the agent reads idle.
             EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::unknown);
             EXPECT_EQ(s.agentStatus, AgentStatus::idle);
         }},
        {"usage counters and their last counts", R"({"token_usage": {"cumulative_input_tokens": 80,
          "last_input_tokens": " 42 ", "cost": 1.5, "output_tokens": 12.9}})",
         [](const auto& s) {
             // The cumulative count keeps 100 over the incoming 80, a fraction is cut off so that
             // 12.9 becomes 12, and the padded string " 42 " is read as a number. The cost goes to
             // its own field.
             EXPECT_EQ(s.tokenUsage->at("cumulative_input_tokens"), 100);
             EXPECT_EQ(s.tokenUsage->at("output_tokens"), 12);
             EXPECT_EQ(s.llmInputTokens, 42);
             EXPECT_DOUBLE_EQ(s.cumulativeCostUsd, 1.5);
         }},
        {"metadata of another type is left", R"({"state_metadata": 3})",
         [](const auto& s) { EXPECT_TRUE(s.stateMetadata); }},
        {"no metadata clears", R"({})", [](const auto& s) { EXPECT_FALSE(s.stateMetadata); }},
    };
    int version = 1;
    for (const Case& c : cases) {
        GoAgentPlanSummary plan;
        plan.id = "old";
        // The fields are seated with values a diff could visibly remove or keep. The state version
        // is not reset, which is why each row sends the next higher one; with an equal version the
        // diff would be ignored.
        controller->copyState({.error = std::string("shown"),
                               .tokenUsage = std::make_shared<const TokenCounters>(
                                   TokenCounters{{"cumulative_input_tokens", 100}}),
                               .stateMetadata = makeSharedJson(Json::object({{"k", 1}})),
                               .isSubagentActive = true,
                               .autoAnswer = true,
                               .plan = plan});
        send(diffEvent(c.diff, BigInt(version++)));
        c.check(state());
        // The checks run inside lambdas that do not know their row. Stopping at the first failure
        // prints the row's name and keeps later rows from running on a state that has already gone
        // wrong.
        if (HasFailure()) FAIL() << c.name;
    }
}

// While a tool runs, a diff that names no tool may simply lag behind the tool events, so it must
// not blank the display. The hold ends when a diff names a tool, here "ls", or when the session
// goes idle.
TEST_F(ChatDispatchTest, ToolCallingHoldKeepsTheRunningToolThroughADiffWithoutOne) {
    controller->copyState({.runtimeStatus = SessionRuntimeStatus::running, .agentStatus = AgentStatus::toolCalling,
                           .currentTool = std::string("grep")});
    send(diffEvent(R"({"status": "running", "agent_status": "streaming"})", BigInt(1)));
    EXPECT_EQ(state().agentStatus, AgentStatus::toolCalling);
    EXPECT_EQ(state().currentTool, "grep");
    send(diffEvent(R"({"status": "running", "agent_status": "streaming", "current_tool": "ls"})", BigInt(2)));
    EXPECT_EQ(state().agentStatus, AgentStatus::streaming);
    EXPECT_EQ(state().currentTool, "ls");
    send(diffEvent(R"({"status": "idle"})", BigInt(3)));
    EXPECT_FALSE(state().currentTool);
}

TEST_F(ChatDispatchTest, AValueOfTheWrongTypeStopsTheDiffAndTheStateStays) {
    auto before = state().stateVersion;
    // Version 3 would be new enough, so only the wrong type stops these diffs. The valid error
    // text "x" beside the bad tool is not applied either: a diff takes effect as a whole or not at
    // all, and its version is not recorded, so a corrected diff at version 3 would still be
    // accepted.
    EXPECT_THROW(send(diffEvent(R"({"current_tool": 5, "error": "x"})", BigInt(3))), std::exception);
    EXPECT_THROW(send(diffEvent(R"({"messages": {}})", BigInt(3))), std::exception);
    EXPECT_EQ(state().stateVersion, before);
    EXPECT_FALSE(state().error);
}

TEST_F(ChatDispatchTest, SnapshotsByTable) {
    // Each row starts at version 5 with "hello world!" folded to offset 12. Two checks are
    // independent: the state version decides whether the snapshot applies, and the text offset
    // decides whether its streaming text replaces the fold. Offset 10 is behind 12, so the text
    // stays although the status applies.
    struct Case {
        const char* name;
        GoAgentEventType type;
        const char* payload;
        std::function<void(const GoAgentSessionState&)> check;
    } cases[] = {
        {"no version applies at the current one", T::runtimeSnapshot, R"({"status": "running"})",
         [](const auto& s) {
             EXPECT_EQ(s.stateVersion, BigInt(5));
             EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::running);
         }},
        {"equal version applies", T::runtimeSnapshot, R"({"state_version": 5, "status": "queued"})",
         [](const auto& s) { EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::queued); }},
        {"lower version is ignored", T::runtimeSnapshot, R"({"state_version": 4, "status": "queued"})",
         [](const auto& s) { EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::idle); }},
        {"baseline lowers the version", T::runtimeSnapshot,
         R"({"state_version": 4, "baseline": true, "status": "queued"})",
         [](const auto& s) {
             EXPECT_EQ(s.stateVersion, BigInt(4));
             EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::queued);
         }},
        {"runtime snapshot without status", T::runtimeSnapshot, R"({"agent_status": "streaming"})",
         [](const auto& s) {
             EXPECT_EQ(s.runtimeStatus, SessionRuntimeStatus::unknown);
             EXPECT_EQ(s.agentStatus, AgentStatus::idle);
         }},
        {"answered question is cleared", T::runtimeSnapshot,
         R"({"status": "waiting", "pending_question": {"id": "q1", "question": "Which?"}})",
         [](const auto& s) { EXPECT_FALSE(s.pendingQuestion); }},
        {"open question is shown", T::runtimeSnapshot,
         R"({"status": "waiting", "pending_question": {"id": "q2", "question": "Which?"}})",
         [](const auto& s) { EXPECT_EQ(s.pendingQuestion->id, "q2"); }},
        {"board snapshot without todos empties them", T::boardSnapshot, R"({"plan": {"id": "p"}})",
         [](const auto& s) {
             EXPECT_TRUE(s.todos->empty());
             EXPECT_EQ(s.plan->id, "p");
         }},
        {"stale projection is ignored", T::runtimeSnapshot,
         R"({"status": "running", "streaming_text": "abc", "streaming_text_offset": 10})",
         [](const auto& s) {
             EXPECT_EQ(s.streamingMessage, "hello world!");
             EXPECT_EQ(s.streamFoldOffset, 12);
         }},
        {"projection at the fold applies and seats it", T::runtimeSnapshot,
         R"({"status": "running", "streaming_text": "abc", "streaming_text_offset": 12})",
         [](const auto& s) {
             EXPECT_EQ(s.streamingMessage, "abc");
             EXPECT_TRUE(s.streamFoldValid);
         }},
        {"projection offset out of range reads as none", T::runtimeSnapshot,
         R"({"status": "running", "streaming_text": "abc", "streaming_text_offset": 9007199254740993})",
         [](const auto& s) {
             // The offset is 2^53 + 1, just past the accepted range. The text is still taken, but
             // without a usable offset the fold cannot place further deltas and is marked invalid.
             EXPECT_EQ(s.streamingMessage, "abc");
             EXPECT_FALSE(s.streamFoldValid);
         }},
    };
    // Marks q1 as answered before any snapshot arrives. A snapshot taken before the server
    // processed the answer can still carry the question, and it must not be shown again.
    Probe::answered(*controller, "q1");
    for (const Case& c : cases) {
        controller->copyState({.runtimeStatus = SessionRuntimeStatus::idle, .streamingMessage = std::string("hello world!"),
                               .streamFoldOffset = 12, .streamFoldValid = true,
                               .stateVersion = BigInt(5),
                               .todos = makeSharedList<GoAgentTodoItem>({GoAgentTodoItem{"t", "c"}})});
        send(withPayload(c.type, c.payload));
        c.check(state());
        if (HasFailure()) FAIL() << c.name;
    }
}

// The stored message lacks the trailing blank of the streamed text, yet it settles the answer.
// Otherwise the reader would see it twice, once as a message and once as running text.
TEST_F(ChatDispatchTest, TranscriptSnapshotSettlesTheStreamedAnswer) {
    seatFold("The answer. ", 12);
    send(withPayload(T::transcriptSnapshot,
                     R"({"messages": [{"id": "m1", "role": "assistant", "content": "The answer."}]})"));
    EXPECT_EQ(state().streamingMessage, "");
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().streamFoldValid);
    EXPECT_EQ(state().messages->size(), 1u);
}

TEST_F(ChatDispatchTest, PartialSnapshotsWithAMissingHeadStartOneFetch) {
    // The reply is held back so that the first fetch is still running when the second partial
    // snapshot arrives. That second one must join it rather than send another request.
    backend.on("GET", kStatePath, Reply::never());
    const char* partial = R"({"complete": false, "messages": [{"id": "m9", "role": "assistant", "content": "x"}]})";
    send(withPayload(T::transcriptSnapshot, partial));
    send(withPayload(T::transcriptSnapshot, partial));
    awaitFetches(1);
    drain();
    EXPECT_EQ(stateFetches(), 1u);
}

// ---- full state fetches ----

TEST_F(ChatDispatchTest, FetchedRepliesByVersion) {
    ChatMessage local;
    local.id = "local1";
    local.role = "user";
    local.content = "hi";
    controller->copyState({.messages = makeSharedList<ChatMessage>({local}), .stateVersion = BigInt(5),
                           .stateLoaded = true});
    // Replies are handed out in request order: version 3 for the first read, 0 for the second and
    // 5 for the third. The fetch in between that sends no request must not use one up.
    backend.onSequence("GET", kStatePath,
                       {Reply::json(200, stateReply(R"({"version": 3, "current_tool": "three"})")),
                        Reply::json(200, stateReply(R"({"version": 0, "current_tool": "zero",
                            "messages": [{"id": "m1", "role": "assistant", "content": "server"}]})")),
                        Reply::json(200, stateReply(R"({"version": 5, "current_tool": "five"})"))});
    settle(Probe::fetch(*controller, true));
    EXPECT_FALSE(state().currentTool);  // 3 < 5: dropped
    settle(Probe::fetch(*controller, true));
    EXPECT_EQ(state().currentTool, "zero");  // version 0 applies its runtime fields...
    EXPECT_EQ(state().messages->size(), 1u);  // ...but not its transcript over a local one
    EXPECT_EQ(state().messages->front().id, "local1");
    EXPECT_EQ(state().stateVersion, BigInt(5));
    settle(Probe::fetch(*controller, false, BigInt(5)));  // announced version not newer: no request
    EXPECT_EQ(stateFetches(), 2u);
    settle(Probe::fetch(*controller, false, BigInt(6)));  // newer announced, but the reply is not
    EXPECT_EQ(stateFetches(), 3u);
    EXPECT_EQ(state().currentTool, "zero");
}

TEST_F(ChatDispatchTest, StateChangedWithoutDiffFetchesAndAReplyAfterAClearIsDropped) {
    // Held open so that the clear falls between the request and its reply.
    backend.on("GET", kStatePath, Reply::never());
    GoAgentEvent changed = event(T::stateChanged);
    changed.stateVersion = BigInt(8);
    send(changed);
    awaitFetches(1);
    send(T::clearChat);
    // Version 8 would pass a version check, since the clear set the stored version to 0. The reply
    // has to be recognized as belonging to the conversation before the clear.
    backend.releasePending(Reply::json(200, stateReply(R"({"version": 8, "current_tool": "late"})")));
    drain();
    EXPECT_EQ(stateFetches(), 1u);
    EXPECT_FALSE(state().currentTool);
    EXPECT_FALSE(state().stateLoaded);
}

TEST_F(ChatDispatchTest, UsageAfterATurnByTable) {
    // Completion makes the controller ask for usage through the command endpoint. A cached count
    // of 0 gives way to the 17 in the details, an input total of 50 does not lower the known 90,
    // and 60.7 is cut to 60. A reply holding only context usage changes nothing.
    struct Case {
        const char* name;
        const char* data;
        std::function<void(const GoAgentSessionState&)> check;
    } cases[] = {
        {"only context usage changes nothing", R"({"context_usage": {"total_tokens": 5}})",
         [](const auto& s) {
             EXPECT_FALSE(s.contextUsage);
             EXPECT_EQ(s.tokenUsage->size(), 1u);
         }},
        {"plain cost", R"({"cost_usd": 0.42})",
         [](const auto& s) {
             EXPECT_DOUBLE_EQ(s.cumulativeCostUsd, 0.42);
             EXPECT_EQ(s.currentContextTokens, 7);
             EXPECT_FALSE(s.contextUsage);
         }},
        {"cache read from the details", R"({"cache_read_tokens": 0, "input_tokens_details": {"cached_tokens": 17}})",
         [](const auto& s) { EXPECT_EQ(s.tokenUsage->at("cache_read_tokens"), 17); }},
        {"cumulative input never goes down", R"({"inputTokens": 50, "total_tokens": 60.7})",
         [](const auto& s) {
             EXPECT_EQ(s.tokenUsage->at("input_tokens"), 90);
             EXPECT_EQ(s.tokenUsage->at("total_tokens"), 60);
         }},
    };
    // The backend handler captures this by reference and parses it when the request arrives, so
    // each row must set it before sending its completion.
    const char* data = nullptr;
    int answered = 0;
    backend.on("POST", "/go-api/agent/sessions/s1/command", [&](const LoggedRequest&) {
        ++answered;
        return Reply::json(200, Json::object({{"success", true}, {"data", Json::parse(data)}}));
    });
    for (const Case& c : cases) {
        controller->copyState({.tokenUsage = std::make_shared<const TokenCounters>(TokenCounters{{"input_tokens", 90}}),
                               .currentContextTokens = 7});
        data = c.data;
        int before = answered;
        send(T::complete);
        testing_support::pumpUntil([&] { return answered > before; });
        // The counter rises when the backend builds its answer, which is before the controller has
        // read it. This wait gives the reply time to be applied.
        drain();
        c.check(state());
        if (HasFailure()) FAIL() << c.name;
    }
}

TEST_F(ChatDispatchTest, UsageReplyAfterAClearIsDropped) {
    backend.on("POST", "/go-api/agent/sessions/s1/command", Reply::never());
    send(T::complete);
    // Waits until the backend holds the request, so that the clear really comes after it was sent.
    // The cost stays at 0 and no counters appear when the reply is released.
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }, std::chrono::seconds(2));
    send(T::clearChat);
    backend.releasePending(Reply::json(200, Json::parse(R"({"data": {"cost_usd": 3.5, "input_tokens": 10}})")));
    drain();
    EXPECT_DOUBLE_EQ(state().cumulativeCostUsd, 0.0);
    EXPECT_FALSE(state().tokenUsage);
}

// ---- the streaming fold ----

TEST_F(ChatDispatchTest, FoldByTable) {
    // Each case starts from "hello" folded at offset 5.
    struct Case {
        const char* name;
        // With the fold ending at 5, "llo!" at 2 covers bytes 2 to 6: three are known, so only "!"
        // is added. The two-byte character at 4 ends one byte past the fold, and taking its
        // remainder would start in the middle of it, so this counts as a gap. In the last row, 3 +
        // 4 bytes from 5 reach 12, the repeated emoji at 8 is known, and "!" makes 13.
        std::vector<GoAgentEvent> tokens;
        std::string text;
        std::int64_t offset;
        bool valid;
        // A gap leads to a fetch because the missing text can be asked for. A delta with an
        // unusable offset only invalidates the fold. Offsets near the integer limit fall under the
        // same rule, so no end position is computed from them.
        std::size_t fetches;
    } cases[] = {
        {"overlap adds its remainder", {token("llo!", 2)}, "hello!", 6, true, 0},
        {"replay changes nothing", {token("llo", 2), token("hello", 0)}, "hello", 5, true, 0},
        {"gap publishes, invalidates, fetches once", {token(" a", 5), token("x", 9), token("y", 10)}, "hello a", 7,
         false, 1},
        {"overlap cutting a two-byte character is a gap", {token("\xC3\xA9z", 4)}, "hello", 5, false, 1},
        {"no offset invalidates", {token("!", std::nullopt)}, "hello", 5, false, 0},
        {"negative offset is no offset", {token("!", -1)}, "hello", 5, false, 0},
        {"offset beyond 2^53 is no offset", {token("!", kLargestStreamOffset + 1)}, "hello", 5, false, 0},
        {"offset at the largest int is no offset", {token("!", INT64_MAX)}, "hello", 5, false, 0},
        {"empty delta is nothing", {token("", 99)}, "hello", 5, true, 0},
        {"multi-byte text placed by bytes", {token("\xE2\x82\xAC\xF0\x9F\x98\x80", 5), token("\xF0\x9F\x98\x80!", 8)},
         "hello\xE2\x82\xAC\xF0\x9F\x98\x80!", 13, true, 0},
    };
    // A reply would repair the fold before the row is checked, so the fetches are left hanging.
    backend.on("GET", kStatePath, Reply::never());
    std::size_t fetchesBefore = 0;
    for (const Case& c : cases) {
        send(T::clearChat);  // forgets a running recovery
        seatFold("hello", 5);
        for (const GoAgentEvent& t : c.tokens) send(t);
        send(T::heartbeat);  // publishes the tail
        // First waits for the expected requests, then the drain shows whether another one follows.
        // Rows that expect none get only the drain.
        if (c.fetches > 0) awaitFetches(fetchesBefore + c.fetches);
        drain(std::chrono::milliseconds(20));
        EXPECT_EQ(state().streamingMessage, c.text) << c.name;
        EXPECT_EQ(state().streamFoldOffset, c.offset) << c.name;
        EXPECT_EQ(state().streamFoldValid, c.valid) << c.name;
        EXPECT_EQ(stateFetches() - fetchesBefore, c.fetches) << c.name;
        fetchesBefore = stateFetches();
    }
}

TEST_F(ChatDispatchTest, DeltasPublishOncePerIntervalAndBeforeAnyOtherEvent) {
    seatFold("", 0);
    updates = 0;
    send(token("abc", 0));
    clock->advance(engine::milliseconds(10));
    send(token("de", 3));
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(state().streamingMessage, "");
    // 10 + 65 ms make 75 ms since the first delta, which is the publishing interval. The second
    // delta did not restart the timer, otherwise a steady stream could postpone publishing without
    // end. Both deltas appear in a single update.
    clock->advance(engine::milliseconds(65));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(state().streamingMessage, "abcde");
    EXPECT_EQ(state().streamFoldOffset, 5);
    EXPECT_TRUE(state().isStreaming);

    // This delta is still waiting when the status event arrives 10 ms later. The text is published
    // before that event is handled, so no event can overtake text that was sent ahead of it.
    send(token("f", 5));
    clock->advance(engine::milliseconds(10));
    GoAgentEvent status = event(T::statusChanged);
    status.newStatus = "running";
    send(status);
    EXPECT_EQ(state().streamingMessage, "abcdef");
}

// In durable mode an empty streaming text means that the answer has moved to the transcript, which
// may arrive later than the snapshot. Clearing at once would make the answer vanish for a moment,
// so the clear is held with the transcript revision seen then, 4, and released when the revision
// passes it.
TEST_F(ChatDispatchTest, HeldClearWaitsForTheTranscript) {
    Probe::setDurableChat(*controller, true);
    Probe::setRevisions(*controller, 10, 4, 10);
    seatFold("streamed answer", 15);
    send(withPayload(T::runtimeSnapshot, R"({"status": "running", "streaming_text": "", "streaming_text_offset": 15})"));
    EXPECT_EQ(state().streamingMessage, "streamed answer");
    ASSERT_TRUE(Probe::heldStreamClear(*controller));
    EXPECT_EQ(Probe::heldStreamClear(*controller)->transcriptRevision, 4);

    Probe::settleHeldStreamClear(*controller);  // nothing moved yet
    EXPECT_EQ(state().streamingMessage, "streamed answer");
    Probe::setRevisions(*controller, 10, 5, 10);  // the transcript moved on
    Probe::settleHeldStreamClear(*controller);
    EXPECT_EQ(state().streamingMessage, "");
    // The offset stays at 15 and valid because the snapshot gave one. The next delta of the same
    // stream can therefore continue from there without a fetch.
    EXPECT_EQ(state().streamFoldOffset, 15);
    EXPECT_TRUE(state().streamFoldValid);
    EXPECT_FALSE(Probe::heldStreamClear(*controller));
}

TEST_F(ChatDispatchTest, HeldClearAtCompletionWaitsForARunningCatchUp) {
    Probe::setDurableChat(*controller, true);
    Probe::setRevisions(*controller, 10, 4, 12);
    seatFold("streamed", 8);
    send(withPayload(T::runtimeSnapshot, R"({"status": "running", "streaming_text": ""})"));
    // The catch-up must be seated before the completion arrives. With the event revision at 10 and
    // the target at 12, the completion finds missing events on their way and only marks the held
    // clear as completed.
    Probe::setCatchUpRunning(*controller, true);
    send(T::complete);
    EXPECT_EQ(state().streamingMessage, "streamed");
    EXPECT_TRUE(Probe::heldStreamClear(*controller)->completed);
    Probe::setCatchUpRunning(*controller, false);
    // The transcript revision is still 4, so the usual release condition is not met. For a
    // completed turn it is enough that the catch-up has ended and the event revision has reached
    // the target.
    Probe::setRevisions(*controller, 12, 4, 12);  // the catch-up reached its target
    Probe::settleHeldStreamClear(*controller);
    EXPECT_EQ(state().streamingMessage, "");
    EXPECT_FALSE(state().streamFoldValid);  // a clear without offset leaves the fold invalid

    backend.on("GET", kStatePath, Reply::never());
    // On the invalid fold even a delta at offset 0 cannot be placed, so it starts a fetch for the
    // text.
    send(token("next", 0));
    awaitFetches(1);
    EXPECT_EQ(stateFetches(), 1u);
}

// A delta at the held offset belongs to the next answer. The held clear must be carried out before
// it is added, otherwise the text would read "old answernew". The offset runs on from 10 to 13
// because it counts the stream and not the visible text.
TEST_F(ChatDispatchTest, NewDeltaReleasesAHeldClearFirst) {
    Probe::setDurableChat(*controller, true);
    seatFold("old answer", 10);
    send(withPayload(T::runtimeSnapshot, R"({"status": "running", "streaming_text": "", "streaming_text_offset": 10})"));
    EXPECT_EQ(state().streamingMessage, "old answer");
    send(token("new", 10));
    send(T::heartbeat);
    EXPECT_EQ(state().streamingMessage, "new");
    EXPECT_EQ(state().streamFoldOffset, 13);
}

// A text of 1- to 4-byte characters cut at random character boundaries, sent
// with replays and overlaps as a reconnecting stream would.
struct CutText {
    std::string text;
    std::vector<std::size_t> boundaries;  // character starts, and the end
};

CutText randomText(std::mt19937& rng, int characters) {
    // Holds characters of one, two, three and four bytes, so that confusing byte offsets with
    // character positions shows up quickly.
    const char* alphabet[] = {"a", "Z", " ", "\xC3\xA9", "\xD0\x96", "\xE2\x82\xAC", "\xE6\x97\xA5",
                              "\xF0\x9F\x98\x80", "\xF0\x9F\x8F\xA0"};
    CutText out;
    for (int i = 0; i < characters; ++i) {
        out.boundaries.push_back(out.text.size());
        // The raw generator with a modulo gives the same text for a seed with any standard
        // library, whereas the standard distributions are free to differ. A failing seed can thus
        // be repeated elsewhere.
        out.text += alphabet[rng() % std::size(alphabet)];
    }
    out.boundaries.push_back(out.text.size());
    return out;
}

// Deltas in order; each next delta may start before the fold's end (overlap),
// and now and then an earlier delta comes again (replay).
std::vector<std::pair<std::size_t, std::size_t>> randomDeltas(std::mt19937& rng, const CutText& cut) {
    std::vector<std::pair<std::size_t, std::size_t>> deltas;
    std::size_t at = 0;  // index into boundaries of the fold's end
    while (at + 1 < cut.boundaries.size()) {
        // Each new delta brings one to six characters beyond the fold's end, limited to the end of
        // the text. As at least one is added, the loop terminates.
        std::size_t end = std::min(cut.boundaries.size() - 1, at + 1 + rng() % 6);
        std::size_t start = at;
        // Steps back one to three characters. The min keeps the start from passing zero: at index
        // 1 the only choice is 0, at index 2 it is 1 or 0. A start never lies after the fold's
        // end, so the deltas contain no gap.
        if (rng() % 4 == 0 && at > 0) start = at - 1 - rng() % std::min<std::size_t>(at, 3);
        deltas.emplace_back(cut.boundaries[start], cut.boundaries[end]);
        // Repeats one of the deltas so far, possibly the one just added. The position does not
        // change, since a replay brings nothing new.
        if (rng() % 5 == 0) deltas.push_back(deltas[rng() % deltas.size()]);
        at = end;
    }
    return deltas;
}

TEST_F(ChatDispatchTest, RandomCutsOfUtf8TextFoldToTheOriginal) {
    for (unsigned seed : {1u, 7u, 42u, 2026u}) {
        std::mt19937 rng(seed);
        CutText cut = randomText(rng, 400);
        send(T::clearChat);
        seatFold("", 0);
        updateTimes.clear();
        for (auto [from, to] : randomDeltas(rng, cut)) {
            send(token(cut.text.substr(from, to - from), static_cast<std::int64_t>(from)));
            // Steps of 1 to 20 ms place several deltas within one publishing interval and let the
            // timer fire at varying points between them.
            clock->advance(engine::milliseconds(1 + rng() % 20));
        }
        // Longer than the 75 ms interval, so the last pending text is published before the
        // comparison.
        clock->advance(engine::milliseconds(100));
        EXPECT_EQ(state().streamingMessage, cut.text) << "seed " << seed;
        EXPECT_EQ(state().streamFoldOffset, static_cast<std::int64_t>(cut.text.size()));
        // However the deltas fall, two publications must be at least one interval apart. The times
        // were cleared after seating the fold, so only the stream's own updates are compared.
        for (std::size_t i = 1; i < updateTimes.size(); ++i) {
            EXPECT_GE(updateTimes[i] - updateTimes[i - 1], engine::milliseconds(75)) << "seed " << seed;
        }
        EXPECT_EQ(stateFetches(), 0u);
    }
}

TEST_F(ChatDispatchTest, RandomCutsWithAGapFetchOnceAndResumeFromTheFetchedText) {
    std::mt19937 rng(99);
    CutText cut = randomText(rng, 300);
    auto deltas = randomDeltas(rng, cut);
    // Drop one delta in the middle that brings new text and that the next one does not overlap.
    std::size_t gapAt = deltas.size() / 2;
    // True if delta i ends beyond all deltas before it. Dropping a replay, or a delta whose text
    // had already arrived, would leave no hole.
    auto newTextEnd = [&](std::size_t i) {
        std::size_t before = 0;
        for (std::size_t j = 0; j < i; ++j) before = std::max(before, deltas[j].second);
        return deltas[i].second > before;
    };
    // Searches on from the middle for a delta whose loss shows. If the next one started before the
    // dropped one's end, the hole could be partly covered, and resuming at that end would no
    // longer match the first missing delta.
    while (gapAt + 1 < deltas.size() &&
           (!newTextEnd(gapAt) || deltas[gapAt + 1].first < deltas[gapAt].second)) {
        ++gapAt;
    }
    // The search can run to the end without a find. This stops the test before the index is used
    // and shows that the seed no longer gives a suitable delta.
    ASSERT_LT(gapAt + 1, deltas.size());
    std::size_t resumeFrom = deltas[gapAt].second;
    backend.on("GET", kStatePath, Reply::never());
    seatFold("", 0);
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        if (i == gapAt) continue;
        auto [from, to] = deltas[i];
        if (from >= resumeFrom + 40) break;  // stop while the fetch still runs
        send(token(cut.text.substr(from, to - from), static_cast<std::int64_t>(from)));
        clock->advance(engine::milliseconds(3));
    }
    awaitFetches(1);
    drain();
    EXPECT_EQ(stateFetches(), 1u);
    EXPECT_TRUE(Probe::recoveryRunning(*controller));
    EXPECT_FALSE(state().streamFoldValid);

    Json reply = stateReply();
    // The reply holds the text up to the end of the dropped delta, with its byte length as the
    // offset. This is the position from which the fold has to resume, whatever was sent while the
    // fetch was running.
    reply["streaming_text"] = cut.text.substr(0, resumeFrom);
    reply["streaming_text_offset"] = static_cast<std::int64_t>(resumeFrom);
    backend.releasePending(Reply::json(200, reply));
    testing_support::pumpUntil([&] { return !Probe::recoveryRunning(*controller); }, std::chrono::seconds(2));
    EXPECT_TRUE(state().streamFoldValid);
    for (auto [from, to] : deltas) {
        // Deltas that end at or before the resume point bring nothing new. The others are sent
        // again, including those already sent after the gap, and the first of them begins exactly
        // at the resume point.
        if (to <= resumeFrom) continue;
        send(token(cut.text.substr(from, to - from), static_cast<std::int64_t>(from)));
        clock->advance(engine::milliseconds(3));
    }
    clock->advance(engine::milliseconds(100));
    EXPECT_EQ(state().streamingMessage, cut.text);
    // The count is still one after the whole text has been folded, so the recovered fold accepted
    // the remaining deltas, replays and overlaps included, without asking again.
    EXPECT_EQ(stateFetches(), 1u);
}

}  // namespace
