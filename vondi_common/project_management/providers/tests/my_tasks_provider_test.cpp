// The signed-in user's task lists across active projects and the company's
// people, against a loopback backend on the virtual clock.
#include "vondi_common/project_management/providers/my_tasks_provider.h"

#include "engine/state/scopes.h"
#include "testing/fake_estate.h"
#include "testing/http_operations.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/providers/project_provider.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

// Checks which tasks and people a signed-in user is shown, by running the providers over HTTP
// against data held in the fixture. MyTasksTest registers handlers that read its members when a
// request arrives, so a test fills the task map or the company replies, signs Ann in and loads a
// provider through its future. Changing a member afterwards reaches no provider by itself: a test
// has to refresh, invalidate or write through the project notifier to have the data fetched again.
// The last test uses the seeded estate instead of hand-made data.
const std::string kUsersProjects = "/go-api/pm/projects";

// "task@project" of each entry, in order.
std::vector<std::string> taskEntries(const std::vector<MyTask>& tasks) {
    std::vector<std::string> out;
    for (const MyTask& task : tasks) out.push_back(task.issue->id + "@" + task.project->id);
    return out;
}

// A task of the given status and dates ("" for none), assigned to the ids given.
Json assigned(const std::string& id, const char* status, const std::string& start, const std::string& end,
          std::vector<std::string> assignees = {"u-ann"}) {
    Json json = Json::object({{"id", id}, {"name", id}, {"status", status}});
    // An empty date leaves the member out altogether, so the provider meets a task without the
    // date rather than one with an empty text.
    if (!start.empty()) json["timeStart"] = start;
    if (!end.empty()) json["timeEnd"] = end;
    // The array is sent even when it is empty: a task given no assignees has an empty
    // "assignedUser", not a missing one.
    Json users = Json::array();
    for (const std::string& user : assignees) users.push_back(Json::object({{"id", user}}));
    json["assignedUser"] = std::move(users);
    return json;
}

// The service: the user's projects, each project's tasks, the user's company
// and its members. Today is 1 January 2026 in Auckland (13:00 on the clock).
class MyTasksTest : public SessionTest {
protected:
    std::vector<Json> projects;
    std::map<std::string, std::vector<Json>> tasks;
    // A project's task list answered with this while set.
    std::map<std::string, Reply> forced;
    // The company's id is the entity's "acme", not the role record's "r-acme"; the members request
    // is expected under the former.
    Json companies = Json::parse(R"({"userRoles":[{"id":"r-acme","entity":{"id":"acme","userType":"COMPANY"}}]})");
    Reply members = Reply::json(200, Json::object());
    // Subscriptions a test opens to keep a provider listened to; they last until TearDown clears
    // them.
    std::vector<engine::Subscription> keep;
    std::unique_ptr<testing_support::HttpOperationLog> operations;

    void SetUp() override {
        SessionTest::SetUp();
        DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
        knowUser("u-ann", "ann@example.com");
        // A client that names its operations in the log, in place of the session's.
        endRun();
        // One callable serves as both token arguments, and its future is ready at once, so no
        // request waits for a token.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        auto options = sessionContainerOptions();
        options.overrides.push_back(
            httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token, true)));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // endRun has finished with the session's container, so the global one has to be pointed at
        // this replacement too.
        engine::initializeGlobalProviderContainer(container);
        operations = std::make_unique<testing_support::HttpOperationLog>();

        projects = {Json::parse(R"({"id":"harbour","name":"Harbour","status":"IN_PROGRESS"})"),
                    Json::parse(R"({"id":"quay","name":"Quay","status":"IN_PROGRESS"})")};
        // The handlers capture the fixture and build their replies per request, which lets a test
        // change the data after SetUp without registering a route again.
        backend.on("GET", kUsersProjects, [this](const LoggedRequest&) {
            Json list = Json::array();
            for (const Json& p : projects) list.push_back(p);
            return Reply::json(200, list);
        });
        backend.on("PUT", kUsersProjects + "/:id", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            for (Json& project : projects) {
                if (project["id"] != request.params.at("id")) continue;
                for (const auto& member : body.items()) {
                    // expectedUpdatedAt is the caller's condition on the write, not a property of
                    // the project, so it is not stored. The value is not compared here either:
                    // this route accepts a stale one.
                    if (member.key() != "expectedUpdatedAt") project[member.key()] = member.value();
                }
                return Reply::json(200, project);
            }
            return Reply::json(404, Json::object({{"message", "no such project"}}));
        });
        backend.on("GET", kUsersProjects + "/:id/issues", [this](const LoggedRequest& request) {
            const std::string id = request.params.at("id");
            // A forced reply is looked up before the stored tasks, so a project can fail while its
            // tasks stay in place for the time after the reply is cleared.
            if (auto it = forced.find(id); it != forced.end()) return it->second;
            Json list = Json::array();
            // Indexing the map adds an empty entry for a project without tasks, which therefore
            // answers an empty list and not an error.
            for (const Json& t : tasks[id]) list.push_back(t);
            return Reply::json(200, list);
        });
        backend.on("GET", "/go-api/companies", [this](const LoggedRequest&) { return Reply::json(200, companies); });
        backend.on("GET", "/go-api/companies/:id/members", [this](const LoggedRequest&) { return members; });
    }
    void TearDown() override {
        // The subscriptions go before the base class tears the session down, so that no listener
        // is left on a container that is ending.
        keep.clear();
        operations.reset();
        // The zone is set process-wide, so it is put back for the tests that follow.
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
        SessionTest::TearDown();
    }

    void signInAnn() {
        signIn(account("cognito-ann", "ann@example.com"));
        // The expected lists below depend on this day. A failed ASSERT leaves only this helper, so
        // the calling test would still go on.
        ASSERT_EQ(formatCalendarDate(dateOnly(DateTime::now())), "2026-01-01");
    }

    template <typename P>
    auto load(const P& provider) {
        return settle(container->read(provider.future()));
    }
    std::size_t taskRequests() const {
        std::size_t n = 0;
        for (const auto& request : backend.requests()) {
            // Counts task fetches for all projects together, whatever their query; project,
            // company and member requests end differently.
            if (request.path.ends_with("/issues")) ++n;
        }
        return n;
    }
};

}  // namespace

