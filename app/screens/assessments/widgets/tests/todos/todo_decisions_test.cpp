#include "app/screens/assessments/widgets/todo_decisions.h"

#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using namespace todo_fixtures;

std::vector<std::string_view> keys(const std::vector<const TodoDecision*>& decisions) {
    std::vector<std::string_view> out;
    for (const TodoDecision* d : decisions) out.push_back(d->key);
    return out;
}

TEST(TodoDecisionAvailability, ByTypeAndState) {
    auto asking = task();
    asking->messages = {humanQuestion("q1")};
    auto answered = task();
    answered->messages = {humanQuestion("q1"), message("m2", "USER", "agent", "q1")};
    auto agentOnly = task();
    agentOnly->messages = {message("q1", "AGENT_QUESTION", "agent")};
    auto running = task();
    running->status = vondi::ProcessingStatus::inProgress;
    auto queued = task();
    queued->status = vondi::ProcessingStatus::queued;

    struct Case {
        const char* name;
        AssessmentTodo todo;
        std::vector<std::string_view> keys;
    };
    AssessmentTodo settledCheck = todo(TodoType::check, running);
    settledCheck.resolution = TodoResolution::fixed;
    const Case cases[] = {
        {"check", todo(TodoType::check), {"dismiss", "fixed", "accept"}},
        {"settled check in progress", settledCheck, {"dismiss", "fixed", "accept"}},
        {"assumption", todo(TodoType::assumption), {"withdraw", "correct", "confirm"}},
        {"assumption asking a person", todo(TodoType::assumption, asking), {"withdraw", "correct"}},
        {"assumption answered", todo(TodoType::assumption, answered), {"withdraw", "correct"}},
        {"assumption asking the agent", todo(TodoType::assumption, agentOnly), {"withdraw", "correct", "confirm"}},
        {"task", todo(TodoType::task, queued), {"start", "done"}},
        {"task in progress", todo(TodoType::task, running), {"done"}},
        {"task without record", todo(TodoType::task, nullptr), {"start", "done"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys(TodoDecision::availableFor(c.todo)), c.keys) << c.name;

    for (const TodoDecision* d : TodoDecision::catalogueFor(TodoType::check)) EXPECT_TRUE(d->needsNote) << d->key;
}

TEST(TodoDecisionCatalogue, TwoAcceptsDifferInKeyAndResolution) {
    EXPECT_EQ(TodoDecision::accept.label, TodoDecision::confirm.label);
    EXPECT_NE(TodoDecision::accept.key, TodoDecision::confirm.key);
    EXPECT_EQ(TodoDecision::accept.resolution, TodoResolution::accepted);
    EXPECT_EQ(TodoDecision::confirm.resolution, TodoResolution::confirmed);
    EXPECT_FALSE(TodoDecision::start.resolution.has_value());
    // Every decision that asks for a note has a prompt; the others have none.
    for (TodoType type : {TodoType::check, TodoType::assumption, TodoType::task})
        for (const TodoDecision* d : TodoDecision::catalogueFor(type)) EXPECT_EQ(d->needsNote, !d->notePrompt.empty());
}

}  // namespace
