// To-dos and clarifications through the holders, against a loopback backend
// and a signed-in session.
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "app/services/providers/tests/quotes/quotes_test_support.h"
#include "engine/state/observer.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/storage/platform_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace quillory;
using namespace quillory::quotes_testing;
using namespace vondi::session_testing;
using vondi::Json;

namespace {

// Builds one to-do as the server would send it, with status OPEN. Each target becomes an object
// holding just an id, and an empty name leaves the "name" key out altogether instead of sending an
// empty string.
Json todoJson(const std::string& id, const std::string& type = "task", std::vector<std::string> targets = {},
              const std::string& name = "") {
    Json out = Json::object({{"id", id}, {"todoType", type}, {"status", "OPEN"}});
    if (!name.empty()) out["name"] = name;
    Json list = Json::array();
    for (const auto& target : targets) list.push_back(Json::object({{"id", target}}));
    out["targetLineItems"] = std::move(list);
    return out;
}

// One page of a listing. hasMore is what invites the holder to ask for another page. allTotal is
// written even when it is left at 0, so a page built without it reports a total of zero, not an
// absent one.
Json pageJson(std::vector<Json> todos, bool hasMore, std::int64_t allTotal = 0) {
    Json list = Json::array();
    for (auto& todo : todos) list.push_back(std::move(todo));
    return Json::object({{"todos", std::move(list)}, {"hasMore", hasMore}, {"allTotal", allTotal}});
}

// Keeps order and repeats, so comparing its result with a literal list checks the order of the
// to-dos and that none appears twice.
std::vector<std::string> idsOf(const std::vector<AssessmentTodo>& todos) {
    std::vector<std::string> ids;
    for (const auto& todo : todos) ids.push_back(todoId(todo));
    return ids;
}

// Fixture with the first user signed in and a listing route that consults `pages` on every
// request. A test can therefore swap `pages` after a load and change what the next listing gets,
// while requests already received are unaffected.
class TodoHolders : public SessionTest {
protected:
    // The reply for one page of an assessment's to-dos, by subject of the token.
    std::function<Reply(const std::string& assessmentId, int page, bool includeCompleted, const std::string& who)>
        pages = [](const std::string&, int, bool, const std::string&) {
            return Reply::json(200, pageJson({todoJson("t1", "task", {"li1"})}, false, 1));
        };
    // Subscriptions stay here until TearDown, so a provider that a test listens to remains watched
    // for the rest of that test.
    std::vector<engine::Subscription> keep;
    std::unique_ptr<engine::ListenerScope> screen;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
        // Captures `this` and reads `pages` at request time, not at registration. A request
        // without a page counts as page 1, and a missing includeCompleted counts as false.
        backend.on("GET", "/go-api/assessments/:id/todos", [this](const LoggedRequest& request) {
            const int page = std::stoi(request.queryValue("page").value_or("1"));
            const bool completed = request.queryValue("includeCompleted") == "true";
            return pages(request.params.at("id"), page, completed, subjectOf(request.header("Authorization")));
        });
        // The clarification paths use the singular "assessment" while the to-do paths use
        // "assessments". Mixing them up in a new route leaves the request unmatched by it.
        backend.on("GET", "/go-api/assessment/:id/clarifications",
                   Reply::json(200, Json::parse(R"({"clarifications":[]})")));
        screen = std::make_unique<engine::ListenerScope>(*container);
        signIn(account("cognito-ann", "ann@example.com"));
    }

    void TearDown() override {
        // Subscriptions and the listener scope go before the base class tears down, because both
        // were made from the container that the base fixture supplies.
        keep.clear();
        screen.reset();
        SessionTest::TearDown();
    }

