/*
 * Checks a fake agent service by driving it with the application's REST and stream clients over a
 * fake HTTP backend. Tests change sessions directly through the agent, then read the result back
 * as client replies or as stream events collected in one list. Most expectations rest on a
 * revision count per session: a change raises it by one, and a cursor such as "v2:3" names the
 * third. Time-driven steps, such as reconnects and canned replies, move when a test advances the
 * clock.
 */
#include "testing/fake_agent_service.h"

#include "testing/fake_store.h"
#include "testing/loop.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fake_agent_testing {

using namespace vondi;
using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::FakeAgentService;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

// The real REST and stream clients against the fake.
class FakeAgentServiceTest : public client_testing::ClientTest {
protected:
    std::unique_ptr<FakeAgentService> agent;
    std::unique_ptr<GoAgentRestService> rest;
    std::shared_ptr<GoAgentSseService> sse;
    // Events in order of arrival over the whole test, reconnects included. Tests index into it, so
    // an extra event shifts every later index.
    std::vector<GoAgentEvent> events;
    engine::Subscription subscription;

    // The base goes first, because the agent and both clients are built on its backend and http.
    void SetUp() override {
        ClientTest::SetUp();
        agent = std::make_unique<FakeAgentService>(backend);
        rest = std::make_unique<GoAgentRestService>(http);
        sse = std::make_shared<GoAgentSseService>(http);
        subscription = sse->events().listen([this](const GoAgentEvent& e) { events.push_back(e); });
    }
    // The listener goes first, so nothing is added to events while the client closes. Pumping
    // before the client is released lets work that dispose() left on the loop finish while the
    // agent and backend still exist.
    void TearDown() override {
        subscription.cancel();
        sse->dispose();
        testing_support::pumpUntilIdle();
        sse.reset();
        ClientTest::TearDown();
    }

    // Sends the same context each time, which the reuse check relies on to get the first session
    // back.
    std::string createSession() {
        return runUntilComplete(rest->createSession(AgentType::build, std::nullopt, {.assessmentUid = "a1"})).sessionId;
    }
    // The count is the total since the test began, not the number of new events.
    void waitForEvents(std::size_t count) {
        ASSERT_TRUE(pumpUntil([&] { return events.size() >= count; })) << events.size() << " events";
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(std::string(toString(e.type)));
        return names;
    }
};

TEST_F(FakeAgentServiceTest, SessionsBootstrapAndChangeFeedReadByTheRealClient) {
    // These two settings apply to sessions created later, so they come before createSession().
    agent->setWorkerConnectedOnCreate(false);
    agent->setDispatchPolicyOnCreate("byo_required");
    const std::string id = createSession();
    EXPECT_EQ(id, "sess-1");
    auto session = runUntilComplete(rest->getSession(id));
    EXPECT_FALSE(session.workerConnected);
    EXPECT_TRUE(session.requiresOwnWorker());
    agent->setWorkerConnected(id, true);
    EXPECT_TRUE(runUntilComplete(rest->getSession(id)).workerConnected);

    agent->appendMessage(id, Json::object({{"role", "user"}, {"content", "hi"}}));
    agent->appendMessage(id, Json::object({{"content", "hello"}}));
    agent->touch(id, /*triggers=*/true);
    auto boot = runUntilComplete(rest->getChatSyncBootstrap(id, false));
    // Two messages and one touch make three changes: the cursor stands at 3, the transcript at 2
    // and the triggers at 1.
    EXPECT_EQ(boot.protocolVersion, 2);
    EXPECT_EQ(boot.eventCursor, "v2:3");
    EXPECT_EQ(boot.projectionRevisions, (ChatSyncRevisions{3, 2, 1, 0, 0}));
    ASSERT_EQ(boot.transcript.messages.size(), 2u);
    EXPECT_EQ(boot.transcript.messages[1].content, "hello");

    // Pages of at most 200, each consecutive, with next cursors and has_more.
    for (int i = 0; i < 250; ++i) agent->touch(id, false, false);
    // The 250 touches take the feed from 3 to 253. The first page holds changes 4 to 203, the
    // second 204 to 253, which is 50.
    auto page = runUntilComplete(rest->getChatSyncChanges(id, "v2:3"));
    ASSERT_EQ(page.changes.size(), 200u);
    EXPECT_EQ(page.changes.front().revisions.event, 4);
    EXPECT_EQ(page.nextCursor, "v2:203");
    // The projection revisions describe the end of this page, the current ones the head of the
    // feed; their difference is what is left to fetch.
    EXPECT_EQ(page.projectionRevisions.event, 203);
    EXPECT_EQ(page.currentRevisions.event, 253);
    EXPECT_TRUE(page.hasMore);
    page = runUntilComplete(rest->getChatSyncChanges(id, page.nextCursor));
    EXPECT_EQ(page.changes.size(), 50u);
    EXPECT_FALSE(page.hasMore);
    // A cursor right at the head is valid: the page is empty and hands the same cursor back.
    page = runUntilComplete(rest->getChatSyncChanges(id, "v2:253"));
    EXPECT_TRUE(page.changes.empty());
    EXPECT_EQ(page.nextCursor, "v2:253");

    // Unknown cursors: ahead of the feed, or behind what it still keeps.
    agent->forgetChangesThrough(id, 10);
    // 254 is one past the head at 253. A reader at 9 would need change 10, which is now forgotten.
    for (const char* cursor : {"v2:254", "v2:9"}) {
        EXPECT_EQ(testing_support::failureText(rest->getChatSyncChanges(id, cursor)), "Chat sync reset required: cursor_gap")
            << cursor;
    }
}

