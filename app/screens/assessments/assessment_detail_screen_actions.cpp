// The page's assessment-level actions: each reads the detail state as it is
// when it runs and stops quietly once the page has gone.

#include "app/screens/assessments/assessment_detail_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/permissions/record_permissions.h"
#include "app/screens/assessments/assessment_detail_tabs.h"
#include "app/screens/assessments/linked_project_programme_launcher.h"
#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/assessment_todos_tab.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/snapshots_dialog.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/report_generation.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/confirmation_dialog.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <stdexcept>

namespace quillory {

// Fills the page's hook table with closures, and each closure runs one action when its control is
// used. An action looks up the detail state by assessment id, opens a dialog or calls a
// controller, and the result comes back through that shared state or a tab change. Actions that
// continue after a wait carry a widget handle, since the page can be destroyed while a dialog or
// request is open. The refresh is shared: saving an edit ends in the same reload, with the same
// failure dialog, as the header's refresh. The hooks must be installed before the launcher
// accessor is used, because it dereferences a pointer created there.
engine::Future<std::optional<bool>> DialogUtils::showConfirmationDialog(Gtk::Widget& context) {
    return ConfirmationDialog::show(context, {.title = "Clear chat?",
                                              .message = "This will remove the current chat history. This action "
                                                         "cannot be undone.",
                                              .confirmLabel = "Clear",
                                              .cancelLabel = "Cancel",
                                              .icon = "delete_outline"});
}

void AssessmentDetailScreen::installActions() {
    // Made before the hooks, since the programme hook dereferences it without a null check.
    programmeLauncher_ = std::make_unique<LinkedProjectProgrammeLauncher>();
    hooks_.handleBack = [this] { handleBack(); };
    // The refresh is not tied to the page: its coroutine owns copies of the controllers and a
    // handle, and nothing in it uses the screen itself.
    hooks_.handleRefresh = [this] { engine::unawaited(handleRefresh()); };
    // Width class, edit right and content are worked out at the moment of the click, so a resize
    // or a finished load after installation still picks the right form of the to-dos.
    hooks_.openTodos = [this] {
        const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
        const auto inputs = headerInputs(state);
        openTodos(mobile_, !inputs.canEdit, inputs.hasContent);
    };
    hooks_.handleShowSnapshots = [this] { handleShowSnapshots(); };
    hooks_.handleEditAssessment = [this] { spawn(handleEditAssessment()); };
    hooks_.handleGenerateReport = [this] { spawn(handleGenerateReport()); };
    hooks_.handleGenerateProjectProgramme = [this] { spawn(handleGenerateProjectProgramme()); };
    hooks_.handleRunDamageDetection = [this] { spawn(handleRunDamageDetection()); };
    hooks_.handleClearChat = [this] { spawn(handleClearChat()); };
    hooks_.handleSummaryDocumentEvent = [this](const std::string& event, const vondi::Json& payload) {
        handleSummaryDocumentEvent(event, payload);
    };
}

namespace {

// Not a member: the log lines are written even when the page has gone meanwhile.
engine::Future<void> refreshDetailAndTodos(std::shared_ptr<AssessmentDetailController> detail,
                                           std::shared_ptr<AssessmentTodosNotifier> todos, WidgetHandle context) {
    // The parameters are taken by value so that the coroutine's own frame keeps both controllers
    // alive across the waits.
    std::exception_ptr failure;
    try {
        co_await detail->refresh();
        // The reload keeps its failure in the state rather than raising it.
        if (auto error = detail->state().error) throw std::runtime_error(*error);
        // Reached only when the detail reload succeeded; a failed one throws above, so the to-dos
        // are not reloaded and a single failure is reported.
        co_await todos->refresh();
    } catch (...) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the dialog below has to be awaited.
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string text = vondi::errorText(failure);
    vondi::logError("❌ _handleRefresh() error: " + text);
    // Exceptions carry no trace here; the line names the failure so repeated ones stay distinct.
    vondi::logError("Stack trace: not recorded (" + text + ")");
    // Looked up only now, after the waits and the logging: a page that has gone gives null and the
    // dialog is skipped.
    auto* widget = context.get();
    if (!widget) co_return;
    co_await engine::ui::showDialog(
        *widget, engine::ui::DialogSpec<bool>{"Refresh Failed", vondi::plainErrorWords(extractRunErrorMessage(text)),
                                              {{"OK", "assessment-refresh-failed-ok", true}}, "assessment-refresh-failed"});
}

}  // namespace

// Not a coroutine itself: it reads everything it needs from the screen at once and hands back the
// free function's future.
engine::Future<void> AssessmentDetailScreen::handleRefresh() {
    return refreshDetailAndTodos(read(assessmentDetailControllerProvider(assessmentId()).notifier()),
                                 read(assessmentTodosProvider(assessmentId()).notifier()),
                                 WidgetHandle::ofView(*this, scopes()));
}

engine::Future<void> AssessmentDetailScreen::handleClearChat() {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    engine::Ref ref = this->ref();
    // Copied into the coroutine, as the id and the ref are used again after the dialog has closed.
    const std::string id = assessmentId();
    auto occupied = [&ref, &id] {
        return ref.read(vondi::goAgentSessionControllerProvider(id)).runtimeStatus.isOccupied();
    };
    if (occupied()) co_return;
    const auto answer = co_await DialogUtils::showConfirmationDialog(*this);
    // The answer has three states, so comparing with true stops on both "Cancel" (false) and a
    // dismissed dialog (none).
    if (!handle.mounted() || answer != true) co_return;
    // Checked a second time because the session may have become occupied while the question was
    // open; clearing then would cut into a running session.
    if (occupied()) co_return;
    co_await ref.read(vondi::goAgentSessionControllerProvider(id).notifier())->clearSession();
}

void AssessmentDetailScreen::handleShowSnapshots() {
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    if (!state.assessment) return;
    // Captures a ref and the id rather than the screen, so the reload does not depend on the page
    // when the dialog calls it. Creating and restoring a snapshot both use it.
    auto reload = [ref = ref(), id = assessmentId()]() mutable {
        engine::unawaited(ref.read(assessmentDetailControllerProvider(id).notifier())->refresh());
    };
    spawn(SnapshotsDialog::show(*this, ref(), {.assessment = state.assessment, .onSnapshotCreated = reload,
                                               .onRestored = reload}));
}

engine::Future<void> AssessmentDetailScreen::handleEditAssessment() {
    auto assessment = read(assessmentDetailControllerProvider(assessmentId())).assessment;
    if (!assessment) co_return;
    const auto handle = WidgetHandle::ofView(*this, scopes());
    auto saved = co_await AssessmentCreationDialog::show(*this, ref(), AssessmentCreationContext::standalone(),
                                                         assessment);
    // An edit closed without a result reloads nothing. The mounted check must come before the
    // refresh, which reads the screen's members.
    if (!saved || !handle.mounted()) co_return;
    co_await handleRefresh();
}

engine::Future<void> AssessmentDetailScreen::handleGenerateReport() {
    auto assessment = read(assessmentDetailControllerProvider(assessmentId())).assessment;
    // Before the record has loaded, the one the screen was constructed with is used, whereas
    // editing and programme generation give up in that case.
    if (!assessment) assessment = assessment_;
    co_await askAndStartReportGeneration(*this, WidgetHandle::ofView(*this, scopes()), ref(), std::move(assessment));
}

engine::Future<void> AssessmentDetailScreen::handleGenerateProjectProgramme() {
    auto assessment = read(assessmentDetailControllerProvider(assessmentId())).assessment;
    if (!assessment) co_return;
    // A missing name and an empty one are treated alike: both become "Project".
    std::string name = assessment->name.value_or("");
    if (name.empty()) name = "Project";
    co_await programmeLauncher_->generate(assessmentId(), WidgetHandle::ofView(*this, scopes()), std::move(name),
                                          [this] { handleShowProject(); }, ref());
}

engine::Future<void> AssessmentDetailScreen::handleRunDamageDetection() {
    auto assessment = read(assessmentDetailControllerProvider(assessmentId())).assessment;
    // A record that has not loaded does not stop the run; it just goes ahead without a category.
    std::optional<std::string> category = assessment ? assessment->category : std::nullopt;
    co_await runAssessmentFromMenu(ref(), WidgetHandle::ofView(*this, scopes()), assessmentId(), std::move(category));
}

void AssessmentDetailScreen::openTodos(bool mobile, bool readOnly, bool hasContent) {
    // With content the to-dos are a tab, at index 1 in both tab sets, so switching to it is
    // enough. Without content the same to-dos widget is shown in a dialog instead.
    if (hasContent) {
        (mobile ? mobileTabController_ : tabController_)->animateTo(1);
        return;
    }
    auto* layer = engine::ui::OverlayLayer::of(*this);
    if (!layer) return;
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("assessment-todos-dialog");
    frame->get_style_context()->add_class("dialog-card");
    const int width = get_toplevel() ? get_toplevel()->get_allocated_width() : kTodosDialogWidth;
    const int height = get_toplevel() ? get_toplevel()->get_allocated_height() : kTodosDialogHeight;
    // Keeps 48 pixels free in the window, between a floor of 320 and the dialog's maximum. A
    // window 800 wide gives 752, one 1200 wide gives 920, and one 300 wide still gives 320.
    frame->set_size_request(std::min(kTodosDialogWidth, std::max(width - 48, 320)),
                            std::min(kTodosDialogHeight, std::max(height - 48, 320)));
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("assessment-todos-dialog-close");
    close->set_tooltip_text("Close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_image_from_icon_name("window-close-symbolic");
    close->set_halign(Gtk::ALIGN_END);
    frame->pack_start(*close, false, false);
    auto* tab = Gtk::manage(new AssessmentTodosTab(ref(), {.assessmentId = assessmentId(), .readOnly = readOnly}));
    frame->pack_start(*tab, true, true);
    frame->show_all();
    // The close button is connected before the entry exists, so its id goes through a shared cell:
    // the handler holds the cell and reads the id at the click, after openEntry has filled it in.
    const auto entry = std::make_shared<std::uint64_t>(0);
    close->signal_clicked().connect([layer, entry] { layer->closeEntry(*entry); });
    *entry = layer->openEntry(*this, *frame, {.name = "assessment-todos-overlay"}, [] {});
}

void AssessmentDetailScreen::handleBack() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // With nothing to go back to, for instance when this page is the first on the router's stack,
    // the dashboard takes its place.
    if (router->canPop()) {
        router->pop();
    } else {
        router->go("/dashboard");
    }
}

void AssessmentDetailScreen::handleSummaryDocumentEvent(const std::string& event, const vondi::Json& payload) {
    // The payload comes from the server: only texts are taken, and only as keys.
    auto textAt = [&payload](const char* key) -> std::optional<std::string> {
        // A payload that is not an object, a missing key and a value that is not a string all give
        // none, so malformed events end without an exception.
        if (!payload.is_object()) return std::nullopt;
        auto it = payload.find(key);
        if (it == payload.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // Handled before the task id is read, since this event carries an item id instead. It returns
    // even when that id is missing.
    if (event == "openItem") {
        if (auto itemId = textAt("itemId")) openRelatedItemById(*itemId);
        return;
    }
    const auto taskId = textAt("taskId");
    // Both remaining events need a task id. Any other event name passes this point and matches
    // neither branch, so it does nothing.
    if (!taskId || taskId->empty()) return;
    const auto& state = read(assessmentDetailControllerProvider(assessmentId()));
    auto assessment = state.assessment ? state.assessment : assessment_;
    if (event == "openProjectTask") {
        if (!hasProjectTab(state)) return;
        // Raised before the page update so that the update already sees the new count; a repeated
        // request for the same task therefore still differs from the last one.
        ++projectFocusCounter_;
        updateProjectPage(state);
        handleShowProject();
    } else if (event == "openReviewTask") {
        // Read-only if any one reason holds: a snapshot, no record, or no edit right. The order
        // matters, as the null test guards the dereference after it.
        const bool readOnly = isSnapshot_ || !assessment || !canEditAssessment(*assessment, ref());
        spawn(showAssessmentTodoDialog(*this, ref(),
                                       {.assessmentId = assessmentId(), .taskId = *taskId, .readOnly = readOnly}));
    }
}

}  // namespace quillory
