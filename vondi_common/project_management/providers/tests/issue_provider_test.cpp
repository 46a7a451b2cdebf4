// The project task list and its writes against a loopback backend.
#include "vondi_common/project_management/providers/issue_provider.h"

#include "engine/state/scopes.h"
#include "testing/http_operations.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/providers/my_tasks_provider.h"
#include "vondi_common/project_management/providers/ovrin_attention_provider.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

// The tests sign a user in through the session fixture, load one project's tasks and send writes
// through the list's notifier. The backend keeps the tasks in `stored` and changes them as the
// writes arrive, so a new fetch shows their effect, while `forced` and `holdPuts` stand in for
// failures and slow replies. Tests compare three things: the requests sent, the list held by the
// provider and the task objects the caller passed in. Effects on the attention state and personal
// lists are measured as differences between idle points, with the watchers set up first. The last
// test builds its own container and checks only operation names.
const std::string kProject = "p/1";
// The project id contains a slash, so every path has to carry it as %2F.
const std::string kIssues = "/go-api/pm/projects/p%2F1/issues";

std::vector<std::string> idsOf(const std::vector<LineItemPtr>& tasks) {
    std::vector<std::string> ids;
    for (const auto& t : tasks) ids.push_back(t->id);
    return ids;
}

// Returns the list's own pointer and not a copy, so a test sees changes a write makes to that
// object. Null when no task has the id.
LineItemPtr find(const std::vector<LineItemPtr>& tasks, const std::string& id) {
    for (const auto& t : tasks) {
        if (t->id == id) return t;
    }
    return nullptr;
}

// The service's tasks of one project: GET lists them, POST adds, PUT applies
// "set" and "remove" shallowly and answers the task, DELETE drops it.
class IssueProviderTest : public SessionTest {
protected:
    // A vector keeps the order of arrival: a created task is listed last, which the order checks
    // depend on.
    std::vector<Json> stored;
    // Numbers the ids of created tasks, starting at "new-1". A forced POST reply does not advance
    // it.
    int created = 0;
    std::vector<engine::Subscription> keep;
    int attentionCalls = 0;
    // "METHOD id" (or "GET"): answered with this while set, retries included.
    std::map<std::string, Reply> forced;
    // PUTs wait for the test to answer them (releaseOldestPending).
    bool holdPuts = false;

