// Working out what the to-dos list shows, without a display: urgency order,
// owners and the owner filter, counts, chips, groups and pages.

#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"
#include "app/services/providers/todo_pages.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using todo_fixtures::humanQuestion;

struct TodoSeed {
    const char* id;
    TodoType type = TodoType::task;
    const char* priority = nullptr;
    std::optional<std::int64_t> updatedSeconds;
    bool question = false;
    const char* status = "NOT_STARTED";
    const char* owner = nullptr;
    std::optional<TodoResolver> resolvedBy;
};

AssessmentTodo make(const TodoSeed& seed) {
    auto task = todo_fixtures::task(seed.id);
    if (seed.priority) task->priority = seed.priority;
    if (seed.updatedSeconds) task->updatedAt = vondi::DateTime::fromMicrosecondsSinceEpoch(*seed.updatedSeconds * 1000000, true);
    if (seed.question) task->messages.push_back(humanQuestion(std::string("q-") + seed.id));
    if (seed.owner) {
        auto user = std::make_shared<vondi::User>();
        user->id = std::string("u-") + seed.owner;
        user->firstName = seed.owner;
        task->assignedUser.push_back(user);
    }
    AssessmentTodo todo = todo_fixtures::todo(seed.type, task);
    todo.status = seed.status;
    if (seed.resolvedBy) {
        todo.resolution = TodoResolution::done;
        todo.resolvedBy = seed.resolvedBy;
    }
    return todo;
}

std::vector<std::string> ids(const std::vector<AssessmentTodo>& todos) {
    std::vector<std::string> out;
    for (const auto& todo : todos) out.push_back(todoId(todo));
    return out;
}

std::vector<std::string> ids(const TodoRefs& todos) {
    std::vector<std::string> out;
    for (const AssessmentTodo* todo : todos) out.push_back(todoId(*todo));
    return out;
}