// Today is 2026-01-01. The route ignores the status asked for and returns the whole list both
// times, so leaving out "blocked" and other people's tasks is the provider's own work. A
// TODAY_ACTIVE task needs no dates, as "today-late" shows. An IN_PROGRESS one needs both, with
// today inside them and the end day included: "ends-today" stays, while "ended", "later",
// "open-ended" and "no-start" drop out.
TEST_F(MyTasksTest, TodaysListIsTodayActiveThenWhatSpansTodayEachTaskOnce) {
    signInAnn();
    tasks["harbour"] = {
        assigned("span", "IN_PROGRESS", "2025-12-31", "2026-01-02"),
        assigned("later", "IN_PROGRESS", "2026-01-02", "2026-01-05"),
        assigned("open-ended", "IN_PROGRESS", "2025-12-31", ""),
        assigned("no-start", "IN_PROGRESS", "", "2026-01-03"),
        assigned("ends-today", "IN_PROGRESS", "2025-12-20", "2026-01-01"),
        assigned("ended", "IN_PROGRESS", "2025-12-20", "2025-12-31"),
        assigned("someone-elses", "IN_PROGRESS", "2025-12-31", "2026-01-02", {"u-mere"}),
        assigned("blocked", "BLOCKED", "2025-12-31", "2026-01-02"),
        assigned("today-late", "TODAY_ACTIVE", "", "2026-01-09"),
        // Its status changed between the two requests: each fetch finds it in its own status.
        assigned("moved", "TODAY_ACTIVE", "2025-12-31", "2026-01-03"),
        assigned("moved", "IN_PROGRESS", "2025-12-31", "2026-01-03"),
    };
    // Ann is the second assignee of "quay-span", so a match on the first assignee alone would lose
    // it.
    tasks["quay"] = {assigned("quay-today", "TODAY_ACTIVE", "2026-01-01", "2026-01-01"),
                     assigned("quay-span", "IN_PROGRESS", "2025-12-01", "2026-02-01", {"u-mere", "u-ann"})};

    // Both status fetches are out before either is answered.
    backend.holdAnswers("GET", kUsersProjects + "/harbour/issues");
    // Listening starts the load without waiting for it, which is needed here because its answers
    // are held.
    keep.push_back(container->listen(todaysTasksProvider, [](const auto&) {}));
    // Fetching one status after the other would leave a single request pending, and this wait
    // would fail.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));
    // Holding stops before the release, so that requests sent from here on are answered straight
    // away.
    backend.stopHoldingAnswers();
    EXPECT_EQ(backend.releaseHeldAnswers(), 2u);

    // Two groups, each by end date over both projects: TODAY_ACTIVE ends on 1, 3 and 9 January,
    // then IN_PROGRESS on 1 and 2 January and 1 February. "moved" qualifies for both groups and is
    // kept in the first.
    EXPECT_EQ(taskEntries(load(todaysTasksProvider)),
              (std::vector<std::string>{"quay-today@quay", "moved@harbour", "today-late@harbour", "ends-today@harbour",
                                        "span@harbour", "quay-span@quay"}));
    // One request per project and status, each named.
    EXPECT_EQ(taskRequests(), 4u);
    std::size_t named = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const std::string& op : operations->operations()) named += op == "listPMProjectIssuesForTasks";
    EXPECT_EQ(named, 4u);

    // refresh: loading with the list kept beside it, then the new list.
    tasks["quay"].clear();
    auto notifier = container->read(todaysTasksProvider.notifier());
    auto refreshing = notifier->refresh();
    // Read before anything is pumped: the state has to turn to loading within the refresh call
    // itself.
    EXPECT_TRUE(container->read(todaysTasksProvider).isLoading());
    settle(refreshing);
    EXPECT_EQ(taskEntries(*container->read(todaysTasksProvider).valueOrNull()),
              (std::vector<std::string>{"moved@harbour", "today-late@harbour", "ends-today@harbour", "span@harbour"}));
    forced.emplace("quay", Reply::json(500, Json::object({{"message", "down"}})));
    // The refresh future completes normally although the load fails; the failure shows in the
    // provider's state. An exception out of settle would fail the test here.
    settle(notifier->refresh());
    EXPECT_TRUE(container->read(todaysTasksProvider).hasError());
}

