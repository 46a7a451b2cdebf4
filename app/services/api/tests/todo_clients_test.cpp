// The to-do, clarification, resource schedule and property clients against a loopback backend.
#include "app/services/api/assessment_todos_api.h"
#include "app/services/api/clarifications_api.h"
#include "app/services/api/properties_api.h"
#include "app/services/api/resource_schedule_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"

#include "testing/loop.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

// The first test hands a table of rows to runRows, each pairing a client call with the method,
// path, query or body, and label expected of its request, and often with a canned reply. The next
// two tests queue odd replies with answerAll and check which ones a client reads as empty and
// which ones it refuses. The remaining tests need no backend and feed JSON or a task straight to
// the decoders. The path constants here are shared by the rows.
const std::string kTodos = std::string("/go-api/assessments/") + kNastySegment + "/todos";
// Strings at namespace scope in one source file are initialised from top to bottom, so kTodos must
// stay above this line, which reads it.
const std::string kTodo = kTodos + "/" + nastySegment("todo-");
// This path says "assessment" in the singular, unlike the to-do and resource schedule paths.
const std::string kClarifications = std::string("/go-api/assessment/") + kNastySegment + "/clarifications";
const std::string kProperty = std::string("/go-api/properties/") + kNastySegment;

// The adjacent raw literals join into one JSON text. The record sits inside a "clarification"
// member, and both answer rows use this reply.
const char* kClarification =
    R"({"clarification":{"id":"c1","kind":"info_request","status":"answered","title":"Roof?",)"
    R"("createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-02T00:00:00Z","answer":"Tile"}})";

class TodoClients : public ApiTableTest {};

