#include "app/screens/assessments/widgets/run_assessment_menu.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/project_programme_dialog.h"
#include "app/services/providers/agent_operations_provider.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "app/services/providers/run_delivery_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// The part of a run that must finish even when its view has gone: the
// request, then the delivery choice cleared, so the next message falls back
// to the chat's default.
engine::Future<AssessmentRunDispatch> handOver(std::shared_ptr<AgentOperationsController> agent,
                                               std::shared_ptr<vondi::ChatDeliverySelectionController> selection,
                                               std::string assessmentId, vondi::ChatDeliverySelection delivery,
                                               AgentRunRequest request) {
    AssessmentRunDispatch dispatch =
        co_await agent->runAssessmentInChat(std::move(assessmentId), delivery, std::move(request));
    selection->clear();
    co_return dispatch;
}

Gtk::Label* plainLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_xalign(0);
    return label;
}

Gtk::Button* textButton(const std::string& text, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    return button;
}

}  // namespace

namespace detail {

void styleDialogCard(Gtk::Widget& opener, Gtk::Widget& card, int radius) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    vondi::setOwnStylesheet(card, "dialog-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: " + std::to_string(radius) + "px; padding: 24px; }");
}

}  // namespace detail

engine::Future<void> runAssessmentFromMenu(engine::Ref ref, WidgetHandle context, std::string assessmentId,
                                           std::optional<std::string> category,
                                           std::optional<std::string> customPrompt) {
    // A failure to read the delivery reaches the caller.
    const vondi::ChatDeliverySelection delivery =
        co_await ref.read(assessmentRunDeliveryProvider(assessmentId).future());
    if (!context.mounted()) co_return;
    std::exception_ptr failure;
    try {
        auto agent = ref.read(agentOperationsProvider.notifier());
        auto selection = ref.read(vondi::chatDeliverySelectionControllerProvider(assessmentId).notifier());
        if (customPrompt && customPrompt->empty()) customPrompt.reset();
        const AssessmentRunDispatch dispatch = co_await engine::outlivingTheCaller(
            handOver(agent, selection, assessmentId, delivery,
                     AgentRunRequest{.category = category, .customPrompt = customPrompt}));
        if (!context.mounted()) co_return;
        auto panel = ref.read(vondi::floatingChatPanelControllerProvider.notifier());
        if (panel->state().isMinimized) panel->setMinimized(false);
        BuildContextExtensions::showInfoToast(
            *context.get(), dispatch.isScheduled()
                                ? "Analysis queued \u2014 it will run " + describeDeferredRun(delivery)
                                : std::string("Analysis started in chat"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!context.mounted()) co_return;
    // Shown to the user: without the error class and code of the text.
    const std::string message = vondi::plainErrorWords(extractRunErrorMessage(vondi::errorText(failure)));
    if (!engine::ui::OverlayLayer::of(*context.get())) {
        BuildContextExtensions::showErrorToast(*context.get(), message);
        co_return;
    }
    co_await showRunErrorDialog(*context.get(), message);
}

engine::Future<void> showRunErrorDialog(Gtk::Widget& context, std::string message) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    card->set_size_request(360, -1);
    auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 28)));
    icon->set_name("run-error-icon");
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::error);
    titleRow->pack_start(*icon, false, false);
    auto* title = plainLabel("Assessment Failed", "run-error-title");
    setLabelStyle(*title, 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    titleRow->pack_start(*title, false, false);
    card->pack_start(*titleRow, false, false);
    auto* text = plainLabel(message, "run-error-message");
    text->set_max_width_chars(60);
    setLabelStyle(*text, 16, PANGO_WEIGHT_NORMAL, scheme.onSurface);
    card->pack_start(*text, false, false);
    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    auto* ok = textButton("OK", "run-error-ok");
    actions->pack_start(*ok, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(context, *card, 16);
    co_await openEntryDialog<bool>(context, *card, {.name = "run-error-dialog"},
                                   [ok](EntryClose<bool> close) { ok->signal_clicked().connect([close] { close(true); }); });
}

engine::Future<std::optional<ProjectProgrammeDialogResult>> showProjectProgrammeDialog(Gtk::Widget& context,
                                                                                      std::string defaultProjectName) {
    return ProjectProgrammeDialog::show(context, std::move(defaultProjectName));
}

bool watchLinkedProjectGenerationActive(const engine::Ref& ref, const std::string& assessmentId) {
    const ProjectProgrammeGenerationState generation =
        ref.watch(projectProgrammeGenerationControllerProvider(assessmentId));
    const auto& linked = ref.watch(linkedProjectProvider(assessmentId));
    std::optional<vondi::LinkedProjectSummary> project =
        linked.hasValue() ? linked.value() : std::optional<vondi::LinkedProjectSummary>();
    if (!project) project = generation.project;
    if (!project) return generation.isGenerating;
    const vondi::GoAgentSessionState& session = ref.watch(vondi::goAgentSessionControllerProvider(project->id));
    return projectProgrammePhase(generation, project, session) == ProjectProgrammeDisplayPhase::generating;
}

}  // namespace quillory