TEST_F(FakeAgentServiceTest, SessionStreamSendsConnectedReplaysAfterTheCursorThenLiveEvents) {
    const std::string id = createSession();
    agent->appendMessage(id, Json::object({{"content", "one"}}));  // revision 1
    agent->streamToken(id, "é");                                  // at revision 1
    agent->appendMessage(id, Json::object({{"content", "two"}}));  // revision 2

    // The cursor says revision 1 is known, so message "one" is not sent again. The token came
    // after it at the same revision and is replayed, then the change of revision 2. With
    // "connected" that makes three events.
    runUntilComplete(sse->connectWithCursor("v2:1", rest->getChatSyncStreamUrl(id)));
    waitForEvents(3);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"GoAgentEventType.connected", "GoAgentEventType.token",
                                                      "GoAgentEventType.chatChanged"}));
    auto streamRequests = agent->requestsFor(id, "/stream");
    ASSERT_EQ(streamRequests.size(), 1u);
    EXPECT_EQ(streamRequests[0].queryValue("sync_version"), "2");
    EXPECT_EQ(streamRequests[0].header("Last-Event-ID"), "v2:1");

    // Live: byte offsets run on over multi-byte text; the turn lands in the transcript.
    agent->streamToken(id, "ab");
    // Finishing the turn sends two events, the transcript change as revision 3 and then
    // "complete", so with the token "ab" the total is 3 + 1 + 2 = 6.
    const std::string answer = agent->finishTurn(id);
    waitForEvents(6);
    EXPECT_EQ(events[3].content, "ab");
    // "é" takes two bytes in UTF-8, so the next token starts at 2. An offset counted in characters
    // would be 1.
    EXPECT_EQ(events[3].streamOffset, 2);
    EXPECT_EQ(events[4].type, GoAgentEventType::chatChanged);
    EXPECT_EQ(events[4].payload->at("event_cursor"), "v2:3");
    EXPECT_EQ(events[5].type, GoAgentEventType::complete);
    // The finished message joins all tokens of the turn, including the one streamed before the
    // client connected.
    EXPECT_EQ(agent->session(id)->transcript.back().at("content"), "éab");
    EXPECT_EQ(agent->transcriptIds(id).back(), answer);

    // A typed snapshot names its version where the client looks for it.
    agent->sendTranscriptSnapshot(id);
    waitForEvents(7);
    EXPECT_EQ(events[6].type, GoAgentEventType::transcriptSnapshot);
    EXPECT_EQ(events[6].payload->at("state_version"), agent->session(id)->stateVersion);
}