TEST(TodoUrgency, OrdersByAnswerPriorityAndRecency) {
    struct Case {
        const char* name;
        std::vector<TodoSeed> todos;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a question beats a blocker",
         {{.id = "blocker", .priority = "blocker"}, {.id = "asks", .priority = "low", .question = true}},
         {"asks", "blocker"}},
        {"needs input counts as a question",
         {{.id = "blocker", .priority = "blocker"}, {.id = "input", .priority = "low", .status = "NEEDS_INPUT"}},
         {"input", "blocker"}},
        {"two asking: by priority",
         {{.id = "medium", .priority = "medium", .question = true}, {.id = "high", .priority = "high", .question = true}},
         {"high", "medium"}},
        {"equal priority: newest first, undated last",
         {{.id = "undated", .priority = "high"},
          {.id = "old", .priority = "high", .updatedSeconds = 100},
          {.id = "new", .priority = "high", .updatedSeconds = 200}},
         {"new", "old", "undated"}},
        {"unknown priority after low",
         {{.id = "odd", .priority = "urgent"}, {.id = "low", .priority = "low"}, {.id = "none"}},
         {"low", "odd", "none"}},
        {"equal on every key: state order",
         {{.id = "b", .priority = "high", .updatedSeconds = 5},
          {.id = "a", .priority = "high", .updatedSeconds = 5},
          {.id = "c", .priority = "high", .updatedSeconds = 5}},
         {"b", "a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AssessmentTodo> todos;
        for (const TodoSeed& seed : c.todos) todos.push_back(make(seed));
        sortTodosByUrgency(todos);
        EXPECT_EQ(ids(todos), c.order);
    }
}

TEST(TodoPages, SlicesClampAndText) {
    struct Case {
        std::size_t count;
        int page;
        int shown;
        std::string text;
        bool previous, next;
    };
    const Case cases[] = {
        {45, 0, 0, "1\u201320 of 45", false, true},
        {45, 1, 1, "21\u201340 of 45", true, true},
        {45, 2, 2, "41\u201345 of 45", true, false},
        {45, 7, 2, "41\u201345 of 45", true, false},  // beyond the end after a reload
        {20, 1, 0, "1\u201320 of 20", false, false},
    };
    for (const Case& c : cases) {
        const TodoPageSlice slice = todoPageSlice(c.count, c.page);
        EXPECT_EQ(slice.page, c.shown) << c.text;
        EXPECT_EQ(slice.text(), c.text);
        EXPECT_EQ(slice.hasPrevious(), c.previous) << c.text;
        EXPECT_EQ(slice.hasNext(), c.next) << c.text;
    }
}

AssessmentTodosState stateOf(const std::vector<TodoSeed>& seeds) {
    AssessmentTodosState state;
    for (const TodoSeed& seed : seeds) state.todos.push_back(make(seed));
    return state;
}

TEST(TodoListDerive, OwnersFilterAndCountsThatIgnoreIt) {
    AssessmentTodosState state = stateOf({
        {.id = "t1", .type = TodoType::task, .owner = "bea"},
        {.id = "t2", .type = TodoType::task, .status = "NEEDS_INPUT", .owner = "Ann"},
        {.id = "c1", .type = TodoType::check},
        {.id = "a1", .type = TodoType::assumption, .owner = "Ann"},
        {.id = "d1", .type = TodoType::task, .owner = "Cy", .resolvedBy = TodoResolver::person},
        {.id = "d2", .type = TodoType::check, .resolvedBy = TodoResolver::agent},
    });
    state.remainingTotal = 4;
    state.completedTotal = 2;
    state.needsInputTotal = 7;  // the server's figure, whatever the list holds
    state.typeCounts[TodoType::task] = {.open = 12, .done = 1};

    TodoListState view;
    TodoListDerived all = deriveTodoList(state, view);
    // Character order: upper case before lower; settled to-dos' owners count.
    EXPECT_EQ(all.owners, (std::vector<std::string>{"Ann", "Cy", "Unassigned", "bea"}));
    EXPECT_EQ(all.openCount, 4);
    EXPECT_EQ(all.doneCount, 2);
    EXPECT_EQ(all.needsYouCount, 7);
    EXPECT_EQ(all.chipCounts[TodoType::task], 12);       // the server's
    EXPECT_EQ(all.chipCounts[TodoType::assumption], 1);  // counted here
    EXPECT_EQ(all.chipCounts[TodoType::check], 1);
    ASSERT_EQ(all.groups.size(), 3u);
    EXPECT_EQ(all.groups[0].type, TodoType::task);
    EXPECT_EQ(ids(all.groups[0].todos), (std::vector<std::string>{"t2", "t1"}));
    EXPECT_EQ(ids(all.donePeople), (std::vector<std::string>{"d1"}));
    EXPECT_EQ(ids(all.doneAgent), (std::vector<std::string>{"d2"}));

    view.ownerFilter = "Ann";
    TodoListDerived ann = deriveTodoList(state, view);
    EXPECT_EQ(ann.ownerFilter, std::optional<std::string>("Ann"));
    EXPECT_EQ(ids(ann.open), (std::vector<std::string>{"t2", "a1"}));
    EXPECT_TRUE(ann.done.empty());
    EXPECT_EQ(ann.openCount, all.openCount);
    EXPECT_EQ(ann.needsYouCount, all.needsYouCount);
    EXPECT_EQ(ann.chipCounts, all.chipCounts);

    view.ownerFilter = "Unassigned";
    EXPECT_EQ(ids(deriveTodoList(state, view).open), (std::vector<std::string>{"c1"}));

    // An owner no longer listed is ignored, not cleared.
    view.ownerFilter = "Dee";
    TodoListDerived gone = deriveTodoList(state, view);
    EXPECT_FALSE(gone.ownerFilter);
    EXPECT_EQ(gone.open.size(), 4u);
    // Compared as stored: no trimming, no case folding.
    view.ownerFilter = "ann";
    EXPECT_FALSE(deriveTodoList(state, view).ownerFilter);

    // A type filter: server counts per type, needs-you counted here.
    view.ownerFilter.reset();
    view.typeFilter = TodoType::task;
    TodoListDerived tasks = deriveTodoList(state, view);
    EXPECT_EQ(tasks.openCount, 12);
    EXPECT_EQ(tasks.doneCount, 1);
    EXPECT_EQ(tasks.needsYouCount, 1);
    EXPECT_EQ(ids(tasks.open), (std::vector<std::string>{"t2", "t1"}));
    view.typeFilter = TodoType::check;
    TodoListDerived checks = deriveTodoList(state, view);
    EXPECT_EQ(checks.openCount, 1);  // no server counts for checks
    EXPECT_EQ(checks.doneCount, 1);
    EXPECT_EQ(checks.needsYouCount, 0);
}

}  // namespace
}  // namespace quillory