    std::shared_ptr<AssessmentTodosNotifier> todos(const std::string& assessmentId) {
        return container->read(assessmentTodosProvider(assessmentId).notifier());
    }
    // Watches the member and waits for its first value.
    const AssessmentTodosState& loaded(const std::string& assessmentId) {
        keep.push_back(container->listen(assessmentTodosProvider(assessmentId), [](const auto&) {}));
        // The wait also ends on an error, so a failed load does not keep pumping for a value that
        // will not come.
        EXPECT_TRUE(testing_support::pumpUntil([&] {
            const auto& state = container->read(assessmentTodosProvider(assessmentId));
            return !state.isLoading() && (state.hasValue() || state.hasError());
        }));
        // Handed out by reference, so tests that go on to change the holder first copy the to-do
        // they need out of the state.
        return container->read(assessmentTodosProvider(assessmentId)).value();
    }
    // Counts listing requests, one per page, so a three-page load adds three. The segment is the
    // encoded form found in the path, not the raw id; the two differ for ids such as kAwkwardId.
    // Without `completed`, both kinds of listing count.
    std::size_t listings(const std::string& segment, std::optional<bool> completed = std::nullopt) const {
        std::size_t count = 0;
        for (const auto& request : requests("GET", "/go-api/assessments/" + segment + "/todos")) {
            if (!completed || (request.queryValue("includeCompleted") == "true") == *completed) ++count;
        }
        return count;
    }
};

TEST_F(TodoHolders, PagesInOrderUntilTheServerStops) {
    pages = [](const std::string& assessmentId, int page, bool, const std::string&) {
        if (assessmentId == "three") {
            // The pages for "three" overlap: t2 comes on page 1 as "first" and again on page 2 as
            // "second". Five entries sent must therefore give four to-dos. Only the last page
            // carries a total of 4, the earlier ones say 0, so the expected 4 has to come from the
            // last page.
            if (page == 1) return Reply::json(200, pageJson({todoJson("t1"), todoJson("t2", "task", {}, "first")}, true));
            if (page == 2) {
                return Reply::json(200, pageJson({todoJson("t2", "task", {}, "second"), todoJson("t3")}, true));
            }
            return Reply::json(200, pageJson({todoJson("t4")}, false, 4));
        }
        // An empty page ends the paging even though it claims there is more; otherwise this case
        // would ask again and again. Its total of 7 is still kept.
        if (assessmentId == "empty") return Reply::json(200, pageJson({}, true, 7));
        // Always more: a new to-do on every page.
        return Reply::json(200, pageJson({todoJson("p" + std::to_string(page))}, true));
    };
    struct Case {
        std::string assessmentId;
        std::size_t requests;
        std::size_t todos;
        std::int64_t allTotal;
    };
    // The "endless" backend says hasMore on every page, so only the holder's own limit ends the
    // load: pages 1 to 100 are asked for, giving p1 to p100, and the load still succeeds with what
    // it has.
    for (const Case& c : {Case{"three", 3, 4, 4}, Case{"empty", 1, 0, 7}, Case{"endless", 100, 100, 0}}) {
        SCOPED_TRACE(c.assessmentId);
        const AssessmentTodosState& state = loaded(c.assessmentId);
        EXPECT_EQ(listings(c.assessmentId), c.requests);
        EXPECT_EQ(state.todos.size(), c.todos);
        EXPECT_EQ(state.allTotal, c.allTotal);
    }
    // Once each, at its first place, with the later page's data.
    const auto& three = container->read(assessmentTodosProvider("three")).value();
    EXPECT_EQ(idsOf(three.todos), (std::vector<std::string>{"t1", "t2", "t3", "t4"}));
    EXPECT_EQ(three.todos[1].task->name, "second");
}

TEST_F(TodoHolders, CountsOutsideTheIntegersFailTheLoad) {
    // Written as raw text because pageJson takes a 64-bit total and could not carry this number.
    // 1e300 is valid JSON but far above the largest 64-bit integer, about 9.2e18, so it must be
    // refused, not cut down to some other count.
    pages = [](const std::string&, int, bool, const std::string&) {
        return testing_support::Reply::text(200, R"({"todos":[],"allTotal":1e300})", "application/json");
    };
    // Listens directly instead of calling loaded(), which goes on to take the value that this
    // failing load never produces.
    keep.push_back(container->listen(assessmentTodosProvider("a1"), [](const auto&) {}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->read(assessmentTodosProvider("a1")).hasError(); }));
    EXPECT_NE(container->read(assessmentTodosProvider("a1")).errorText().find("out of range"), std::string::npos);
}