// Unlike today's list, this one takes tasks of any status, SUCCEEDED and BACKLOG included, as long
// as Ann is assigned.
TEST_F(MyTasksTest, MyTasksAreTheUsersAcrossProjectsByEndDateAndOneFailureFailsThemAll) {
    signInAnn();
    tasks["harbour"] = {assigned("h-undated", "BACKLOG", "", ""),
                        assigned("h-late", "SUCCEEDED", "2026-01-01", "2026-03-01"),
                        assigned("h-mere", "IN_PROGRESS", "", "2026-01-02", {"u-mere"}),
                        assigned("h-undated-2", "BLOCKED", "2026-01-01", ""),
                        assigned("h-early", "TODAY_ACTIVE", "", "2026-01-04")};
    tasks["quay"] = {assigned("q-mid", "IN_PROGRESS", "", "2026-02-01"), assigned("q-nobody", "BACKLOG", "", "", {})};

    // The second project answers 500: the list fails whole, with the service's message, and holds no tasks.
    forced.emplace("quay", Reply::json(500, Json::object({{"message", "Quay is down"}})));
    const std::string failure = failureOf(container->read(myTasksProvider.future()));
    EXPECT_NE(failure.find("Quay is down"), std::string::npos) << failure;
    EXPECT_TRUE(container->read(myTasksProvider).hasError());
    // Harbour's tasks did arrive, yet no value is offered: a partial list could pass for the
    // complete one.
    EXPECT_EQ(container->read(myTasksProvider).valueOrNull(), nullptr);
    // A reply that is not a list fails it as well.
    forced["quay"] = Reply::json(200, Json::object({{"items", Json::array()}}));
    // The failed result is kept until the provider is invalidated, so without this the next read
    // would not meet the new reply.
    container->invalidate(myTasksProvider);
    EXPECT_FALSE(failureOf(container->read(myTasksProvider.future())).empty());
    EXPECT_TRUE(container->read(myTasksProvider).hasError());

    forced.clear();
    container->invalidate(myTasksProvider);
    // Ends on 4 January, 1 February and 1 March come first, then the tasks without an end in the
    // order they were served. "h-undated-2" has a start date, but only the end counts for the
    // order.
    EXPECT_EQ(taskEntries(load(myTasksProvider)),
              (std::vector<std::string>{"h-early@harbour", "q-mid@quay", "h-late@harbour", "h-undated@harbour",
                                        "h-undated-2@harbour"}));
}

TEST_F(MyTasksTest, ArchivingAProjectRebuildsTheListWithoutItsTasks) {
    signInAnn();
    tasks["harbour"] = {assigned("h1", "BACKLOG", "", "2026-01-05")};
    tasks["quay"] = {assigned("q1", "BACKLOG", "", "2026-01-03")};
    int changes = 0;
    // The listener keeps the list alive across the write, so the rebuild can be watched as it
    // happens.
    keep.push_back(container->listen(myTasksProvider, [&](const auto&) { ++changes; }));
    EXPECT_EQ(taskEntries(load(myTasksProvider)), (std::vector<std::string>{"q1@quay", "h1@harbour"}));
    const auto before = changes;

    // A project with nothing but an id is enough for archiving; the PUT route finds the stored one
    // and returns it in full.
    auto quay = std::make_shared<Assessment>();
    quay->id = "quay";
    settle(container->read(projectProvider.notifier())->archiveProject(quay));
    // The rebuild finishes some time after the write does, so the test waits for the final list
    // and treats a state without a value as not there yet.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto* now = container->read(myTasksProvider).valueOrNull();
        return now && taskEntries(*now) == std::vector<std::string>{"h1@harbour"};
    }));
    EXPECT_GT(changes, before);
}

