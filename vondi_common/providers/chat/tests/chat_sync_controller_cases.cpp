// The controller's durable sync against scripted bootstrap and change-feed replies.

#include "vondi_common/providers/chat/tests/chat_sync_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vondi::chat_sync_testing {
namespace {

using testing_support::Reply;

// Both paths belong to session s1, which SetUp seeds. Cases that script their own bootstrap seed
// s2 to s5 instead, so the fallback reply registered for s1 cannot answer them.
constexpr const char* kChanges = "/go-api/agent/sessions/s1/chat-sync/changes";
constexpr const char* kBootstrap = "/go-api/agent/sessions/s1/chat-sync/bootstrap";

// The defaults equal kApplied in everything but the event, so revisions(12) describes a projection
// where only the event moved, from 10 to 12. A case overrides just the value it wants to see move.
Json revisions(std::int64_t event, std::int64_t transcript = 4, std::int64_t triggers = 2, std::int64_t admissions = 3,
               std::int64_t generation = 1) {
    return Json::object({{"event", event},
                         {"transcript", transcript},
                         {"triggers", triggers},
                         {"admissions", admissions},
                         {"transcript_generation", generation}});
}

// A page with changes of the given event revisions; the projection after it
// is `after`, and the server is at `current` (the projection when none).
Reply page(std::vector<std::int64_t> events, const std::string& next, Json after, bool hasMore = false,
           std::optional<Json> current = std::nullopt) {
    // Each change carries nothing but its revisions, with the event as given and the defaults for
    // the rest. With no `current` the server counts as level with the page. Passing revisions(14)
    // beside an `after` of revisions(12) describes a server two events ahead.
    Json changes = Json::array();
    for (std::int64_t e : events) changes.push_back(Json::object({{"revisions", revisions(e)}}));
    return Reply::json(200, Json::object({{"changes", changes},
                                          {"projection_revisions", after},
                                          {"current_revisions", current ? *current : after},
                                          {"next_cursor", next},
                                          {"has_more", hasMore}}));
}

// The bootstrap every case may fall back to: the projection at event 50.
Reply bootstrapAt(std::int64_t event, const std::string& messages = "[]", int protocol = 2) {
    // The cursor and the event revision are built from the same number, so bootstrapAt(50) gives
    // "v2:50" and event 50. The transcript revision is 9, not the default 4.
    return Reply::json(200, Json::object({{"protocol_version", protocol},
                                          {"event_cursor", "v2:" + std::to_string(event)},
                                          {"projection_revisions", revisions(event, 9)},
                                          {"transcript", Json::object({{"messages", Json::parse(messages)}})}}));
}

// The starting point that the pages are judged against: event 10 goes with the cursor "v2:10", so
// the next event in line is 11.
const ChatSyncRevisions kApplied{.event = 10, .transcript = 4, .triggers = 2, .admissions = 3,
                                 .transcriptGeneration = 1};

// Scripts the change feed for session s1 and counts what the controller asks of it. Page replies
// come from a queue that a test fills before it starts a sync, while bootstraps fall back to one
// fixed reply at event 50. An applied event of 12 therefore points to pages and one of 50 to a
// bootstrap.
class ChatSyncControllerTest : public ControllerTest {
protected:
    // One reply is taken from the front for each change request, so the order here is the order in
    // which the run sees them.
    std::deque<Reply> pages;
    // The monotonic time at which each change request arrived; the differences between entries are
    // the retry delays.
    std::vector<engine::Duration> pageTimes;
    // Requests before the current case; the backend serves every case.
    std::size_t changesBefore = 0;
    // The request log keeps growing over a test, so counts for one case are taken from these marks
    // onward.
    std::size_t bootstrapsBefore = 0;

    // A fresh case: the applied projection at kApplied with the cursor given.
    void startCase(const char* storedCursor = "v2:10") {
        // This also sets the target back to event 10. Without it, a target of 12 or 13 from the
        // case before would carry over into the next one.
        SyncProbe::setApplied(*controller, storedCursor, kApplied);
        changesBefore = requests("GET", kChanges).size();
        bootstrapsBefore = requests("GET", kBootstrap).size();
        pages.clear();
        pageTimes.clear();
    }