// Designated initialisers must follow the order in which the members are declared, so a new row
// has to keep the order used here. The rows without callWithEmptyId are the operations that take
// no id: the two role lists and property create.
TEST_F(TodoClients, EveryOperationSendsItsRequest) {
    // The lambdas copy this id. In a coroutine lambda the captures live in the lambda object and
    // not in the coroutine's frame, so a row has to outlive the future that its call returns.
    const std::string todoId = nastyId("todo-");
    runRows({
        {.operation = "todos list",
         .method = "GET",
         .path = kTodos,
         .query = {{"page", "2"}, {"includeCompleted", "false"}},
         .label = "listAssessmentTodos",
         .reply = jsonText(R"({"todos":[{"id":"t1"}],"allTotal":1})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // After the id come the completed flag and then the page, so false and 2 become
             // includeCompleted=false and page=2. The next row leaves the page out and expects
             // page=1.
             auto page = co_await AssessmentTodosApi(http).list(kNastyId, false, 2);
             // Checks inside these coroutines use EXPECT because a failing ASSERT runs a plain
             // return, which a coroutine may not contain.
             EXPECT_EQ(page.todos.size(), 1u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).list("")); }},
        {.operation = "todos list with completed",
         .method = "GET",
         .path = kTodos,
         .query = {{"page", "1"}, {"includeCompleted", "true"}},
         .label = "listAssessmentTodos",
         .call = [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).list(kNastyId, true)); }},
        {.operation = "todo get",
         .method = "GET",
         .path = kTodo,
         .label = "getAssessmentTodo",
         .reply = jsonText(R"({"id":"t1","todoType":"check"})"),
         .call = [todoId](const Http& http) -> engine::Future<void> {
             auto todo = co_await AssessmentTodosApi(http).get(kNastyId, todoId);
             // The reply's text "check" must come back as the enum value.
             EXPECT_EQ(todo.todoType, TodoType::check);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).get(kNastyId, "")); }},
        {.operation = "todo items",
         .method = "GET",
         .path = kTodo + "/items",
         .query = {{"page", "3"}},
         .label = "listAssessmentTodoItems",
         .call = [todoId](const Http& http) -> engine::Future<void> {
             // The last argument is the page to ask for and appears in the expected query as
             // page=3.
             auto page = co_await AssessmentTodosApi(http).items(kNastyId, todoId, 3);
             // The page is taken from the reply and not echoed from the request: 3 was asked for,
             // yet the result says 1, which is also what a reply without a page decodes to.
             EXPECT_EQ(page.page, 1);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).items(kNastyId, "", 1)); }},
        {.operation = "todo resolve",
         .method = "POST",
         .path = kTodo + "/resolve",
         .body = R"({"resolution":"confirmed","note":"Seen on site","answer":"","coveredRefs":["r1","r2"]})",
         .label = "resolveAssessmentTodo",
         .reply = jsonText(R"({"id":"t1","resolution":"confirmed"})"),
         .call = [todoId](const Http& http) -> engine::Future<void> {
             // No answer is passed, yet the expected body still has "answer" as an empty text. The
             // last argument becomes coveredRefs, in the order given.
             auto todo = co_await AssessmentTodosApi(http).resolve(kNastyId, todoId, TodoResolution::confirmed,
                                                                   "Seen on site", {"r1", "r2"});
             EXPECT_EQ(todo.resolution, TodoResolution::confirmed);
         },
         .callWithEmptyId =
             [](const Http& http) {
                 // Here the assessment id is the empty one, while other rows leave the to-do id
                 // empty. A row tries just one position, with the other id filled, so the empty id
                 // alone is what is being tested.
                 return ignoreValue(AssessmentTodosApi(http).resolve("", "t", TodoResolution::done));
             }},
        {.operation = "todo status",
         .method = "PUT",
         .path = kTodo + "/status",
         .body = R"({"status":"IN_PROGRESS"})",
         .label = "updateAssessmentTodoStatus",
         .reply = jsonText(R"({"id":"t1"})"),
         .call = [todoId](const Http& http) { return ignoreValue(AssessmentTodosApi(http).updateStatus(kNastyId, todoId)); },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).updateStatus(kNastyId, "")); }},
        {.operation = "todo message",
         .method = "POST",
         .path = kTodo + "/messages",
         .body = "{\"content\":\"Done \u00fc\"}",
         .label = "addAssessmentTodoMessage",
         .reply = jsonText(R"({"id":"t1"})"),
         .call = [todoId](const Http& http) {
             return ignoreValue(AssessmentTodosApi(http).addMessage(kNastyId, todoId, "Done \u00fc"));
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentTodosApi(http).addMessage("", "t", "x")); }},
        {.operation = "todo attachment",
         .method = "POST",
         .path = kTodo + "/attachments",
         .body = R"({"name":"site.jpg","file":{"id":"s1"}})",
         .label = "createAssessmentTodoAttachment",
         .reply = jsonText(R"({"id":"af1"})"),
         .call = [todoId](const Http& http) -> engine::Future<void> {
             // The nested pairs build an object within an object, giving the body's
             // "file":{"id":"s1"}.
             auto file = co_await AssessmentTodosApi(http).createAttachment(
                 kNastyId, todoId, Json{{"name", "site.jpg"}, {"file", {{"id", "s1"}}}});
             EXPECT_EQ(file->id, "af1");
         },
         .callWithEmptyId =
             [](const Http& http) {
                 // An empty object serves as the body, so the empty to-do id is the only odd part
                 // of an otherwise complete call.
                 return ignoreValue(AssessmentTodosApi(http).createAttachment(kNastyId, "", Json::object()));
             }},
        {.operation = "todo checks refresh",
         .method = "POST",
         .path = kTodos + "/checks/refresh",
         .body = "{}",
         .label = "refreshAssessmentTodoChecks",
         .reply = Reply::empty(202),
         .call = [](const Http& http) { return AssessmentTodosApi(http).refreshChecks(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return AssessmentTodosApi(http).refreshChecks(""); }},
        {.operation = "clarifications list",
         .method = "GET",
         .path = kClarifications,
         .label = "listClarifications",
         .reply = jsonText(R"({"clarifications":[]})"),
         .call = [](const Http& http) { return ignoreValue(ClarificationsApi(http).list(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ClarificationsApi(http).list("")); }},
        {.operation = "clarification answer",
         .method = "POST",
         .path = kClarifications + "/" + nastySegment("c-") + "/answer",
         .body = R"({"answer":"Tile"})",
         .label = "answerClarification",
         .reply = jsonText(kClarification),
         .call = [](const Http& http) -> engine::Future<void> {
             // The client is given the id from nastyId, while the expected path holds nastySegment
             // with the same prefix. The two prefixes must match, or the row compares different
             // ids.
             auto answered = co_await ClarificationsApi(http).answer(kNastyId, nastyId("c-"), "Tile");
             // The text comes from inside the reply's "clarification" member, so this also checks
             // that the wrapper is removed.
             EXPECT_EQ(answered.answer, "Tile");
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(ClarificationsApi(http).answer(kNastyId, "", "Tile")); }},
        {.operation = "clarification multi answer",
         .method = "POST",
         .path = kClarifications + "/" + nastySegment("c-") + "/answer",
         .body = R"({"answers":["Tile","Metal"]})",
         .label = "answerClarificationMulti",
         .reply = jsonText(kClarification),
         .call = [](const Http& http) {
             // Several answers go to the same path as a single one. Only the body tells them
             // apart: a list under "answers" instead of a text under "answer".
             return ignoreValue(ClarificationsApi(http).answerMulti(kNastyId, nastyId("c-"), {"Tile", "Metal"}));
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(ClarificationsApi(http).answerMulti("", "c", {"Tile"})); }},
        {.operation = "material schedule",
         .method = "GET",
         .path = std::string("/go-api/assessments/") + kNastySegment + "/resource-schedule",
         .query = {{"kind", "material"}},
         .label = "getAssessmentMaterialSchedule",
         .call = [](const Http& http) { return ignoreValue(ResourceScheduleApi(http).material(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ResourceScheduleApi(http).material("")); }},
        {.operation = "labour summary",
         .method = "GET",
         .path = std::string("/go-api/assessments/") + kNastySegment + "/resource-schedule",
         .query = {{"kind", "labour"}},
         .label = "getAssessmentLabourSummary",
         .call = [](const Http& http) { return ignoreValue(ResourceScheduleApi(http).labour(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ResourceScheduleApi(http).labour("")); }},
        {.operation = "own property roles",
         .method = "GET",
         .path = "/go-api/properties",
         .label = "listCurrentUserProperties",
         .reply = jsonText(R"({"userRoles":[{"id":"ur1","role":"OWNER","property":{"id":"p1"}},5]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto roles = co_await PropertiesApi(http).listCurrentUserPropertyRoles();
             // The reply lists one role and the number 5. The entry that is not an object is
             // skipped without an error, which leaves one role.
             EXPECT_EQ(roles.size(), 1u);
             // A failed EXPECT does not stop the coroutine, so the emptiness test must come first
             // to keep roles[0] from reading an empty list.
             EXPECT_TRUE(!roles.empty() && roles[0]->property);
         }},
        {.operation = "team property roles",
         .method = "GET",
         .path = "/go-api/properties/team",
         .query = {{"first", "100"}, {"offset", "0"}},
         .label = "listTeamProperties",
         .call = [](const Http& http) { return ignoreValue(PropertiesApi(http).listTeamPropertyRoles()); }},
        {.operation = "property get",
         .method = "GET",
         .path = kProperty,
         .label = "getProperty",
         .reply = jsonText(R"({"id":"p1"})"),
         .call = [](const Http& http) { return ignoreValue(PropertiesApi(http).get(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(PropertiesApi(http).get("")); }},
        {.operation = "property create",
         .method = "POST",
         .path = "/go-api/properties",
         .body = R"({"name":"12 Rata St"})",
         .label = "createProperty",
         .reply = jsonText(R"({"id":"ur1","role":"OWNER","property":{"id":"p9"}})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // Creating a property returns the user's role on it, with the new property nested
             // inside: the role is ur1 and the property p9.
             auto role = co_await PropertiesApi(http).create(Json{{"name", "12 Rata St"}});
             // The property pointer is tested before it is followed, since it may be null when the
             // reply has none.
             EXPECT_TRUE(role->property && role->property->id == "p9");
         }},
        {.operation = "property update",
         .method = "PATCH",
         .path = kProperty,
         .body = R"({"name":"14 Rata St"})",
         .label = "updateProperty",
         .reply = jsonText(R"({"id":"p1"})"),
         .call = [](const Http& http) { return ignoreValue(PropertiesApi(http).update(kNastyId, Json{{"name", "14 Rata St"}})); },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(PropertiesApi(http).update("", Json::object())); }},
        {.operation = "property cost",
         .method = "GET",
         .path = kProperty + "/cost",
         .label = "getPropertyCost",
         .reply = jsonText(R"({"cost":1200})"),
         .call = [](const Http& http) -> engine::Future<void> {
             // The reply holds the whole number 1200, which is read as a floating-point cost.
             EXPECT_EQ(co_await PropertiesApi(http).getCost(kNastyId), 1200.0);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(PropertiesApi(http).getCost("")); }},
        {.operation = "property document add",
         .method = "POST",
         .path = kProperty + "/documents",
         .body = R"({"document":{"id":"d/1"}})",
         .label = "addPropertyDocument",
         .reply = Reply::empty(201),
         .call = [](const Http& http) { return PropertiesApi(http).addDocument(kNastyId, "d/1"); },
         .callWithEmptyId = [](const Http& http) { return PropertiesApi(http).addDocument("", "d"); }},
        {.operation = "property document delete",
         .method = "DELETE",
         .path = kProperty + "/documents/" + nastySegment("d-"),
         .label = "deletePropertyDocument",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return PropertiesApi(http).deleteDocument(kNastyId, nastyId("d-")); },
         .callWithEmptyId = [](const Http& http) { return PropertiesApi(http).deleteDocument(kNastyId, ""); }},
        {.operation = "property image delete",
         .method = "DELETE",
         .path = kProperty + "/images/" + nastySegment("i-"),
         .label = "deletePropertyImage",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return PropertiesApi(http).deleteImage(kNastyId, nastyId("i-")); },
         .callWithEmptyId = [](const Http& http) { return PropertiesApi(http).deleteImage("", "i"); }},
    });
}