TEST_F(TodoHolders, SettledTodosAndCountsByType) {
    // The status alone settles a to-do when it is APPROVED, and a resolution settles it even while
    // the status is still IN_PROGRESS. With neither, it stays open.
    auto todo = [](const std::string& status, std::optional<std::string> resolution, const std::string& type) {
        Json json = todoJson("x", type);
        json["status"] = status;
        if (resolution) json["resolution"] = *resolution;
        return AssessmentTodo::fromJson(json);
    };
    EXPECT_TRUE(todo("APPROVED", std::nullopt, "task").isDone());
    EXPECT_TRUE(todo("IN_PROGRESS", "done", "task").isDone());
    EXPECT_FALSE(todo("IN_PROGRESS", std::nullopt, "task").isDone());

    AssessmentTodosState state;
    state.todos = {todo("OPEN", std::nullopt, "check"), todo("OPEN", std::nullopt, "check"),
                   todo("SUCCEEDED", std::nullopt, "check"), todo("OPEN", std::nullopt, "task")};
    // Server totals win over the loaded list. The list has three open to-dos, yet openCount()
    // gives 40; it has one open task, yet the task count gives 9. Only a type without a server
    // count, here the checks, is counted from the list: two open and one done.
    state.remainingTotal = 40;
    state.typeCounts.emplace(TodoType::task, TodoTypeCount{9, 3});
    EXPECT_EQ(state.openCount(), 40);
    EXPECT_EQ(state.openCount(TodoType::task), 9);
    // No server count for checks: the loaded list's.
    EXPECT_EQ(state.openCount(TodoType::check), 2);
    EXPECT_EQ(state.doneCount(TodoType::check), 1);
    // Replacing the list leaves the totals alone, so even an empty list still reports 40
    // remaining.
    EXPECT_EQ(state.copyWith(std::vector<AssessmentTodo>{}).remainingTotal, 40);
}