    // The base SetUp must come first, because it creates the controller that the seeding and the
    // probe calls act on. Durable sync is switched on by hand, as no bootstrap has run yet.
    void SetUp() override {
        ControllerTest::SetUp();
        seedSession("s1");
        SyncProbe::setApplied(*controller, "v2:10", kApplied);
        SyncProbe::setDurable(*controller, true);
        backend.on("GET", kChanges, [this](const testing_support::LoggedRequest&) {
            pageTimes.push_back(clock->monotonicNow());
            // A request beyond the script gets a page without revisions or cursor. It is still
            // logged, so an extra request shows up in afters().
            if (pages.empty()) return Reply::json(200, Json::object({{"changes", Json::array()}}));
            Reply next = pages.front();
            pages.pop_front();
            return next;
        });
        backend.on("GET", kBootstrap, bootstrapAt(50));
    }

    // The cursor each change request of this case asked from, oldest first. A request without the
    // parameter gives an empty string, so it still counts.
    std::vector<std::string> afters() const {
        std::vector<std::string> out;
        const auto all = requests("GET", kChanges);
        for (std::size_t i = changesBefore; i < all.size(); ++i) out.push_back(all[i].queryValue("after").value_or(""));
        return out;
    }
    std::size_t bootstraps() const { return requests("GET", kBootstrap).size() - bootstrapsBefore; }
    const ChatSyncRevisions& applied() const { return GoAgentSessionControllerTesting::chatRevisions(*controller); }
    // The marker keeps a missing cursor apart from an empty one.
    std::string cursor() const {
        return GoAgentSessionControllerTesting::chatEventCursor(*controller).value_or("<none>");
    }
};

// A page is applied when its events follow the applied one without a gap and the transcript, its
// generation and the admissions stay put; the triggers may move. Anything else in the table that
// needs catching up ends in exactly one bootstrap, and a request that is not ahead or not readable
// causes no traffic at all.
TEST_F(ChatSyncControllerTest, CatchUpTable) {
    struct Case {
        const char* name;
        const char* storedCursor;
        const char* request;
        std::vector<Reply> pages;
        // Compared as a whole list, so both the number of change requests and the cursor of each
        // are checked.
        std::vector<std::string> afters;
        std::size_t bootstraps;
        std::int64_t appliedEvent;
    };
    // Each of these four moves one value besides the event: the transcript from 4 to 5, the
    // generation from 1 to 2, the admissions from 3 to 4, and the triggers from 2 to 7.
    Json moreTranscript = revisions(12, 5);
    Json newGeneration = revisions(12, 4, 2, 3, 2);
    Json moreAdmissions = revisions(12, 4, 2, 4);
    Json moreTriggers = revisions(12, 4, 7);
    // Some rows worth tracing: with 10 applied, events 11 and 13 leave out 12, so the page is
    // refused and the bootstrap lands on 50. The blanks in " v2:12 " are accepted, while "12"
    // lacks the prefix and is ignored. An unreadable stored cursor gives no place to ask from, so
    // that row bootstraps without any change request.
    const Case cases[] = {
        {"11 and 12, last page", "v2:10", "v2:12", {page({11, 12}, "v2:12", revisions(12))}, {"v2:10"}, 0, 12},
        {"two pages", "v2:10", " v2:12 ",
         {page({11}, "v2:11", revisions(11), true, revisions(12)), page({12}, "v2:12", revisions(12))},
         {"v2:10", "v2:11"}, 0, 12},
        {"triggers moved", "v2:10", "v2:12", {page({11, 12}, "v2:12", moreTriggers)}, {"v2:10"}, 0, 12},
        {"11 and 13", "v2:10", "v2:13", {page({11, 13}, "v2:13", revisions(13))}, {"v2:10"}, 1, 50},
        {"transcript moved", "v2:10", "v2:12", {page({11, 12}, "v2:12", moreTranscript)}, {"v2:10"}, 1, 50},
        {"transcript rebuilt", "v2:10", "v2:12", {page({11, 12}, "v2:12", newGeneration)}, {"v2:10"}, 1, 50},
        {"admissions moved", "v2:10", "v2:12", {page({11, 12}, "v2:12", moreAdmissions)}, {"v2:10"}, 1, 50},
        {"empty page", "v2:10", "v2:12", {page({}, "v2:10", revisions(10))}, {"v2:10"}, 1, 50},
        {"last page short of the server", "v2:10", "v2:12",
         {page({11, 12}, "v2:12", revisions(12), false, revisions(14))}, {"v2:10"}, 1, 50},
        {"410 without a body", "v2:10", "v2:12", {Reply::empty(410)}, {"v2:10"}, 1, 50},
        {"stored cursor unreadable", "cursor-7", "v2:12", {}, {}, 1, 50},
        {"request not ahead", "v2:10", "v2:10", {}, {}, 0, 10},
        {"request no cursor", "v2:10", "12", {}, {}, 0, 10},
    };
    // All rows share one controller and one backend, so each relies on startCase to put back the
    // cursor, the revisions and the target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase(c.storedCursor);
        // This has to follow startCase, which empties the queue.
        pages.assign(c.pages.begin(), c.pages.end());
        settle(SyncProbe::requestSync(*controller, c.request));
        EXPECT_EQ(afters(), c.afters);
        EXPECT_EQ(bootstraps(), c.bootstraps);
        EXPECT_EQ(applied().event, c.appliedEvent);
        // A finished run must clear its future, whether it ended by a page, by a bootstrap or
        // without starting.
        EXPECT_FALSE(SyncProbe::syncRunning(*controller));
        for (const auto& r : requests("GET", kChanges)) EXPECT_EQ(r.queryValue("limit"), "200");
    }
}

