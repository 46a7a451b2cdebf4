// One task loaded by id and its field edits against a loopback backend.
#include "vondi_common/project_management/providers/issue_detail_provider.h"

#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/http_operations.h"
#include "testing/log_capture.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/models/issue_metadata.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/project_management/providers/my_tasks_provider.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// The tests build a provider container around a real HTTP client whose base URL points at an
// in-process backend. SetUp installs the routes, which answer from `stored` unless `forced` names
// a reply for that method and id. A test loads tasks through `load`, edits them through the
// entry's notifier, then compares the requests sent, the value held and how often watched
// providers changed. Those counts only mean something between two idle points, so tests pump until
// idle before taking a snapshot and again after the edit. The seeded fixture keeps this setup and
// swaps only the routes.
const std::string kDetail = "/go-api/pm/issues";

// A personal list that only counts its builds.
template <typename Base>
class CountedBuilds : public Base {
public:
    // The counter is shared with the fixture, so the count carries on whichever notifier instance
    // the container builds.
    explicit CountedBuilds(std::shared_ptr<int> builds) : builds_(std::move(builds)) {}

protected:
    engine::Future<std::vector<MyTask>> build() override {
        // Each build counts as one load of the list. The ready empty result sends no request, so
        // these lists add nothing to the backend's request log.
        ++*builds_;
        return engine::makeReadyFuture(std::vector<MyTask>{});
    }

private:
    std::shared_ptr<int> builds_;
};

// The service's tasks by id: GET answers one, PUT applies "set" and "remove"
// shallowly; a project list of them for the list family.
class IssueDetailProviderTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last: the container and the backend never outlive the
    // virtual clock.
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::unique_ptr<testing_support::HttpOperationLog> operations;
    std::shared_ptr<engine::ProviderContainer> container;
    std::map<std::string, Json> stored;
    // Looked up before `stored` and kept until replaced. `emplace` does not overwrite an existing
    // key, so a test that changes a reply needs `insert_or_assign`.
    std::map<std::string, Reply> forced;  // "METHOD id"
    // Checked after `forced` and before `stored` is touched, so a held PUT leaves the stored task
    // as it was.
    bool holdPuts = false;
    std::vector<engine::Subscription> keep;
    std::map<std::string, int> changes;  // per watched provider
    std::shared_ptr<int> myTasksBuilds = std::make_shared<int>(0);
    std::shared_ptr<int> todaysBuilds = std::make_shared<int>(0);

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // The base URL is set before the client is built and before any provider is read, so every
        // request of the test goes to the loopback backend.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // One callback serves both token arguments and always yields a token, so no session is
        // needed here.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        auto http = std::make_shared<HttpClientWrapper>(token, token, /*enableLogging=*/true);
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(http));
        options.overrides.push_back(myTasksProvider.overrideWith(
            [builds = myTasksBuilds] { return std::make_shared<CountedBuilds<MyTasksNotifier>>(builds); }));
        options.overrides.push_back(todaysTasksProvider.overrideWith(
            [builds = todaysBuilds] { return std::make_shared<CountedBuilds<TodaysTasksNotifier>>(builds); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        container->setUserScope("u1");
        operations = std::make_unique<testing_support::HttpOperationLog>();
        // Called from SetUp and not from a constructor, so the call reaches a derived fixture's
        // override with its members already built.
        serveTasks();
    }
    virtual void serveTasks() {
        for (const char* text : {R"({"id":"story","name":"Checkout","lineItemType":"STORY",
                                     "childLineItems":[{"id":"sub/1"}]})",
                                 R"({"id":"sub/1","name":"Card form","lineItemType":"TASK","priority":"LOW",
                                     "parentLineItem":{"id":"story"}})",
                                 R"({"id":"other","name":"Docs","lineItemType":"TASK"})"}) {
            Json task = Json::parse(text);
            // The key is the plain id. "sub/1" holds a slash on purpose: it must travel as one
            // encoded path segment and still be found here.
            stored[task["id"].get<std::string>()] = task;
        }
        backend.on("GET", kDetail + "/:id", [this](const LoggedRequest& request) {
            const std::string id = request.params.at("id");
            // A forced reply wins over a stored task. An id in neither map gets the 404 with a
            // message.
            if (auto it = forced.find("GET " + id); it != forced.end()) return it->second;
            if (auto it = stored.find(id); it != stored.end()) return Reply::json(200, it->second);
            return Reply::json(404, Json::object({{"message", "no such task"}}));
        });
        backend.on("PUT", kDetail + "/:id", [this](const LoggedRequest& request) {
            const std::string id = request.params.at("id");
            if (auto it = forced.find("PUT " + id); it != forced.end()) return it->second;
            if (holdPuts) return Reply::never();
            // `at` throws for an id that is not stored, so a test that sends a PUT needs a stored
            // id or a forced reply.
            Json& task = stored.at(id);
            const Json body = Json::parse(request.body);
            if (const Json* remove = body.findMember("remove")) {
                // Erases the whole member whatever value is listed: removing "assignedUser" with
                // one user in it drops the full assignee list. Removal runs before "set", so a key
                // named in both ends with the new value.
                for (const auto& member : remove->items()) task.erase(member.key());
            }
            for (const auto& member : body["set"].items()) task[member.key()] = member.value();
            return Reply::json(200, task);
        });
        backend.on("GET", "/go-api/pm/projects/p/issues", [this](const LoggedRequest&) {
            Json list = Json::array();
            // The map is sorted by id, so the project list comes back as other, story, sub/1.
            for (const auto& [id, task] : stored) list.push_back(task);
            return Reply::json(200, list);
        });
    }
    void TearDown() override {
        // Subscriptions go first because their callbacks write to this fixture. The container is
        // disposed next, and pumping then lets work already queued finish while the backend and
        // clock still exist.
        keep.clear();
        container->dispose();
        testing_support::pumpUntilIdle();
        operations.reset();
        Config::resetForTesting();
    }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        // A failed future comes out as a thrown exception, which the 404 and TypeError checks rely
        // on.
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    LineItemPtr load(const std::string& id) { return settle(container->read(issueDetailProvider(id).future())); }
    std::shared_ptr<IssueDetailNotifier> notifier(const std::string& id) {
        return container->read(issueDetailProvider(id).notifier());
    }
    LineItemPtr held(const std::string& id) {
        // Gives nullptr both when the entry has no value yet and when it holds a null task after
        // an empty reply.
        const LineItemPtr* task = container->read(issueDetailProvider(id)).valueOrNull();
        return task ? *task : nullptr;
    }
    template <typename L>
    void count(const std::string& name, const L& listenable) {
        // Counts every notification, loading states included. The name is copied into the callback
        // because the argument may be a temporary.
        keep.push_back(container->listen(listenable, [this, name](const auto&) { ++changes[name]; }));
    }
    std::vector<LoggedRequest> puts() const {
        std::vector<LoggedRequest> out;
        for (const auto& request : backend.requests()) {
            if (request.method == "PUT") out.push_back(request);
        }
        return out;
    }
};

}  // namespace

