// The open site visit: loading, offline copies, polling, performing actions,
// conflicts, undo offers and notices, on the virtual clock.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/inspection/inspection_support_folder.h"
#include "app/services/inspection/tests/inspection_test_support.h"
#include "testing/fake_site_visits.h"
#include "app/services/providers/inspection_provider.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace inspection_testing;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using quillory::InspectionController;
using quillory::InspectionSession;
using quillory::InspectionTarget;
using quillory::InspectionUndo;

namespace {

class ScriptedSession : public vondi::AuthController {
public:
    // Yields a null user, so the session starts out signed in to nobody until a test calls
    // signInAs. No sign-in request goes to the backend.
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(const std::string& id) {
        // Only the id and the user type are filled in; the three values between them stay empty.
        // The id is what separates one user's offline copies from another's in these tests.
        setData(std::make_shared<vondi::User>(id, std::nullopt, std::nullopt, std::nullopt, vondi::UserType::company));
    }
    void signOut() { setData(vondi::UserPtr()); }
};

// Runs the real controller and HTTP client against the loopback backend, with only the session
// scripted. Tests change the server's record through site, open a target, pump the loop and then
// read the state back through the container.
class InspectionControllerTest : public vondi::client_testing::ClientTest {
protected:
    TempFolder temp;
    // Built on the base fixture's backend, which is constructed before any member of this class.
    testing_support::FakeSiteVisits site{backend};
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    InspectionTarget target{std::string("rec-1"), std::nullopt};
    // Subscriptions that keep opened visits listened to. A test that wants to open the same visit
    // afresh clears this list and pumps the loop first.
    std::vector<engine::Subscription> watching;