    void SetUp() override {
        SessionTest::SetUp();
        // Default task dates are calendar days, so the zone is fixed to keep the expected strings
        // the same on every machine.
        DateTime::setLocalTimeZoneForTesting("UTC");
        // Links the sign-in email to the user id that a created task carries as its assignee.
        knowUser("u-ann", "ann@example.com");
        // Three details matter. "c" names the epic as its parent although the epic's children list
        // only a and b. The keys 1000 and 1001 leave no whole number between them, so a drop there
        // forces a renumber. "top" has no parent, so moving it under the epic also needs a parent
        // write.
        stored = {
            Json::parse(R"({"id":"epic","name":"Fit-out","lineItemType":"EPIC","orderKey":1000,
                            "childLineItems":[{"id":"a"},{"id":"b"}]})"),
            Json::parse(R"({"id":"a","name":"Strip","orderKey":1000,"parentLineItem":{"id":"epic"}})"),
            Json::parse(R"({"id":"b","name":"Paint","orderKey":1001,"parentLineItem":{"id":"epic"}})"),
            Json::parse(R"({"id":"c","name":"Snag","orderKey":3000,"parentLineItem":{"id":"epic"}})"),
            Json::parse(R"({"id":"top","name":"Handover","orderKey":5000})"),
        };
        backend.on("GET", kIssues, [this](const LoggedRequest&) {
            if (auto it = forced.find("GET"); it != forced.end()) return it->second;
            return Reply::json(200, listJson());
        });
        backend.on("POST", kIssues, [this](const LoggedRequest& request) {
            if (auto it = forced.find("POST"); it != forced.end()) return it->second;
            Json task = Json::parse(request.body);
            task["id"] = "new-" + std::to_string(++created);
            // The stored task is the request body plus an id, so the reply reflects exactly what
            // the client sent.
            stored.push_back(task);
            return Reply::json(201, task);
        });
        backend.on("PUT", kIssues + "/:id", [this](const LoggedRequest& request) {
            if (auto it = forced.find("PUT " + request.params.at("id")); it != forced.end()) return it->second;
            // The request stays pending and `stored` is untouched; the test later supplies the
            // reply itself.
            if (holdPuts) return Reply::never();
            Json body = Json::parse(request.body);
            for (Json& task : stored) {
                if (task["id"] != request.params.at("id")) continue;
                // Removal has to come before "set". A move sends parentLineItem in both, as in set
                // epic and remove top; the other order would erase the new parent.
                if (body.contains("remove")) {
                    for (const auto& member : body["remove"].items()) task.erase(member.key());
                }
                if (body.contains("set")) {
                    for (const auto& member : body["set"].items()) task[member.key()] = member.value();
                }
                return Reply::json(200, task);
            }
            return Reply::json(404, Json::object({{"error", "no such task"}}));
        });
        backend.on("DELETE", kIssues + "/:id", [this](const LoggedRequest& request) {
            if (auto it = forced.find("DELETE " + request.params.at("id")); it != forced.end()) return it->second;
            // Drops the one task only. Tasks that name it as parent stay in the list.
            std::erase_if(stored, [&](const Json& task) { return task["id"] == request.params.at("id"); });
            return Reply::empty(204);
        });
    }
    void TearDown() override {
        // The callbacks capture this fixture, so they are dropped before the base class tears the
        // session down.
        keep.clear();
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
        SessionTest::TearDown();
    }

    Json listJson() const {
        Json list = Json::array();
        for (const Json& task : stored) list.push_back(task);
        return list;
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }

    // The empty callback is enough: listening starts the load without the test waiting for it,
    // which the held and failed first loads need.
    void watchList() { keep.push_back(container->listen(issueProvider(kProject), [](const auto&) {})); }

    std::shared_ptr<IssueNotifier> notifier() { return container->read(issueProvider(kProject).notifier()); }
    std::vector<LineItemPtr> load() { return settle(container->read(issueProvider(kProject).future())); }
    // Points into the provider's current state, so tests call it again after a write instead of
    // keeping the pointer. Null while no list has loaded.
    const std::vector<LineItemPtr>* current() { return container->read(issueProvider(kProject)).valueOrNull(); }

    // Counts the attention family's changes: a rebuild after invalidation shows as two.
    void watchAttention() {
        keep.push_back(container->listen(ovrinAttentionProvider({std::nullopt, "today"}),
                                         [this](const auto&) { ++attentionCalls; }));
        // Lets the first load finish, so its notifications are not counted against a later write.
        testing_support::pumpUntilIdle();
    }
    int attentionRebuildsAfter(const std::function<void()>& write) {
        testing_support::pumpUntilIdle();
        const int before = attentionCalls;
        write();
        testing_support::pumpUntilIdle();
        // The result is a number of notifications, not of rebuilds, so callers only check it
        // against zero.
        return attentionCalls - before;
    }

    // Both personal lists watched, over the one project.
    void watchPersonalLists() {
        // Both personal lists start from the user's projects. With a single project, each fetch of
        // its tasks appears as a GET on the one path counted below.
        backend.on("GET", "/go-api/pm/projects",
                   Reply::json(200, Json::parse(R"([{"id":"p/1","status":"IN_PROGRESS"}])")));
        keep.push_back(container->listen(myTasksProvider, [](const auto&) {}));
        keep.push_back(container->listen(todaysTasksProvider, [](const auto&) {}));
        settle(container->read(myTasksProvider.future()));
        settle(container->read(todaysTasksProvider.future()));
        testing_support::pumpUntilIdle();
    }
    // The task list requests the write set off: 3 when both personal lists
    // fetch again (one for my tasks, two for today's), 0 when neither does.
    std::size_t personalFetchesAfter(const std::function<void()>& write) {
        // Counts all GETs on the project's task path, so it only fits writes that do not make the
        // project list itself fetch again. An update to a loaded list qualifies: the cases without
        // a refresh give exactly 0.
        const std::size_t before = requests("GET", kIssues).size();
        write();
        testing_support::pumpUntilIdle();
        // Waits for both lists to hold a value again, so that every fetch set off by the write has
        // been sent before the count.
        settle(container->read(myTasksProvider.future()));
        settle(container->read(todaysTasksProvider.future()));
        testing_support::pumpUntilIdle();
        return requests("GET", kIssues).size() - before;
    }

    std::vector<LoggedRequest> writes() const {
        std::vector<LoggedRequest> out;
        for (const auto& request : backend.requests()) {
            // `rfind` with position 0 tests for a prefix. It matches both the POST to the
            // collection and the PUT or DELETE of a single task.
            if (request.path.rfind(kIssues, 0) == 0 && request.method != "GET") out.push_back(request);
        }
        return out;
    }

    // What a write failed with: the error's kind and text.
    template <typename T>
    std::string failureKind(const engine::Future<T>& work) {
        // The specific types are caught before std::exception, which would otherwise take them all
        // and hide the kind. A write that succeeds gives "none", so a missing failure also breaks
        // the callers' checks.
        try {
            settle(work);
        } catch (const TypeError& e) {
            return std::string("TypeError: ") + e.what();
        } catch (const ServerError& e) {
            return std::string("ServerError: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return "none";
    }

    AssessmentPtr project() {
        auto p = std::make_shared<Assessment>();
        p->id = kProject;
        return p;
    }
};

}  // namespace

