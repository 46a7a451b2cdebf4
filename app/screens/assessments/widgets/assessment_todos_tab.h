#pragma once

// The to-dos tab of an assessment: stats, filters by type and owner, the open
// to-dos grouped by type in urgency order, answers and decisions, and the
// settled to-dos loaded on request.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct LineItemCitation;
}

namespace quillory {

struct AssessmentTodosState;

struct AssessmentTodosTabInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    // Without it "Show on sheet" is not offered.
    vondi::MeasurementJumpAction onJumpToMeasurement;
};

// What the list remembers while the tab is shown; it survives every reload.
struct TodoListState {
    std::optional<TodoType> typeFilter;
    std::optional<std::string> ownerFilter;
    std::map<TodoType::Value, int> pageByType;
    // "people" or "agent".
    std::map<std::string, int> donePageByGroup;
    std::optional<std::string> expandedTaskId;
    std::optional<std::string> busyTaskId;
    bool decisionsForbidden = false;
    std::map<std::string, std::int64_t> sheetCursor;
};

inline constexpr int kTodoPageSize = 20;
inline constexpr const char* kUnassignedOwner = "Unassigned";

// An open agent question for a person, or a status of NEEDS_INPUT.
bool todoNeedsAnswer(const AssessmentTodo& todo);
// Stable: to-dos equal on every key keep their order.
void sortTodosByUrgency(std::vector<AssessmentTodo>& todos);
void sortTodosByUrgency(std::vector<const AssessmentTodo*>& todos);
// The assignee label, "Unassigned" when empty.
std::string todoOwnerLabel(const AssessmentTodo& todo);

// One page of a list of count rows, the requested page clamped to the last.
struct TodoPageSlice {
    int page = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t count = 0;
    bool hasPrevious() const { return page > 0; }
    bool hasNext() const { return end < count; }
    // "21–40 of 45"
    std::string text() const;
};
TodoPageSlice todoPageSlice(std::size_t count, int requestedPage);

// Points into the state it was worked out from.
using TodoRefs = std::vector<const AssessmentTodo*>;

struct TodoTypeGroup {
    TodoType type;
    TodoRefs todos;
};

// What the list shows, worked out from the loaded to-dos and the view state;
// it points into state, which must outlive it.
struct TodoListDerived {
    // Plain text order; "Unassigned" stands for the empty label.
    std::vector<std::string> owners;
    // The owner filter when that owner is still listed.
    std::optional<std::string> ownerFilter;
    TodoRefs open;
    TodoRefs done;
    // These ignore the owner filter.
    std::int64_t openCount = 0;
    std::int64_t doneCount = 0;
    std::int64_t needsYouCount = 0;
    std::int64_t remainingTotal = 0;
    // task, assumption, check.
    std::array<std::int64_t, TodoType::count> chipCounts{};
    // Only types with open to-dos, in task, assumption, check order.
    std::vector<TodoTypeGroup> groups;
    TodoRefs donePeople;
    TodoRefs doneAgent;
};

TodoListDerived deriveTodoList(const AssessmentTodosState& state, const TodoListState& view);

// Shows a spinner for the first load, an error pane while a load failed with
// nothing loaded, and otherwise the list.
class AssessmentTodosTab : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTodosTab(engine::Ref ref, AssessmentTodosTabInputs inputs);
    ~AssessmentTodosTab() override;

    const AssessmentTodosTabInputs& inputs() const { return inputs_; }

private:
    void onMount() override;
    void present();

    AssessmentTodosTabInputs inputs_;
    Gtk::Widget* shown_ = nullptr;
    // 0 spinner, 1 error, 2 list.
    int shownKind_ = -1;
};

}  // namespace quillory
