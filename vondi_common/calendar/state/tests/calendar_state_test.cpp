// The calendar's reads and changes in the state container, against a
// loopback backend on the virtual clock: the account poll, the event lists'
// lifetime, the optimistic patches and the undoable delete.
#include "vondi_common/calendar/state/calendar_mutations.h"
#include "vondi_common/calendar/state/calendar_providers.h"

#include "engine/state/state.h"
#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/calendar/models/calendar_draft.h"
#include "vondi_common/providers/http_client_provider.h"

#include <map>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// One account as the service sends it. The sync flag and the status together decide whether the
// list is polled, so the cases vary these two.
Json accountJson(const std::string& id, bool syncEnabled, const char* status) {
    return Json::object({{"identityId", id}, {"provider", "google"}, {"email", id + "@example.com"},
                         {"syncEnabled", syncEnabled}, {"syncStatus", status}, {"canWrite", true}});
}
Reply accounts(std::vector<Json> list) {
    Json array = Json::array();
    for (Json& a : list) array.push_back(std::move(a));
    return Reply::json(200, Json::object({{"accounts", array}}));
}

// The event has no length, as its end equals its start. A null updatedAt leaves the member out,
// which is how the tests make an undated copy.
Json eventJson(const std::string& id, const char* start, const char* updatedAt = nullptr) {
    Json event = Json::object({{"id", id}, {"identityId", "g1"}, {"title", "Event " + id}, {"startAt", start},
                               {"endAt", start}, {"isOrganizer", true}});
    if (updatedAt) event["updatedAt"] = updatedAt;
    return event;
}

CalendarEvent event(const std::string& id, const char* updatedAt = nullptr) {
    return CalendarEvent::fromJson(eventJson(id, "2026-01-06T09:00:00Z", updatedAt));
}

// This range ends where the next one starts, so the two weeks meet but make different cache keys.
const CalendarRange kWeek{DateTime::utc(2026, 1, 5), DateTime::utc(2026, 1, 12)};
const CalendarRange kNextWeek{DateTime::utc(2026, 1, 12), DateTime::utc(2026, 1, 19)};
const CalendarEventsKey kAllWeek{CalendarScope::all(), kWeek};

