#include "app/models/assessment_todo.h"
#include "app/models/clarification.h"

#include "testing/locales.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>

using namespace quillory;
using vondi::Json;

TEST(AssessmentTodo, ReadsTheToDoBesideItsTask) {
    const AssessmentTodo todo = AssessmentTodo::fromJson(Json::parse(R"({
      "id": "t1", "name": "Check heights", "description": "Look again", "todoType": "check",
      "status": "needs_input", "details": "  plain words  ", "resolution": "fixed", "resolvedBy": "person",
      "resolvedByUser": {"email": "ann@example.com"}, "resolvedAt": "2025-03-01T10:00:00Z",
      "lineItemCount": 2.9, "targetLineItems": [{"id": "a"}, {"id": 3}, "b", {"id": "c"}],
      "annotationCount": 5, "coveredRefCount": 3, "todoKey": "k"
    })"));
    ASSERT_TRUE(todo.task);
    EXPECT_EQ(todo.task->id, "t1");
    EXPECT_EQ(todo.task->description, "Look again");
    EXPECT_EQ(todo.todoType, TodoType::check);
    EXPECT_EQ(todo.status, "NEEDS_INPUT");
    EXPECT_EQ(todo.details, "plain words");
    EXPECT_EQ(todo.resolution, TodoResolution::fixed);
    EXPECT_EQ(todo.resolvedBy, TodoResolver::person);
    EXPECT_EQ(todo.resolvedByUser, "ann@example.com");
    EXPECT_TRUE(todo.resolvedAt);
    EXPECT_EQ(todo.lineItemCount, 2);
    EXPECT_EQ(todo.targetLineItems, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(todo.coveredRefCount, 3);

    const AssessmentTodo other = AssessmentTodo::fromJson(Json::parse(R"({
      "id": "t2", "todoType": "Check", "details": " {\"a\":1}", "resolution": "Fixed",
      "resolvedByUser": {"firstName": "Ann"}, "resolvedAt": "yesterday"
    })"));
    EXPECT_EQ(other.todoType, TodoType::task);
    EXPECT_EQ(other.status, "");
    EXPECT_EQ(other.details, std::nullopt);
    EXPECT_EQ(other.resolution, std::nullopt);
    EXPECT_EQ(other.resolvedByUser, "Ann");
    EXPECT_EQ(other.resolvedAt, std::nullopt);

    EXPECT_THROW(AssessmentTodo::fromJson(Json::parse(R"({"id":"t","status":3})")), vondi::TypeError);
    EXPECT_THROW(AssessmentTodo::fromJson(Json::parse(R"({"id":"t","targetLineItems":{}})")), vondi::TypeError);
    EXPECT_THROW(AssessmentTodo::fromJson(Json::parse(R"({"id":"t","todoKey":1})")), vondi::TypeError);
}

TEST(TodoItem, ReadsCoveredItems) {
    const TodoItem item = TodoItem::fromJson(Json::parse(R"({
      "kind": "measurement", "id": "model_gap~w/z.top", "ref": "r", "page": 3.7, "decided": true,
      "value": 2, "cost": 10.5, "markIds": ["0x1"], "lineItemIds": [], "componentIds": null
    })"));
    EXPECT_EQ(item.kind, TodoItemKind::measurement);
    EXPECT_EQ(item.reference, "r");
    EXPECT_EQ(item.page, 3);
    EXPECT_TRUE(item.decided);
    EXPECT_EQ(item.value, 2.0);
    EXPECT_EQ(item.markIds, std::vector<std::string>{"0x1"});

    const TodoItem bare = TodoItem::fromJson(Json::parse(R"({"kind": "Sheet"})"));
    EXPECT_EQ(bare.kind, TodoItemKind::finding);
    EXPECT_EQ(bare.label, "");
    EXPECT_TRUE(bare.markIds.empty());
    EXPECT_EQ(bare.page, std::nullopt);

    EXPECT_THROW(TodoItem::fromJson(Json::parse(R"({"measurementIds": "m"})")), vondi::TypeError);
    EXPECT_THROW(TodoItem::fromJson(Json::parse(R"({"markIds": [1]})")), vondi::TypeError);
    EXPECT_THROW(TodoItem::fromJson(Json::parse(R"({"decided": "yes"})")), vondi::TypeError);

    const TodoTypeCount count = TodoTypeCount::fromJson(Json::parse(R"({"open": 4.8})"));
    EXPECT_EQ(count.open, 4);
    EXPECT_EQ(count.done, 0);
}

TEST(Clarification, ReadsQuestionsAndChecksTheirTimes) {
    const char* base = R"("id":"c1","kind":"info_request","status":"open","title":"Which roof?",)"
                       R"("createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-02T00:00:00Z")";
    const Clarification read = Clarification::fromJson(Json::parse(std::string("{") + base +
                                                                   R"(,"options":["a",1,"b"],"multiSelect":true,)"
                                                                   R"("answeredAt":"soon","linkedSheet":"A1"})"));
    EXPECT_EQ(read.id, "c1");
    EXPECT_EQ(read.severity, "info");
    EXPECT_EQ(read.options, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(read.multiSelect);

    const Clarification noOptions =
        Clarification::fromJson(Json::parse(std::string("{") + base + R"(,"options":"a","severity":"high"})"));
    EXPECT_EQ(noOptions.options, std::nullopt);
    EXPECT_EQ(noOptions.severity, "high");

    EXPECT_THROW(Clarification::fromJson(Json::parse(
                     R"({"id":"c","kind":"k","status":"open","title":"t","updatedAt":"2025-01-02T00:00:00Z"})")),
                 vondi::TypeError);
    EXPECT_THROW(Clarification::fromJson(Json::parse(
                     R"({"id":"c","kind":"k","status":"open","title":"t","createdAt":"nope","updatedAt":"2025-01-02T00:00:00Z"})")),
                 vondi::FormatException);
    EXPECT_THROW(Clarification::fromJson(Json::parse(std::string("{") + base + R"(,"answeredAt":5})")),
                 vondi::TypeError);
    EXPECT_THROW(Clarification::fromJson(Json::parse(std::string("{") + base + R"(,"source":5})")), vondi::TypeError);
}

namespace {

AssessmentTodo todoFrom(const char* json) { return AssessmentTodo::fromJson(Json::parse(json)); }

}  // namespace

TEST(AssessmentTodo, SaysWhetherItIsDoneOrNeedsInput) {
    EXPECT_EQ(todoFrom(R"({"id":"t","name":"Check heights"})").name(), "Check heights");
    EXPECT_EQ(todoFrom(R"({"id":"t"})").name(), "Untitled to-do");

    struct Row {
        const char* json;
        bool done;
        bool needsInput;
    };
    const Row rows[] = {
        {R"({"id":"t","status":"IN_PROGRESS","resolution":"withdrawn"})", true, false},
        {R"({"id":"t","status":"SUCCEEDED"})", true, false},
        {R"({"id":"t","status":"cancelled"})", true, false},
        {R"({"id":"t","status":"APPROVED"})", true, false},
        {R"({"id":"t","status":"NEEDS_INPUT"})", false, true},
        {R"({"id":"t","status":"IN_PROGRESS","resolution":"Done"})", false, false},
        {R"({"id":"t"})", false, false},
    };
    for (const Row& row : rows) {
        const AssessmentTodo todo = todoFrom(row.json);
        EXPECT_EQ(todo.isDone(), row.done) << row.json;
        EXPECT_EQ(todo.isNeedsInput(), row.needsInput) << row.json;
    }
}

TEST(AssessmentTodo, StatusIsUpperCasedAlikeInATurkishLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!testing_support::providePrivateLocale("tr_TR") || !std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "no tr_TR locale";
    const AssessmentTodo todo = todoFrom(R"({"id":"t","status":"needs_input"})");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(todo.status, "NEEDS_INPUT");
    EXPECT_TRUE(todo.isNeedsInput());
}

TEST(AssessmentTodo, CountsMarksLeftAndNamesWhoResolvedIt) {
    struct Counts {
        int covered;
        int marks;
        std::optional<std::int64_t> left;
    };
    const Counts counts[] = {{0, 5, std::nullopt}, {3, 5, 2}, {5, 5, std::nullopt}, {6, 5, std::nullopt}};
    for (const Counts& row : counts) {
        AssessmentTodo todo;
        todo.coveredRefCount = row.covered;
        todo.annotationCount = row.marks;
        EXPECT_EQ(todo.itemsLeft(), row.left) << row.covered << " of " << row.marks;
    }

    struct Resolver {
        const char* json;
        const char* label;
    };
    const Resolver resolvers[] = {
        {R"({"id":"t","resolvedBy":"person","resolvedByUser":{"firstName":"Ann","lastName":"Lee"}})", "Ann Lee"},
        {R"({"id":"t","resolvedBy":"person"})", "a person"},
        {R"({"id":"t","resolvedBy":"agent","resolvedByUser":{"firstName":"Ann"}})", "Oxa"},
        {R"({"id":"t","resolvedBy":"system"})", "the system"},
        {R"({"id":"t","resolvedBy":"robot"})", "unknown"},
        {R"({"id":"t"})", "unknown"},
    };
    for (const Resolver& row : resolvers) EXPECT_EQ(todoFrom(row.json).resolverLabel(), row.label) << row.json;
}

TEST(TodoItem, FindingsOnMarksThatPropertiesFix) {
    struct Row {
        const char* json;
        bool fixed;
    };
    const Row rows[] = {
        {R"({"kind":"finding","id":"model_gap~w12/z.top","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"model_gap~w12/section.depth","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"model_gap~w12/wall_thickness_m","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"model_gap~w12/slab_thickness_m","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"model_gap~a/b/z.top","markIds":["0x1"]})", false},
        {R"({"kind":"finding","id":"model_gap~w12/wall_thickness_mm","markIds":["0x1"]})", false},
        {R"({"kind":"finding","id":"model_gap~w12","markIds":["0x1"]})", false},
        {R"({"kind":"finding","id":"height_disputed~x","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"build_up_thickness~x~y","markIds":["0x1"]})", true},
        {R"({"kind":"finding","id":"height_disputed","markIds":["0x1"]})", false},
        {R"({"kind":"finding","markIds":["0x1"]})", false},
        {R"({"kind":"finding","id":"height_disputed~x"})", false},
        {R"({"kind":"sheet","id":"height_disputed~x","markIds":["0x1"]})", false},
    };
    for (const Row& row : rows) EXPECT_EQ(TodoItem::fromJson(Json::parse(row.json)).fixedByProperties(), row.fixed) << row.json;
}

TEST(Clarification, AnswerableOpenAndAnswered) {
    auto question = [](const char* kind, const char* status) {
        Clarification out;
        out.kind = kind;
        out.status = status;
        return out;
    };
    EXPECT_TRUE(question("info_request", "open").isAnswerable());
    EXPECT_TRUE(question("provisional_scope", "answered").isAnswerable());
    EXPECT_FALSE(question("risk_flag", "open").isAnswerable());
    EXPECT_FALSE(question("risk_flag", "answered").isAnswerable());
    EXPECT_FALSE(question("Info_request", "open").isAnswerable());
    EXPECT_TRUE(question("info_request", "open").isOpen());
    EXPECT_FALSE(question("info_request", "open").isAnswered());
    EXPECT_TRUE(question("info_request", "answered").isAnswered());
    EXPECT_FALSE(question("info_request", "Open").isOpen());
}