// One row per operation: the request, then what refetches, in order.
TEST_F(TodoHolders, EveryOperationSendsItsRequestAndRefreshesWhatItMoved) {
    // The raw id goes to the providers and the encoded segment is expected in the paths. An
    // unescaped "/" would split the segment, and a bare "?" would start the query.
    const std::string assessmentId = kAwkwardId;
    const std::string todosPath = "/go-api/assessments/" + kAwkwardSegment + "/todos";
    const std::string todoPath = todosPath + "/" + awkwardSegment("todo-");
    pages = [](const std::string&, int, bool, const std::string&) {
        return Reply::json(200, pageJson({todoJson(awkwardId("todo-"))}, false, 1));
    };
    // Needs a reply of its own, since the wildcard below answers with a to-do, not with a
    // clarification.
    backend.on("POST", "/go-api/assessment/" + kAwkwardSegment + "/clarifications/:id/answer",
               Reply::json(200, Json::parse(R"({"clarification":{"id":"q","kind":"info_request","status":"answered",)"
                                            R"("title":"Roof?","createdAt":"2025-01-01T00:00:00Z",)"
                                            R"("updatedAt":"2025-01-02T00:00:00Z"}})")));
    backend.on("POST", "/*", Reply::json(200, todoJson(awkwardId("todo-"), "task", {}, "returned")));
    backend.on("PUT", "/*", Reply::json(200, todoJson(awkwardId("todo-"), "task", {}, "returned")));
    const AssessmentTodo todo = loaded(assessmentId).todos.at(0);

    RefetchLog log;
    log.watch(*container, assessmentTodosProvider(assessmentId), "todos");
    log.watch(*container, assessmentMaterialListProvider(assessmentId), "material");
    log.watch(*container, assessmentLabourSummaryProvider(assessmentId), "labour");
    log.watch(*container, clarificationsProvider(assessmentId), "clarifications");
    // Lets the first loads of the four watched providers finish, so that they do not show up among
    // the refetches of the first row.
    testing_support::pumpUntilIdle();

    struct Row {
        std::string name;
        std::string method;
        std::string path;
        std::string body;
        // Held as a function so that the request goes out inside the loop, after the log is
        // cleared and the request counts are taken.
        std::function<engine::Future<void>()> call;
        // To-do listings that the call sets off, apart from the events in `follows`: a to-do event
        // can also come from a value put in without any request.
        std::size_t reloads;
        std::vector<std::string> follows;
    };
    auto notifier = todos(assessmentId);
    const std::vector<Row> rows = {
        {"resolve", "POST", todoPath + "/resolve",
         R"({"resolution":"confirmed","note":"Seen","answer":"","coveredRefs":["r1"]})",
         [&] { return ignoreValue((notifier->resolve(todo, TodoResolution::confirmed, {"r1"}, "Seen"))); },
         1, {"todos", "todos", "material", "labour", "clarifications"}},
        {"updateStatus", "PUT", todoPath + "/status", R"({"status":"IN_PROGRESS"})",
         [&] { return ignoreValue((notifier->updateStatus(todo))); }, 1, {"todos", "todos"}},
        {"addMessage", "POST", todoPath + "/messages", R"({"content":"On it"})",
         [&] { return notifier->addMessage(todo, "On it"); }, 0, {"todos"}},
        {"answerQuestion", "POST",
         "/go-api/assessment/" + kAwkwardSegment + "/clarifications/" + awkwardSegment("q-") + "/answer",
         R"({"answer":"Tile"})", [&] { return notifier->answerQuestion(awkwardId("q-"), "Tile"); }, 1,
         {"todos", "material", "labour", "clarifications"}},
        {"refreshChecks", "POST", todosPath + "/checks/refresh", "{}", [&] { return notifier->refreshChecks(); }, 1,
         {"todos"}},
        {"refresh", "GET", todosPath, "", [&] { return notifier->refresh(); }, 1, {"todos"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        // The log of requests grows across rows, so its size before the call is the index of the
        // first request the call sends.
        const std::size_t before = backend.requests().size();
        const std::size_t reloadsBefore = listings(kAwkwardSegment);
        settle(row.call());
        // The dependent providers may still be refetching when the call itself completes, so their
        // events are complete only once the loop is idle.
        testing_support::pumpUntilIdle();
        ASSERT_GT(backend.requests().size(), before);
        // The operation's own request must come first; a reload sent ahead of it would be compared
        // here and fail the row.
        const LoggedRequest& sent = backend.requests()[before];
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.path, row.path);
        if (row.method != "GET") EXPECT_EQ(sent.body, row.body);
        EXPECT_EQ(listings(kAwkwardSegment) - reloadsBefore, row.method == "GET" ? 1 : row.reloads);
        EXPECT_EQ(log.events(), row.follows);
    }
}

TEST_F(TodoHolders, AFailedReloadKeepsTheValueFailsTheCallAndMovesNoFigures) {
    loaded("a1");
    RefetchLog log;
    log.watch(*container, assessmentMaterialListProvider("a1"), "material");
    log.watch(*container, clarificationsProvider("a1"), "clarifications");
    testing_support::pumpUntilIdle();
    log.clear();
    backend.on("POST", "/go-api/assessments/a1/todos/t1/resolve", Reply::json(200, todoJson("t1", "task", {}, "r")));
    // Swapped after the first load, so resolving succeeds at the server and only the reload behind
    // it fails. This separates a failed operation from a failed refresh.
    pages = [](const std::string&, int, bool, const std::string&) {
        return Reply::json(500, Json::object({{"error", "down"}}));
    };
    const AssessmentTodo todo = container->read(assessmentTodosProvider("a1")).value().todos.at(0);
    // The caller learns of the failure through the future, while the state below keeps its last
    // value without an error. failureOf yields "<no failure>" when the call completes normally.
    EXPECT_NE(failureOf(todos("a1")->resolve(todo, TodoResolution::done, {}, "")), "<no failure>");
    testing_support::pumpUntilIdle();
    const auto& state = container->read(assessmentTodosProvider("a1"));
    EXPECT_FALSE(state.hasError());
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(idsOf(state.value().todos), (std::vector<std::string>{"t1"}));
    // A successful resolve refetches the material list and the clarifications, as the table of
    // operations shows. After a failed reload neither may move.
    EXPECT_TRUE(log.events().empty());

    // Without an earlier value the failure becomes the state.
    keep.push_back(container->listen(assessmentTodosProvider("a2"), [](const auto&) {}));
    // Waits for idle, not through loaded(), because the first load of this assessment gets the 500
    // too and leaves no value to return.
    testing_support::pumpUntilIdle();
    EXPECT_NE(failureOf(todos("a2")->refresh()), "<no failure>");
    EXPECT_TRUE(container->read(assessmentTodosProvider("a2")).hasError());
}

TEST_F(TodoHolders, LineItemTodosAskOnceForSettledOnesAndNeverListChecks) {
    // The same three to-dos come back whether or not settled ones are asked for, so the check is
    // left out of the map by the holder and not by the server.
    pages = [](const std::string&, int, bool, const std::string&) {
        return Reply::json(200, pageJson({todoJson("t1", "task", {"a", "b"}), todoJson("c1", "check", {"a"}),
                                          todoJson("s1", "assumption", {"b"})},
                                         false));
    };
    backend.on("POST", "/go-api/assessments/a1/todos/t1/messages", Reply::json(200, todoJson("t1", "task", {"a", "b"})));
    keep.push_back(container->listen(lineItemTodosProvider("a1"), [](const auto&) {}));
    // Watching the map makes the to-do holder list a second time with settled ones included.
    // Waiting for that listing as well as for a value avoids going on with the first, open-only
    // list.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& state = container->read(lineItemTodosProvider("a1"));
        return listings("a1", true) == 1 && state.hasValue() && !state.isLoading();
    }));
    // Another change of the to-dos recomputes the map but asks nothing more.
    const AssessmentTodo t1 = container->read(assessmentTodosProvider("a1")).value().todos.at(0);
    settle(todos("a1")->addMessage(t1, "x"));
    testing_support::pumpUntilIdle();
    // One plain listing from the first load and one with settled to-dos. The message changed the
    // list through its reply, which recomputed the map without a third request.
    EXPECT_EQ(listings("a1", false), 1u);
    EXPECT_EQ(listings("a1", true), 1u);
    EXPECT_TRUE(container->read(assessmentTodosProvider("a1")).value().includeCompleted);

    const LineItemTodos& byItem = container->read(lineItemTodosProvider("a1")).value();
    // t1 targets both items and so appears under both, s1 only under "b", and the check c1 nowhere
    // although it targets "a".
    EXPECT_EQ(idsOf(byItem.at("a")), (std::vector<std::string>{"t1"}));
    EXPECT_EQ(idsOf(byItem.at("b")), (std::vector<std::string>{"t1", "s1"}));
    // A later refresh keeps asking for settled ones.
    settle(todos("a1")->refresh());
    EXPECT_EQ(listings("a1", true), 2u);
}