TEST_F(IssueProviderTest, LoadsTheFlatListAndCreatesWithTodayAndTheSignedInUser) {
    signInAnn();
    auto tasks = load();
    EXPECT_EQ(idsOf(tasks), (std::vector<std::string>{"epic", "a", "b", "c", "top"}));
    // Kept as the caller's parent object, to show afterwards that a create does not touch its
    // children.
    const auto epic = tasks[0];
    watchAttention();

    LineItemPtr made;
    EXPECT_GT(attentionRebuildsAfter([&] {
                  // No dates are passed, so the defaults apply: the virtual clock stands at
                  // 2026-01-01 and the end falls seven days later, on 2026-01-08.
                  made = settle(notifier()->createIssue("TASK", "Fix door", epic, project(), std::nullopt, std::nullopt));
              }),
              0);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    // The assignee is the user id "u-ann", not the account name "cognito-ann" used to sign in.
    EXPECT_EQ(writes()[0].body, R"({"name":"Fix door","lineItemType":"TASK","status":"BACKLOG",)"
                                R"("assignedUser":[{"id":"u-ann"}],"timeStart":"2026-01-01","timeEnd":"2026-01-08",)"
                                R"("parentLineItem":{"id":"epic"}})");
    EXPECT_EQ(made->id, "new-1");
    // Appended; the parent's children are left to the next fetch.
    EXPECT_EQ(idsOf(*current()), (std::vector<std::string>{"epic", "a", "b", "c", "top", "new-1"}));
    EXPECT_EQ(epic->childLineItems.size(), 2u);
}