// Another service's event stream on the same backend (the notification
// stream opens at sign-in, before any session) is not taken for a session's.
TEST_F(FakeAgentServiceTest, AnotherServicesStreamIsNotTakenForASessions) {
    const std::string id = createSession();
    backend.on("GET", "/go-api/notifications/me/stream", testing_support::Reply::eventStream({}, false));
    // This stream stays open without an end, so its future is kept but not awaited.
    auto notifications = http->get(apiUrl({"notifications", "me", "stream"}));
    // The other stream must be there before the session's, or the test would not show that the
    // agent tells them apart.
    ASSERT_TRUE(pumpUntil([&] { return backend.streams().size() == 1; }));

    runUntilComplete(sse->connectWithCursor("v2:0", rest->getChatSyncStreamUrl(id)));
    // Nothing has changed since revision 0, so the one event is "connected".
    waitForEvents(1);
    agent->streamToken(id, "hi");
    waitForEvents(2);
    EXPECT_EQ(events[1].content, "hi");
    EXPECT_EQ(agent->openStreams(id).size(), 1u);
    EXPECT_EQ(agent->openStreams(id).front()->path(), "/go-api/agent/sessions/" + id + "/stream");
}

TEST_F(FakeAgentServiceTest, ABrokenStreamIsResumedFromTheAcknowledgedCursor) {
    const std::string id = createSession();
    runUntilComplete(sse->connectWithCursor("v2:0", rest->getChatSyncStreamUrl(id)));
    // Together with "connected" these make three events, the token being events[2].
    agent->appendMessage(id, Json::object({{"content", "one"}}));
    agent->streamToken(id, "par");
    waitForEvents(3);
    // Sets where the reconnect resumes. The first connect used "v2:0", so "v2:1" in the second
    // request can come only from this call.
    sse->acknowledgeDurableCursor("v2:1");

    agent->breakStreams(id);
    // The clock may move only once the retry is waiting on it; advanced earlier, the time would
    // pass before the retry was set.
    ASSERT_TRUE(pumpUntil([&] { return sse->reconnectPending(); }));
    clock->advance(std::chrono::milliseconds(2500));
    // Five events are the three from before, then "connected" and the token. The message of
    // revision 1 is acknowledged and does not come again.
    ASSERT_TRUE(pumpUntil([&] { return agent->requestsFor(id, "/stream").size() == 2 && events.size() >= 5; }));
    EXPECT_EQ(agent->requestsFor(id, "/stream")[1].header("Last-Event-ID"), "v2:1");
    // After "connected", the token of the turn is replayed with its first id.
    EXPECT_EQ(events[3].type, GoAgentEventType::connected);
    EXPECT_EQ(events[4].type, GoAgentEventType::token);
    EXPECT_EQ(events[4].sequence, events[2].sequence);
    // Live events reach the new stream only.
    agent->streamToken(id, "t");
    waitForEvents(6);
    EXPECT_EQ(agent->openStreams(id).size(), 1u);
}