TEST_F(TodoHolders, SettledToDosAreAskedForAgainWhenARebuildOvertookTheFirstAsk) {
    bool holdSettled = true;
    pages = [&](const std::string&, int, bool completed, const std::string&) {
        // Requests that arrive while the flag is set are never answered by themselves. Clearing it
        // later affects new requests only; the held one stays pending until it is released.
        if (completed && holdSettled) return Reply::never();
        return Reply::json(200, pageJson({todoJson("t1", "task", {"a"})}, false));
    };
    keep.push_back(container->listen(lineItemTodosProvider("a1"), [](const auto&) {}));
    // One pending request means that the plain listing has been answered and the ask for settled
    // to-dos is out.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // The server reports a change of to-dos while the first ask is out.
    holdSettled = false;
    // Rebuilds the holder while that ask hangs. The flag must already be cleared, or the repeated
    // ask would hang as well and includeCompleted would never be set.
    screen->ref().invalidate(assessmentTodosProvider("a1"));
    EXPECT_TRUE(testing_support::pumpUntil([&] {
        const auto* value = container->read(assessmentTodosProvider("a1")).valueOrNull();
        return value && value->includeCompleted;
    }));
    // The held ask and its repeat. Without the repeat, the rebuilt holder would stay on the
    // open-only list.
    EXPECT_EQ(listings("a1", true), 2u);
    // The overtaken ask is answered last, with different content. Its reply belongs to the
    // holder's earlier build, so "stale" must not replace t1.
    backend.releasePending(Reply::json(200, pageJson({todoJson("stale")}, false)));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(idsOf(container->read(assessmentTodosProvider("a1")).value().todos), (std::vector<std::string>{"t1"}));
}