// Runs a real provider container against the loopback backend, with the HTTP client replaced by
// one that carries a test token. Routes log the virtual second at which each request arrives;
// tests move time with run() and compare those times exactly. The held subscriptions play the part
// of open views: while they last, an invalidated provider fetches again.
class CalendarState : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::vector<engine::Subscription> watching;
    // "METHOD path" to the virtual seconds of each arrival.
    std::map<std::string, std::vector<double>> arrivals;
    engine::Duration started{};

    void SetUp() override {
        // The base goes first, because freshContainer waits on the backend and reads the clock.
        RestClientTest::SetUp();
        freshContainer();
    }
    // A new container and a new time origin: one case of a table.
    void freshContainer() {
        // The order matters: subscriptions go before their container, and quiet() lets the old
        // container's last requests arrive before the log is cleared, so none is counted in the
        // next case.
        watching.clear();
        if (container) container->dispose();
        quiet();
        arrivals.clear();
        // Arrival times count from here, so a case can expect 0, 5 and 10 however much time
        // earlier cases used.
        started = clock->monotonicNow();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWith(
                [](engine::Ref&) { return engine::makeReadyFuture(makeClient("t-ann")); })}});
        // The calendar providers are user scoped, so the user is set before a test reads them.
        container->setUserScope("ann");
    }
    void TearDown() override {
        watching.clear();
        // Some tests end by disposing the container themselves, so this can be its second
        // dispose().
        container->dispose();
        RestClientTest::TearDown();
    }

    double now() { return std::chrono::duration<double>(clock->monotonicNow() - started).count(); }

    // A route that notes when each request came; routing the same pattern
    // again replaces its answer.
    std::map<std::string, std::function<Reply()>> answers;
    void route(const std::string& method, const std::string& pattern, std::function<Reply()> reply) {
        const std::string key = method + " " + pattern;
        // The backend handler is registered once per key and looks its answer up at each request,
        // so a later call only has to swap the entry in answers.
        const bool known = answers.count(key) != 0;
        answers[key] = std::move(reply);
        if (known) return;
        backend.on(method, pattern, [this, method, key](const LoggedRequest& request) {
            // Logged under the real path, not the pattern: a request matched by
            // "/go-api/calendar/events/:id" is found as "/go-api/calendar/events/e1".
            arrivals[method + " " + request.path].push_back(now());
            return answers.at(key)();
        });
    }
    void route(const std::string& method, const std::string& pattern, Reply reply) {
        route(method, pattern, [reply] { return reply; });
    }
    void routeSequence(const std::string& method, const std::string& pattern, std::vector<Reply> replies) {
        // Gives the replies in turn and then repeats the last: with SYNCING and ACTIVE, the third
        // request gets ACTIVE again. The list must not be empty. It is shared because
        // std::function may be copied, and the copies must keep the same place.
        auto left = std::make_shared<std::vector<Reply>>(std::move(replies));
        route(method, pattern, [left] {
            Reply next = left->front();
            if (left->size() > 1) left->erase(left->begin());
            return next;
        });
    }
    // A request that never came gives an empty list, so tests can check for none without a lookup
    // first.
    std::vector<double> at(const std::string& request) { return arrivals[request]; }

    // Every request answered (or held) and its continuation run.
    void quiet() {
        // Both conditions are needed: the counts cover requests already made, while ready work on
        // the loop could still send another.
        testing_support::pumpUntil([&] {
            return backend.requests().size() == operations.size() + backend.pendingCount() &&
                   !testing_support::loopHasReadyWork();
        });
        testing_support::pumpUntilIdle();
    }
    // Moves virtual time on by seconds, in half-second steps.
    void run(double seconds) {
        // Settling before each step lets a timer started by a reply count from that reply's own
        // instant, which keeps polls at exactly 5 and 10 s. Time is rounded up to a half second:
        // run(0.7) moves the clock by 1 s.
        for (double t = 0; t < seconds; t += 0.5) {
            quiet();
            clock->advance(std::chrono::milliseconds(500));
        }
        quiet();
    }

    template <typename P>
    void watch(const P& provider) {
        // The callback is empty because only the subscription counts: it keeps the provider
        // watched, and so fetched again after an invalidation.
        watching.push_back(container->listen(provider, [](const auto&) {}, {.fireImmediately = true}));
    }
    // Looked up on each call, since a fresh container has its own notifier.
    CalendarMutations& mutations() { return *container->read(calendarMutationsProvider.notifier()); }
    const CalendarMutationState& mutationState() { return container->read(calendarMutationsProvider); }
    template <typename T>
    T settle(const engine::Future<T>& future) {
        // Gives the future's value or throws its error, which the EXPECT_THROW checks rely on.
        return testing_support::settleOnVirtualClock(*clock, future);
    }
};

// --- the client ---

TEST_F(CalendarState, ANewHttpClientGivesANewApiThatTheListsThenUse) {
    // Each build of the HTTP client is a client of its own, with its own token.
    auto made = std::make_shared<std::vector<std::shared_ptr<HttpClientWrapper>>>();
    // Replaces the fixture's container, whose clients all carry the same token. Here each build
    // counts up: the first client gets "t-1", the second "t-2".
    watching.clear();
    container->dispose();
    container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {httpClientProvider.overrideWith([made](engine::Ref&) {
            made->push_back(makeClient("t-" + std::to_string(made->size() + 1)));
            return engine::makeReadyFuture(made->back());
        })}});
    container->setUserScope("ann");
    route("GET", "/go-api/calendar/accounts", accounts({accountJson("g1", true, "ACTIVE")}));
    watch(calendarAccountsProvider);
    run(1);

    // The watched account list has already caused the API to be built, so this read must find that
    // one and make no second client.
    const auto first = settle(container->read(calendarApiProvider.future()));
    ASSERT_EQ(made->size(), 1u);
    EXPECT_EQ(first->http(), made->at(0));
    EXPECT_EQ(settle(container->read(calendarApiProvider.future())), first) << "one API while the client stays";

    // Only the client is invalidated; the API and the account list have to follow through what
    // they watch.
    container->invalidate(httpClientProvider);
    run(1);
    const auto second = settle(container->read(calendarApiProvider.future()));
    ASSERT_EQ(made->size(), 2u);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->http(), made->at(1));
    // The watched account list is fetched again, through the new client.
    std::vector<std::optional<std::string>> tokens;
    // The token tells which client sent each account request, and the exact list also rules out an
    // extra fetch.
    for (const LoggedRequest& request : backend.requests()) {
        if (request.path == "/go-api/calendar/accounts") tokens.push_back(request.header("Authorization"));
    }
    EXPECT_EQ(tokens, (std::vector<std::optional<std::string>>{"Bearer t-1", "Bearer t-2"}));
}

