// The user's project list and its writes against a loopback backend.
#include "vondi_common/project_management/providers/project_provider.h"

#include "engine/state/scopes.h"
#include "testing/fake_estate.h"
#include "testing/http_operations.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/providers/ovrin_attention_provider.h"
#include "vondi_common/project_management/utils/project_writes.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

// Checks how the project list loads and sorts, what each write sends, and how the list and its
// dependants look afterwards. ProjectProviderTest keeps a small store behind its routes, so a
// reply to a write is the stored project as changed, and a forced reply can take its place. Tests
// sign in and load first, since a write goes differently while the list is still loading.
// Requests, operation names and changes of the attention provider are then compared before and
// after a write. Membership is tested on hand-made roles, and the last test repeats the main
// writes on the seeded estate.
const std::string kProjects = "/go-api/pm/projects";

// Keeps the list's order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> idsOf(const std::vector<AssessmentPtr>& projects) {
    std::vector<std::string> ids;
    for (const auto& p : projects) ids.push_back(p->id);
    return ids;
}

// Returns null when the id is absent; several tests use that to show that a project has left a
// list.
AssessmentPtr find(const std::vector<AssessmentPtr>& projects, const std::string& id) {
    for (const auto& p : projects) {
        if (p->id == id) return p;
    }
    return nullptr;
}

// The service's projects: GET lists them in stored order, POST adds, PUT
// copies the body's members onto the project, the star, location and
// baseline routes set their fields, DELETE drops it.
class ProjectProviderTest : public SessionTest {
protected:
    // Held in the order served, which SetUp makes different from the sorted order so that a
    // provider that does not sort is caught.
    std::vector<Json> stored;
    // Numbers the ids handed out by POST: "new-1", "new-2" and so on within one test.
    int created = 0;
    std::vector<engine::Subscription> keep;
    // Goes up with each notification of the attention provider and is never reset, so only
    // differences mean anything.
    int attentionCalls = 0;
    // "METHOD" or "METHOD id": answered with this while set.
    std::map<std::string, Reply> forced;
    std::unique_ptr<testing_support::HttpOperationLog> operations;

