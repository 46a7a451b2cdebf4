// The read-side providers beside the session state (board tasks, compaction
// metrics, the suggestion revision, the opening suggestion, history pages) and
// the trigger list with its announcements, against the fake agent service on
// the virtual clock.

#include "testing/fake_agent_service.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller_testing.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/providers/chat/tests/chat_sync_fixture.h"
#include "vondi_common/utils/sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vondi::chat_sync_testing {
namespace {

using testing_support::AgentFault;
using testing_support::AgentRoute;
using testing_support::FakeAgentService;
using Testing = GoAgentSessionControllerTesting;

// Hashes the text's raw bytes, so an expected JSON text has to match the digested one byte for
// byte, spacing included.
std::string sha256Of(const std::string& text) {
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

ChatMessage message(std::string id, std::string content) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = "user";
    m.content = std::move(content);
    return m;
}

// Just an id and a type: in the digest such a part is written as {"id":"p1","type":"text"},
// without its unset fields.
Part toolPart(std::string id) {
    Part p;
    p.id = std::move(id);
    p.type = PartType::text;
    return p;
}

// Idle with a session is the state in which the revision is a digest. A busy runtime status gives
// a fixed text instead.
GoAgentSessionState idleState(std::vector<ChatMessage> messages = {}, std::vector<Part> parts = {}) {
    GoAgentSessionState s;
    AgentSession session;
    session.sessionId = "s1";
    s.session = session;
    s.runtimeStatus = SessionRuntimeStatus::idle;
    s.messages = makeSharedList(std::move(messages));
    s.toolTimelineParts = makeSharedList(std::move(parts));
    return s;
}

std::vector<ChatMessage> numberedMessages(int count) {
    std::vector<ChatMessage> out;
    for (int i = 0; i < count; ++i) out.push_back(message("m" + std::to_string(i), "text " + std::to_string(i)));
    return out;
}

// ---- suggestion revision and compaction threshold (pure) ----

TEST(ChatSuggestionRevision, DigestOfTheCompactJsonOfWhatWasSeen) {
    ChatMessage withFiles = message("m2", "é \"q\"");
    ChatAttachment file;
    file.uid = "u1";
    file.name = "plan.pdf";
    withFiles.attachments = makeSharedList<ChatAttachment>({file});
    GoAgentSessionState s = idleState({message("m1", "hi"), withFiles}, {toolPart("p1")});
    // The digest lists blocker before pauseReason, the other way round from this initialiser.
    // Giving one "none" and the other an empty text makes a swap of the two show up.
    s.goal = GoAgentGoalSummary{.objective = "ship", .status = "active", .pauseReason = "", .blocker = "none"};
    s.plan = GoAgentPlanSummary{.objective = "o", .status = "s", .completed = 1, .total = 3};
    s.todos = makeSharedList<GoAgentTodoItem>({GoAgentTodoItem{"t1", "write", "pending"}});
    auto question = std::make_shared<PendingQuestion>();
    question->id = "q1";
    s.pendingQuestion = question;

    // Newest first; attachments null without a list; non-ASCII written as itself.
    const std::string expected =
        R"(["s1",false,[["m2","é \"q\"",[["u1","plan.pdf"]]],["m1","hi",null]],[{"id":"p1","type":"text"}],)"
        R"("ship","active","none","","o","s",1,3,[["t1","write","pending"]],"q1"])";
    EXPECT_EQ(chatSuggestionRevision(s), sha256Of(expected));

    // With nothing set, the goal and the plan still fill their four places each with null, so the
    // later elements keep their positions. The lists are written as empty arrays and not as null.
    GoAgentSessionState bare;
    EXPECT_EQ(chatSuggestionRevision(bare),
              sha256Of("[null,false,[],[],null,null,null,null,null,null,null,null,[],null]"));
}

// All three busy statuses share the word "running" in the revision. It ignores the messages, so
// going from one message to five does not disturb what depends on it. A missing session is written
// as "null".
TEST(ChatSuggestionRevision, BusySessionsKeepOneRevisionWhileMessagesGrow) {
    for (SessionRuntimeStatus busy :
         {SessionRuntimeStatus::running, SessionRuntimeStatus::queued, SessionRuntimeStatus::waiting}) {
        SCOPED_TRACE(std::string(busy.name()));
        GoAgentSessionState s = idleState(numberedMessages(1));
        s.runtimeStatus = busy;
        EXPECT_EQ(chatSuggestionRevision(s), "s1:running");
        s.messages = makeSharedList(numberedMessages(5));
        EXPECT_EQ(chatSuggestionRevision(s), "s1:running");
        s.session.reset();
        EXPECT_EQ(chatSuggestionRevision(s), "null:running");
    }
}