// --- accounts and their poll ---

TEST_F(CalendarState, TheAccountListIsPolledOnlyWhileAnAccountAwaitsItsSync) {
    // The replies are served in turn, and gets holds the exact seconds at which the list must be
    // asked for.
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::vector<double> gets;
    };
    // With sync on, both SYNCING and NOT_SYNCED count as awaiting, so the first case polls at 5
    // and 10 s and stops at ACTIVE. SYNCING with sync off does not count, nor does an account that
    // has failed.
    const std::vector<Case> cases = {
        {"syncing until active",
         {accounts({accountJson("g1", true, "SYNCING")}), accounts({accountJson("g1", true, "NOT_SYNCED")}),
          accounts({accountJson("g1", true, "ACTIVE")})},
         {0, 5, 10}},
        {"sync off but syncing", {accounts({accountJson("g1", false, "SYNCING")})}, {0}},
        {"one failed, one active",
         {accounts({accountJson("g1", true, "FAILED_REAUTH"), accountJson("g2", true, "ACTIVE")})},
         {0}},
        // The default policy's three attempts, then no poll.
        {"failed fetch", {Reply::json(500, Json::object())}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContainer();
        routeSequence("GET", "/go-api/calendar/accounts", c.replies);
        watch(calendarAccountsProvider);
        // Long enough for six polls, so one that failed to stop would show as extra times.
        run(30);
        EXPECT_EQ(at("GET /go-api/calendar/accounts"), c.gets);
    }
}

TEST_F(CalendarState, NoPollRequestFollowsDisposalOrAUserSwitch) {
    // The account never leaves SYNCING, so unless the poll is cancelled it goes on at 10 s, 15 s
    // and later.
    route("GET", "/go-api/calendar/accounts", accounts({accountJson("g1", true, "SYNCING")}));
    for (const bool switchUser : {false, true}) {
        SCOPED_TRACE(switchUser ? "user switch" : "disposal");
        freshContainer();
        watch(calendarAccountsProvider);
        // Lets the poll at 5 s happen and leaves the next one, due at 10 s, still pending.
        run(6);
        ASSERT_EQ(at("GET /go-api/calendar/accounts"), (std::vector<double>{0, 5}));
        if (switchUser) {
            // Nothing watches the new user's list, so nothing fetches it either.
            container->setUserScope("bob");
        } else {
            container->dispose();
        }
        run(30);
        EXPECT_EQ(at("GET /go-api/calendar/accounts").size(), 2u);
    }
}

TEST_F(CalendarState, SyncNowPostsThenFetchesTheListOnce) {
    // The id holds a space to check the escaping: "g 1" must be posted to as "g%201".
    route("GET", "/go-api/calendar/accounts", accounts({accountJson("g 1", true, "ACTIVE")}));
    route("POST", "/go-api/calendar/accounts/:id/sync", Reply::empty(204));
    watch(calendarAccountsProvider);
    run(1);
    // The list has loaded by now, so value() holds the account to pass on.
    const CalendarAccount account = container->read(calendarAccountsProvider).value().front();
    settle(container->read(calendarAccountsProvider.notifier())->syncNow(account));
    run(1);
    EXPECT_EQ(at("POST /go-api/calendar/accounts/g%201/sync").size(), 1u);
    // One fetch comes from the watch and one from the sync; an ACTIVE account adds no poll.
    EXPECT_EQ(at("GET /go-api/calendar/accounts").size(), 2u);
}