    void SetUp() override {
        SessionTest::SetUp();
        // Auckland is ahead of UTC: local midnight on 2 March 2026 is 11:00 UTC on 1 March. A
        // baseline date written from the UTC day would thus come out one day early.
        DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
        knowUser("u-ann", "ann@example.com");
        // A client that names its operations in the log, in place of the session's.
        endRun();
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        auto options = sessionContainerOptions();
        options.overrides.push_back(
            httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token, true)));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        operations = std::make_unique<testing_support::HttpOperationLog>();

        // The set covers the cases the tests need: an id with a slash that must be escaped in
        // paths, a project with a revision and a time, two with a time only, two with neither, one
        // without a status and one archived.
        stored = {
            Json::parse(R"({"id":"p/1","name":"Harbour","status":"IN_PROGRESS","revision":"r7",
                            "updatedAt":"2026-03-01T00:00:00Z"})"),
            Json::parse(R"({"id":"undated-a","name":"Shed","status":"NOT_STARTED"})"),
            Json::parse(R"({"id":"old","name":"Wharf","status":"ARCHIVED","updatedAt":"2026-03-05T10:00:00+13:00"})"),
            Json::parse(R"({"id":"undated-b","name":"Barn"})"),
            Json::parse(R"({"id":"fav","name":"Quay","status":"IN_PROGRESS","starred":true,
                            "updatedAt":"2026-02-01T00:00:00Z"})"),
        };
        backend.on("GET", kProjects, [this](const LoggedRequest&) {
            // Checked at each request, so clearing the map is enough for the service to recover.
            if (auto it = forced.find("GET"); it != forced.end()) return it->second;
            Json list = Json::array();
            for (const Json& p : stored) list.push_back(p);
            return Reply::json(200, list);
        });
        backend.on("POST", kProjects, [this](const LoggedRequest& request) {
            if (auto it = forced.find("POST"); it != forced.end()) return it->second;
            Json project = Json::parse(request.body);
            // The id is the service's to give. No updatedAt is added, so a created project counts
            // as undated when the list is loaded again.
            project["id"] = "new-" + std::to_string(++created);
            stored.push_back(project);
            return Reply::json(201, project);
        });
        // Builds the handler the single-project changes share: forced reply first, then find,
        // apply and return the project, or 404. The inner lambda copies "what" and "apply" because
        // it is called long after SetUp has returned.
        const auto change = [this](const std::string& what, std::function<void(Json&, const Json&)> apply) {
            return [this, what, apply](const LoggedRequest& request) {
                const std::string id = request.params.at("id");
                // The key holds the method and the id but not the rest of the path, so "PUT fav"
                // would answer an update, a star and a location alike.
                if (auto it = forced.find(request.method + " " + id); it != forced.end()) return it->second;
                for (Json& project : stored) {
                    if (project["id"] != id) continue;
                    // The star routes get no body, and parsing an empty text would fail, so they
                    // are given a null Json that they ignore.
                    apply(project, request.body.empty() ? Json() : Json::parse(request.body));
                    return Reply::json(200, project);
                }
                return Reply::json(404, Json::object({{"message", "no such " + what}}));
            };
        };
        backend.on("PUT", kProjects + "/:id", change("project", [](Json& project, const Json& body) {
                       for (const auto& member : body.items()) {
                           // The condition is dropped and not checked; a conflict in these tests
                           // comes from a forced 409.
                           if (member.key() != "expectedUpdatedAt") project[member.key()] = member.value();
                       }
                   }));
        backend.on("PUT", kProjects + "/:id/star",
                   change("project", [](Json& project, const Json&) { project["starred"] = true; }));
        backend.on("DELETE", kProjects + "/:id/star",
                   change("project", [](Json& project, const Json&) { project["starred"] = false; }));
        // Only the address is stored. The coordinates are therefore checked in the request body
        // and nowhere else.
        backend.on("PUT", kProjects + "/:id/location", change("project", [](Json& project, const Json& body) {
                       project["siteAddress"] = body["address"];
                   }));
        backend.on("PUT", kProjects + "/:id/programme-baseline",
                   change("project", [](Json& project, const Json& body) {
                       project["commencementDate"] = body["commencementDate"];
                       project["contractCompletionDate"] = body["contractCompletionDate"];
                   }));
        backend.on("DELETE", kProjects + "/:id", [this](const LoggedRequest& request) {
            if (auto it = forced.find("DELETE " + request.params.at("id")); it != forced.end()) return it->second;
            // Answers 204 whether or not the id was there, so a delete is proved by the lists and
            // not by the status.
            std::erase_if(stored, [&](const Json& p) { return p["id"] == request.params.at("id"); });
            return Reply::empty(204);
        });
    }
    void TearDown() override {
        // Listeners are dropped before the session's own teardown, one of them a callback that
        // writes to this fixture.
        keep.clear();
        operations.reset();
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
        SessionTest::TearDown();
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }

    std::shared_ptr<ProjectNotifier> notifier() { return container->read(projectProvider.notifier()); }
    std::vector<AssessmentPtr> load() { return settle(container->read(projectProvider.future())); }
    // Null until a list has been loaded. The pointer leads into the provider's state, so tests
    // call this again after a write instead of keeping it.
    const std::vector<AssessmentPtr>* current() { return container->read(projectProvider).valueOrNull(); }
    std::vector<AssessmentPtr> active() { return settle(container->read(activeProjectsProvider.future())); }

    // Starts the load and keeps the provider listened to without waiting for a result, which a
    // test needs when the answer is held or will fail.
    void watchList() { keep.push_back(container->listen(projectProvider, [](const auto&) {})); }
    void watchActive() { keep.push_back(container->listen(activeProjectsProvider, [](const auto&) {})); }

    // Counts the attention family's changes: a rebuild after invalidation shows as two.
    void watchAttention() {
        keep.push_back(container->listen(ovrinAttentionProvider({std::nullopt, "today"}),
                                         [this](const auto&) { ++attentionCalls; }));
        // Lets the first build finish, so that its own notifications are not taken for the effect
        // of a write.
        testing_support::pumpUntilIdle();
    }
    // Waits for quiet on both sides of the write: before, so that earlier changes are not counted,
    // and after, because the rebuild may come later than the write's own completion.
    bool invalidatesAttention(const std::function<void()>& write) {
        testing_support::pumpUntilIdle();
        const int before = attentionCalls;
        write();
        testing_support::pumpUntilIdle();
        return attentionCalls > before;
    }

    // What a write failed with, its kind first.
    template <typename T>
    std::string failureKind(const engine::Future<T>& work) {
        try {
            // settle rethrows the failure of the future. TypeError is caught first because
            // handlers are tried in order and the general one would hide the kind.
            settle(work);
        } catch (const TypeError& e) {
            return std::string("TypeError: ") + e.what();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        // A write that succeeds gives "none", which contains none of the failures the callers look
        // for.
        return "none";
    }

    std::vector<LoggedRequest> sent() const {
        std::vector<LoggedRequest> out;
        for (const auto& request : backend.requests()) {
            // rfind from position 0 is a starts-with test. It keeps the list request and the
            // writes below it, and leaves out what the session itself sends.
            if (request.path.rfind(kProjects, 0) == 0) out.push_back(request);
        }
        return out;
    }
};

}  // namespace