TEST(ChatSuggestionRevision, WhatChangesAnIdleRevisionAndWhatDoesNot) {
    // Eight messages and five parts are each more than the digest looks at. It covers the last six
    // messages, m2 to m7, and the last four parts, p1 to p4, which leaves m0, m1 and p0 outside.
    const GoAgentSessionState base = idleState(numberedMessages(8), {toolPart("p0"), toolPart("p1"), toolPart("p2"),
                                                                     toolPart("p3"), toolPart("p4")});
    const std::string before = chatSuggestionRevision(base);

    struct Case {
        const char* what;
        void (*change)(GoAgentSessionState&);
        bool changes;
    };
    const Case cases[] = {
        {"a new message",
         [](GoAgentSessionState& s) {
             // Changes a copy and puts it in a new list, because the state under test was copied
             // from base and shares its list.
             auto messages = *s.messages;
             messages.push_back(message("m8", "more"));
             s.messages = makeSharedList(std::move(messages));
         },
         true},
        {"a new tool part",
         [](GoAgentSessionState& s) {
             auto parts = s.toolTimelineParts.toVector();
             parts.push_back(toolPart("p5"));
             s.toolTimelineParts = makeSharedList(std::move(parts));
         },
         true},
        {"a to-do", [](GoAgentSessionState& s) { s.todos = makeSharedList<GoAgentTodoItem>({{"t1", "do", "pending"}}); },
         true},
        {"a pending question",
         [](GoAgentSessionState& s) {
             auto q = std::make_shared<PendingQuestion>();
             q->id = "q1";
             s.pendingQuestion = q;
         },
         true},
        {"an older message beyond the last six",
         [](GoAgentSessionState& s) {
             auto messages = *s.messages;
             // Index 1 is m1, just older than the oldest message the digest covers.
             messages[1].content = "edited long ago";
             s.messages = makeSharedList(std::move(messages));
         },
         false},
        {"an older tool part beyond the last four",
         [](GoAgentSessionState& s) {
             auto parts = s.toolTimelineParts.toVector();
             // p0 is the one part outside the last four.
             parts[0].text = "changed";
             s.toolTimelineParts = makeSharedList(std::move(parts));
         },
         false},
        {"streamed text", [](GoAgentSessionState& s) { s.streamingMessage = "partial"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GoAgentSessionState changed = base;
        c.change(changed);
        // Compares against the revision of the untouched base. Each case starts from a new copy of
        // it, so changes do not add up.
        EXPECT_EQ(chatSuggestionRevision(changed) != before, c.changes);
    }
}

TEST(GoAgentCompactionMetricsTest, ThresholdTable) {
    struct Case {
        std::int64_t threshold;
        std::int64_t input;
        bool offer;
    };
    // Manual compaction is offered when the threshold is positive and the input is more than half
    // of it. With 100, an input of 50 is exactly half and not enough, while 51 is. With 101, half
    // lies between 50 and 51, and the answer changes there too. A zero or negative threshold gives
    // no offer even at a million tokens.
    const Case cases[] = {{0, 0, false},   {0, 1'000'000, false}, {-5, 100, false}, {100, 50, false},
                          {100, 51, true}, {101, 50, false},      {101, 51, true},  {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + "/" + std::to_string(c.input));
        GoAgentSessionState s;
        s.compactionThresholdTokens = c.threshold;
        s.llmInputTokens = c.input;
        EXPECT_EQ(GoAgentCompactionMetrics::of(s).offerManualCompaction, c.offer);
    }
}

// ---- against the fake agent service ----

Json triggerJson(const std::string& id, const std::string& state = "ACTIVE", const std::string& content = "later") {
    // The times are the same for all triggers, so two entries differ by id, state and content
    // alone.
    return Json::object({{"id", id},
                         {"type", "delay"},
                         {"state", state},
                         {"message", Json::object({{"content", content}})},
                         {"created_at", "2026-03-01T12:00:00Z"},
                         {"updated_at", "2026-03-01T12:00:00Z"}});
}

// Keeps the list's order, so the comparisons below check positions as well as membership.
std::vector<std::string> idsOf(const std::vector<AgentSessionTrigger>& list) {
    std::vector<std::string> ids;
    for (const auto& trigger : list) ids.push_back(trigger.id);
    return ids;
}

GoAgentEvent event(GoAgentEventType type) {
    GoAgentEvent e;
    e.type = type;
    e.sessionId = "s1";
    e.timestamp = DateTime::utc(2026, 3, 1, 12, 0, 0);
    return e;
}

// Adds a fake agent service that knows session "s1" to the controller fixture. SetUp does not seed
// the controller with that session. Each test does so when it wants one, which lets some start
// from a chat without a session.
class ChatProvidersTest : public ControllerTest {
protected:
    std::unique_ptr<FakeAgentService> agent;
    std::vector<engine::Subscription> watchers;

    void SetUp() override {
        // The base class comes first, since the fake service is built on the backend it provides.
        ControllerTest::SetUp();
        agent = std::make_unique<FakeAgentService>(backend);
        agent->addSession("s1");
    }
    void TearDown() override {
        // Subscriptions go first, so nothing is listening while the base class tears down. The
        // fake service goes last and is still there until then.
        watchers.clear();
        ControllerTest::TearDown();
        agent.reset();
    }

    template <typename P>
    void watch(const P& provider) {
        // The listener does nothing with the values. Holding the subscription keeps the provider
        // alive between reads, and clearing watchers is how a test closes it.
        watchers.push_back(container->listen(provider, [](const auto&) {}));
    }
    std::size_t calls(const std::string& method, const std::string& suffix) const {
        std::size_t n = 0;
        // Matches the method as well as the path, because reads and creations of triggers go to
        // the same path.
        for (const auto& r : agent->requestsFor("s1", suffix)) n += r.method == method ? 1 : 0;
        return n;
    }
    void pumpUntil(const std::function<bool()>& done) { ASSERT_TRUE(testing_support::pumpUntil(done)); }
};

// ---- board tasks ----

TEST_F(ChatProvidersTest, BoardTasksWithoutASessionAreEmptyAndAskNothing) {
    const auto tasks = goAgentBoardTasksProvider(kSessionKey);
    watch(tasks);
    // Without a session the future completes with an empty list instead of waiting for one.
    EXPECT_TRUE(settle(container->read(tasks.future())).empty());
    EXPECT_EQ(calls("GET", "/tasks"), 0u);

    // A session id arriving loads them.
    agent->setReply("GET", "/tasks", Json::parse(R"({"tasks": [{"id": "t1", "name": "Draft", "status": "done"}, 7]})"));
    seedSession("s1");
    const auto loaded = settle(container->read(tasks.future()));
    // The reply holds two elements, but the bare number 7 is no task. It is left out and does not
    // make the whole load fail.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, "t1");
    EXPECT_EQ(calls("GET", "/tasks"), 1u);
}

TEST_F(ChatProvidersTest, BoardTasksReloadOnConnectedBoardSnapshotAndTodosUpdated) {
    agent->setReply("GET", "/tasks", Json::parse(R"({"tasks": []})"));
    seedSession("s1");
    const auto tasks = goAgentBoardTasksProvider(kSessionKey);
    watch(tasks);
    settle(container->read(tasks.future()));
    ASSERT_EQ(calls("GET", "/tasks"), 1u);

    struct Case {
        GoAgentEventType type;
        bool reloads;
    };
    const Case cases[] = {{GoAgentEventType::connected, true},
                          {GoAgentEventType::boardSnapshot, true},
                          {GoAgentEventType::todosUpdated, true},
                          {GoAgentEventType::heartbeat, false},
                          {GoAgentEventType::subagentsSnapshot, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(goAgentEventTypeName(c.type));
        // Taken anew in each round, as the request count keeps growing across the cases.
        const std::size_t before = calls("GET", "/tasks");
        GoAgentEvent e = event(c.type);
        e.workerConnected = true;
        Testing::handleEvent(*controller, e);
        // After an event that reloads, this waits for the new load. After one that does not, it
        // gives the value already there, so no extra request is counted.
        settle(container->read(tasks.future()));
        EXPECT_EQ(calls("GET", "/tasks"), before + (c.reloads ? 1 : 0));
    }
}

TEST_F(ChatProvidersTest, BoardTaskFailureIsTheMemberError) {
    // The fault lasts for ten requests, so that a repeated attempt meets it again. Board requests
    // come under the route "other".
    agent->addFault({.route = AgentRoute::other, .kind = AgentFault::Kind::status, .count = 10, .status = 500});
    seedSession("s1");
    const auto tasks = goAgentBoardTasksProvider(kSessionKey);
    watch(tasks);
    // The text is what failureOf is taken to answer for a future that succeeded, so any other
    // answer means the load failed.
    EXPECT_NE(failureOf(container->read(tasks.future())), "<no failure>");
    EXPECT_TRUE(container->read(tasks).hasError());
}

// ---- compaction metrics ----

TEST_F(ChatProvidersTest, CompactionMetricsTellWatchersOnlyWhenTheOfferFlips) {
    seedSession("s1");
    // With a threshold of 100 the offer starts at an input of 51.
    controller->copyState({.compactionThresholdTokens = std::int64_t{100}});
    std::vector<bool> heard;
    watchers.push_back(container->listen(goAgentCompactionMetricsProvider(kSessionKey),
                                         [&](const GoAgentCompactionMetrics& m) { heard.push_back(m.offerManualCompaction); },
                                         {.fireImmediately = true}));
    // The immediate first call hears false. The inputs 10, 40 and 50 leave it so, 51 turns it to
    // true, 80 keeps it and 30 turns it back: six changes of input, but three values heard.
    for (std::int64_t input : {10, 40, 50, 51, 80, 30}) {
        controller->copyState({.llmInputTokens = input});
        // Pumping after each change delivers it on its own. Without it several changes could merge
        // into one, and a flip could go unheard.
        testing_support::pumpUntilIdle();
    }
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

// ---- opening suggestion ----

class OpeningSuggestionTest : public ChatProvidersTest {
protected:
    // The second part is the composer context. It goes out in the request body, as the first test
    // checks.
    const GoAgentOpeningSuggestionKey key{kSessionKey, "estimate"};

    void SetUp() override {
        ChatProvidersTest::SetUp();
        agent->setReply("POST", "/completion", Json::object({{"completion", "Ask about the budget"}}));
        seedSession("s1");
    }
    std::string suggestion() { return settle(container->read(goAgentOpeningSuggestionProvider(key).future())); }
};

TEST_F(OpeningSuggestionTest, IdleSessionAsksWithTheComposerContext) {
    watch(goAgentOpeningSuggestionProvider(key));
    EXPECT_EQ(suggestion(), "Ask about the budget");
    const auto sent = agent->requestsFor("s1", "/completion");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body.value("context", ""), "estimate");
    // The fallback "x" differs from the expected empty text, so a field missing from the body
    // fails the check too.
    EXPECT_EQ(body.value("prefix", "x"), "");
    EXPECT_EQ(body.value("suffix", "x"), "");
}

TEST_F(OpeningSuggestionTest, BusyOrQuestionedSessionsGetNoSuggestionAndNoRequest) {
    auto question = std::make_shared<PendingQuestion>();
    question->id = "q1";
    struct Case {
        const char* what;
        GoAgentSessionStateChanges busy;
    };
    // The first case leaves the runtime status idle, which shows that an open question is enough
    // to hold the suggestion back.
    const Case cases[] = {{"question", {.pendingQuestion = question}},
                          {"running", {.runtimeStatus = SessionRuntimeStatus::running}},
                          {"waiting", {.runtimeStatus = SessionRuntimeStatus::waiting}}};
    watch(goAgentOpeningSuggestionProvider(key));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->copyState(c.busy);
        // Counted after the change and before the read, so a request caused by the read shows up
        // in the comparison.
        const std::size_t before = agent->requestsFor("s1", "/completion").size();
        EXPECT_EQ(suggestion(), "");
        EXPECT_EQ(agent->requestsFor("s1", "/completion").size(), before);
        // Idle again: a new request.
        controller->copyState({.runtimeStatus = SessionRuntimeStatus::idle, .clearPendingQuestion = true});
        EXPECT_EQ(suggestion(), "Ask about the budget");
        EXPECT_EQ(agent->requestsFor("s1", "/completion").size(), before + 1);
    }
}

TEST_F(OpeningSuggestionTest, NewMessageAbortsTheRequestInFlightAndAsksAgainWhenIdle) {
    // The request reaches the service but its reply is withheld, which keeps it in flight while
    // the state changes.
    agent->addFault({.route = AgentRoute::other, .kind = AgentFault::Kind::hold});
    watch(goAgentOpeningSuggestionProvider(key));
    // Kept in a variable so that its outcome can be checked after the state has moved on.
    const engine::Future<std::string> first = container->read(goAgentOpeningSuggestionProvider(key).future());
    pumpUntil([&] { return agent->heldCount() == 1; });

    // A message arrives while the agent works on it.
    controller->copyState({.messages = makeSharedList<ChatMessage>({message("m1", "new question")}),
                           .runtimeStatus = SessionRuntimeStatus::running});
    // The first request is aborted at once (no virtual time passes), long before its reply comes.
    auto abortedCompletions = [&] {
        std::size_t n = 0;
        for (const auto& line : httpLog.lines()) {
            // A completion request that ended without an answer is recognised by its log line,
            // which holds both texts. The comparison yields 0 or 1 and is added as a number.
            n += line.find("/completion") != std::string::npos && line.find("no reply") != std::string::npos;
        }
        return n;
    };
    pumpUntil([&] { return abortedCompletions() == 1; });
    // The future taken before the message arrived still completes, with the empty suggestion of
    // the busy session. It neither fails nor stays open.
    EXPECT_EQ(testing_support::runUntilComplete(first), "");
    EXPECT_EQ(suggestion(), "");
    EXPECT_EQ(agent->requestsFor("s1", "/completion").size(), 1u);

    // A different text from the first reply, so that an answer from the aborted request could not
    // pass for the new one.
    agent->setReply("POST", "/completion", Json::object({{"completion", "Compare the two quotes"}}));
    controller->copyState({.runtimeStatus = SessionRuntimeStatus::idle});
    EXPECT_EQ(suggestion(), "Compare the two quotes");
    EXPECT_EQ(agent->requestsFor("s1", "/completion").size(), 2u);
    // The old reply, let go now, changes nothing.
    ASSERT_TRUE(agent->releaseHeld());
    testing_support::pumpUntilIdle();
    // Reads the suggestion once more after the late reply had its chance to overwrite it.
    EXPECT_EQ(suggestion(), "Compare the two quotes");
}

// ---- message history ----

TEST_F(ChatProvidersTest, HistoryPagesAreSeparateMembers) {
    agent->setReply("GET", "/messages/history",
                    Json::parse(R"({"messages": [], "page": 1, "page_size": 20, "total_count": 0, "total_pages": 0})"));
    // Requests are compared by value: the second differs from this one by its page alone, and that
    // is enough to make it a provider member of its own.
    const GoAgentMessageHistoryRequest first{.page = 1, .pageSize = 20, .role = AgentMessageHistoryRole::user,
                                             .sessionId = "s1"};
    GoAgentMessageHistoryRequest second = first;
    second.page = 2;
    watch(goAgentMessageHistoryProvider(first));
    watch(goAgentMessageHistoryProvider(second));
    settle(container->read(goAgentMessageHistoryProvider(first).future()));
    settle(container->read(goAgentMessageHistoryProvider(second).future()));

    auto pages = [&] {
        std::vector<std::string> out;
        for (const auto& r : agent->requestsFor("s1", "/messages/history")) out.push_back(r.rawQuery);
        return out;
    };
    // One request for each page, with the role sent as its plain name.
    EXPECT_EQ(pages(), (std::vector<std::string>{"page=1&page_size=20&role=user", "page=2&page_size=20&role=user"}));

    // A retry of one page asks for that page only.
    container->invalidate(goAgentMessageHistoryProvider(second));
    settle(container->read(goAgentMessageHistoryProvider(second).future()));
    // Invalidating the second page brings the total to three and not four, so the first page was
    // not read again.
    ASSERT_EQ(pages().size(), 3u);
    EXPECT_EQ(pages()[2], "page=2&page_size=20&role=user");
}

// ---- triggers ----

class TriggersTest : public ChatProvidersTest {
protected:
    const engine::AsyncNotifierProvider<GoAgentTriggersController> provider = goAgentTriggersControllerProvider(kSessionKey);

    // The triggers are on the server from the start, but the chat has no session yet, so nothing
    // is listed until a test seeds one.
    void SetUp() override {
        ChatProvidersTest::SetUp();
        agent->addTrigger("s1", triggerJson("trg-a"));
        agent->addTrigger("s1", triggerJson("trg-b"));
    }
    // Opens the list and waits for its first load.
    std::vector<AgentSessionTrigger> open() {
        // Subscribes before reading, so the provider stays alive while its first load is under
        // way.
        watch(provider);
        return settle(container->read(provider.future()));
    }
    std::shared_ptr<GoAgentTriggersController> list() { return container->read(provider.notifier()); }
    std::vector<std::string> shownIds() { return idsOf(container->read(provider).value()); }
    std::size_t listCalls() const { return calls("GET", "/triggers"); }
    // Replaces the server's list without telling the client. The shown list stays as it was until
    // something makes it load again.
    void serverTriggers(std::vector<Json> triggers) { agent->session("s1")->triggers = std::move(triggers); }
    // Hands the event straight to the controller. The server's own data does not change, so a test
    // that expects a different list must set that up first.
    void announce(const std::string& id, AgentTriggerState state) {
        GoAgentEvent e = event(GoAgentEventType::chatTriggerUpdated);
        e.chatTrigger = ChatTriggerStateEventData{id, state};
        Testing::handleEvent(*controller, e);
    }
};

TEST_F(TriggersTest, NoSessionMeansAnEmptyListAndNoRequestUntilASessionComes) {
    // An absent session gives a finished, empty list and no error.
    EXPECT_TRUE(open().empty());
    EXPECT_EQ(listCalls(), 0u);

    // Changes and reloads need a session.
    EXPECT_EQ(failureOf(list()->create(AgentTriggerCreateRequest::assessmentFileIndexFinished({.content = "go"}))),
              "No active chat session.");
    EXPECT_EQ(property("Failed to create agent trigger", "error"), "No active chat session.");
    // Unlike create, which fails towards its caller, a reload without a session completes normally
    // and leaves its error in the log.
    settle(list()->reload());
    EXPECT_EQ(property("Failed to reload agent triggers", "error"), "No active chat session.");

    seedSession("s1");
    // Seeding the session is enough to load the list. The single request also shows that the
    // refused create and reload sent no read.
    EXPECT_EQ(idsOf(settle(container->read(provider.future()))), (std::vector<std::string>{"trg-a", "trg-b"}));
    EXPECT_EQ(listCalls(), 1u);
}

TEST_F(TriggersTest, LocalChangesUpdateTheList) {
    seedSession("s1");
    ASSERT_EQ(idsOf(open()), (std::vector<std::string>{"trg-a", "trg-b"}));

    // A created trigger goes first.
    const auto created = settle(list()->create(
        AgentTriggerCreateRequest::delayed(AgentTriggerDelay{5, AgentTriggerDelayUnit::minutes}, {.content = "check"})));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{created.id, "trg-a", "trg-b"}));
    const Json sentCreate = Json::parse(agent->requestsFor("s1", "/triggers").back().body);
    // The delay travels as an object of number and unit, not converted to seconds.
    EXPECT_EQ(sentCreate["delay"].dump(), R"({"value":5,"unit":"minutes"})");

    // One created under a listed id (the fake names it "trg-2" next) replaces that entry and moves first.
    serverTriggers({triggerJson("trg-a"), triggerJson("trg-2", "ACTIVE", "old"), triggerJson("trg-b")});
    settle(list()->reload());
    settle(list()->create(AgentTriggerCreateRequest::assessmentFileIndexFinished({.content = "new"})));
    // The reloaded order was trg-a, trg-2, trg-b. The created trigger takes the place of the
    // listed one with the same id and moves to the front, so the id appears once.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-2", "trg-a", "trg-b"}));
    EXPECT_EQ(container->read(provider).value()[0].message.content, "new");

    // An update takes the returned trigger in place; one that comes back complete leaves the list.
    serverTriggers({triggerJson("trg-a"), triggerJson("trg-b", "PAUSED", "edited")});
    const auto paused = settle(list()->updateTrigger("trg-a", {.action = AgentTriggerUpdateAction::pause}));
    EXPECT_EQ(paused.id, "trg-a");
    settle(list()->updateTrigger("trg-b", {.action = AgentTriggerUpdateAction::pause}));
    // The server no longer has trg-2, yet it stays in the list: an update exchanges the one entry
    // it returns and does not read the list again.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-2", "trg-a", "trg-b"}));
    // The text "edited" was set on the server alone, so it can have come here only with the
    // update's reply.
    EXPECT_EQ(container->read(provider).value()[2].message.content, "edited");
    // Index 0 is trg-a in the list given to the server above. The reply to the next update then
    // carries the finished state, and the entry is dropped.
    agent->session("s1")->triggers[0]["state"] = "COMPLETE";
    settle(list()->updateTrigger("trg-a", {.action = AgentTriggerUpdateAction::runNow}));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-2", "trg-b"}));

    // A cancel removes it.
    settle(list()->del("trg-b"));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-2"}));
}

