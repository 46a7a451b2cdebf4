#pragma once

// The decisions a user can take on a to-do, the rule that picks those a to-do
// offers, and the one operation that carries a decision out.

#include "app/models/assessment_todo.h"

#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace quillory {

enum class TodoDecisionWeight { quiet, outlined, tonal };

enum class TodoDecisionOutcome { applied, cancelled, failed, forbidden };

// Fixed at build time and compared by address.
struct TodoDecision {
    std::string_view key;
    std::string_view label;
    TodoDecisionWeight weight;
    std::string_view icon;
    // None for a decision that only changes the status.
    std::optional<TodoResolution> resolution;
    bool needsNote;
    std::string_view notePrompt;

    static const TodoDecision dismiss;
    static const TodoDecision fixed;
    static const TodoDecision accept;
    static const TodoDecision withdraw;
    static const TodoDecision correct;
    static const TodoDecision confirm;
    static const TodoDecision start;
    static const TodoDecision done;

    // The decisions of the type, in the order of their controls.
    static std::span<const TodoDecision* const> catalogueFor(TodoType type);
    // Whether the to-do is done or the user may decide is left to the caller.
    static std::vector<const TodoDecision*> availableFor(const AssessmentTodo& todo);
};

}  // namespace quillory

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
template <typename T>
class Future;
}  // namespace engine

namespace quillory {

// Asks for the note where the decision needs one, then sends it through the
// assessment's to-dos holder. Never throws; context is the calling view, and
// nothing is sent or shown once it is no longer shown.
engine::Future<TodoDecisionOutcome> applyTodoDecision(Gtk::Widget& context, engine::Ref ref,
                                                      std::string assessmentId, const TodoDecision& decision,
                                                      std::string about, AssessmentTodo todo,
                                                      std::vector<std::string> coveredRefs = {});

}  // namespace quillory