// Follows a sent message and then commands through the session's own state, so a client reply is
// checked against what the fake stored.
TEST_F(FakeAgentServiceTest, SendAdmitsIntoTheTranscriptAndCommandsAct) {
    const std::string id = createSession();
    auto sent = runUntilComplete(rest->sendMessage(id, "hello", std::nullopt, std::nullopt, std::nullopt, "req-1"));
    EXPECT_EQ(sent.admissionId, "adm-1");
    EXPECT_EQ(sent.eventCursor, "v2:1");
    const auto& s = *agent->session(id);
    // One send moves the event, the transcript and the fourth count by one each; the event count
    // of 1 is the "v2:1" in the reply.
    EXPECT_EQ(s.revisions, (testing_support::AgentRevisions{1, 1, 0, 1, 0}));
    EXPECT_EQ(s.transcript.at(0).at("request_id"), "req-1");

    // The reply now lacks the admission id and the event cursor. The client must give empty
    // optionals for them and still treat the send as a success.
    agent->setSendReplyOmits(true, true);
    sent = runUntilComplete(rest->sendMessage(id, "again"));
    EXPECT_FALSE(sent.admissionId);
    EXPECT_FALSE(sent.eventCursor);

    // Leading spaces, capitals and trailing words do not hide the command. It empties the
    // transcript and raises its generation from 0 to 1.
    runUntilComplete(rest->executeSlashCommand(id, "  /RESET now"));
    EXPECT_TRUE(agent->transcriptIds(id).empty());
    EXPECT_EQ(agent->session(id)->revisions.transcriptGeneration, 1);
    agent->appendMessage(id, Json::object({{"content", "x"}}));
    // Shares its first letters with /reset but is another word, so message "x" must survive.
    runUntilComplete(rest->executeSlashCommand(id, "/resetting"));
    EXPECT_EQ(agent->transcriptIds(id).size(), 1u);
    runUntilComplete(rest->executeCommand(id, "clear"));
    EXPECT_TRUE(agent->transcriptIds(id).empty());
    // Just the plain command is listed here; the two slash commands before it are not.
    EXPECT_EQ(agent->session(id)->commands, (std::vector<std::string>{"clear"}));

    auto state = runUntilComplete(rest->getState(id));
    EXPECT_EQ(state.version.toString(), std::to_string(agent->session(id)->stateVersion));

    // Reuse answers a create of the same context with the existing session.
    agent->setReuseSessionsOnCreate(true);
    EXPECT_EQ(createSession(), id);
    EXPECT_EQ(agent->callLog().front(), "POST /sessions");
}

TEST_F(FakeAgentServiceTest, FaultsHitTheNextCallsOfTheirRoute) {
    const std::string id = createSession();
    agent->addFault({.route = AgentRoute::state, .kind = AgentFault::Kind::status, .count = 2, .status = 503});
    // The state call makes one attempt: two calls fail, the third answers.
    EXPECT_NE(testing_support::failureText(rest->getState(id)), "<no failure>");
    EXPECT_NE(testing_support::failureText(rest->getState(id)), "<no failure>");
    EXPECT_EQ(testing_support::failureText(rest->getState(id)), "<no failure>");

    // A held bootstrap answers, when released, with what was true when it came.
    agent->addFault({.route = AgentRoute::bootstrap, .kind = AgentFault::Kind::hold});
    auto held = rest->getChatSyncBootstrap(id, false);
    // Waits until the call has arrived and is held. A message appended sooner could still get into
    // the answer.
    ASSERT_TRUE(pumpUntil([&] { return agent->heldCount() == 1 && backend.pendingCount() == 1; }));
    agent->appendMessage(id, Json::object({{"content", "later"}}));
    ASSERT_TRUE(agent->releaseHeld());
    // The message raised the session to revision 1 meanwhile, but the held answer still says 0.
    EXPECT_EQ(runUntilComplete(held).eventCursor, "v2:0");

    // A gap: the page leaves out its second change.
    for (int i = 0; i < 3; ++i) agent->touch(id, false, false);
    agent->addFault({.route = AgentRoute::changes, .kind = AgentFault::Kind::feedGap});
    // The message above was revision 1 and the touches are 2, 3 and 4. Leaving out the second
    // change of the page gives 2 and 4.
    auto page = runUntilComplete(rest->getChatSyncChanges(id, "v2:1"));
    ASSERT_EQ(page.changes.size(), 2u);
    EXPECT_EQ(page.changes[0].revisions.event, 2);
    EXPECT_EQ(page.changes[1].revisions.event, 4);

    // A stream that sends "close" and ends: the client stays down.
    agent->addFault({.route = AgentRoute::stream, .kind = AgentFault::Kind::closeEvent});
    runUntilComplete(sse->connect(rest->getStreamUrl(id)));
    waitForEvents(2);
    EXPECT_EQ(events.back().type, GoAgentEventType::close);

    // A session that is gone answers 404 everywhere.
    agent->removeSession(id);
    EXPECT_NE(testing_support::failureText(rest->getSession(id)), "<no failure>");
}

