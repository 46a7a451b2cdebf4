#include "app/services/providers/report_generation.h"

#include "app/services/providers/report_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/report.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

std::optional<std::string> nonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

engine::Future<vondi::ReportPtr> startDraft(vondi::AssessmentPtr assessment, ReportGenerationOptions options,
                                           engine::Ref ref) {
    if (!assessment || !ref.read(vondi::goAgentSessionControllerProvider(assessment->id)).session) {
        throw std::runtime_error("The assessment assistant is not ready yet. Try again in a moment.");
    }
    NewReportRequest request{.contentFormat = "HTML",
                             .hideItems = options.lineItemDisplayOptions.mergeIntoHideItems(),
                             .status = "IN_PROGRESS"};
    if (const auto& chosen = options.reportTemplate) {
        request.contentFormat = std::string(chosen->contentFormat.wireText());
        request.reportStyle = nonEmpty(chosen->name);
        request.renderTemplate = nonEmpty(chosen->renderTemplate);
        request.templateId = nonEmpty(chosen->id);
    }
    auto controller = ref.read(reportControllerProvider.notifier());
    vondi::ReportPtr draft = co_await controller->createReport(assessment, std::move(request));
    if (!draft) {
        const auto error = controller->state().error;
        throw std::runtime_error("Could not create the report draft" + (error ? ": " + *error : std::string()));
    }
    auto panel = ref.read(vondi::floatingChatPanelControllerProvider.notifier());
    if (panel->state().isMinimized) panel->setMinimized(false);
    co_return draft;
}

}  // namespace

const engine::Provider<ReportGenerationStarter> reportGenerationStarterProvider =
    engine::provider("reportGenerationStarterProvider", [](engine::Ref&) { return ReportGenerationStarter(startDraft); });

engine::Future<vondi::ReportPtr> startAssessmentReportGeneration(vondi::AssessmentPtr assessment,
                                                                 ReportGenerationOptions options, engine::Ref ref) {
    // Held here until the start ends: a starter that is a coroutine lambda
    // keeps its captures in this copy.
    const ReportGenerationStarter starter = ref.read(reportGenerationStarterProvider);
    co_return co_await starter(std::move(assessment), std::move(options), ref);
}

}  // namespace quillory