TEST_F(TodoHolders, SubtreeToDosAndTheFocusedQuestion) {
    auto item = [](const std::string& id) {
        auto line = std::make_shared<vondi::LineItem>();
        line->id = id;
        return line;
    };
    auto group = item("g");
    auto child = item("c");
    auto grandchild = item("gc");
    child->childLineItems = {grandchild};
    // The tree is g over c and "other", with gc below c. Neither g nor "other" has an entry in the
    // map, so items without to-dos must simply add nothing.
    group->childLineItems = {child, item("other")};
    const AssessmentTodo shared = AssessmentTodo::fromJson(todoJson("t1", "task", {"c", "gc"}));
    const AssessmentTodo own = AssessmentTodo::fromJson(todoJson("t2", "task", {"gc"}));
    // t1 covers both c and gc, so the walk meets it twice and must list it once, at its first
    // place: t1, then t2 from gc.
    const LineItemTodos byItem = {{"c", {shared}}, {"gc", {shared, own}}};
    EXPECT_EQ(idsOf(todosCoveringSubtree(byItem, *group)), (std::vector<std::string>{"t1", "t2"}));

    auto focus = container->read(focusedClarificationProvider("a1").notifier());
    // Surrounding blanks are trimmed, so "  q1 " focuses "q1". An id of blanks only clears the
    // focus instead of storing an empty id.
    focus->focus("  q1 ");
    EXPECT_EQ(container->read(focusedClarificationProvider("a1")), std::optional<std::string>("q1"));
    focus->focus("   ");
    EXPECT_EQ(container->read(focusedClarificationProvider("a1")), std::nullopt);
}