// The triggers go from 2 to 6 here to show that the page's revisions are taken over along with its
// cursor. The event stream gets the same cursor as its last event id.
TEST_F(ChatSyncControllerTest, AppliedPageMovesCursorAndAcknowledgesIt) {
    auto sse = std::make_shared<GoAgentSseService>(http);
    // The stream service must be in place before the sync runs, since the test reads the
    // acknowledged id from it.
    SyncProbe::setSse(*controller, sse);
    pages = {page({11, 12}, "v2:12", revisions(12, 4, 6))};
    settle(SyncProbe::requestSync(*controller, "v2:12"));
    EXPECT_EQ(cursor(), "v2:12");
    EXPECT_EQ(applied().triggers, 6);
    EXPECT_EQ(sse->lastEventId(), "v2:12");
    sse->dispose();
}

// A 400 and a malformed 200 both count as failed passes and are tried again, unlike the 410 in the
// catch-up table, which bootstraps at once.
TEST_F(ChatSyncControllerTest, FailedPassesRetryAfter400And800MsThenBootstrap) {
    // Two failures, then a good page: retried at +400 ms and +800 ms more.
    pages = {Reply::json(400, Json::object({{"error", "bad"}})),
             Reply::text(200, R"({"changes":"not a list"})", "application/json"),
             page({11, 12}, "v2:12", revisions(12))};
    settle(SyncProbe::requestSync(*controller, "v2:12"));
    // An assertion rather than an expectation, because the next lines index all three times.
    ASSERT_EQ(pageTimes.size(), 3u);
    EXPECT_EQ(pageTimes[1] - pageTimes[0], engine::milliseconds(400));
    EXPECT_EQ(pageTimes[2] - pageTimes[1], engine::milliseconds(800));
    EXPECT_EQ(applied().event, 12);
    EXPECT_EQ(bootstraps(), 0u);
    std::vector<std::string> attempts;
    // Collects the retry records in order. Two failures before the good page must leave exactly
    // attempts 1 and 2, each with the session and a non-empty error.
    for (const Json& r : logs->bufferedRecords()) {
        if (r.value("message", "") == "Durable chat catch-up failed; retrying") {
            attempts.push_back(r.value("attempt", ""));
            EXPECT_EQ(r.value("sessionId", ""), "s1");
            EXPECT_FALSE(r.value("error", "").empty());
        }
    }
    EXPECT_EQ(attempts, (std::vector<std::string>{"1", "2"}));

    // Three failures in one run: the third bootstraps.
    startCase();
    // The earlier run already had two failures. Three requests are still made here, which shows
    // that the count starts afresh with each run.
    for (int i = 0; i < 3; ++i) pages.push_back(Reply::json(400, Json::object({{"error", "bad"}})));
    settle(SyncProbe::requestSync(*controller, "v2:12"));
    EXPECT_EQ(afters().size(), 3u);
    // The third failure is logged with its count and leads to a bootstrap instead of another wait.
    EXPECT_EQ(property("Durable chat catch-up failed; bootstrapping", "attempts"), "3");
    EXPECT_EQ(bootstraps(), 1u);
    EXPECT_EQ(applied().event, 50);
}