TEST_F(TodoClients, ClarificationsNeedABody) {
    ClarificationsApi clarifications(http);
    // This one reply serves both calls below, since each answerAll stays in force until the next
    // one.
    answerAll(Reply::empty(200));
    EXPECT_THROW(runUntilComplete(clarifications.list("a")), vondi::FormatException);
    EXPECT_THROW(runUntilComplete(clarifications.answer("a", "c", "x")), vondi::FormatException);
    // A success status does not help: a body that is not JSON fails with the same exception as an
    // empty one.
    answerAll(Reply::text(200, "<html>", "text/html"));
    EXPECT_THROW(runUntilComplete(clarifications.list("a")), vondi::FormatException);
    answerAll(jsonText(R"({"ok":true})"));
    // The same object is treated in two ways. An answer must contain its "clarification" record,
    // so its absence is a TypeError, while a list without its "clarifications" member counts as
    // empty.
    EXPECT_THROW(runUntilComplete(clarifications.answer("a", "c", "x")), vondi::TypeError);
    EXPECT_TRUE(runUntilComplete(clarifications.list("a")).empty());
    // Unlike the property roles, where a stray 5 is skipped, one entry that is not an object fails
    // the whole list of clarifications.
    answerAll(jsonText(R"({"clarifications":[1]})"));
    EXPECT_THROW(runUntilComplete(clarifications.list("a")), vondi::TypeError);
}

