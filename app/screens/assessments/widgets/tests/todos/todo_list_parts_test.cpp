#include "app/screens/assessments/widgets/todo_list_parts.h"

#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using namespace todo_fixtures;
using vondi::ProcessingStatus;

TEST(TodoPriority, LabelToneAndRank) {
    struct Case {
        std::optional<std::string> priority;
        std::string label;
        PaneTone tone;
        int rank;
    };
    const Case cases[] = {
        {std::nullopt, "Medium", PaneTone::primary, 4},
        {"", "Medium", PaneTone::primary, 4},
        {"   ", "Medium", PaneTone::primary, 4},
        {"mEDIUM", "Medium", PaneTone::primary, 2},
        {"HIGH", "High", PaneTone::warning, 1},
        {" high", "High", PaneTone::primary, 4},
        {"blocker", "Blocker", PaneTone::danger, 0},
        {"low", "Low", PaneTone::neutral, 3},
        {"urgent", "Urgent", PaneTone::primary, 4},
        {"éLEVÉ", "Élevé", PaneTone::primary, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority.value_or("<absent>"));
        EXPECT_EQ(todoPriorityLabel(c.priority), c.label);
        EXPECT_EQ(todoPriorityTone(c.priority), c.tone);
        EXPECT_EQ(todoPriorityRank(c.priority), c.rank);
    }
}

TEST(TodoStatus, Labels) {
    auto item = task();
    EXPECT_EQ(todoStatusLabel(*item), "Not started");
    const std::pair<ProcessingStatus, std::string> cases[] = {
        {ProcessingStatus::queued, "Pending"},           {ProcessingStatus::notStarted, "Not Started"},
        {ProcessingStatus::itemExisted, "Already Exists"}, {ProcessingStatus::inPreProcessing, "Pre-Processing"},
        {ProcessingStatus::inProgress, "Processing"},    {ProcessingStatus::indexing, "Indexing"},
        {ProcessingStatus::preprocessed, "Pre-Processed"}, {ProcessingStatus::succeeded, "Completed"},
        {ProcessingStatus::errored, "Failed"},           {ProcessingStatus::cancelled, "Cancelled"},
        {ProcessingStatus::expired, "Expired"},          {ProcessingStatus::draft, "Draft"},
        {ProcessingStatus::archived, "Archived"},        {ProcessingStatus::published, "Published"},
        {ProcessingStatus::submitted, "Submitted"},      {ProcessingStatus::approved, "Approved"},
        {ProcessingStatus::underReview, "Under Review"}, {ProcessingStatus::rejected, "Rejected"},
        {ProcessingStatus::todayActive, "Today"},        {ProcessingStatus::backlog, "Backlog"},
        {ProcessingStatus::blocked, "Blocked"},
    };
    for (const auto& [status, label] : cases) {
        item->status = status;
        EXPECT_EQ(todoStatusLabel(*item), label) << status.name();
    }
}

TEST(TodoAssignee, FirstUserNameThenEmailThenAssigned) {
    auto item = task();
    EXPECT_EQ(todoAssigneeLabel(*item), "");
    using U = std::optional<std::string>;
    struct Case {
        U email, first, last;
        std::string label;
    };
    const Case cases[] = {
        {"ann@x.test", " Ann", "Lee ", "Ann Lee"},
        {"ann@x.test", "Ann", std::nullopt, "Ann"},
        {"ann@x.test", std::nullopt, std::nullopt, "ann@x.test"},
        {"ann@x.test", " ", "", "ann@x.test"},
        {std::nullopt, std::nullopt, std::nullopt, "Assigned"},
    };
    for (const Case& c : cases) {
        item->assignedUser = {std::make_shared<vondi::User>("u1", c.email, c.first, c.last, vondi::UserType::team),
                              std::make_shared<vondi::User>("u2", "bo@x.test", "Bo", "Ek", vondi::UserType::team)};
        EXPECT_EQ(todoAssigneeLabel(*item), c.label);
    }
}