// A first load that was overtaken by a change must not be shown. Its answer was read before the
// creation and would make the new trigger vanish.
TEST_F(TriggersTest, ChangeDuringTheFirstLoadMakesTheBuildListAgain) {
    seedSession("s1");
    agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::hold});
    watch(provider);
    pumpUntil([&] { return agent->heldCount() == 1; });
    // Created while the first read (which predates it) is held.
    const auto created = settle(list()->create(AgentTriggerCreateRequest::assessmentFileIndexFinished({.content = "x"})));
    // No list has arrived yet, so the created trigger stands alone for now.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{created.id}));
    ASSERT_TRUE(agent->releaseHeld());
    // The second read shows that the held answer was thrown away and the list asked for again.
    // This time the server includes the new trigger, at the end in its own order.
    pumpUntil([&] { return listCalls() == 2; });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-a", "trg-b", created.id}));
}

TEST_F(TriggersTest, ReloadOfAReplacedSessionIsDropped) {
    agent->addSession("s2");
    agent->addTrigger("s2", triggerJson("trg-s2"));
    seedSession("s1");
    open();
    // Set after the first load, so it catches the reload that follows and not the opening read.
    agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::hold});
    auto reload = list()->reload();
    pumpUntil([&] { return agent->heldCount() == 1; });
    // The chat moves to a new server session; its list loads first.
    seedSession("s2");
    // The provider loads the list of s2 while the reload for s1 is still waiting.
    EXPECT_EQ(idsOf(settle(container->read(provider.future()))), (std::vector<std::string>{"trg-s2"}));
    ASSERT_TRUE(agent->releaseHeld());
    settle(reload);
    // The late answer for s1 holds trg-a and trg-b. Applying it would show the triggers of a
    // session the chat has left.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-s2"}));
}