TEST_F(TodoClients, ObjectRepliesMustBeObjects) {
    AssessmentTodosApi todos(http);
    PropertiesApi properties(http);
    // For these clients an empty body is a TypeError, not the FormatException that the
    // clarifications client gives. The team roles are the exception and read it as no roles.
    answerAll(Reply::empty(200));
    EXPECT_THROW(runUntilComplete(todos.get("a", "t")), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(todos.list("a")), vondi::TypeError);
    EXPECT_THROW(runUntilComplete(properties.getCost("p")), vondi::TypeError);
    EXPECT_TRUE(runUntilComplete(properties.listTeamPropertyRoles()).empty());
    // A null list counts as empty, just as a missing body does for the team roles.
    answerAll(jsonText(R"({"userRoles":null})"));
    EXPECT_TRUE(runUntilComplete(properties.listCurrentUserPropertyRoles()).empty());
    // A missing cost is read as 0.0, so a caller cannot tell it from a real cost of zero.
    answerAll(jsonText("{}"));
    EXPECT_EQ(runUntilComplete(properties.getCost("p")), 0.0);
    // Text is not converted, even when it holds a number, so "12" fails where a missing cost
    // passes.
    answerAll(jsonText(R"({"cost":"12"})"));
    EXPECT_THROW(runUntilComplete(properties.getCost("p")), vondi::TypeError);
}