// A bootstrap applies a newer projection while a change page is on its way:
// the page must not set the revisions and the cursor back.
TEST_F(ChatSyncControllerTest, PageOlderThanABootstrapAppliedMeanwhileIsDropped) {
    // This reply holds the change request open until releasePending supplies the page.
    pages = {Reply::never()};
    auto sync = SyncProbe::requestSync(*controller, "v2:12");
    // The page request must be on its way before the bootstrap starts; otherwise the two would not
    // overlap.
    ASSERT_TRUE(backend.waitForRequests(1));
    EXPECT_TRUE(settle(SyncProbe::bootstrap(*controller)));
    EXPECT_EQ(cursor(), "v2:50");
    backend.releasePending(page({11, 12}, "v2:12", revisions(12)));
    settle(sync);
    EXPECT_EQ(cursor(), "v2:50");
    EXPECT_EQ(applied().event, 50);
    // The run does not ask again after the dropped page: its target of 12 is already covered by
    // event 50.
    EXPECT_EQ(afters(), (std::vector<std::string>{"v2:10"}));
}

// A request joins while the run waits for what turns out to be its last
// page: the run goes on to the raised target before the joined caller completes.
TEST_F(ChatSyncControllerTest, JoinedRequestCompletesOnlyOnceItsCursorIsApplied) {
    // Taken alone, the first page would end the run, since it reports the server at 12 with
    // nothing more to fetch. Only the target raised to 14 makes the run ask again, from "v2:12".
    pages = {Reply::never(), page({13, 14}, "v2:14", revisions(14))};
    auto first = SyncProbe::requestSync(*controller, "v2:12");
    ASSERT_TRUE(backend.waitForRequests(1));
    auto joined = SyncProbe::requestSync(*controller, "v2:14");
    // The target rises as soon as the second request is made, while the first page is still
    // outstanding.
    EXPECT_EQ(SyncProbe::target(*controller), 14);
    backend.releasePending(page({11, 12}, "v2:12", revisions(12)));
    settle(joined);
    EXPECT_EQ(applied().event, 14);
    EXPECT_EQ(afters(), (std::vector<std::string>{"v2:10", "v2:12"}));
    EXPECT_EQ(bootstraps(), 0u);
    EXPECT_TRUE(first.isDone());
}

TEST_F(ChatSyncControllerTest, BootstrapTable) {
    const char* transcript =
        R"([{"id":"m1","role":"user","content":"q","sequence":1},
            {"id":"m2","role":"assistant","content":"the answer","sequence":2}])";
    // The second reply uses protocol 2, so its refusal comes from event 5 being below 60 and not
    // from its protocol.
    backend.onSequence("GET", "/go-api/agent/sessions/s2/chat-sync/bootstrap",
                       {bootstrapAt(60, transcript, 1), bootstrapAt(5, transcript)});
    // Protocol 1: the transcript applies, durable sync stays off.
    seedSession("s2");
    // The result is false although the transcript was applied: it tells whether durable sync is
    // on, not whether messages arrived.
    EXPECT_FALSE(settle(SyncProbe::bootstrap(*controller)));
    EXPECT_EQ(messageIds(), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_TRUE(state().stateLoaded);
    EXPECT_TRUE(SyncProbe::transcriptBootstrapped(*controller));
    EXPECT_FALSE(GoAgentSessionControllerTesting::durableChatActive(*controller));
    EXPECT_EQ(applied().event, 60);
    // A reply below the applied event revision changes nothing.
    controller->updateMessages(makeSharedList<ChatMessage>({}));
    EXPECT_FALSE(settle(SyncProbe::bootstrap(*controller)));
    EXPECT_TRUE(messageIds().empty());
    EXPECT_EQ(applied().event, 60);
}