TEST_F(IssueProviderTest, UpdatesRefreshTheCallersTaskReplaceTheEntryAndInvalidateByKey) {
    signInAnn();
    auto tasks = load();
    watchAttention();
    const LineItemPtr top = find(tasks, "top");
    // A separate object with the same id. The write must update this copy and also the list entry,
    // which it has to find by id.
    const auto held = std::make_shared<LineItem>(*top);  // a detail view's own copy

    settle(notifier()->updateIssue(held, Json::object({{"name", "Handover pack"}})));
    settle(notifier()->updateIssue(held, Json::object(), Json::parse(R"({"priority":"HIGH"})")));
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[0].path, kIssues + "/top");
    EXPECT_EQ(writes()[0].body, R"({"set":{"name":"Handover pack"}})");
    // "set" is sent even when it is empty; "remove" is left out when the caller gives none, as the
    // first write shows.
    EXPECT_EQ(writes()[1].body, R"({"set":{},"remove":{"priority":"HIGH"}})");
    EXPECT_EQ(held->name, "Handover pack");
    EXPECT_EQ(idsOf(*current()), (std::vector<std::string>{"epic", "a", "b", "c", "top"}));
    EXPECT_EQ((*current())[4]->name, "Handover pack");

    // The attention state and both personal lists follow one rule here.
    watchPersonalLists();
    struct Case {
        const char* set;
        const char* remove;
        bool refreshes;
    };
    // A refresh depends on which fields are named, in either part of the write. Here status,
    // priority and timeEnd refresh, whether set or removed; the other fields do not. A null
    // `remove` means that no such part is passed.
    const std::vector<Case> cases = {
        {R"({"name":"N"})", nullptr, false},
        {R"({"status":"BLOCKED"})", nullptr, true},
        {R"({})", R"({"priority":"HIGH"})", true},
        {R"({"timeEnd":"2026-02-01"})", nullptr, true},
        {R"({"orderKey":7})", nullptr, false},
        {R"({"description":"d"})", nullptr, false},
        {R"({"durationDays":3})", nullptr, false},
        {R"({"customFieldValues":"{}"})", nullptr, false},
        {R"({"dependencyLineItems":[{"id":"a"}]})", nullptr, false},
        {R"({"workflowStatusId":"w"})", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        std::optional<Json> remove;
        if (c.remove) remove = Json::parse(c.remove);
        std::size_t personal = 0;
        // The two measurements are nested around a single write, so both results describe the same
        // request.
        const int rebuilds = attentionRebuildsAfter([&] {
            personal = personalFetchesAfter(
                [&] { settle(notifier()->updateIssue(find(*current(), "top"), Json::parse(c.set), remove)); });
        });
        EXPECT_EQ(rebuilds > 0, c.refreshes);
        // Exact counts: 3 shows that each list fetched once for this write, and 0 that neither
        // did.
        EXPECT_EQ(personal, c.refreshes ? 3u : 0u);
    }

    // Moves: a key write alone refreshes neither list; a parent move after a
    // reorder, and a reparent, refresh both.
    EXPECT_EQ(personalFetchesAfter([&] {
                  // Both tasks are under the epic, so only order keys are written, however many
                  // tasks need a new one.
                  settle(notifier()->reorderIssue(find(*current(), "c"), find(*current(), "a"),
                                                  IssueDropPosition::below));
              }),
              0u);
    EXPECT_EQ(personalFetchesAfter([&] {
                  // "top" has no parent and "c" is under the epic, so this drop ends with a parent
                  // write. The total of 3 shows that the key write before it added no refresh of
                  // its own.
                  settle(notifier()->reorderIssue(find(*current(), "top"), find(*current(), "c"),
                                                  IssueDropPosition::below));
              }),
              3u);
    EXPECT_EQ(personalFetchesAfter(
                  [&] { settle(notifier()->reparentIssue(find(*current(), "top"), find(*current(), "a"))); }),
              3u);
}

TEST_F(IssueProviderTest, ReorderWritesKeysThenMovesTheParentAndStopsAtAFailure) {
    signInAnn();
    auto tasks = load();
    // "top" dropped above "b" (1000 | 1001): a renumber, whose second write fails.
    forced.emplace("PUT b", Reply::json(500, Json::object({{"message", "down"}})));
    // The epic's children become a, top, b, c with keys 1000, 2000, 3000 and 4000. "a" already has
    // its key and is skipped, "top" is written, and the write of "b" fails, which ends the
    // reorder.
    const std::string failure =
        failureOf(notifier()->reorderIssue(find(tasks, "top"), find(tasks, "b"), IssueDropPosition::above));
    EXPECT_NE(failure.find("down"), std::string::npos) << failure;
    // A set folds repeated sends of the failing write into one entry and ignores the order of the
    // requests.
    std::set<std::string> paths;
    for (const auto& request : writes()) paths.insert(request.path + " " + request.body);
    EXPECT_EQ(paths, (std::set<std::string>{kIssues + R"(/top {"set":{"orderKey":2000}})",
                                            kIssues + R"(/b {"set":{"orderKey":3000}})"}));
    // The first write stands; "c" and the parent move were not sent.
    EXPECT_EQ(find(*current(), "top")->orderKey, 2000);
    EXPECT_FALSE(find(*current(), "top")->parentLineItem);
    forced.clear();

    // Room beside the last sibling: one key, then the move with "set" and "remove".
    stored.push_back(Json::parse(R"({"id":"sub","orderKey":1000,"parentLineItem":{"id":"top"}})"));
    // The task was put straight into `stored`, so the provider only learns of it through a new
    // fetch.
    settle(notifier()->refresh());
    const auto before = writes().size();
    const LineItemPtr sub = find(*current(), "sub");
    // "c" is the last child with key 3000, so the new key is 3000 + 1000 = 4000 and no sibling has
    // to be rewritten.
    settle(notifier()->reorderIssue(sub, find(*current(), "c"), IssueDropPosition::below));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].path, kIssues + "/sub");
    EXPECT_EQ(sent[before].body, R"({"set":{"orderKey":4000}})");
    EXPECT_EQ(sent[before + 1].path, kIssues + "/sub");
    EXPECT_EQ(sent[before + 1].body,
              R"({"set":{"parentLineItem":{"id":"epic"}},"remove":{"parentLineItem":{"id":"top"}}})");
    ASSERT_TRUE(find(*current(), "sub")->parentLineItem);
    EXPECT_EQ(find(*current(), "sub")->parentLineItem->id, "epic");
    // The caller's own object takes both replies too: first the new key, then the new parent.
    EXPECT_EQ(sub->orderKey, 4000);
    ASSERT_TRUE(sub->parentLineItem);
    EXPECT_EQ(sub->parentLineItem->id, "epic");
}