TEST_F(TriggersTest, ListClosedWhileRequestsAreHeldAppliesNothing) {
    seedSession("s1");
    open();
    // Keeps the controller object in existence after its provider is gone, so that the pending
    // calls can still finish on it.
    auto triggers = list();
    // Two requests are held, one for the reload and one for the creation.
    agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::hold, .count = 2});
    auto reload = triggers->reload();
    auto create = triggers->create(AgentTriggerCreateRequest::assessmentFileIndexFinished({.content = "x"}));
    pumpUntil([&] { return agent->heldCount() == 2; });
    // Dropping the last subscription closes the list, and the pump gives the container the chance
    // to dispose of it.
    watchers.clear();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(container->exists(provider));
    EXPECT_FALSE(triggers->mounted());
    // Lets go of held replies until none is left.
    while (agent->releaseHeld()) {
    }
    settle(reload);
    // The creation did happen on the server, so its caller still gets the trigger even though
    // there is no list to put it in.
    EXPECT_FALSE(settle(create).id.empty());
    // Releases the last reference here, before the fixture takes the container apart.
    triggers.reset();
}

TEST_F(TriggersTest, TriggerUpdatedEventsReloadOrRemove) {
    seedSession("s1");
    open();
    const std::size_t before = listCalls();

    // Firing: the list is read again.
    serverTriggers({triggerJson("trg-a", "FIRING"), triggerJson("trg-b")});
    // A state other than complete makes the list load again, since the event carries the id and
    // state but not the rest of the trigger.
    announce("trg-a", AgentTriggerState::firing);
    pumpUntil([&] { return listCalls() == before + 1; });
    // The announced reload has sent its request by now, and this call joins it. It serves to wait
    // for the answer and adds no request, as the unchanged count further down confirms.
    settle(list()->reload());
    EXPECT_EQ(container->read(provider).value()[0].state, AgentTriggerState::firing);

    // Complete: it leaves the list without a request.
    announce(" trg-a ", AgentTriggerState::complete);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-b"}));
    EXPECT_EQ(listCalls(), before + 1);

    // An id not listed changes nothing.
    announce("trg-zz", AgentTriggerState::disabled);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-b"}));
    EXPECT_EQ(listCalls(), before + 1);
}