TEST_F(TodoHolders, UploadAttachmentRegistersTheStoredFileThenReloads) {
    const std::string todoPath = "/go-api/assessments/a1/todos/t1";
    // The intent's "proxy" mode sends the bytes to the upload-proxy route below. The key is built
    // from the hash in the request.
    backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
        Json intent = Json::parse(request.body);
        return Reply::json(200, Json::object({{"bucket", "b"},
                                              {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                              {"mode", "proxy"}}));
    });
    backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
    // The first registration returns the file id that the index call needs. The second returns
    // none, which is what makes the repeated upload at the end fail.
    backend.onSequence("POST", todoPath + "/attachments",
                       {Reply::json(200, Json::object({{"id", "f1"}})), Reply::json(200, Json::object())});
    backend.on("POST", "/go-api/assessment/a1/file/f1/index", Reply::json(200, Json::object()));
    backend.on("GET", "/go-api/user/files", Reply::json(200, Json::object()));
    loaded("a1");
    RefetchLog log;
    log.watch(*container, vondi::userFilesProvider, "userFiles");
    testing_support::pumpUntilIdle();
    log.clear();
    const AssessmentTodo todo = container->read(assessmentTodosProvider("a1")).value().todos.at(0);
    const std::string bytes = "site photo";
    auto file = vondi::LocalPlatformFile::fromBytes(vondi::Bytes(bytes.begin(), bytes.end()), "site.jpg");

    settle(todos("a1")->uploadAttachment(todo, file));
    testing_support::pumpUntilIdle();
    auto registered = requests("POST", todoPath + "/attachments");
    ASSERT_EQ(registered.size(), 1u);
    Json body = Json::parse(registered[0].body);
    std::vector<std::string> keys;
    for (const auto& entry : body.items()) keys.push_back(entry.key());
    // Compares the keys in the order they stand in the body, so reordering the fields fails here
    // just as a missing one does. The size is 10, the length of "site photo" in bytes.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "bucket", "key", "contentType", "size", "fileHash"}));
    EXPECT_EQ(body["size"].get<std::int64_t>(), 10);
    EXPECT_EQ(requests("POST", "/go-api/assessment/a1/file/f1/index").size(), 1u);
    // The first load and the reload after the upload.
    EXPECT_EQ(listings("a1"), 2u);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"userFiles"}));

    // A registration without an id fails the call.
    EXPECT_EQ(failureOf(todos("a1")->uploadAttachment(todo, file)),
              "The file upload did not produce an assessment file.");
}

TEST_F(TodoHolders, AnotherUserNeverSeesThePreviousUsersToDos) {
    bool holdAnn = false;
    // Replies follow the subject of the token, so the list received shows whose credentials the
    // request carried.
    pages = [&](const std::string&, int, bool, const std::string& who) {
        if (who == "cognito-ann") {
            if (holdAnn) return Reply::never();
            return Reply::json(200, pageJson({todoJson("ann-1")}, false));
        }
        return Reply::json(200, pageJson({todoJson("bob-1")}, false));
    };
    EXPECT_EQ(idsOf(loaded("a1").todos), (std::vector<std::string>{"ann-1"}));
    holdAnn = true;
    // The future is kept unsettled on purpose: its listing has to be out, which the next wait
    // confirms, before the user changes.
    auto annRefresh = todos("a1")->refresh();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));

    identity->signIn(account("cognito-bob", "bob@example.com"));
    // Between the two users the holder cannot be read at all.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        // Reading throws while nobody is signed in. That counts as "not yet", so the wait goes on
        // until the second user's list is there.
        try {
            const auto* value = container->read(assessmentTodosProvider("a1")).valueOrNull();
            return value && idsOf(value->todos) == std::vector<std::string>{"bob-1"};
        } catch (const engine::SignedOutError&) {
            return false;
        }
    }));
    // Recording starts before the held reply is released. A list of the first user that appeared
    // briefly and was then replaced would pass the final check but is caught here.
    std::vector<std::vector<std::string>> seen;
    keep.push_back(container->listen(assessmentTodosProvider("a1"),
                                     [&](const engine::AsyncValue<AssessmentTodosState>& next) {
                                         if (const auto* value = next.valueOrNull()) seen.push_back(idsOf(value->todos));
                                     }));
    backend.releasePending(Reply::json(200, pageJson({todoJson("ann-2")}, false)));
    try {
        settle(annRefresh);
    } catch (const std::exception&) {
        // Her client may have been retired with her session; nothing of hers may land either way.
    }
    testing_support::pumpUntilIdle();
    EXPECT_EQ(idsOf(container->read(assessmentTodosProvider("a1")).value().todos),
              (std::vector<std::string>{"bob-1"}));
    for (const auto& ids : seen) EXPECT_EQ(ids, (std::vector<std::string>{"bob-1"}));
}

}  // namespace