TEST_F(CalendarState, AFailedSyncNowFailsAndFetchesNothing) {
    // An ACTIVE account is not polled, so a second fetch could come only from syncNow.
    route("GET", "/go-api/calendar/accounts", accounts({accountJson("g1", true, "ACTIVE")}));
    route("POST", "/go-api/calendar/accounts/:id/sync", Reply::json(409, Json::object()));
    watch(calendarAccountsProvider);
    run(1);
    const CalendarAccount account = container->read(calendarAccountsProvider).value().front();
    EXPECT_THROW(settle(container->read(calendarAccountsProvider.notifier())->syncNow(account)), ApiError);
    run(1);
    EXPECT_EQ(at("POST /go-api/calendar/accounts/g1/sync").size(), 1u);
    EXPECT_EQ(at("GET /go-api/calendar/accounts").size(), 1u);
}

// --- event lists ---

TEST_F(CalendarState, EventListsAreKeptPerKeyAndAnUnwatchedStaleOneWaitsToBeRead) {
    // The lists are empty because this test looks at the number of fetches, not at their content.
    route("GET", "/go-api/calendar/events", Reply::json(200, Json::object({{"events", Json::array()}})));
    route("GET", "/go-api/calendar/events/:id", Reply::json(200, eventJson("a/b", "2026-01-06T09:00:00Z")));
    const CalendarEventsKey nextWeek{CalendarScope::all(), kNextWeek};
    // Visited once, then left: kept, not watched.
    settle(container->read(calendarEventsProvider(nextWeek).future()));
    watch(calendarEventsProvider(kAllWeek));
    run(1);
    // One fetch is from the single read of next week, the other from the watch of this week.
    ASSERT_EQ(at("GET /go-api/calendar/events").size(), 2u);
    settle(container->read(calendarEventsProvider(nextWeek).future()));
    run(1);
    EXPECT_EQ(at("GET /go-api/calendar/events").size(), 2u) << "a kept member is not fetched again";

    // Given without a key, the family stands for all its members, so both weeks become stale.
    container->invalidate(calendarEventsProvider);
    run(1);
    EXPECT_EQ(at("GET /go-api/calendar/events").size(), 3u) << "only the watched member refetches";
    settle(container->read(calendarEventsProvider(nextWeek).future()));
    EXPECT_EQ(at("GET /go-api/calendar/events").size(), 4u) << "the stale one fetches when read";

    EXPECT_EQ(calendarEventProvider("e1").toString(), "calendarEventProvider(e1)");
    // The slash belongs to the id and must reach the service as "%2F", or it would split the path
    // in two.
    EXPECT_EQ(settle(container->read(calendarEventProvider("a/b").future())).id, "a/b");
    EXPECT_EQ(at("GET /go-api/calendar/events/a%2Fb").size(), 1u);
}

// --- the patches laid over a list ---

TEST(CalendarMutationApply, PatchesReplaceHideOrYieldToNewerServerCopies) {
    const char* t1 = "2026-01-05T10:00:00Z";
    const char* t2 = "2026-01-05T11:00:00Z";
    // Marks a copy by its title, so the result tells which of the two versions was kept.
    auto patched = [](CalendarEvent e) {
        e.title = "patched";
        return e;
    };
    struct Case {
        const char* name;
        const char* serverUpdated;
        const char* patchUpdated;
        bool patchWins;
    };
    // The first five cases are the ways in which the server copy is not strictly newer: a date is
    // missing, the dates are equal, or the patch is later. Just the last lets the server copy
    // through.
    const std::vector<Case> cases = {
        {"neither dated", nullptr, nullptr, true}, {"server undated", nullptr, t1, true},
        {"patch undated", t2, nullptr, true},      {"same instant", t1, t1, true},
        {"patch newer", t1, t2, true},             {"server newer", t2, t1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarMutationState state;
        state.patches.emplace("e1", patched(event("e1", c.patchUpdated)));
        // The events on either side have no patch, so a wrong replacement or a lost event would
        // show.
        const auto shown = state.apply({event("e0"), event("e1", c.serverUpdated), event("e2")});
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[1].title, c.patchWins ? "patched" : "Event e1");
        EXPECT_EQ(shown[0].title, "Event e0");
    }
    // Starts with no patches at all, where the list must come back as it went in.
    CalendarMutationState state;
    EXPECT_EQ(state.apply({event("e0"), event("e1")}).size(), 2u);
    state.patches.emplace("e1", std::nullopt);
    state.patches.emplace("elsewhere", event("elsewhere"));
    // The empty patch removes e1, and the patch for an id outside the list adds nothing. When i
    // reaches 2, kept is 1, so e2 moves into the gap and two events remain.
    const auto shown = state.apply({event("e0"), event("e1"), event("e2")});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, "e0");
    EXPECT_EQ(shown[1].id, "e2");
}