TEST_F(TriggersTest, AnnouncementsWhileNoListIsOpenHaveNoEffect) {
    seedSession("s1");
    // Events come in whether or not a list is on screen. They must not create the announcement
    // provider, and there is no list to refresh.
    announce("trg-a", AgentTriggerState::firing);
    Testing::handleEvent(*controller, event(GoAgentEventType::heartbeat));
    EXPECT_FALSE(container->exists(goAgentTriggerAnnouncementProvider(kSessionKey)));
    EXPECT_EQ(listCalls(), 0u);
}

TEST_F(TriggersTest, AnnouncementDuringALoadDropsItsResult) {
    seedSession("s1");
    open();
    // The first round is the plain reload, which must show trg-c. The second differs by the
    // announcement alone, so a different outcome can only come from it.
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced);
        serverTriggers({triggerJson("trg-a"), triggerJson("trg-b")});
        // Puts the list back to the same two entries, since the first round ends with trg-c.
        settle(list()->reload());
        ASSERT_EQ(shownIds(), (std::vector<std::string>{"trg-a", "trg-b"}));

        serverTriggers({triggerJson("trg-c")});
        agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::hold});
        auto reload = list()->reload();
        pumpUntil([&] { return agent->heldCount() == 1; });
        // A state announcement for a trigger that is not listed.
        if (announced) announce("trg-unknown", AgentTriggerState::paused);
        ASSERT_TRUE(agent->releaseHeld());
        settle(reload);
        // An announcement means the held answer may be older than the change it reports. The
        // answer is dropped even though the announced trigger is not listed, and the entries from
        // before the reload stay.
        EXPECT_EQ(shownIds(), announced ? (std::vector<std::string>{"trg-a", "trg-b"})
                                        : (std::vector<std::string>{"trg-c"}));
    }
}