TEST_F(ProjectProviderTest, SignedOutTheListIsEmptyAndNothingIsSent) {
    // The user scope has a key, but the session knows nobody.
    container->setUserScope("u-ann");
    EXPECT_TRUE(load().empty());
    EXPECT_TRUE(active().empty());
    EXPECT_TRUE(sent().empty());

    CreateProjectRequest request;
    request.name = "Nobody's";
    // The refusal comes through the future, before any request: nothing has been sent afterwards
    // either.
    const std::string failure = failureOf(notifier()->createProject(request));
    EXPECT_NE(failure.find("Cannot create project: no authenticated user."), std::string::npos) << failure;
    EXPECT_TRUE(sent().empty());
}

// "old" comes first because 10:00 at +13:00 on 5 March is 21:00 UTC on 4 March, later than the 1
// March of "p/1". The star on "fav" does not move it up.
TEST_F(ProjectProviderTest, TheListIsNewestFirstWithUndatedProjectsLastInTheirOrder) {
    signInAnn();
    EXPECT_EQ(idsOf(load()), (std::vector<std::string>{"old", "p/1", "fav", "undated-a", "undated-b"}));
    // Only ARCHIVED is left out. A project not yet started and one without a status both count as
    // active.
    EXPECT_EQ(idsOf(active()), (std::vector<std::string>{"p/1", "fav", "undated-a", "undated-b"}));
    // One request for both lists: the active one is derived from the loaded list and fetches
    // nothing itself.
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].method, "GET");
    EXPECT_EQ(operations->operations(), std::vector<std::string>{"listPMProjects"});
}

TEST_F(ProjectProviderTest, AFailedLoadStaysUntilRefresh) {
    signInAnn();
    forced.emplace("GET", Reply::json(500, Json::object({{"message", "down"}})));
    watchList();
    // The active list is watched as well, to show that the failure passes through to it instead of
    // appearing as an empty list.
    watchActive();
    EXPECT_NE(failureOf(container->read(projectProvider.future())).find("down"), std::string::npos);
    EXPECT_TRUE(container->read(activeProjectsProvider).hasError());
    // No retry of its own (the HTTP layer's attempts are over by now).
    const std::size_t attempts = sent().size();
    // Virtual time, so a retry set on a timer would come due here and raise the count.
    clock->advance(std::chrono::minutes(5));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(sent().size(), attempts);
    EXPECT_TRUE(container->read(projectProvider).hasError());

    forced.clear();
    settle(notifier()->refresh());
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->size(), 5u);
    EXPECT_FALSE(container->read(projectProvider).hasError());
    // Five projects less the archived one; the derived list recovers without a refresh of its own.
    EXPECT_EQ(active().size(), 4u);
}