// With canned replies on, a sent message is answered on the stream: a tool
// step running then completed, the words as tokens, and the finished turn,
// whose message names what was asked and keeps the tool part.
TEST_F(FakeAgentServiceTest, CannedRepliesStreamAnAnswerWithAToolStep) {
    agent->setCannedReplies(true, std::chrono::milliseconds(1));
    const std::string id = createSession();
    runUntilComplete(sse->connectWithCursor("v2:0", rest->getChatSyncStreamUrl(id)));
    // The spaces around the question are there to be trimmed; the expected answer below is built
    // from the bare text.
    runUntilComplete(rest->sendMessage(id, "  What is missing?  "));
    // Each step is one on the test's clock.
    ASSERT_TRUE(pumpUntil([&] {
        // The condition moves the clock itself, 1 ms per check, so the steps come due one after
        // another until the last event reports idle.
        clock->advance(std::chrono::milliseconds(1));
        return !events.empty() && events.back().type == GoAgentEventType::statusChanged &&
               events.back().newStatus == std::optional<std::string>("idle");
    })) << ::testing::PrintToString(eventNames()) << " " << agent->session(id)->transcript.size();
    std::vector<std::string> toolStates;
    std::vector<std::string> statuses;
    std::string streamed;
    // Sorts one event list into three traces, so the order within each kind is checked without
    // fixing how the kinds interleave.
    for (const auto& e : events) {
        if (e.type == GoAgentEventType::statusChanged) statuses.push_back(e.newStatus.value_or(""));
        if (e.type == GoAgentEventType::part && e.part && e.part->tool) {
            EXPECT_EQ(e.part->tool->name, "read_assessment");
            toolStates.push_back(e.part->status ? std::string(e.part->status->wireValue()) : "");
        }
        if (e.type == GoAgentEventType::token) streamed += e.content.value_or("");
    }
    EXPECT_EQ(toolStates, (std::vector<std::string>{"running", "completed"}));
    // Running while it answers, idle once the answer is complete.
    EXPECT_EQ(statuses, (std::vector<std::string>{"running", "idle"}));
    EXPECT_EQ(agent->session(id)->status, "idle");
    EXPECT_EQ(streamed, FakeAgentService::cannedReplyText("What is missing?"));
    // The check above compares with the fake's own text function and would pass whatever that
    // returned. This one proves the question is quoted in it.
    EXPECT_NE(streamed.find("\u201CWhat is missing?\u201D"), std::string::npos) << streamed;
    const Json& answer = agent->session(id)->transcript.back();
    EXPECT_EQ(answer.at("role"), "assistant");
    EXPECT_EQ(answer.at("content"), streamed);
    EXPECT_EQ(answer.at("parts").size(), 2u);
}

// Kept sessions come back in a service started again over the same store,
// with their transcript, and new ones do not take their ids.
TEST_F(FakeAgentServiceTest, KeptSessionsOutliveTheService) {
    auto store = std::make_shared<testing_support::FakeStore>();
    agent->keepSessionsIn(store);
    const std::string id = createSession();
    runUntilComplete(rest->sendMessage(id, "hello"));
    agent->appendMessage(id, Json::object({{"content", "hi there"}}));
    // The first service must be gone before the second opens the store. With another backend as
    // well, the store is all that can carry the session over.
    agent.reset();
    testing_support::FakeBackend otherBackend;
    // Built on otherBackend, which is declared first and so outlives it.
    FakeAgentService again(otherBackend);
    again.keepSessionsIn(store);
    ASSERT_TRUE(again.session(id));
    ASSERT_EQ(again.session(id)->transcript.size(), 2u);
    EXPECT_EQ(again.session(id)->transcript.back().at("content"), "hi there");
    EXPECT_EQ(again.session(id)->createBody, store->get("agent-session", id)->body.at("create"));
    const std::string first = again.session(id)->transcript.front().at("id").get<std::string>();
    EXPECT_NE(again.appendMessage(id, Json::object({{"content", "x"}})), first) << "message ids go on where they were";
    // Gives the fixture's backend a service again before TearDown closes the client.
    agent = std::make_unique<FakeAgentService>(backend);
}

}  // namespace fake_agent_testing
