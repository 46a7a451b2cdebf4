#include "app/services/providers/report_chat_adapter.h"

#include "app/services/providers/report_controller.h"
#include "app/services/providers/report_edit_scope.h"
#include "app/services/providers/report_signals.h"
#include "engine/async/task_scope.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/report.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

namespace quillory {

namespace {

constexpr std::string_view reportChangingTools[] = {
    "update_report", "edit_document",     "embed_schedule",       "create_report",       "generate_report_pdf",
    "generate_report_docx", "save_file", "graph_mutate", "append_report_media", "crop_pdf_image_to_report"};

engine::Future<void> reloadReportsOf(std::shared_ptr<ReportController> controller, std::string assessmentId) {
    try {
        co_await controller->loadReportsForAssessment(std::move(assessmentId));
    } catch (...) {
        // The controller logged it and keeps its text.
    }
}

}  // namespace

ReportChatAdapter::ReportChatAdapter(std::string reportId, vondi::ReportPtr report)
    : reportId_(std::move(reportId)), report_(std::move(report)) {}

std::string ReportChatAdapter::sessionKey() const { return "report:" + reportId_; }

vondi::ChatSessionParams ReportChatAdapter::sessionParams() const {
    vondi::ChatSessionParams params;
    params.assessmentCategory = "report";
    params.reportUid = reportId_;
    if (report_ && report_->assessment && !report_->assessment->id.empty()) {
        params.assessmentUid = report_->assessment->id;
    }
    return params;
}

std::optional<vondi::Json> ReportChatAdapter::buildMessageMetadata(const engine::Ref& ref,
                                                                   const vondi::ChatMessageDraft& draft) const {
    vondi::Json metadata = vondi::Json::object({{"report_id", reportId_}});
    if (report_ && report_->assessment && !report_->assessment->id.empty()) {
        metadata["assessment_id"] = report_->assessment->id;
    }
    if (const PinnedReportEdit pinned = ref.read(reportEditScopeProvider(reportId_))) {
        metadata["tool_constraints"] = pinned->toolConstraints();
    }
    if (!draft.attachmentUids.empty()) {
        vondi::Json uids = vondi::Json::array();
        for (const auto& uid : draft.attachmentUids) uids.push_back(uid);
        metadata["attachment_uids"] = std::move(uids);
    }
    return metadata;
}

bool ReportChatAdapter::changesReport(const std::string& toolName) {
    return std::find(std::begin(reportChangingTools), std::end(reportChangingTools), toolName) !=
           std::end(reportChangingTools);
}

void ReportChatAdapter::onToolCompleted(const engine::Ref& ref, const std::string& toolName,
                                        const vondi::Json& data) const {
    if (!changesReport(toolName)) return;
    ref.read(reportCanvasRefreshProvider(reportId_).notifier())->update([](const int& n) { return n + 1; });
    if (toolName == "edit_document" && vondi::documentTargetOf(&data) != std::optional<std::string>("report_template")) {
        ref.read(reportEditScopeProvider(reportId_).notifier())->update([](const PinnedReportEdit&) {
            return PinnedReportEdit();
        });
    }
    if (report_ && report_->assessment && !report_->assessment->id.empty()) {
        engine::unawaited(reloadReportsOf(ref.read(reportControllerProvider.notifier()), report_->assessment->id));
    }
    ref.read(reportsVersionProvider.notifier())->increment();
}

engine::Future<bool> dispatchAgentDocumentPrompt(engine::Ref ref, AgentDocumentPrompt prompt) {
    if (prompt.openChat) prompt.openChat();
    auto registry = ref.read(vondi::chatAdapterRegistryProvider);
    const auto registered = registry->maybeAdapterFor(prompt.sessionKey);
    if (!registered || !prompt.acceptsAdapter || !prompt.acceptsAdapter(*registered)) {
        registry->registerAdapter(prompt.sessionKey, prompt.makeAdapter());
    }
    std::exception_ptr failure;
    try {
        auto session = ref.read(vondi::goAgentSessionControllerProvider(prompt.sessionKey).notifier());
        const vondi::GoAgentSessionState& state = session->state();
        if (!state.session || !state.isConnected || !state.workerConnected) co_await session->initSession();
        co_await session->sendMessage(prompt.prompt, {.messageSubtype = prompt.messageSubtype,
                                                      .metadata = prompt.metadata});
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError(prompt.logLabel + ": prompt dispatch failed: " + vondi::errorText(failure));
    co_return false;
}

}  // namespace quillory
