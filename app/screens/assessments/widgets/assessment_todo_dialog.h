#pragma once

// The to-do dialog: one to-do in full, where a user reads it, answers the
// agent's question, decides it or a selection of its items, attaches a file
// and leaves messages. It never closes itself.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/remote_ui/remote_ui_value.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class TextView;
}

namespace vondi {
struct LineItemCitation;
}

namespace quillory {

struct TodoDecision;
class TodoItemsSection;

using TodoCitationJump = std::function<void(const vondi::LineItemCitation&)>;

struct AssessmentTodoDialogInputs {
    std::string assessmentId;
    std::string taskId;
    bool readOnly = false;
    TodoCitationJump onJumpToCitation;
    vondi::MeasurementJumpAction onJumpToMeasurement;
};

// Opens the dialog modally; completes when it closes.
engine::Future<void> showAssessmentTodoDialog(Gtk::Widget& context, engine::Ref ref, AssessmentTodoDialogInputs inputs);

// The dialog's content: watches the to-dos and rebuilds the pane dialog.
class AssessmentTodoDialogView : public engine::ui::View<Gtk::Box> {
public:
    AssessmentTodoDialogView(engine::Ref ref, AssessmentTodoDialogInputs inputs, double screenWidth, double screenHeight,
                             std::function<void()> close);
    ~AssessmentTodoDialogView() override;

    bool busy() const { return busy_; }
    bool forbidden() const { return forbidden_; }
    bool canDecide() const { return !inputs_.readOnly && !forbidden_; }
    const std::optional<AssessmentTodo>& lastKnown() const { return lastKnown_; }
    void handleDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args);

private:
    void onMount() override;
    void found();
    void requestRebuild();
    void rebuild();
    Gtk::Widget* body(const AssessmentTodo& todo);
    std::vector<Gtk::Widget*> actions(const AssessmentTodo& todo);
    void decide(const TodoDecision& decision);
    engine::Future<void> runDecision(const TodoDecision& decision, AssessmentTodo todo);
    engine::Future<void> run(std::function<engine::Future<void>()> action, std::string success);
    void sendMessage();
    engine::Future<void> upload();
    engine::Future<void> answerQuestion(std::string questionId, std::string answer);
    void invalidateTodo();

    AssessmentTodoDialogInputs inputs_;
    std::function<void()> close_;
    std::optional<AssessmentTodo> lastKnown_;
    bool watchingSingle_ = false;
    bool busy_ = false;
    bool forbidden_ = false;
    std::string composerText_;
    Gtk::TextView* composer_ = nullptr;
    sigc::connection pendingRebuild_;
    double screenWidth_;
    double screenHeight_;
    // Kept across rebuilds while its key holds, so its pages and selection stay.
    std::unique_ptr<TodoItemsSection> section_;
    std::string sectionKey_;
};

}  // namespace quillory