TEST_F(ChatSyncControllerTest, OnlyTheNewestOfOverlappingBootstrapsApplies) {
    // The older request gets the higher event, 70, and answers 50 ms later. A check on revisions
    // alone would let it replace 60, so this shows that the order of the calls decides.
    backend.onSequence("GET", "/go-api/agent/sessions/s3/chat-sync/bootstrap",
                       {bootstrapAt(70).after(engine::milliseconds(50)), bootstrapAt(60)});
    seedSession("s3");
    auto older = SyncProbe::bootstrap(*controller);
    auto newer = SyncProbe::bootstrap(*controller);
    EXPECT_TRUE(settle(newer));
    EXPECT_FALSE(settle(older));
    EXPECT_EQ(applied().event, 60);
}

TEST_F(ChatSyncControllerTest, ClearDropsABootstrapStartedBeforeIt) {
    backend.on("GET", "/go-api/agent/sessions/s4/chat-sync/bootstrap",
               bootstrapAt(80, R"([{"id":"m1","content":"x","sequence":1}])").after(engine::milliseconds(50)));
    seedSession("s4");
    // Gives the clear something to remove, so the empty list checked after it means something.
    controller->addSystemMessage("notice");
    auto boot = SyncProbe::bootstrap(*controller);
    // The bootstrap is still waiting out its 50 ms here. Its reply holds m1 at event 80, and
    // neither may turn up afterwards.
    SyncProbe::applyLocalChatClear(*controller);
    EXPECT_TRUE(messageIds().empty());
    EXPECT_FALSE(state().stateLoaded);
    EXPECT_FALSE(settle(boot));
    EXPECT_TRUE(messageIds().empty());
    EXPECT_EQ(applied().event, 10);  // the durable values are not the clear's
    EXPECT_EQ(cursor(), "v2:10");
}

TEST_F(ChatSyncControllerTest, FailedBootstrapFallsBackToCompatibilitySync) {
    // SetUp switched durable sync on, so finding it off afterwards shows that the failed bootstrap
    // turned it off. The applied event stays at 10.
    backend.on("GET", "/go-api/agent/sessions/s5/chat-sync/bootstrap", Reply::json(404, Json::object()));
    seedSession("s5");
    EXPECT_FALSE(settle(SyncProbe::bootstrap(*controller)));
    EXPECT_FALSE(GoAgentSessionControllerTesting::durableChatActive(*controller));
    EXPECT_EQ(property("Durable chat bootstrap unavailable; using compatibility sync", "sessionId"), "s5");
    EXPECT_EQ(applied().event, 10);
}

// The second call comes 999 ms after the first and restarts the second. At 1998 ms in total the
// timer is still pending, and one more millisecond ends it.
TEST_F(ChatSyncControllerTest, LegacyFallbackRestartsAndEndsWithABootstrap) {
    SyncProbe::scheduleLegacyFallback(*controller);
    clock->advance(engine::milliseconds(999));
    SyncProbe::scheduleLegacyFallback(*controller);  // restarted: a full second again
    clock->advance(engine::milliseconds(999));
    EXPECT_TRUE(SyncProbe::legacyFallbackPending(*controller));
    clock->advance(engine::milliseconds(1));
    EXPECT_FALSE(SyncProbe::legacyFallbackPending(*controller));

    SyncProbe::scheduleLegacyFallback(*controller);
    settle(SyncProbe::bootstrap(*controller));  // a transcript arrived
    EXPECT_FALSE(SyncProbe::legacyFallbackPending(*controller));
}

}  // namespace
}  // namespace vondi::chat_sync_testing