TEST_F(TriggersTest, RevisionAnnouncementsDuringAReloadRunExactlyOneMorePass) {
    seedSession("s1");
    open();
    const std::size_t before = listCalls();
    agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::hold});
    // This reload is the pass that the announcements below interrupt.
    auto reload = list()->reload();
    pumpUntil([&] { return agent->heldCount() == 1; });
    auto announcement = container->read(goAgentTriggerAnnouncementProvider(kSessionKey).notifier());
    // Revisions 7 and 8 both arrive while the request is held. They are remembered as one need to
    // read again, not as one pass each, and 0 adds nothing.
    announcement->announceRevision(7);
    announcement->announceRevision(8);
    announcement->announceRevision(0);  // not a revision
    // Joined reloads share the running loop.
    auto joined = list()->reload();
    serverTriggers({triggerJson("trg-new")});
    ASSERT_TRUE(agent->releaseHeld());
    settle(reload);
    settle(joined);
    // The held request and one pass after it make two. The joined reload has no request of its
    // own, and both futures complete after the last pass.
    EXPECT_EQ(listCalls(), before + 2);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trg-new"}));
}

TEST_F(TriggersTest, DurableChangePageWithRisenTriggersRevisionReloadsTheList) {
    seedSession("s1");
    // The first synchronisation gives the controller a starting state, against which a later page
    // can show a risen revision.
    ASSERT_TRUE(settle(SyncProbe::bootstrap(*controller)));
    open();
    const std::size_t before = listCalls();

    serverTriggers({triggerJson("trg-late")});
    // Raises the triggers revision on the server without announcing it, so the change page is the
    // one way the client can learn of it.
    agent->touch("s1", /*triggers=*/true, /*announce=*/false);
    const auto revision = agent->session("s1")->revisions.event;
    settle(SyncProbe::requestSync(*controller, "v2:" + std::to_string(revision)));
    // The risen revision reloads the list by itself: wait for that reload's
    // answer (a reload of our own would be a second call once it is back).
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shownIds() == std::vector<std::string>{"trg-late"}; }));
    EXPECT_EQ(listCalls(), before + 1);

    // A page that moves only the event revision leaves the list alone.
    agent->touch("s1", /*triggers=*/false, /*announce=*/false);
    settle(SyncProbe::requestSync(*controller, "v2:" + std::to_string(agent->session("s1")->revisions.event)));
    testing_support::pumpUntilIdle();
    // The event revision rose once more but the triggers revision did not, so the count from the
    // first half still stands.
    EXPECT_EQ(listCalls(), before + 1);
}