TEST_F(IssueDetailProviderTest, BuildsFromAnObjectAnEmptyReplyOrAnError) {
    const LineItemPtr story = load("story");
    ASSERT_TRUE(story);
    EXPECT_EQ(story->name, "Checkout");
    EXPECT_EQ(backend.requests().back().path, kDetail + "/story");

    forced.emplace("GET gone", Reply::empty(200));
    EXPECT_EQ(load("gone"), nullptr);

    std::optional<std::string> code;
    try {
        load("missing");
    } catch (const ApiError& e) {
        // Stays empty if nothing is thrown, so the comparison below fails instead of passing
        // unnoticed.
        code = e.code();
    }
    EXPECT_EQ(code, "HTTP_404");

    forced.emplace("GET list", Reply::json(200, Json::array()));
    // A list is valid JSON but not one task, so it must fail and not be taken as an empty result.
    EXPECT_THROW(load("list"), TypeError);
    EXPECT_EQ(operations->operations().front(), "getPMIssueDetail");
}

TEST_F(IssueDetailProviderTest, RefreshOfAnUnchangedTaskStillReachesWatchers) {
    load("other");
    count("other", issueDetailProvider("other"));
    // The notifications of the first load must be over before the count is copied, or they would
    // be added to the refresh.
    testing_support::pumpUntilIdle();
    const int before = changes["other"];
    const auto loaded = backend.requests().size();
    settle(notifier("other")->refresh());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(changes["other"], before + 1);  // one change: no loading state in between
    EXPECT_EQ(backend.requests().size(), loaded + 1);

    forced.emplace("GET other", Reply::json(500, Json::object({{"message", "down"}})));
    // The refresh future itself completes normally on a 500, or `settle` would throw here. The
    // failure is found in the provider's state.
    settle(notifier("other")->refresh());
    EXPECT_TRUE(container->read(issueDetailProvider("other")).hasError());
}