// --- optimistic changes ---

class CalendarChanges : public CalendarState {
protected:
    void SetUp() override {
        CalendarState::SetUp();
        // Reads listReply at each request, so a test changes what the service holds by assigning
        // that member.
        route("GET", "/go-api/calendar/events", [this] { return listReply; });
        watchTwoWeeks();
    }
    void watchTwoWeeks() {
        watch(calendarEventsProvider(kAllWeek));
        watch(calendarEventsProvider(CalendarEventsKey{CalendarScope::all(), kNextWeek}));
        watch(calendarMutationsProvider);
        run(1);
        // Drops the first fetches from the log, so the counts in a test cover only what its own
        // changes cause.
        arrivals.clear();
    }
    // The same reply answers both weeks, so e1 is in next week's list too, though it starts on 6
    // January. Its update time of 10:00 is what the saved copies in the tests are later than.
    Reply listReply = Reply::json(200, Json::object({{"events", Json::array({eventJson("e1", "2026-01-06T09:00:00Z",
                                                                                       "2026-01-05T10:00:00Z")})}}));
    // Gives what a view would show: the cached list with the patches over it. The list must have
    // loaded, as value() is read directly.
    std::vector<CalendarEvent> shownThisWeek() {
        return mutationState().apply(container->read(calendarEventsProvider(kAllWeek)).value());
    }
    std::vector<CalendarEvent> shownNextWeek() {
        return mutationState().apply(
            container->read(calendarEventsProvider(CalendarEventsKey{CalendarScope::all(), kNextWeek})).value());
    }
};

TEST_F(CalendarChanges, ARefusedMoveShowsAtOnceThenPutsTheOldTimesBack) {
    route("PATCH", "/go-api/calendar/events/:id", Reply::json(409, Json::object()));
    const CalendarEvent original = shownThisWeek().front();
    // Not awaited yet, so the next check sees the state between the call and the service's
    // refusal.
    auto moving = mutations().reschedule(original, DateTime::utc(2026, 1, 7, 14), DateTime::utc(2026, 1, 7, 15), true);
    EXPECT_TRUE(shownThisWeek().front().startAt.isAtSameMomentAs(DateTime::utc(2026, 1, 7, 14)));
    // A try block instead of EXPECT_THROW, because the error's code is checked as well.
    try {
        settle(moving);
        ADD_FAILURE() << "the move should fail";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.code(), "HTTP_409");
    }
    EXPECT_TRUE(shownThisWeek().front().startAt.isAtSameMomentAs(original.startAt));
    EXPECT_TRUE(mutationState().patches.empty());
    // A refused move reaches its caller through the future; the state's failure is kept for
    // refused deletes.
    EXPECT_EQ(mutationState().failure, nullptr);
    EXPECT_EQ(at("PATCH /go-api/calendar/events/e1").size(), 1u);
    const LoggedRequest sent = backend.requestsTo("PATCH", "/go-api/calendar/events/e1").front();
    EXPECT_EQ(Json::parse(sent.body).findMember("notifyAttendees")->get<bool>(), true);
    // Gives an unwanted refetch time to arrive before the log is checked for none.
    run(2);
    EXPECT_TRUE(at("GET /go-api/calendar/events").empty()) << "nothing to refetch after a rollback";
}

