#pragma once

// The questions block of the take-off detail panel: the agent's open to-dos
// on the item as warning callouts, and the settled ones in a collapsed fold.

#include "app/models/assessment_todo.h"

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

std::string todoTypeLabel(TodoType type);
// No resolution reads "Done"; confirmed and accepted both read "Accepted".
std::string todoResolutionLabel(const std::optional<TodoResolution>& resolution);
// The details text, else the task's trimmed description, else empty.
std::string todoStatement(const AssessmentTodo& todo);

// The open callouts, folded after three (managed); null when none are open.
Gtk::Widget* openQuestions(const std::vector<AssessmentTodo>& open,
                           const std::function<void(const AssessmentTodo&)>& onOpenTodo,
                           const vondi::AppThemeData& theme);
// The record list of the settled fold (managed).
Gtk::Widget* settledQuestions(const std::vector<AssessmentTodo>& settled,
                              const std::function<void(const AssessmentTodo&)>& onOpenTodo,
                              const vondi::AppThemeData& theme);

}  // namespace quillory