TEST(TodoQuestion, OpenIsFirstUnansweredHumanQuestion) {
    auto item = task();
    item->messages = {humanQuestion("q1"), humanQuestion("q2"), message("m3", "USER", "agent", "q1")};
    ASSERT_NE(openTodoQuestion(*item), nullptr);
    EXPECT_EQ(openTodoQuestion(*item)->id, "q2");

    item->messages.push_back(message("m4", std::nullopt, std::nullopt, "q2"));
    EXPECT_EQ(openTodoQuestion(*item), nullptr);
    EXPECT_TRUE(hasHumanTodoQuestion(*item));

    item->messages = {message("q5", "AGENT_QUESTION", "agent"), message("q6", "AGENT_QUESTION", std::nullopt)};
    EXPECT_EQ(openTodoQuestion(*item), nullptr);
    EXPECT_FALSE(hasHumanTodoQuestion(*item));
}

TEST(TodoDetails, OwnDetailsThenActionThenReason) {
    auto item = task();
    item->customFieldValues = R"({"assessmentTodo":{"why":"Reason","recommendedAction":"Do this"}})";
    AssessmentTodo t = todo(TodoType::check, item);
    t.details = "Own";
    EXPECT_EQ(todoDetails(t), "Own");
    t.details = "";
    EXPECT_EQ(todoDetails(t), "Do this");
    item->customFieldValues = R"({"assessmentTodo":{"why":"Reason"}})";
    EXPECT_EQ(todoDetails(t), "Reason");
}

TEST(TodoScopeLine, CountsAndItemsLeft) {
    struct Case {
        std::int64_t marks, sheets, rows, components, measurements, covered;
        std::string line;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, "1 mark"},
        {3, 1, 0, 0, 0, 1, "3 marks · 1 sheet · 2 left of 3"},
        {3, 0, 0, 0, 0, 0, "3 marks"},
        {3, 0, 0, 0, 0, 3, "3 marks"},
        {0, 2, 1, 1, 2, 0, "2 sheets · 1 row · 1 component · 2 measurements"},
        {0, 0, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        AssessmentTodo t = todo(TodoType::check);
        t.annotationCount = c.marks;
        t.sheetCount = c.sheets;
        t.lineItemCount = c.rows;
        t.componentCount = c.components;
        t.measurementCount = c.measurements;
        t.coveredRefCount = c.covered;
        EXPECT_EQ(todoScopeLine(t), c.line);
    }
}

TEST(TodoResolutionSummary, LabelResolverAndStoredDate) {
    AssessmentTodo t = todo(TodoType::check);
    t.status = "SUCCEEDED";
    EXPECT_EQ(todoResolutionSummary(t), "Done by unknown");

    t.resolution = TodoResolution::dismissed;
    t.resolvedBy = TodoResolver::person;
    // Late in the day in UTC: the date stays the stored one whatever the local zone.
    t.resolvedAt = vondi::DateTime::utc(2024, 5, 1, 23, 30);
    EXPECT_EQ(todoResolutionSummary(t), "Dismissed by a person · 2024-05-01");

    t.resolvedAt.reset();
    const std::tuple<TodoResolution, TodoResolver, std::string> cases[] = {
        {TodoResolution::confirmed, TodoResolver::agent, "Accepted by Oxa"},
        {TodoResolution::accepted, TodoResolver::system, "Accepted by the system"},
        {TodoResolution::merged, TodoResolver::agent, "Merged by Oxa"},
    };
    for (const auto& [resolution, resolver, summary] : cases) {
        t.resolution = resolution;
        t.resolvedBy = resolver;
        EXPECT_EQ(todoResolutionSummary(t), summary);
    }
}

TEST(TodoGroupBy, FirstSeenOrder) {
    const std::vector<std::pair<std::string, int>> items{{"B", 1}, {"A", 2}, {"B", 3}};
    const auto groups = groupBy<std::pair<std::string, int>>(items, [](const auto& item) { return item.first; });
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, "B");
    EXPECT_EQ(groups[0].items, (std::vector<std::pair<std::string, int>>{{"B", 1}, {"B", 3}}));
    EXPECT_EQ(groups[1].items, (std::vector<std::pair<std::string, int>>{{"A", 2}}));
    EXPECT_TRUE(groupBy<int>({}, [](const int&) { return std::string("k"); }).empty());
}

TEST(TodoInitials, FirstTwoWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"ann", "A"}, {"ann lee", "AL"}, {"ann b lee", "AB"}, {"  ", ""}, {" émile\t zola ", "ÉZ"}};
    for (const auto& [name, initials] : cases) EXPECT_EQ(todoInitials(name), initials) << name;
}

}  // namespace