TEST_F(CalendarChanges, ASavedEditKeepsShowingUntilANewerServerCopyComes) {
    // The saved copy is dated 12:00, two hours after the list's own, so its patch holds when the
    // old list is fetched again. The copy from elsewhere is dated 13:00 and beats it.
    Json saved = eventJson("e1", "2026-01-06T09:00:00Z", "2026-01-05T12:00:00Z");
    saved["title"] = "Roof survey";
    route("PATCH", "/go-api/calendar/events/:id", Reply::json(200, saved));
    CalendarEvent original = shownThisWeek().front();
    // The draft starts as the event itself, so the title is the one difference that the request
    // should carry.
    CalendarDraft draft = CalendarDraft::fromEvent(original);
    draft.title = "  Roof survey  ";
    auto saving = mutations().saveEdit(original, draft, false);
    EXPECT_EQ(shownThisWeek().front().title, "Roof survey") << "trimmed and shown at once";
    EXPECT_EQ(settle(saving).title, "Roof survey");
    run(1);
    // The list refetched after the save still carries the older copy.
    EXPECT_EQ(at("GET /go-api/calendar/events").size(), 2u);
    EXPECT_EQ(shownThisWeek().front().title, "Roof survey");
    const LoggedRequest sent = backend.requestsTo("PATCH", "/go-api/calendar/events/e1").front();
    EXPECT_EQ(sent.body, R"({"title":"Roof survey","notifyAttendees":false})");

    // A change made elsewhere later wins.
    Json elsewhere = eventJson("e1", "2026-01-06T09:00:00Z", "2026-01-05T13:00:00Z");
    elsewhere["title"] = "Moved by Bob";
    listReply = Reply::json(200, Json::object({{"events", Json::array({elsewhere})}}));
    // Nothing tells the container that the service's data has changed, so the lists are
    // invalidated by hand.
    container->invalidate(calendarEventsProvider);
    run(1);
    EXPECT_EQ(shownThisWeek().front().title, "Moved by Bob");
}

TEST_F(CalendarChanges, AnAnswerShowsAtOnceAndCreateMakesNoPatch) {
    Json answered = eventJson("e1", "2026-01-06T09:00:00Z", "2026-01-05T12:00:00Z");
    answered["myResponseStatus"] = "declined";
    route("POST", "/go-api/calendar/events/:id/respond", Reply::json(200, answered));
    route("POST", "/go-api/calendar/events", Reply::json(201, eventJson("e9", "2026-01-08T09:00:00Z")));
    auto answering = mutations().respond(shownThisWeek().front(), CalendarResponse::declined);
    // Checked before the reply is awaited, so this value can come only from the patch.
    EXPECT_EQ(shownThisWeek().front().myResponseStatus, CalendarResponse::declined);
    settle(answering);
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/calendar/events/e1/respond").front().body,
              R"({"response":"declined"})");

    CalendarDraft draft;
    draft.identityId = "g1";
    draft.title = "New";
    draft.start = DateTime::utc(2026, 1, 8, 9);
    draft.end = DateTime::utc(2026, 1, 8, 10);
    // The answer above left its saved copy as a patch, so the create is checked against this count
    // and not against zero.
    const std::size_t patches = mutationState().patches.size();
    EXPECT_EQ(settle(mutations().create(draft)).id, "e9");
    EXPECT_EQ(mutationState().patches.size(), patches);
    run(1);
    EXPECT_EQ(at("GET /go-api/calendar/events").size(), 4u) << "both weeks after each of the two changes";
}

// --- the undoable delete ---

