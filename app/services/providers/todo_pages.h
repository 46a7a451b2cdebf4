#pragma once

// The to-dos of an assessment as one list with the server's counts, merged
// from the pages the server sends.

#include "app/models/assessment_todo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentTodosPage;

// The to-do's id: that of the task record it wraps ("" without one).
const std::string& todoId(const AssessmentTodo& todo);

struct AssessmentTodosState {
    // Every loaded to-do once, in the order first received.
    std::vector<AssessmentTodo> todos;
    std::int64_t allTotal = 0;
    std::int64_t completedTotal = 0;
    std::int64_t remainingTotal = 0;
    bool includeCompleted = false;
    // A type may be missing.
    std::map<TodoType::Value, TodoTypeCount> typeCounts;
    std::int64_t needsInputTotal = 0;

    // Replaces the list only; every count is carried over.
    AssessmentTodosState copyWith(std::optional<std::vector<AssessmentTodo>> todos = std::nullopt) const;

    std::vector<AssessmentTodo> open(std::optional<TodoType> type = std::nullopt) const;
    std::vector<AssessmentTodo> done(std::optional<TodoType> type = std::nullopt) const;
    // The server's counts, else the loaded list's.
    std::int64_t openCount(std::optional<TodoType> type = std::nullopt) const;
    std::int64_t doneCount(std::optional<TodoType> type = std::nullopt) const;
};

// Reads one page; the step that turns pages into a state.
class TodoPageMerge {
public:
    explicit TodoPageMerge(bool includeCompleted) { state_.includeCompleted = includeCompleted; }
    // A new id is appended; a known one keeps its place and takes the newer record.
    void add(AssessmentTodosPage page);
    AssessmentTodosState finish() &&;

private:
    AssessmentTodosState state_;
    std::map<std::string, std::size_t> positions_;
};

}  // namespace quillory
