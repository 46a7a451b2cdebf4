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