// Decoding --------------------------------------------------------------------

TEST(TodoPages, DecodingEdgeCases) {
    // The odd values are mixed in with good ones: a fraction in allTotal, a fraction inside
    // typeCounts, and two type entries that are not objects.
    const AssessmentTodosPage page = AssessmentTodosPage::fromJson(Json::parse(R"({
      "todos": [{"id": "t1"}], "allTotal": 7.9, "completedTotal": 2, "remainingTotal": 5, "needsInputTotal": 1,
      "hasMore": true, "typeCounts": {"check": {"open": 2, "done": 1.5}, "task": 4, "assumption": null},
      "page": 1, "pageSize": 20, "total": 7, "includeCompleted": false})"));
    // The fraction is cut and not rounded, so 7.9 gives 7.
    EXPECT_EQ(page.allTotal, 7);
    EXPECT_TRUE(page.hasMore);
    // Only "check" holds an object. The entries for task, a bare 4, and assumption, a null, are
    // left out instead of being stored as zero counts.
    ASSERT_EQ(page.typeCounts.size(), 1u);
    EXPECT_EQ(page.typeCounts.at(TodoType::check).open, 2);
    // Counts within a type are cut in the same way: 1.5 gives 1.
    EXPECT_EQ(page.typeCounts.at(TodoType::check).done, 1);
    EXPECT_TRUE(AssessmentTodosPage::fromJson(Json::object()).typeCounts.empty());

    // The reply gives no page, and the decoder then starts from page 1.
    const TodoItemsPage items = TodoItemsPage::fromJson(Json::parse(R"({"items":[{"kind":"sheet"}],"total":4})"));
    EXPECT_EQ(items.page, 1);
    EXPECT_EQ(items.total, 4);
    EXPECT_EQ(items.items[0].kind, TodoItemKind::sheet);
    // A fractional page is accepted and cut from 2.5 to 2.
    EXPECT_EQ(TodoItemsPage::fromJson(Json::parse(R"({"page":2.5})")).page, 2);

    // Not every number is treated alike: completedTotal refuses 1.5, while allTotal accepts 7.9.
    // Flags must be real booleans, so 1 and "no" both fail. A bad entry among the to-dos fails the
    // page, and typeCounts itself must be an object even though odd entries within it are skipped.
    for (const char* bad : {R"({"todos":[{"id":"t"},3]})", R"({"completedTotal":1.5})", R"({"typeCounts":[]})",
                            R"({"pageSize":"20"})", R"({"includeCompleted":"no"})", R"({"hasMore":1})"}) {
        // The failing text is added to the message because all the cases share this one line.
        EXPECT_THROW(AssessmentTodosPage::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
    // The count decided refuses 0.5, whereas page on the same record accepts 2.5.
    for (const char* bad : {R"({"items":["x"]})", R"({"total":"4"})", R"({"decided":0.5})"}) {
        EXPECT_THROW(TodoItemsPage::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

TEST(TodoGuidance, ComesFromTheTaskCustomValues) {
    // The first two members are the task's inputs, either of which may be absent, and the last two
    // are the guidance expected from them. The custom values are JSON kept as text, so they can
    // also be unreadable.
    struct Case {
        std::optional<std::string> description;
        std::optional<std::string> custom;
        std::string why;
        std::string action;
    };
    // The recommended action falls back to the trimmed description when the custom one is blank or
    // missing: "  " gives "Measure", while " Call the owner " wins over it. The reason has no
    // fallback, so the number 3 in "why" gives an empty text. Custom values that are not JSON, or
    // not of the expected shape, count as absent and do not throw.
    const Case cases[] = {
        {"  Measure the deck  ", std::nullopt, "", "Measure the deck"},
        {"Measure", R"({"assessmentTodo":{"why":" Plans differ ","recommendedAction":"  "}})", "Plans differ", "Measure"},
        {"Measure", R"({"assessmentTodo":{"why":3,"recommendedAction":" Call the owner "}})", "", "Call the owner"},
        {"Measure", "not json {", "", "Measure"},
        {"Measure", R"({"assessmentTodo":"text"})", "", "Measure"},
        {std::nullopt, R"([1,2])", "", ""},
        {std::nullopt, "   ", "", ""},
    };
    for (const Case& c : cases) {
        // A new task is built for each case so that no value is carried over from the one before.
        vondi::LineItem task("t");
        task.description = c.description;
        task.customFieldValues = c.custom;
        const auto guidance = AssessmentTodoGuidance::fromTask(task);
        // The custom text labels a failure, and value_or supplies "none" because the first case
        // has no text to print.
        EXPECT_EQ(guidance.why, c.why) << c.custom.value_or("none");
        EXPECT_EQ(guidance.recommendedAction, c.action) << c.custom.value_or("none");
    }
}

TEST(MaterialScheduleRecord, DecodingEdgeCases) {
    // An empty object is a valid schedule: each list is empty and the cost is zero.
    const MaterialSchedule empty = MaterialSchedule::fromJson(Json::object());
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_EQ(empty.materialCost, 0.0);
    EXPECT_TRUE(empty.findings.empty());
    EXPECT_TRUE(empty.merchants.empty());

    // Each of the three lists holds one object and one stray value: 2, "text" and null.
    const MaterialSchedule schedule = MaterialSchedule::fromJson(Json::parse(R"({
      "groups": [{"key": "g1", "label": "Sheet"}, 2], "materialCost": 1500,
      "findings": [{"code": "RATE"}, "text"], "merchants": [{"key": "m1", "name": "Yard"}, null],
      "groupCost": 1400, "costDelta": 100})"));
    // The stray 2 is dropped and the good group stays, so a bad entry does not cost the caller the
    // rest of the schedule.
    EXPECT_EQ(schedule.groups.size(), 1u);
    EXPECT_EQ(schedule.materialCost, 1500.0);
    ASSERT_EQ(schedule.findings.size(), 1u);
    // A finding is kept as the JSON object it arrived as, so it is compared with parsed JSON and
    // not with a record.
    EXPECT_EQ(schedule.findings[0], Json::parse(R"({"code":"RATE"})"));
    EXPECT_EQ(schedule.merchants.size(), 1u);
    // Leniency ends at the entries. A cost given as text fails, and so does an object where the
    // list of findings belongs.
    for (const char* bad : {R"({"groupCost":"1"})", R"({"materialCost":"1"})", R"({"findings":{}})"}) {
        EXPECT_THROW(MaterialSchedule::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

}  // namespace