TEST_F(CalendarChanges, DeletesWaitFiveSecondsForAnUndo) {
    struct Case {
        const char* name;
        int status;
        // Virtual seconds: -1 no action, else when to undo / delete again.
        double undoAt, againAt;
        std::vector<double> deletes;
        bool failure;
    };
    // The window runs from the latest delete call: an undo at 4 s sends nothing, and a second call
    // at 3 s moves the request to 3 + 5 = 8 s.
    const std::vector<Case> cases = {
        {"undo at 4 s", 204, 4, -1, {}, false},
        {"wait", 204, -1, -1, {5}, false},
        {"again at 3 s", 204, -1, 3, {8}, false},
        {"refused", 500, -1, -1, {5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshContainer();
        // The new container has no subscriptions, so the weeks watched in SetUp must be watched
        // and loaded again.
        watchTwoWeeks();
        route("DELETE", "/go-api/calendar/events/:id",
              c.status == 204 ? Reply::empty(204) : Reply::json(500, Json::object()));
        // watchTwoWeeks has already used a second of this container's time, so the delete times
        // are measured from here.
        const double t0 = now();
        const CalendarEvent e1 = shownThisWeek().front();
        mutations().scheduleDelete(e1, false);
        // Patches are keyed by event id and not by list, so one call hides the event in both
        // weeks.
        EXPECT_TRUE(shownThisWeek().empty());
        EXPECT_TRUE(shownNextWeek().empty());
        // Runs well past the latest delete, at 8 s. Halves are exact in a double, so comparing t
        // with == finds the chosen step.
        for (double t = 0.5; t <= 12; t += 0.5) {
            run(0.5);
            if (t == c.undoAt) mutations().undoDelete(e1);
            if (t == c.againAt) mutations().scheduleDelete(e1, false);
        }
        std::vector<double> deletes;
        for (double at : at("DELETE /go-api/calendar/events/e1")) deletes.push_back(at - t0);
        // Also shows that a refused delete is not sent again: its single entry is at 5 s, although
        // the loop goes on to 12 s.
        EXPECT_EQ(deletes, c.deletes);
        if (!c.deletes.empty()) {
            EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/calendar/events/e1").front().rawQuery,
                      "notifyAttendees=false");
        }
        EXPECT_EQ(shownThisWeek().size(), 1u) << "back, or refetched from the list that still holds it";
        EXPECT_TRUE(mutationState().patches.empty());
        EXPECT_EQ(mutationState().failure != nullptr, c.failure);
        const bool refetched = !at("GET /go-api/calendar/events").empty();
        // Only a delete that lands makes the lists fetch again; an undo or a refusal just uncovers
        // the cached event.
        EXPECT_EQ(refetched, c.status == 204 && !c.deletes.empty());
        // The refetch must not come before the delete itself; the 0.01 leaves room for rounding in
        // the subtraction.
        if (refetched) EXPECT_GT(at("GET /go-api/calendar/events").front() - t0, c.deletes.front() - 0.01);
    }
}

TEST_F(CalendarChanges, EachRefusedDeleteIsANewFailureThatLaterChangesKeep) {
    // Both kinds of change are refused here, so the failure of a delete can be told apart from the
    // rollback of a move.
    route("DELETE", "/go-api/calendar/events/:id", Reply::json(500, Json::object()));
    route("PATCH", "/go-api/calendar/events/:id", Reply::json(409, Json::object()));
    const CalendarEvent e1 = shownThisWeek().front();
    mutations().scheduleDelete(e1, true);
    // Covers the 5 s window and leaves a second for the refusal to come back.
    run(6);
    const auto first = mutationState().failure;
    ASSERT_NE(first, nullptr);
    EXPECT_THROW(std::rethrow_exception(first->error), ApiError);
    // The times are unchanged because only the rollback matters: removing its patch must not clear
    // the earlier failure.
    EXPECT_THROW(settle(mutations().reschedule(e1, e1.startAt, e1.endAt, false)), ApiError);
    EXPECT_EQ(mutationState().failure, first) << "a patch change keeps the failure";
    mutations().scheduleDelete(e1, true);
    run(6);
    // Compares pointers, not errors: the same refusal twice still has to give two objects.
    EXPECT_NE(mutationState().failure, first);
    EXPECT_NE(mutationState().failure, nullptr);
}

TEST_F(CalendarChanges, APendingDeleteIsNeverSentAfterDisposalOrAUserSwitch) {
    route("DELETE", "/go-api/calendar/events/:id", Reply::empty(204));
    mutations().scheduleDelete(shownThisWeek().front(), true);
    // Stops 3 s before the delete would be sent, so its timer is still running when the user
    // changes.
    run(2);
    // The change of user ends the scoped notifier, whose dispose hook drops the timer.
    container->setUserScope("bob");
    run(60);
    EXPECT_TRUE(at("DELETE /go-api/calendar/events/e1").empty());

    container->setUserScope("ann");
    // The second half starts over for the first user, with new subscriptions. watchTwoWeeks also
    // clears the log, so the last check covers the disposal alone.
    watching.clear();
    watchTwoWeeks();
    mutations().scheduleDelete(shownThisWeek().front(), true);
    run(2);
    watching.clear();
    container->dispose();
    // Far beyond the 5 s window, so a timer that outlived the container would have sent its
    // request by now.
    run(60);
    EXPECT_TRUE(at("DELETE /go-api/calendar/events/e1").empty());
}

}  // namespace
