#include "app/screens/assessments/widgets/todo_decisions.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/todo_list_parts.h"
#include "app/screens/assessments/widgets/todo_note_dialog.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/widget.h>

namespace quillory {

namespace {

constexpr const char* kForbiddenText =
    "You can read these to-dos but not decide them. Ask a member who manages this assessment.";

// Follows the calling view without keeping it: gone once destroyed or out of its window.
class CallerWatch {
public:
    explicit CallerWatch(Gtk::Widget& widget) : widget_(widget.gobj()) {
        g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    ~CallerWatch() {
        if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
    CallerWatch(const CallerWatch&) = delete;
    CallerWatch& operator=(const CallerWatch&) = delete;

    Gtk::Widget* shown() const {
        if (!widget_ || gtk_widget_in_destruction(widget_)) return nullptr;
        if (!gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget_))) return nullptr;
        return Glib::wrap(widget_);
    }

private:
    GtkWidget* widget_;
};

}  // namespace

engine::Future<TodoDecisionOutcome> applyTodoDecision(Gtk::Widget& context, engine::Ref ref,
                                                      std::string assessmentId, const TodoDecision& decision,
                                                      std::string about, AssessmentTodo todo,
                                                      std::vector<std::string> coveredRefs) {
    CallerWatch caller(context);
    std::string note;
    if (decision.needsNote) {
        std::optional<std::string> typed;
        try {
            typed = co_await showTodoNoteDialog(context, std::string(todoTypeLabel(todo.todoType)), std::move(about),
                                                std::string(decision.notePrompt), todoTypeIcon(todo.todoType),
                                                todo.name(), todoPriorityTone(todo.task ? todo.task->priority : std::nullopt),
                                                std::string(decision.label));
        } catch (...) {
            co_return TodoDecisionOutcome::cancelled;
        }
        if (!typed) co_return TodoDecisionOutcome::cancelled;
        note = std::move(*typed);
    }
    if (!caller.shown()) co_return TodoDecisionOutcome::cancelled;

    std::exception_ptr failure;
    try {
        auto todos = ref.read(assessmentTodosProvider(assessmentId).notifier());
        if (decision.resolution)
            co_await todos->resolve(std::move(todo), *decision.resolution, std::move(coveredRefs), std::move(note));
        else
            co_await todos->updateStatus(std::move(todo));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return TodoDecisionOutcome::applied;

    // The note stays out of the log: it is the user's own text.
    vondi::logError("Failed to " + std::string(decision.label) + " to-do: " + vondi::errorText(failure));
    Gtk::Widget* shown = caller.shown();
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        const bool refused = error.code() == "HTTP_403" || dynamic_cast<const vondi::AuthorizationError*>(&error);
        if (!shown) co_return TodoDecisionOutcome::failed;
        BuildContextExtensions::showErrorToast(*shown, refused ? std::string(kForbiddenText) : error.message());
        co_return refused ? TodoDecisionOutcome::forbidden : TodoDecisionOutcome::failed;
    } catch (...) {
        if (shown) BuildContextExtensions::showErrorToast(*shown, "Could not update the to-do.");
    }
    co_return TodoDecisionOutcome::failed;
}

}  // namespace quillory