TEST_F(MyTasksTest, SignedOutOrWithoutActiveProjectsTheListsAreEmptyAndNothingIsAsked) {
    // The user scope has a key, but the session knows nobody.
    container->setUserScope("u-ann");
    EXPECT_TRUE(load(myTasksProvider).empty());
    EXPECT_TRUE(load(todaysTasksProvider).empty());
    EXPECT_TRUE(load(companyUsersProvider).empty());
    EXPECT_TRUE(backend.requests().empty());
    // A new run gives the signed-in half a container that remembers none of the empty results
    // above.
    endRun();
    startRun();

    // With both projects archived the project list is still fetched, so only the task requests are
    // counted below.
    for (Json& project : projects) project["status"] = "ARCHIVED";
    signInAnn();
    EXPECT_TRUE(load(myTasksProvider).empty());
    EXPECT_TRUE(load(todaysTasksProvider).empty());
    EXPECT_EQ(taskRequests(), 0u);
}

// Five records give two people: the one without a user and the bare text are skipped, and Mere's
// second record is dropped in favour of her first, "m-mere".
TEST_F(MyTasksTest, CompanyUsersAreOnePerPersonInReplyOrder) {
    signInAnn();
    members = Reply::json(200, Json::parse(R"({"userRoles":[
        {"id":"m-mere","role":"ADMIN","user":{"id":"u-mere","firstName":"Mere"}},
        {"id":"m-nobody","role":"USER"},
        "not a record",
        {"id":"m-tom","role":"USER","user":{"id":"u-tom","firstName":"Tom"}},
        {"id":"m-mere-again","role":"USER","user":{"id":"u-mere","firstName":"Mere"}}]})"));
    std::vector<std::string> ids;
    for (const UserRolePtr& role : load(companyUsersProvider)) ids.push_back(role->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"m-mere", "m-tom"}));
    ASSERT_EQ(backend.requestsTo("GET", "/go-api/companies/acme/members").size(), 1u);

    members = Reply::json(500, Json::object({{"message", "members down"}}));
    container->invalidate(companyUsersProvider);
    EXPECT_NE(failureOf(container->read(companyUsersProvider.future())).find("members down"), std::string::npos);
}

TEST_F(MyTasksTest, WithoutACompanyThePeopleListIsEmptyAndNothingIsAsked) {
    // The signed-in user does have a role here, but its entity is a CONTRACTOR, which must not be
    // taken for a company.
    companies = Json::parse(R"({"userRoles":[{"id":"r-own","entity":{"id":"u-ann","userType":"CONTRACTOR"}}]})");
    signInAnn();
    EXPECT_TRUE(load(companyUsersProvider).empty());
    for (const auto& request : backend.requests()) EXPECT_FALSE(request.path.ends_with("/members")) << request.path;
}

namespace {

// The loopback service's projects and tasks as run-fakes serves them, for Ann.
class SeededPersonalLists : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        const auto estate = testing_support::FakeEstate::seeded();
        knowUser(estate.userId, estate.userEmail);
        testing_support::addProjectRoutes(backend, estate);
        // The routes are in place before the sign-in, so requests that follow it find them.
        testing_support::addProjectTaskRoutes(backend, estate, false);
        signIn(account("cognito-ann", estate.userEmail));
    }
};

}  // namespace

TEST_F(SeededPersonalLists, AnnsTasksComeFromBothActiveProjectsAndNotTheArchivedOne) {
    const auto mine = settle(container->read(myTasksProvider.future()));
    std::set<std::string> projectsSeen;
    for (const MyTask& task : mine) {
        projectsSeen.insert(task.project->id);
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_FALSE(task.issue->assignedUser.empty());
        EXPECT_EQ(task.issue->assignedUser.front()->id, "u1") << task.issue->id;
    }
    // Comparing the whole set shows both that the two active projects contributed and that the
    // archived one did not.
    EXPECT_EQ(projectsSeen, (std::set<std::string>{testing_support::projectAssessmentId, "asm-project-diary"}));
    // The seed's dates follow the wall clock, not this test's: only the today-active part is fixed.
    std::set<std::string> today;
    for (const MyTask& task : settle(container->read(todaysTasksProvider.future()))) today.insert(task.issue->id);
    for (const char* id : {"dt-offline-photos", "pt-task-waste", "pt-sprint-task-rams"}) {
        EXPECT_TRUE(today.contains(id)) << id;
    }
    EXPECT_FALSE(today.contains("dt-login-bug"));
    EXPECT_FALSE(today.contains("mt-boardwalk-close"));
}
