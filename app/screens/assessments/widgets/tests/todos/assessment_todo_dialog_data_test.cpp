#include "app/screens/assessments/widgets/assessment_todo_dialog_data.h"

#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using vondi::ProcessingStatus;
using vondi::RemoteUiMap;
using vondi::RemoteUiValue;

TEST(TodoRemoteUiData, ByteForByte) {
    auto task = todo_fixtures::task();
    task->status = ProcessingStatus::inProgress;
    task->description = "Measure again";
    task->customFieldValues = R"({"assessmentTodo":{"why":" Too tall ","recommendedAction":"Check the section"}})";
    vondi::LineItemCitation citation("c1");
    citation.label = "Data sheet";
    task->citations = {citation};
    EXPECT_EQ(todoRemoteUiJson(*task).dump(),
              R"({"todo":{"identity":{"name":"Check wall height","status":"inProgress"},)"
              R"("guidance":{"why":"Too tall","recommendedAction":"Check the section"},)"
              R"("citations":[{"id":"c1","label":"Data sheet"}],"measurements":[]}})");

    auto bare = std::make_shared<vondi::LineItem>("t2");
    bare->status = ProcessingStatus::notStarted;
    EXPECT_EQ(todoRemoteUiJson(*bare).dump(),
              R"({"todo":{"identity":{"name":null,"status":"notStarted"},)"
              R"("guidance":{"why":"","recommendedAction":""},"citations":[],"measurements":[]}})");
    bare->status.reset();
    EXPECT_EQ(todoRemoteUiJson(*bare)["todo"]["identity"].dump(), R"({"name":null,"status":null})");
    const auto data = todoRemoteUiData(*task);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].first, "todo");
}

TEST(TodoDocumentEvent, IdsAndFallbacks) {
    using K = TodoDocumentEventKind;
    struct Case {
        const char* name;
        std::string event;
        RemoteUiMap args;
        std::optional<K> kind;
        std::string id;
    };
    const Case cases[] = {
        {"citation id", "openCitation", {{"citationId", "c1"}, {"sourceId", "s1"}}, K::openCitation, "c1"},
        {"source id only", "openCitation", {{"sourceId", "s1"}}, K::openCitation, "s1"},
        {"citation id not text", "openCitation", {{"citationId", RemoteUiValue(std::int64_t{3})}, {"sourceId", "s1"}},
         std::nullopt, ""},
        {"no id", "openCitation", {}, std::nullopt, ""},
        {"measurement id", "focusMeasurement", {{"measurementId", "m1"}, {"annotationId", "a1"}}, K::focusMeasurement,
         "m1"},
        {"annotation id", "focusMeasurement", {{"annotationId", "a1"}}, K::focusMeasurement, "a1"},
        {"item id", "openItem", {{"itemId", "i1"}, {"id", "i2"}}, K::openItem, "i1"},
        {"plain id", "openItem", {{"id", "i2"}}, K::openItem, "i2"},
        {"unknown", "openReviewTask", {{"id", "i2"}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = todoDocumentEvent(c.event, c.args);
        ASSERT_EQ(event.has_value(), c.kind.has_value());
        if (!event) continue;
        EXPECT_EQ(event->kind, *c.kind);
        EXPECT_EQ(event->id, c.id);
    }
}

TEST(TodoDialogTexts, PillsPrerequisitesAndInitials) {
    EXPECT_EQ(todoResolutionLabel(std::nullopt), "Done");
    EXPECT_EQ(todoResolutionLabel(TodoResolution::confirmed), "Accepted");
    EXPECT_EQ(todoResolutionLabel(TodoResolution::fixed), "Fixed");

    auto task = todo_fixtures::task();
    auto done = std::make_shared<vondi::LineItem>("d1");
    done->status = ProcessingStatus::succeeded;
    auto open = std::make_shared<vondi::LineItem>("d2");
    open->status = ProcessingStatus::queued;
    auto none = std::make_shared<vondi::LineItem>("d3");
    task->dependencyLineItems = {done, open};
    EXPECT_EQ(todoOpenPrerequisites(*task), 1u);
    EXPECT_EQ(todoPrerequisitesText(1), "Complete 1 prerequisite first");
    task->dependencyLineItems.push_back(none);
    EXPECT_EQ(todoOpenPrerequisites(*task), 2u);
    EXPECT_EQ(todoPrerequisitesText(2), "Complete 2 prerequisites first");

    EXPECT_EQ(todoSenderInitial(""), "?");
    EXPECT_EQ(todoSenderInitial("agent"), "A");
    EXPECT_EQ(todoSenderInitial("élodie"), "É");
}

}  // namespace