// The cases share one fixture and run in order, each starting from the list the last one left.
// "p/1" is renamed and then archived, and "fav" is unstarred before its baseline is set, so moving
// a case can change what another expects.
TEST_F(ProjectProviderTest, EachWriteSendsItsRequestAndChangesItsEntry) {
    signInAnn();
    // The list has to be there before the first write: the cases take their projects from it, and
    // a create during the load would fetch again.
    load();
    watchActive();
    watchAttention();
    // Looks the project up when a case runs, not when the table is built, so each write starts
    // from the entry the previous reply left.
    auto project = [&](const std::string& id) { return find(*current(), id); };

    struct Case {
        const char* name;
        std::function<void()> write;
        const char* method;
        std::string path;
        const char* operation;
        // Compared as text, so the order of the members counts too, and a member with no value
        // must be absent or null exactly as written.
        std::string body;
        // Whether the write makes the attention provider rebuild. It is false for star, unstar and
        // location.
        bool attention;
        std::function<void()> check;
    };
    CreateProjectRequest bare;
    bare.name = "Dock";
    // Empty texts must not reach the service, while the status and operating type left unset here
    // are sent with their defaults.
    bare.description = "";
    bare.currency = "";
    CreateProjectRequest full;
    full.name = "Pier";
    full.description = "Pier repairs";
    full.status = ProcessingStatus::inProgress;
    full.clientId = "c-9";
    full.currency = "NZD";
    full.contractSumCents = 1250000;
    full.operatingType = ProjectOperatingType::software;

    // What is sent as expectedUpdatedAt follows a preference: the revision "r7" for "p/1" although
    // it also has a time, the time exactly as the service spelled it for "old", offset included.
    // With neither, an update sends null but a baseline leaves the member out.
    const std::vector<Case> cases = {
        {"create, empty texts left out", [&] { settle(notifier()->createProject(bare)); }, "POST", kProjects,
         "createPMProject", R"({"name":"Dock","status":"NOT_STARTED","operatingType":"CONSTRUCTION"})", true,
         [&] { EXPECT_EQ(current()->front()->id, "new-1"); }},
        {"create, every member",
         [&] {
             AssessmentPtr made = settle(notifier()->createProject(full));
             // The future gives back the service's project, known by the id that only the reply
             // could supply.
             EXPECT_EQ(made->id, "new-2");
         },
         "POST", kProjects, "createPMProject",
         R"({"name":"Pier","description":"Pier repairs","status":"IN_PROGRESS","clientId":"c-9","currency":"NZD",)"
         R"("contractSumCents":1250000,"operatingType":"SOFTWARE"})",
         true,
         [&] {
             // New projects go to the front without a new fetch, although they have no updatedAt
             // and a fresh load would sort them with the undated ones.
             EXPECT_EQ(idsOf(*current()),
                       (std::vector<std::string>{"new-2", "new-1", "old", "p/1", "fav", "undated-a", "undated-b"}));
         }},
        {"update", [&] { settle(notifier()->updateProject(project("p/1"), Json::object({{"name", "Harbour II"}}))); },
         "PUT", kProjects + "/p%2F1", "updatePMProject", R"({"name":"Harbour II","expectedUpdatedAt":"r7"})", true,
         [&] { EXPECT_EQ(project("p/1")->name, "Harbour II"); }},
        {"update without revision or time", [&] { settle(notifier()->updateProject(project("undated-b"), Json::object())); },
         "PUT", kProjects + "/undated-b", "updatePMProject", R"({"expectedUpdatedAt":null})", true, [] {}},
        {"archive", [&] { settle(notifier()->archiveProject(project("p/1"))); }, "PUT", kProjects + "/p%2F1",
         "updatePMProject", R"({"status":"ARCHIVED","expectedUpdatedAt":"r7"})", true,
         [&] {
             // Archiving keeps the project in the full list, from which it can be restored, and
             // takes it out of the active one.
             EXPECT_NE(project("p/1"), nullptr);
             EXPECT_EQ(find(active(), "p/1"), nullptr);
         }},
        {"unarchive", [&] { settle(notifier()->unarchiveProject(project("old"))); }, "PUT", kProjects + "/old",
         "updatePMProject", R"({"status":"NOT_STARTED","expectedUpdatedAt":"2026-03-05T10:00:00+13:00"})", true,
         [&] { EXPECT_NE(find(active(), "old"), nullptr); }},
        {"star, absent counts as not starred", [&] { settle(notifier()->toggleStar(project("undated-a"))); }, "PUT",
         kProjects + "/undated-a/star", "starPMProject", "", false,
         [&] { EXPECT_EQ(project("undated-a")->starred, true); }},
        {"unstar", [&] { settle(notifier()->toggleStar(project("fav"))); }, "DELETE", kProjects + "/fav/star",
         "unstarPMProject", "", false, [&] { EXPECT_EQ(project("fav")->starred, false); }},
        {"location", [&] { settle(notifier()->setLocation(project("fav"), "1 Quay St", -36.84, 174.77)); }, "PUT",
         kProjects + "/fav/location", "setPMProjectLocation",
         R"({"address":"1 Quay St","latitude":-36.84,"longitude":174.77})", false, [] {}},
        {"baseline on local days",
         [&] {
             // Local midnights in Auckland: the UTC days are the day before.
             AssessmentPtr saved = settle(notifier()->updateProgrammeBaseline(
                 project("fav"), DateTime::local(2026, 3, 2), DateTime::local(2026, 10, 1)));
             // The save returns the updated project to its caller as well as putting it in the
             // list.
             EXPECT_EQ(saved->id, "fav");
         },
         "PUT", kProjects + "/fav/programme-baseline", "updatePMProjectProgrammeBaseline",
         R"({"commencementDate":"2026-03-02","contractCompletionDate":"2026-10-01",)"
         R"("expectedUpdatedAt":"2026-02-01T00:00:00Z"})",
         true, [&] { EXPECT_TRUE(project("fav")->commencementDate); }},
        {"baseline without revision or time",
         [&] {
             settle(notifier()->updateProgrammeBaseline(project("undated-b"), DateTime::local(2026, 1, 5),
                                                        DateTime::local(2026, 2, 6)));
         },
         "PUT", kProjects + "/undated-b/programme-baseline", "updatePMProjectProgrammeBaseline",
         R"({"commencementDate":"2026-01-05","contractCompletionDate":"2026-02-06"})", true, [] {}},
        {"delete", [&] { settle(notifier()->deleteProject(project("undated-a"))); }, "DELETE",
         kProjects + "/undated-a", "deletePMProject", "", true,
         [&] {
             EXPECT_EQ(project("undated-a"), nullptr);
             // The active list follows the delete without a request, which the count in the loop
             // below confirms.
             EXPECT_EQ(find(active(), "undated-a"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sent().size();
        const std::size_t operationsBefore = operations->operations().size();
        // Runs the write and waits until everything is idle, so any extra request it caused is
        // included in the counts that follow.
        EXPECT_EQ(invalidatesAttention(c.write), c.attention);
        const auto requests = sent();
        // Exactly one more: the list is brought up to date from the reply, with no GET after a
        // write. As an ASSERT it also guards the comparisons below against looking at an older
        // request.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().method, c.method);
        EXPECT_EQ(requests.back().path, c.path);
        EXPECT_EQ(requests.back().body, c.body);
        ASSERT_EQ(operations->operations().size(), operationsBefore + 1);
        EXPECT_EQ(operations->operations().back(), c.operation);
        // Comes last because it looks at the state after the write, once the request is known to
        // be right.
        c.check();
    }
}

// A write changes the list only after a usable reply, so there is nothing to roll back when it
// fails.
TEST_F(ProjectProviderTest, FailedWritesLeaveTheList) {
    signInAnn();
    const auto projects = load();
    // The same pointer is used for every failing write below, which works because none of them
    // replaces the entry.
    const AssessmentPtr harbour = find(projects, "p/1");

    // A stale revision: the caller sees the conflict's code, and it is sent once.
    forced.emplace("PUT p/1", Reply::json(409, Json::object({{"message", "changed elsewhere"}})));
    std::optional<std::string> code;
    try {
        settle(notifier()->updateProject(harbour, Json::object({{"name", "X"}})));
    } catch (const ApiError& e) {
        code = e.code();
    }
    // Also fails if nothing was thrown, since the optional is then still empty.
    EXPECT_EQ(code, "HTTP_409");
    // The first load and one PUT. Sending a conflict again could not succeed with the same
    // revision.
    EXPECT_EQ(sent().size(), 2u);
    // Compares shared pointers, so it shows that no entry was replaced. A change made inside an
    // object would pass unnoticed, hence the look at the name next.
    EXPECT_EQ(*current(), projects);
    EXPECT_EQ(find(*current(), "p/1")->name, "Harbour");

    struct Case {
        const char* name;
        Reply reply;
        const char* failure;
    };
    // The last two replies have status 200 but hold no project, so success has to be judged by the
    // body as well as by the status.
    const std::vector<Case> cases = {
        {"server error", Reply::json(500, Json::object({{"message", "down"}})), "down"},
        {"empty body", Reply::empty(200), "TypeError"},
        {"a list", Reply::json(200, Json::array()), "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole map, which also removes the 409 or the replies of the case before.
        forced = {{"PUT p/1", c.reply}, {"POST", c.reply}};
        std::string failure = failureKind(notifier()->archiveProject(harbour));
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        CreateProjectRequest request;
        request.name = "Y";
        failure = failureKind(notifier()->createProject(request));
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        EXPECT_EQ(*current(), projects);
        // Shows that the archive was not applied to the shared object ahead of the reply.
        EXPECT_EQ(find(*current(), "p/1")->status, ProcessingStatus::inProgress);
    }
}

// Adding the new project to a list that is not there yet would present it as the only one, so the
// provider fetches the list again instead.
TEST_F(ProjectProviderTest, ACreateWhileTheFirstLoadIsHeldFetchesAgain) {
    signInAnn();
    backend.holdAnswers("GET", kProjects);
    watchList();
    // Makes sure the list request has reached the service before the create, otherwise the two
    // would not overlap.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    CreateProjectRequest request;
    request.name = "Slipway";
    // Only GET is held, so the POST is answered and the create completes while the list is still
    // loading.
    AssessmentPtr made = settle(notifier()->createProject(request));
    EXPECT_EQ(made->id, "new-1");
    EXPECT_EQ(current(), nullptr);  // still loading: no list of the one new project
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    // Five stored projects and the new one. The wait accepts the null of the loading state and any
    // shorter list on the way.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return current() && current()->size() == 6u; }));
    EXPECT_NE(find(*current(), "new-1"), nullptr);
    EXPECT_NE(find(*current(), "p/1"), nullptr);
    // The held request and the one the create caused.
    EXPECT_EQ(requests("GET", kProjects).size(), 2u);
}

TEST_F(ProjectProviderTest, MembershipCountsTheSignedInUsersActiveRoles) {
    // Builds one role record; the role and the status are optional so that a case can leave either
    // out.
    auto role = [](const std::string& id, const std::string& userId, std::optional<Role> r,
                   std::optional<UserRoleStatus> status) {
        auto record = std::make_shared<UserRole>(id);
        record->user = std::make_shared<User>();
        record->user->id = userId;
        record->role = r;
        record->status = status;
        return record;
    };
    struct Case {
        const char* name;
        std::vector<UserRolePtr> roles;
        std::set<std::string> ids;
        std::set<std::string> names;
        bool canManage;
    };
    const auto active = UserRoleStatus::active;
    // A role counts if it is the user's own and its status is active; pending, declined and
    // missing do not count. One managing role is enough: a viewer who is also manager can manage,
    // while an editor alone cannot.
    const std::vector<Case> cases = {
        {"viewer and manager",
         {role("r1", "u-ann", Role::viewer, active), role("r2", "u-ann", Role::manager, active)},
         {"r1", "r2"},
         {"VIEWER", "MANAGER"},
         true},
        {"declined admin", {role("r1", "u-ann", Role::admin, UserRoleStatus::declined)}, {}, {}, false},
        {"no status", {role("r1", "u-ann", Role::owner, std::nullopt)}, {}, {}, false},
        {"another user's owner", {role("r1", "u-bob", Role::owner, active)}, {}, {}, false},
        {"no role: the id counts, no name", {role("r1", "u-ann", std::nullopt, active)}, {"r1"}, {}, false},
        {"editor", {role("r1", "u-ann", Role::editor, active)}, {"r1"}, {"EDITOR"}, false},
    };
    signInAnn();
    const UserPtr ann = auth()->currentUser();
    ASSERT_TRUE(ann);
    Assessment project("p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One project object serves all cases, so its roles are replaced, not added to.
        project.userRoles = c.roles;
        const auto membership = OvrinProjectMembership::of(project, ann);
        EXPECT_EQ(membership.userRoleIds, c.ids);
        EXPECT_EQ(membership.roles, c.names);
        EXPECT_EQ(membership.canManage, c.canManage);
    }
    // From the wire: the roles as the service spells them.
    const AssessmentPtr wire = Assessment::fromJson(Json::parse(
        R"({"id":"p","userRoles":[{"id":"w1","role":"manager","status":"active","user":{"id":"u-ann"}},
                                  {"id":"w2","role":"OWNER","status":"PENDING","user":{"id":"u-ann"}}]})"));
    const auto fromWire = OvrinProjectMembership::of(*wire, ann);
    // Lower-case "manager" and "active" are read like the upper-case forms, and the OWNER role is
    // left out because it is still PENDING.
    EXPECT_EQ(fromWire.userRoleIds, std::set<std::string>{"w1"});
    EXPECT_TRUE(fromWire.canManage);

    // Watching the session: signed out, both sets are empty.
    project.userRoles = cases[0].roles;
    engine::ListenerScope scope(*container);
    // The ref lets the function read the session through the container, so the same call gives a
    // new answer once the user is gone.
    engine::Ref ref = scope.ref();
    EXPECT_TRUE(ovrinProjectMembership(ref, project).canManage);
    settle(auth()->signOut());
    const auto signedOut = ovrinProjectMembership(ref, project);
    EXPECT_TRUE(signedOut.userRoleIds.empty());
    EXPECT_TRUE(signedOut.roles.empty());
    EXPECT_FALSE(signedOut.canManage);
}

namespace {

// The loopback service's projects as run-fakes serves them, for Ann.
class SeededProjects : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        const auto estate = testing_support::FakeEstate::seeded();
        knowUser(estate.userId, estate.userEmail);
        // Registered before the sign-in, so the routes exist when the session or the list asks for
        // them.
        testing_support::addProjectRoutes(backend, estate);
        signIn(account("cognito-ann", estate.userEmail));
    }
    std::vector<AssessmentPtr> load() { return settle(container->read(projectProvider.future())); }
};

}  // namespace

TEST_F(SeededProjects, ServesThreeProjectsWithAnnsRolesAndKeepsTheWrites) {
    auto projects = load();
    // Stops here on a wrong count, as the lookups below rely on these projects.
    ASSERT_EQ(projects.size(), 3u);
    const AssessmentPtr harbour = find(projects, testing_support::projectAssessmentId);
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->name, "Harbour View Fit-out");
    EXPECT_NE(find(projects, "asm-project-marina"), nullptr);
    const auto active = settle(container->read(activeProjectsProvider.future()));
    // Marina is the archived one, so two of the three remain.
    EXPECT_EQ(active.size(), 2u);
    EXPECT_EQ(find(active, "asm-project-marina"), nullptr);
    EXPECT_EQ(find(projects, "asm-project-diary")->operatingType, "SOFTWARE");
    const UserPtr ann = auth()->currentUser();
    for (const auto& project : projects) EXPECT_TRUE(OvrinProjectMembership::of(*project, ann).canManage) << project->id;

    auto notifier = container->read(projectProvider.notifier());
    settle(notifier->toggleStar(harbour));
    // Takes the entry from the current list and not the earlier pointer, because the star's reply
    // may have replaced it.
    settle(notifier->updateProject(find(*container->read(projectProvider).valueOrNull(), harbour->id),
                                   Json::object({{"name", "Harbour View Stage 2"}})));
    CreateProjectRequest request;
    request.name = "Boat shed";
    settle(notifier->createProject(request));
    // The pointer from the first load still serves for a delete, which sends nothing but the id.
    settle(notifier->deleteProject(find(projects, "asm-project-marina")));
    // Forces a new fetch, so the checks below see what the service kept and not what the provider
    // had put in its own list.
    container->invalidate(projectProvider);
    projects = load();
    // Still three: one created, one deleted.
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(find(projects, harbour->id)->name, "Harbour View Stage 2");
    // The star was set before the rename and must have survived it.
    EXPECT_EQ(find(projects, harbour->id)->starred, true);
    EXPECT_EQ(find(projects, "asm-project-marina"), nullptr);
}