TEST_F(IssueProviderTest, ReparentRebuildsTheChildrenAndDeleteLeavesThem) {
    signInAnn();
    auto tasks = load();
    const LineItemPtr epic = find(tasks, "epic");
    const LineItemPtr top = find(tasks, "top");
    // Prepares the duplicate case: "top" already lists "a" before "a" is moved there.
    top->childLineItems.push_back(std::make_shared<LineItem>("a"));  // already listed: not added twice

    settle(notifier()->reparentIssue(find(tasks, "a"), top));
    EXPECT_EQ(writes().back().body,
              R"({"set":{"parentLineItem":{"id":"top"}},"remove":{"parentLineItem":{"id":"epic"}}})");
    EXPECT_EQ(find(*current(), "a")->parentLineItem->id, "top");
    // The old and the new parent are changed in memory by the same call. "a" leaves the epic's
    // children, and no fetch is needed to see it.
    EXPECT_EQ(idsOf(epic->childLineItems), std::vector<std::string>{"b"});
    EXPECT_EQ(idsOf(top->childLineItems), std::vector<std::string>{"a"});
    settle(notifier()->reparentIssue(find(*current(), "b"), top));
    EXPECT_EQ(idsOf(top->childLineItems), (std::vector<std::string>{"a", "b"}));
    // A reparent does not choose a new position, so the order key is carried over unchanged.
    EXPECT_EQ(find(*current(), "b")->orderKey, 1001);

    watchAttention();
    // By now "a" and "b" both name "top" as their parent, which makes this the delete of a task
    // with children.
    EXPECT_GT(attentionRebuildsAfter([&] { settle(notifier()->deleteIssue(top)); }), 0);
    EXPECT_EQ(writes().back().method, "DELETE");
    EXPECT_EQ(writes().back().path, kIssues + "/top");
    // Its children stay.
    EXPECT_EQ(idsOf(*current()), (std::vector<std::string>{"epic", "a", "b", "c"}));
}

