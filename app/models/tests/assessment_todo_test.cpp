#include "app/models/assessment_todo.h"
#include "app/models/clarification.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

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