// A conflict means the shown trigger is out of date, so the list is read again before the failure
// is passed on. By the time the caller reacts, it sees the server's state. A 404 is passed on
// without a reload.
TEST_F(TriggersTest, ConflictOnCancelReloadsBeforeTheCallerHears) {
    seedSession("s1");
    open();
    struct Case {
        int status;
        bool reloads;
    };
    for (const Case c : {Case{409, true}, Case{404, false}}) {
        SCOPED_TRACE(c.status);
        serverTriggers({triggerJson("trg-a", "FIRING"), triggerJson("trg-b")});
        const std::size_t before = listCalls();
        // The fault hits the cancel request itself. The reload after a 409 uses the same route and
        // gets its normal answer, because the fault is used up by then.
        agent->addFault({.route = AgentRoute::triggers, .kind = AgentFault::Kind::status, .status = c.status});
        auto cancel = list()->del("trg-a");
        std::size_t listCallsWhenFailed = 0;
        // Notes the request count at the moment the cancel fails. Counting later would also accept
        // a reload that started after the caller had been told.
        cancel.onComplete([&] { listCallsWhenFailed = listCalls(); });
        EXPECT_NE(failureOf(cancel), "<no failure>");
        EXPECT_EQ(listCallsWhenFailed, before + (c.reloads ? 1 : 0));
        EXPECT_EQ(property("Failed to cancel agent trigger", "triggerId"), "trg-a");
        // The trigger stays, as the server has it.
        EXPECT_EQ(shownIds().front(), "trg-a");
        // The firing state was set on the server alone, so seeing it here shows that the reload's
        // answer was applied and not just requested.
        if (c.reloads) EXPECT_EQ(container->read(provider).value()[0].state, AgentTriggerState::firing);
    }
}

}  // namespace
}  // namespace vondi::chat_sync_testing