TEST_F(IssueDetailProviderTest, AnEditWhileLoadingSendsNothing) {
    // Holding starts before anything watches the entry, so its first GET is caught and the entry
    // stays loading.
    backend.holdAnswers("GET", kDetail + "/:id");
    count("story", issueDetailProvider("story"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    settle(notifier("story")->updateField(Json::object({{"name", "X"}})));
    EXPECT_TRUE(puts().empty());
    // Holding stops before the release, so the later GET for "gone" is answered at once.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return held("story") != nullptr; }));
    EXPECT_EQ(held("story")->name, "Checkout");

    // The second way to have nothing to edit: the load succeeded, but the value is null.
    forced.emplace("GET gone", Reply::empty(200));
    load("gone");
    settle(notifier("gone")->updateField(Json::object({{"name", "X"}})));
    EXPECT_TRUE(puts().empty());
}

TEST_F(IssueDetailProviderTest, EditsSendTheirBodyHoldTheReplyAndReloadWhatShowsTheTask) {
    load("story");
    // The sub-task needs its own loaded entry, since an edit on an entry without a task sends
    // nothing.
    load("sub/1");
    load("other");
    count("list", issueProvider("p"));
    count("story", issueDetailProvider("story"));
    count("other", issueDetailProvider("other"));
    settle(container->read(issueProvider("p").future()));
    testing_support::pumpUntilIdle();

    struct Case {
        const char* name;
        const char* taskId;
        Json set;
        std::optional<Json> remove;
        const char* body;
        // Which watched providers change: the list, the parent story, the unrelated task, both personal lists.
        bool list, story, other, personal;
    };
    // The sub-task names "story" as its parent, so its edits also change the story entry; "other"
    // has no parent. Priority, status and assignees reach the personal lists, while a name or the
    // dates do not. In the second case timeStart is set and timeEnd removed: the list and the
    // story change, and both build counters stay put.
    const std::vector<Case> cases = {
        {"priority of a sub-task", "sub/1", Json::object({{"priority", "HIGH"}}), std::nullopt,
         R"({"set":{"priority":"HIGH"}})", true, true, false, true},
        {"dates of a sub-task", "sub/1", Json::object({{"timeStart", "2026-03-02"}}),
         Json::object({{"timeEnd", true}}), R"({"set":{"timeStart":"2026-03-02"},"remove":{"timeEnd":true}})", true,
         true, false, false},
        {"a top-level task", "other", Json::object({{"name", "Docs v2"}}), std::nullopt,
         R"({"set":{"name":"Docs v2"}})", true, false, true, false},
        {"status of a top-level task", "other", Json::object({{"status", "TODAY_ACTIVE"}}), std::nullopt,
         R"({"set":{"status":"TODAY_ACTIVE"}})", true, false, true, true},
        {"assignees taken off", "other", Json::object(), Json::parse(R"({"assignedUser":[{"id":"u1"}]})"),
         R"({"set":{},"remove":{"assignedUser":[{"id":"u1"}]}})", true, false, true, true},
    };
    // Watching makes both lists build. The pump at the top of the loop absorbs these first builds
    // before the counters are copied.
    keep.push_back(container->listen(myTasksProvider, [](const auto&) {}));
    keep.push_back(container->listen(todaysTasksProvider, [](const auto&) {}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::pumpUntilIdle();
        // A full copy taken at idle. Later increments go to `changes` only, so each case is
        // measured alone although the provider entries carry over between cases.
        std::map<std::string, int> before = changes;
        const int myTasksBefore = *myTasksBuilds;
        const int todaysBefore = *todaysBuilds;
        const std::size_t sent = puts().size();
        settle(notifier(c.taskId)->updateField(c.set, c.remove));
        testing_support::pumpUntilIdle();
        // Waits for the list's new fetch, so its change is counted in this case and not in the
        // next one.
        settle(container->read(issueProvider("p").future()));
        testing_support::pumpUntilIdle();
        ASSERT_EQ(puts().size(), sent + 1);
        // One side must be a std::string, because two char pointers would compare by address. The
        // slash in the id has to appear as %2F.
        EXPECT_EQ(puts().back().path, c.taskId == std::string("sub/1") ? kDetail + "/sub%2F1" : kDetail + "/other");
        EXPECT_EQ(puts().back().body, c.body);
        // Compares with "greater than" because one reload may notify more than once, for instance
        // loading and then the value.
        EXPECT_EQ(changes["list"] > before["list"], c.list);
        EXPECT_EQ(changes["story"] > before["story"], c.story);
        // The unrelated entry changes only when it is the one edited.
        EXPECT_EQ(changes["other"] > before["other"], c.other);
        EXPECT_EQ(*myTasksBuilds > myTasksBefore, c.personal);
        EXPECT_EQ(*todaysBuilds > todaysBefore, c.personal);
    }
    // The edits build on each other: the priority from the first case survives the dates edit, and
    // the name survives the status and assignee edits.
    EXPECT_EQ(held("sub/1")->priority, "HIGH");
    EXPECT_EQ(held("other")->name, "Docs v2");
    EXPECT_NE(std::find(operations->operations().begin(), operations->operations().end(), "updatePMIssueDetail"),
              operations->operations().end());
}

TEST_F(IssueDetailProviderTest, AFailedEditChangesAndReloadsNothing) {
    load("sub/1");
    count("list", issueProvider("p"));
    count("story", issueDetailProvider("story"));
    settle(container->read(issueProvider("p").future()));
    testing_support::pumpUntilIdle();
    // Taken once before the loop, so a stray notification after any of the three failures breaks
    // the comparison.
    const std::map<std::string, int> before = changes;
    const std::vector<std::pair<const char*, Reply>> failures = {
        {"server error", Reply::json(500, Json::object({{"message", "down"}}))},
        {"empty body", Reply::empty(200)},
        {"a list", Reply::json(200, Json::array())},
    };
    for (const auto& [name, reply] : failures) {
        SCOPED_TRACE(name);
        // Replaces the reply of the previous round; `emplace` would keep the server error for all
        // three.
        forced.insert_or_assign("PUT sub/1", reply);
        const std::string failure = testing_support::settledFailureText(
            *clock, notifier("sub/1")->updateField(Json::object({{"name", "X"}})));
        EXPECT_FALSE(failure.empty());
        testing_support::pumpUntilIdle();
        EXPECT_EQ(held("sub/1")->name, "Card form");
        EXPECT_EQ(changes, before);
    }
}

TEST_F(IssueDetailProviderTest, TheLaterReplyWins) {
    load("other");
    // Set after the load. Only PUTs wait, so both edits start from a loaded task.
    holdPuts = true;
    auto first = notifier("other")->updateField(Json::object({{"name", "First"}}));
    auto second = notifier("other")->updateField(Json::object({{"name", "Second"}}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));
    // Picks the waiting request by the name in its body, so the replies can arrive in the opposite
    // order to the edits. Sent First then Second, answered Second then First, the entry ends on
    // "First".
    auto answer = [&](const char* name) {
        ASSERT_TRUE(backend.releaseOldestPending(
            [&](const LoggedRequest& request) { return request.body.find(name) != std::string::npos; },
            Reply::json(200, Json::object({{"id", "other"}, {"name", name}}))));
        testing_support::pumpUntilIdle();
    };
    answer("Second");
    settle(second);
    answer("First");
    settle(first);
    EXPECT_EQ(held("other")->name, "First");
}

namespace {

// The loopback service's seeded tasks by id, as run-fakes serves them.
class SeededIssueDetail : public IssueDetailProviderTest {
protected:
    testing_support::FakeEstate estate = testing_support::FakeEstate::seeded();

    // Installs the estate's routes in place of the base ones, so `stored` and `forced` have no
    // effect in this fixture.
    void serveTasks() override { testing_support::addProjectTaskRoutes(backend, estate, false); }
};

}  // namespace

TEST_F(SeededIssueDetail, ServesBlocksAFullSubtreeAndKeepsEdits) {
    const LineItemPtr story = load("pt-story-soft-strip");
    ASSERT_TRUE(story);
    const IssueMetadata storyFields = IssueMetadata::parse(story->description);
    EXPECT_EQ(storyFields.userStoryAs, "site manager");
    EXPECT_EQ(storyFields.acceptanceCriteria.size(), 3u);
    EXPECT_EQ(IssueMetadata::stripMeta(story->description), "Strip levels 1 to 3 back to slab ahead of first fix.");
    // Its three tasks, two done, come in full.
    EXPECT_EQ(IssueRollup::of(*story), (IssueRollup{3, 2}));
    EXPECT_EQ(IssueMetadata::parse(load("pt-bug-leak")->description).severity, "HIGH");
    EXPECT_EQ(IssueMetadata::parse(load("pt-epic-strip")->description).epicColorArgb, 4294198070);
    EXPECT_TRUE(IssueMetadata::parse(load("pt-sprint-12")->description).sprintGoal);
    {
        // Captures only inside this block. A description that cannot be parsed gives default
        // metadata and a log line, not an exception.
        testing_support::LogCapture logs;
        EXPECT_EQ(IssueMetadata::parse(load("pt-bug-door-sizes")->description), IssueMetadata{});
        EXPECT_NE(logs.all().find("IssueMetadata.parse failed: "), std::string::npos);
    }

    IssueMetadata changed = storyFields;
    changed.acceptanceCriteria[2].done = true;
    // The fields are embedded into the stripped text, so the old block is replaced and not kept
    // beside the new one.
    const std::string saved = changed.embed(IssueMetadata::stripMeta(story->description));
    settle(notifier("pt-story-soft-strip")->updateField(Json::object({{"description", saved}})));
    // Without this, `load` could return the reply the entry already holds. The new fetch proves
    // that the service kept the edit.
    container->invalidate(issueDetailProvider("pt-story-soft-strip"));
    EXPECT_EQ(IssueMetadata::parse(load("pt-story-soft-strip")->description), changed);
}
