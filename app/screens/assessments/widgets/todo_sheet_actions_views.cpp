#include "app/screens/assessments/widgets/todo_sheet_actions_views.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/component_properties_card.h"
#include "app/screens/assessments/widgets/todo_sheet_actions.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/widget.h>

namespace quillory {

void showTodoItemOnSheet(Gtk::Widget& context, const TodoItem& item, const vondi::MeasurementJumpAction& onJump) {
    const auto ref = todoItemMeasurement(item);
    if (!ref) {
        BuildContextExtensions::showErrorToast(context, "This item names no drawing to show.");
        return;
    }
    if (onJump) onJump(*ref, todoItemHighlights(item, *ref));
}

engine::Future<void> fixTodoItem(Gtk::Widget& context, engine::Ref ref, std::string assessmentId, TodoItem item,
                                 vondi::MeasurementJumpAction onJump) {
    const WidgetHandle caller = WidgetHandle::track(context);
    showTodoItemOnSheet(context, item, onJump);
    const auto measurement = todoItemMeasurement(item);
    if (!measurement || measurement->annotationId.empty()) co_return;
    std::optional<TakeoffScheduleMark> mark;
    std::exception_ptr failure;
    try {
        mark = co_await readScheduleMark(ref, assessmentId, measurement->fileId.value_or(""),
                                         measurement->annotationId, measurement->pageNumber);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string error = vondi::errorText(failure);
        vondi::logError("Todo: could not read the take-off schedule: " + error);
        if (Gtk::Widget* shown = caller.get()) BuildContextExtensions::showErrorToast(*shown, "Could not read the mark: " + error);
        co_return;
    }
    Gtk::Widget* shown = caller.get();
    if (!shown) co_return;
    if (!mark || !mark->component) {
        BuildContextExtensions::showInfoToast(*shown, "This mark has no component to set.");
        co_return;
    }
    co_await editComponentProperties(caller, ref, std::move(assessmentId), {std::move(*mark)});
}

}  // namespace quillory
