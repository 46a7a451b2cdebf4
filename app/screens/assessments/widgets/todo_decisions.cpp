#include "app/screens/assessments/widgets/todo_decisions.h"

#include "app/screens/assessments/widgets/todo_list_parts.h"
#include "vondi_common/models/line_item.h"

#include <array>

namespace quillory {

using W = TodoDecisionWeight;

const TodoDecision TodoDecision::dismiss{"dismiss", "Dismiss", W::quiet, "close", TodoResolution::dismissed, true,
                                         "Why this is not a problem"};
const TodoDecision TodoDecision::fixed{"fixed", "Mark fixed", W::outlined, "build", TodoResolution::fixed, true,
                                       "What was changed"};
const TodoDecision TodoDecision::accept{"accept", "Accept", W::tonal, "verified", TodoResolution::accepted, true,
                                        "Why the figure is right as it is"};
const TodoDecision TodoDecision::withdraw{"withdraw", "Withdraw", W::quiet, "undo", TodoResolution::withdrawn, true,
                                          "Why the assumption no longer applies"};
const TodoDecision TodoDecision::correct{"correct", "Correct", W::outlined, "edit", TodoResolution::corrected, true,
                                         "The position to use instead"};
const TodoDecision TodoDecision::confirm{"confirm", "Accept", W::tonal, "check", TodoResolution::confirmed, false, ""};
const TodoDecision TodoDecision::start{"start", "Start", W::outlined, "play_arrow", std::nullopt, false, ""};
const TodoDecision TodoDecision::done{"done", "Mark done", W::tonal, "check", TodoResolution::done, false, ""};

namespace {

const std::array<const TodoDecision*, 3> kCheckDecisions{&TodoDecision::dismiss, &TodoDecision::fixed,
                                                         &TodoDecision::accept};
const std::array<const TodoDecision*, 3> kAssumptionDecisions{&TodoDecision::withdraw, &TodoDecision::correct,
                                                              &TodoDecision::confirm};
const std::array<const TodoDecision*, 2> kTaskDecisions{&TodoDecision::start, &TodoDecision::done};

}  // namespace

std::span<const TodoDecision* const> TodoDecision::catalogueFor(TodoType type) {
    switch (type) {
    case TodoType::check: return kCheckDecisions;
    case TodoType::assumption: return kAssumptionDecisions;
    case TodoType::task: break;
    }
    return kTaskDecisions;
}

std::vector<const TodoDecision*> TodoDecision::availableFor(const AssessmentTodo& todo) {
    const bool inProgress = todo.task && todo.task->status == vondi::ProcessingStatus::inProgress;
    const bool asksPerson = todo.task && hasHumanTodoQuestion(*todo.task);
    std::vector<const TodoDecision*> out;
    for (const TodoDecision* decision : catalogueFor(todo.todoType)) {
        if (decision == &start && inProgress) continue;
        if (decision == &confirm && asksPerson) continue;
        out.push_back(decision);
    }
    return out;
}

}  // namespace quillory
