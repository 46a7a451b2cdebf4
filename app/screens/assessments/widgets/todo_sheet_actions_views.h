#pragma once

// The sheet actions of a to-do's item: show it on its drawing sheet, and fix
// it through the component properties of its mark.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// An error toast when the item names no drawing; nothing more without onJump.
void showTodoItemOnSheet(Gtk::Widget& context, const TodoItem& item, const vondi::MeasurementJumpAction& onJump);

// Shows the item, reads its mark from the take-off schedule and opens the
// component properties editor for that one mark.
engine::Future<void> fixTodoItem(Gtk::Widget& context, engine::Ref ref, std::string assessmentId, TodoItem item,
                                 vondi::MeasurementJumpAction onJump);

}  // namespace quillory

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <exception>
#include <map>
#include <functional>
#include <set>
#include <vector>

namespace quillory {

struct TodoDecision;

struct TodoItemsSectionInputs {
    std::string assessmentId;
    AssessmentTodo todo;
    bool canDecide = false;
    // A decision on the selection was refused as forbidden.
    std::function<void()> onForbidden;
    vondi::MeasurementJumpAction onJumpToMeasurement;
};

// The items a to-do covers, loaded page by page; a check's items grouped by
// sheet and layer, with a selection that can be decided together.
class TodoItemsSection : public engine::ui::View<Gtk::Box> {
public:
    TodoItemsSection(engine::Ref ref, TodoItemsSectionInputs inputs);
    ~TodoItemsSection() override;

    // One page request at a time; none once the server said there are no more.
    void loadNext();
    void decideSelected(const TodoDecision& decision);
    // The dialog's newest to-do and rights (a refusal turns it read-only, a
    // decision may settle the to-do); the loaded items and selection stay.
    void update(const AssessmentTodo& todo, bool canDecide);

    const std::vector<TodoItem>& items() const { return items_; }
    const std::set<std::string>& selection() const { return selection_; }
    bool loading() const { return loading_; }
    bool deciding() const { return deciding_; }

private:
    void onMount() override;
    engine::Future<void> fetch(std::int64_t page);
    engine::Future<void> decide(const TodoDecision& decision, std::vector<std::string> refs);
    bool isCheck() const;
    bool canSelect() const;
    void toggle(const TodoItem& item, bool selected);
    void toggleGroup(const std::vector<TodoItem>& items, bool selected);
    void rebuild();
    void requestRebuild();
    Gtk::Widget* selectionBar();
    Gtk::Widget* groupSelector(const std::string& groupId, const std::vector<TodoItem>& items);
    Gtk::Widget* itemRow(const TodoItem& item);
    std::vector<Gtk::Widget*> rows(const std::vector<TodoItem>& items);

    TodoItemsSectionInputs inputs_;
    std::vector<TodoItem> items_;
    std::set<std::string> selection_;
    std::int64_t page_ = 0;
    std::int64_t total_ = 0;
    std::int64_t decided_ = 0;
    bool hasMore_ = true;
    bool loading_ = false;
    bool deciding_ = false;
    std::exception_ptr error_;
    // Tiles the user opened or closed keep that state across rebuilds.
    std::map<std::string, bool> expanded_;
    sigc::connection pendingRebuild_;
};

}  // namespace quillory