    void SetUp() override {
        ClientTest::SetUp();
        ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
        // The base fixture's container is exchanged for one with its own HTTP client and session
        // overrides. The data folder is already redirected by now, so offline copies land under
        // temp.
        endContainer();
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(vondi::authControllerProvider.overrideWith([this] { return session; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The session is read before signInAs so that setData acts on a controller the container
        // has already taken up. Pumping afterwards lets the change of user settle before a visit
        // is opened.
        container->read(vondi::authControllerProvider);
        session->signInAs("user-a");
        testing_support::pumpUntilIdle();
        // Every test starts with one observation, e1, at version v1 in section s1. The conflict
        // test counts on that version and on the label "Wall".
        site.record()["entries"].push_back(Json::object({{"id", "e1"}, {"status", "OPEN"}, {"label", "Wall"},
                                                       {"updatedAt", "v1"}, {"sectionId", "s1"}}));
        site.record()["sections"].push_back(Json::object({{"id", "s1"}, {"title", "Kitchen"}, {"position", 0}}));
    }
    void TearDown() override {
        // Subscriptions go first, before the base fixture tears down what they listen to.
        watching.clear();
        ClientTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
    }

    std::shared_ptr<InspectionController> open(InspectionTarget which) {
        // Listens before reading the notifier, so the visit has a listener from the start. The
        // provider is looked up by the target's value: a second InspectionTarget with equal fields
        // reaches the same visit.
        watching.push_back(container->listen(quillory::inspectionProvider(which), [](const InspectionSession&) {}));
        return container->read(quillory::inspectionProvider(which).notifier());
    }
    std::shared_ptr<InspectionController> openLoaded() {
        auto controller = open(target);
        waitUntil([&] { return !state().loading; });
        return controller;
    }
    // Pumps the loop, moving virtual time on (the HTTP client's retries) whenever nothing else happens.
    void waitUntil(const std::function<bool()>& done) {
        // Gives up without failing after 200 rounds of 20 ms, about 4 s of pumping, so a condition
        // that never comes true shows up in the caller's own expectations. Time is advanced only
        // to the next timer, so no timer is skipped.
        for (int i = 0; i < 200 && !done(); ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(20))) break;
            clock->advanceToNextTimer();
        }
    }
    const InspectionSession& state(InspectionTarget which) { return container->read(quillory::inspectionProvider(which)); }
    const InspectionSession& state() { return state(target); }
    // Counts requests since the test began. Tests compare it with an earlier count instead of a
    // fixed number, because loading has already made at least one.
    std::size_t gets() const { return backend.requestsTo("GET", "/go-api/inspections/rec-1").size(); }
    // Returns a copy, so a test can hold an observation with its old updatedAt while the state
    // moves on. The record must be loaded and must contain the id, as neither is checked here.
    vondi::RecordEntry entry(const std::string& id) { return *state().record->entryById(id); }
};

TEST_F(InspectionControllerTest, LoadsTheRecordAndKeepsAnOfflineCopyForThisUser) {
    EXPECT_TRUE(open(InspectionTarget{})->polling() == false);
    EXPECT_FALSE(state(InspectionTarget{}).loading) << "a visit not started yet loads nothing";
    auto controller = open(target);
    // Loading is already true before the loop has run once; the reply can only arrive while
    // pumping.
    EXPECT_TRUE(state().loading);
    testing_support::pumpUntil([&] { return !state().loading; });
    ASSERT_TRUE(state().record);
    EXPECT_EQ(state().record->title, "Unit 4");
    EXPECT_FALSE(state().offlineSince);
    EXPECT_EQ(controller->recordId(), "rec-1");
    EXPECT_EQ(target.toString(), "InspectionTarget(record: rec-1, assessment: null)");
    // The copy is written separately from the state change, so a finished load does not mean the
    // file exists yet. Hence the second wait.
    testing_support::pumpUntil([&] { return fs::exists(quillory::inspectionRecordsFolder("user-a") + "/rec-1.json"); });
    EXPECT_TRUE(fs::exists(quillory::inspectionRecordsFolder("user-a") + "/rec-1.json"));
}

TEST_F(InspectionControllerTest, OfflineOpenShowsThisUsersCopyOrSaysItWasNeverOpened) {
    openLoaded();
    // The copy must be on disk before the network goes away, otherwise the user-a case would have
    // nothing to show.
    testing_support::pumpUntil([&] { return fs::exists(quillory::inspectionRecordsFolder("user-a") + "/rec-1.json"); });
    watching.clear();
    testing_support::pumpUntilIdle();
    site.offline = true;

    // The file stays the same in both cases and only the signed-in user changes. user-a finds
    // rec-1.json in their own folder; user-b has no such copy and must get the error instead of
    // user-a's record.
    struct Case {
        std::string user;
        bool shown;
    };
    for (const Case& c : {Case{"user-a", true}, Case{"user-b", false}}) {
        session->signInAs(c.user);
        testing_support::pumpUntilIdle();
        open(target);
        // A dropped connection makes the client retry on timers, so this wait has to move virtual
        // time on; plain pumping would not reach the end of the load.
        waitUntil([&] { return !state().loading; });
        EXPECT_EQ(state().record.has_value(), c.shown) << c.user;
        if (c.shown) {
            EXPECT_TRUE(state().offlineSince);
            // A visit shown from its copy keeps polling, which is how it notices that the network
            // is back.
            EXPECT_TRUE(container->read(quillory::inspectionProvider(target).notifier())->polling());
        } else {
            EXPECT_EQ(state().error, std::string(InspectionController::offlineNeverOpened));
        }
        watching.clear();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(InspectionControllerTest, LosingTheNetworkKeepsTheRecordAndPollsUntilBack) {
    auto controller = openLoaded();
    EXPECT_FALSE(controller->polling());
    site.offline = true;
    settle(controller->refresh());
    EXPECT_TRUE(state().record);
    // Kept to compare with the value after a second failed attempt: the time must mark the start
    // of the outage and not the latest failure.
    const auto since = state().offlineSince;
    ASSERT_TRUE(since);
    EXPECT_TRUE(controller->polling());
    const auto before = gets();
    clock->advance(engine::seconds(5));
    // Waiting for the count to grow proves that the timer caused a new request; without it the
    // comparison below could pass before any second attempt was made.
    testing_support::pumpUntil([&] { return gets() > before && !state().busy; });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state().offlineSince, since) << "still offline since the first failure";
    site.offline = false;
    clock->advance(engine::seconds(5));
    testing_support::pumpUntil([&] { return !state().offlineSince; });
    EXPECT_FALSE(state().offlineSince);
    EXPECT_FALSE(controller->polling());

    // Several failures are queued because the client may retry a 500. With a single one, a retry
    // could fetch the good record and the refresh would succeed.
    for (int i = 0; i < 5; ++i) site.getReplies.push_back(Reply::json(500, Json::object({{"error", "boom"}})));
    settle(controller->refresh());
    ASSERT_TRUE(state().error);
    // rfind with position 0 tests for a prefix, so the wording that follows from the failure
    // itself is left open.
    EXPECT_EQ(state().error->rfind("Could not refresh site visit: ", 0), 0u);
    EXPECT_TRUE(state().record) << "the last record stays";
}

TEST_F(InspectionControllerTest, AudioInFlightPollsEveryFiveSeconds) {
    // One observation with audio pending is enough to start polling, although the network is fine.
    site.record()["entries"][0]["audioPending"] = true;
    auto controller = openLoaded();
    EXPECT_TRUE(controller->polling());
    const auto before = gets();
    clock->advance(engine::seconds(5));
    testing_support::pumpUntil([&] { return gets() == before + 1; });
    // The controller learns of the change only from its next GET, so one more five-second step is
    // needed before polling can stop.
    site.record()["entries"][0]["audioPending"] = false;
    clock->advance(engine::seconds(5));
    testing_support::pumpUntil([&] { return !controller->polling(); });
    EXPECT_FALSE(controller->polling());
}

TEST_F(InspectionControllerTest, AnOlderReplyNeverReplacesANewerRecord) {
    auto controller = openLoaded();
    // The refresh gets no answer for now and stays in flight while a newer change overtakes it.
    site.getReplies.push_back(Reply::never());
    auto slow = controller->refresh();
    ASSERT_TRUE(backend.waitForRequests(backend.requests().size()));
    // The action is accepted while the refresh is still waiting, so a pending refresh does not
    // count as busy here.
    EXPECT_TRUE(settle(controller->perform([controller]() -> engine::Future<void> {
        co_await controller->act("update_details",
                                 Json::object({{"fields", Json::array({"title"})}, {"title", "Renamed"}}));
    })));
    EXPECT_EQ(state().record->title, "Renamed");
    // Taken as a copy so that the late answer can carry another title without changing the
    // server's record.
    Json old = site.record();
    old["title"] = "Stale";
    // Only now does the first request get its answer. It arrives last but was asked before the
    // rename, so the title must stay "Renamed" and not become "Stale".
    backend.releasePending(Reply::json(200, old));
    settle(slow);
    EXPECT_EQ(state().record->title, "Renamed");
}

TEST_F(InspectionControllerTest, PerformRefusesWhileBusyAndShowsFailures) {
    auto controller = openLoaded();
    // Holds the first action open until the test completes it, which makes the busy period as long
    // as the checks need.
    engine::Completer<void> gate;
    auto first = controller->perform([gate] { return gate.future(); });
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(state().busy);
    bool ran = false;
    // A refused action is not queued for later: perform gives false and the function is never
    // called, which the ran flag shows.
    EXPECT_FALSE(settle(controller->perform([&]() -> engine::Future<void> {
        ran = true;
        co_return;
    })));
    EXPECT_FALSE(ran);
    gate.complete();
    EXPECT_TRUE(settle(first));
    EXPECT_FALSE(state().busy);
    EXPECT_FALSE(settle(controller->perform([]() -> engine::Future<void> {
        throw std::runtime_error("no signal");
        // Never reached, but it makes the lambda a coroutine, so the exception is raised inside
        // the coroutine and not in an ordinary function call.
        co_return;
    })));
    EXPECT_EQ(state().error, std::string("no signal"));
    EXPECT_FALSE(state().busy);
}

TEST_F(InspectionControllerTest, EditOfAChangedObservationShowsTheLatestAndReapplies) {
    auto controller = openLoaded();
    (*site.entryById("e1"))["updatedAt"] = "v2";
    (*site.entryById("e1"))["label"] = "Wall (theirs)";
    // The local copy still says v1 while the server holds v2, so this edit is refused. The result
    // is false, yet the outcome is reported as a conflict and not as an error.
    EXPECT_FALSE(settle(controller->patchEntry(entry("e1"), Json::object({{"label", "North wall"}}), "Renamed")));
    ASSERT_TRUE(state().conflict);
    EXPECT_EQ(state().conflict->message, std::string(InspectionController::conflictMessage));
    EXPECT_EQ(entry("e1").label, "Wall (theirs)");
    EXPECT_FALSE(state().error);
    // Sends the same change again with the version learned from the refusal. Only the label is
    // sent, so other fields changed elsewhere are not overwritten.
    settle(state().conflict->reapply());
    auto bodies = site.actionBodies("update_entry");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["expectedEntryUpdatedAt"], "v1");
    EXPECT_EQ(bodies[1]["expectedEntryUpdatedAt"], "v2");
    EXPECT_EQ(bodies[1]["entry"], Json::object({{"label", "North wall"}}));
    EXPECT_FALSE(state().conflict);
    ASSERT_TRUE(state().undo);
    EXPECT_EQ(state().undo->label, "Renamed");
    // Undo writes back the value noted at the first request, against the current version.
    settle(controller->runUndo());
    bodies = site.actionBodies("update_entry");
    // The three requests are the refused edit, the reapplied edit and the undo. The undo restores
    // "Wall" and not "Wall (theirs)", the label the server held just before the edit landed.
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[2]["entry"], Json::object({{"label", "Wall"}}));
}

TEST_F(InspectionControllerTest, UndoOffersLastEightSecondsAndCommitOnlyWhenUnused) {
    auto controller = openLoaded();
    EXPECT_TRUE(settle(controller->deleteEntry(entry("e1"))));
    ASSERT_TRUE(state().undo);
    EXPECT_EQ(state().undo->label, "Observation deleted");
    settle(controller->runUndo());
    // Compares the raw request text, so an additional field or another key order would fail as
    // well.
    EXPECT_EQ(site.actionTexts("restore_entry"), (std::vector<std::string>{R"({"action":"restore_entry","entryId":"e1"})"}));

    EXPECT_TRUE(settle(controller->deleteEntry(entry("e1"))));
    // The offer ends exactly at eight seconds on the virtual clock, with no request or user action
    // in between.
    clock->advance(engine::seconds(8));
    EXPECT_FALSE(state().undo);

    int commits = 0;
    // Stands for work put off while an undo is still possible. The counter shows whether and how
    // often it ran.
    auto commit = [&]() -> engine::Future<void> {
        ++commits;
        co_return;
    };
    controller->offerUndo(InspectionUndo{"Section removed", [] { return engine::makeReadyFuture(); }, commit, std::nullopt});
    settle(controller->runUndo());
    EXPECT_EQ(commits, 0) << "an undo that is used never commits";
    controller->offerUndo(InspectionUndo{"Section removed", [] { return engine::makeReadyFuture(); }, commit, std::nullopt});
    // An action that does nothing is enough: starting it closes the open offer, and the put-off
    // work runs once.
    settle(controller->perform([] { return engine::makeReadyFuture(); }));
    EXPECT_EQ(commits, 1) << "the next action commits the offer";
    controller->showNotice("Saved");
    EXPECT_EQ(state().notice, std::string("Saved"));
    clock->advance(engine::seconds(8));
    EXPECT_FALSE(state().notice);
}

TEST_F(InspectionControllerTest, ActionHelpersTable) {
    auto controller = openLoaded();
    // Unchanged details after trimming send nothing.
    EXPECT_TRUE(settle(controller->perform([controller] { return controller->updateDetails("  ", " Unit 4 "); })));
    // The blank briefing trims to nothing and " Unit 4 " trims to the stored title, so neither
    // field differs from the record.
    EXPECT_TRUE(site.actionBodies("update_details").empty());
    EXPECT_TRUE(settle(controller->perform([controller] { return controller->updateDetails("Dry day", "Unit 4"); })));
    // The title travels along unchanged, but fields names only the briefing, the one value that
    // differs.
    EXPECT_EQ(site.actionTexts("update_details"),
              (std::vector<std::string>{R"({"action":"update_details","fields":["briefing"],"title":"Unit 4","briefing":"Dry day"})"}));

    // Without a capture key, a new one is made and the entry filed under it comes back.
    std::optional<vondi::RecordEntry> filed;
    EXPECT_TRUE(settle(controller->perform([controller, &filed]() -> engine::Future<void> {
        filed = co_await controller->fileEntry(Json::object({{"text", "Mould"}}));
    })));
    ASSERT_TRUE(filed);
    // The request held only a text, so a key on the returned observation must have been made on
    // the way.
    ASSERT_TRUE(filed->captureKey);
    EXPECT_EQ(filed->captureKey->size(), 36u);
    EXPECT_EQ(filed->text, "Mould");

    // A section whose title the server changed: the last new one.
    Json withSections = site.record();
    withSections["sections"].push_back(Json::object({{"id", "s2"}, {"title", "Bathroom 1"}, {"position", 1}}));
    // The reply is scripted so that the title asked for, "Bathroom", appears nowhere in it. A
    // lookup by title would fail; s2 is found because s1 was there before the request and s2 was
    // not.
    site.actionReplies.push_back(Reply::json(200, withSections));
    std::optional<vondi::RecordSection> added;
    EXPECT_TRUE(settle(controller->perform([controller, &added]() -> engine::Future<void> {
        added = co_await controller->addSection(Json::object({{"title", "Bathroom"}}));
    })));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->id, "s2");
}

}  // namespace