TEST_F(IssueProviderTest, FailedWritesChangeNothing) {
    signInAnn();
    auto tasks = load();
    const LineItemPtr a = find(tasks, "a");
    struct Case {
        const char* name;
        Reply reply;
        const char* failure;
    };
    // The expected text is a prefix. For a 200 reply that is not one task, only the error's kind
    // is fixed and its wording stays free.
    const std::vector<Case> cases = {
        {"server error", Reply::json(500, Json::object({{"message", "down"}})), "ServerError: ServerError: down"},
        {"empty body", Reply::empty(200), "TypeError"},
        {"a list", Reply::json(200, Json::array()), "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned anew in each round, so no earlier reply remains. "PUT a" covers both the update
        // and the reparent, since both write to the same path.
        forced = {{"PUT a", c.reply}, {"POST", c.reply}};
        const std::string update = failureKind(notifier()->updateIssue(a, Json::object({{"name", "X"}})));
        EXPECT_EQ(update.rfind(c.failure, 0), 0u) << update;
        const std::string reparent = failureKind(notifier()->reparentIssue(a, find(tasks, "top")));
        EXPECT_EQ(reparent.rfind(c.failure, 0), 0u) << reparent;
        const std::string create =
            failureKind(notifier()->createIssue("TASK", "X", nullptr, project(), std::nullopt, std::nullopt));
        EXPECT_EQ(create.rfind(c.failure, 0), 0u) << create;
        // Checked on the object itself, because a change made in place would not show up in the
        // list comparison below.
        EXPECT_EQ(a->name, "Strip");
        EXPECT_EQ(a->parentLineItem->id, "epic");
        // Compares shared pointers, so the list must still hold the very same objects in the same
        // order.
        EXPECT_EQ(*current(), tasks);
    }
    forced = {{"DELETE a", Reply::json(500, Json::object({{"message", "down"}}))}};
    EXPECT_EQ(failureKind(notifier()->deleteIssue(a)).rfind("ServerError: ServerError: down", 0), 0u);
    EXPECT_EQ(*current(), tasks);
}

TEST_F(IssueProviderTest, ACreateWhileTheFirstLoadIsHeldFetchesTheServersList) {
    signInAnn();
    backend.holdAnswers("GET", kIssues);
    watchList();
    // The first load must have reached the backend before the create is sent; otherwise the write
    // would not overlap with it.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    settle(notifier()->createIssue("BUG", "Leak", nullptr, project(), std::nullopt, std::nullopt));
    EXPECT_EQ(current(), nullptr);  // still loading: no list of the one new task
    // Holding ends before the release, so the fetch that follows the create is answered directly.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    // Five seeded tasks plus the new one. The held first request and the fetch set off by the
    // create make up the two GETs checked below.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return current() && current()->size() == 6u; }));
    EXPECT_EQ(current()->back()->name, "Leak");
    EXPECT_EQ(requests("GET", kIssues).size(), 2u);
}

TEST_F(IssueProviderTest, AWriteAfterAFailedLoadFetchesTheServersList) {
    signInAnn();
    forced.emplace("GET", Reply::json(500, Json::object({{"message", "down"}})));
    watchList();
    EXPECT_NE(failureOf(container->read(issueProvider(kProject).future())).find("down"), std::string::npos);
    // Cleared after the failure, so that both the write and the fetch it sets off can succeed.
    forced.clear();
    // No list was loaded to take the task from, so the caller brings an object that has only the
    // id.
    const LineItemPtr a = std::make_shared<LineItem>("a");
    settle(notifier()->updateIssue(a, Json::object({{"name", "Stripped"}})));
    EXPECT_EQ(a->name, "Stripped");
    // All five tasks must appear. Publishing only the reply would give a list of one.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return current() && current()->size() == 5u; }));
    EXPECT_EQ(find(*current(), "a")->name, "Stripped");
}

TEST_F(IssueProviderTest, TheLaterReplyWins) {
    signInAnn();
    auto tasks = load();
    const LineItemPtr a = find(tasks, "a");
    holdPuts = true;
    auto first = notifier()->updateIssue(a, Json::object({{"name", "First"}}));
    auto second = notifier()->updateIssue(a, Json::object({{"name", "Second"}}));
    // Both writes must be waiting before either is answered, or the order of the replies would not
    // be under the test's control.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));
    auto answer = [&](const char* name) {
        ASSERT_TRUE(backend.releaseOldestPending(
            [&](const LoggedRequest& request) { return request.body.find(name) != std::string::npos; },
            Reply::json(200, Json::object({{"id", "a"}, {"name", name}}))));
        testing_support::pumpUntilIdle();
    };
    // The replies come back in reverse: "Second" is applied first, then "First" replaces it in the
    // list entry and in the caller's object. The order of arrival decides, not the order of
    // sending.
    answer("Second");
    settle(second);
    answer("First");
    settle(first);
    EXPECT_EQ(find(*current(), "a")->name, "First");
    EXPECT_EQ(a->name, "First");
}

TEST_F(IssueProviderTest, SigningOutDropsEveryEntryAndNoWriteCarriesTheOldToken) {
    knowUser("u-bob", "bob@example.com");
    signInAnn();
    load();
    // This pointer keeps the notifier object alive past the sign-out, as a view that still holds
    // it would.
    auto annsNotifier = notifier();
    settle(auth()->signOut());
    // With nobody signed in, even reading the entry throws; it does not give an empty list.
    EXPECT_THROW(container->read(issueProvider(kProject)), engine::SignedOutError);
    signIn(account("cognito-bob", "bob@example.com"));
    const auto before = writes().size();
    // Ann's holder is gone: a write through it sends nothing.
    failureOf(annsNotifier->updateIssue(std::make_shared<LineItem>("a"), Json::object({{"name", "X"}})));
    EXPECT_EQ(writes().size(), before);
    load();
    // One GET for each user. A single one would mean that the second user was given the list
    // loaded for the first.
    EXPECT_EQ(requests("GET", kIssues).size(), 2u);
    EXPECT_EQ(subjectOf(requests("GET", kIssues).back().header("Authorization")), "cognito-bob");
}

// Every operation names itself in the client's log.
TEST(IssueOperations, EachRequestNamesItsOperation) {
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    Config::resetForTesting();
    auto settings = Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    Config::setDeploymentSettings(settings);
    // A fixed token and a plain user scope replace the session fixture, so no account is signed in
    // here.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
    auto http = std::make_shared<HttpClientWrapper>(token, token, /*enableLogging=*/true);
    engine::ProviderContainerOptions options;
    options.overrides.push_back(
        httpClientProvider.overrideWith([http](engine::Ref&) { return engine::makeReadyFuture(http); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    container->setUserScope("u");
    // "a" is under "b" while "c" has no parent, so dropping "a" below "c" needs a key write and a
    // parent move, each with its own operation name.
    const Json list = Json::parse(R"([{"id":"a","orderKey":1000,"parentLineItem":{"id":"b"}},
                                      {"id":"b","orderKey":2000},{"id":"c","orderKey":3000}])");
    backend.on("GET", "/go-api/pm/projects/p/issues", Reply::json(200, list));
    backend.on("POST", "/go-api/pm/projects/p/issues", Reply::json(200, Json::parse(R"({"id":"n","orderKey":4000})")));
    backend.on("PUT", "/go-api/pm/projects/p/issues/:id", [list](const LoggedRequest& request) {
        // Replies with the seeded task and ignores the body, since only the names of the requests
        // are checked.
        for (const Json& task : list) {
            if (task["id"] == request.params.at("id")) return Reply::json(200, task);
        }
        return Reply::empty(404);
    });
    backend.on("DELETE", "/go-api/pm/projects/p/issues/:id", Reply::empty(204));
    // Created before the first read, so the list request is recorded too.
    testing_support::HttpOperationLog log;
    {
        auto tasks = testing_support::settleOnVirtualClock(*clock, container->read(issueProvider("p").future()));
        auto n = container->read(issueProvider("p").notifier());
        auto p = std::make_shared<Assessment>();
        p->id = "p";
        CreateIssueOptions nobody;
        // An empty list that is present differs from an absent one: it asks for no assignees, so
        // the create does not depend on a signed-in user.
        nobody.assignedUsers = std::vector<UserPtr>{};
        testing_support::settleOnVirtualClock(
            *clock, n->createIssue("TASK", "N", nullptr, p, std::nullopt, std::nullopt, nobody));
        testing_support::settleOnVirtualClock(*clock, n->updateIssue(tasks[2], Json::object({{"name", "x"}})));
        // The created task has key 4000 and "c" has 3000. The gap has room, so the drop sends one
        // updatePMIssue and then reorderPMIssueParent.
        testing_support::settleOnVirtualClock(*clock,
                                              n->reorderIssue(tasks[0], tasks[2], IssueDropPosition::below));
        testing_support::settleOnVirtualClock(*clock, n->reparentIssue(tasks[2], tasks[1]));
        testing_support::settleOnVirtualClock(*clock, n->deleteIssue(tasks[2]));
    }
    // Seven requests from six calls, as the reorder accounts for two. The exact order also shows
    // that the key is written before the parent.
    EXPECT_EQ(log.operations(), (std::vector<std::string>{"listPMIssues", "createPMIssue", "updatePMIssue",
                                                          "updatePMIssue", "reorderPMIssueParent", "reparentPMIssue",
                                                          "deletePMIssue"}));
    // The tasks and the notifier went out of scope with the block above, so the test holds no
    // provider objects when the container is disposed.
    container->dispose();
    testing_support::pumpUntilIdle();
    Config::resetForTesting();
}
