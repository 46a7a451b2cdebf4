#include "app/services/providers/todo_pages.h"

#include "app/services/api/assessment_todos_api.h"
#include "vondi_common/models/line_item.h"

#include <utility>

namespace quillory {

namespace {

const std::string kNoTodoId;

std::vector<AssessmentTodo> todosBySettlement(const std::vector<AssessmentTodo>& todos, bool settled,
                                       std::optional<TodoType> type) {
    std::vector<AssessmentTodo> out;
    for (const auto& todo : todos) {
        if (todo.isDone() != settled) continue;
        if (type && todo.todoType != *type) continue;
        out.push_back(todo);
    }
    return out;
}

}  // namespace

const std::string& todoId(const AssessmentTodo& todo) { return todo.task ? todo.task->id : kNoTodoId; }

// --- state ---

AssessmentTodosState AssessmentTodosState::copyWith(std::optional<std::vector<AssessmentTodo>> replaced) const {
    AssessmentTodosState out = *this;
    if (replaced) out.todos = std::move(*replaced);
    return out;
}

std::vector<AssessmentTodo> AssessmentTodosState::open(std::optional<TodoType> type) const {
    return todosBySettlement(todos, false, type);
}

std::vector<AssessmentTodo> AssessmentTodosState::done(std::optional<TodoType> type) const {
    return todosBySettlement(todos, true, type);
}

std::int64_t AssessmentTodosState::openCount(std::optional<TodoType> type) const {
    if (!type) return remainingTotal;
    if (auto it = typeCounts.find(*type); it != typeCounts.end()) return it->second.open;
    return static_cast<std::int64_t>(open(type).size());
}

std::int64_t AssessmentTodosState::doneCount(std::optional<TodoType> type) const {
    if (!type) return completedTotal;
    if (auto it = typeCounts.find(*type); it != typeCounts.end()) return it->second.done;
    return static_cast<std::int64_t>(done(type).size());
}

void TodoPageMerge::add(AssessmentTodosPage page) {
    for (auto& todo : page.todos) {
        const std::string& id = todoId(todo);
        if (auto it = positions_.find(id); it != positions_.end()) {
            state_.todos[it->second] = std::move(todo);
        } else {
            positions_.emplace(id, state_.todos.size());
            state_.todos.push_back(std::move(todo));
        }
    }
    // The counts of the last page fetched stand.
    state_.allTotal = page.allTotal;
    state_.completedTotal = page.completedTotal;
    state_.remainingTotal = page.remainingTotal;
    state_.needsInputTotal = page.needsInputTotal;
    state_.typeCounts = std::move(page.typeCounts);
}

AssessmentTodosState TodoPageMerge::finish() && { return std::move(state_); }

}  // namespace quillory
