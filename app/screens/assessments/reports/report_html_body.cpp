#include "app/screens/assessments/reports/report_html_body.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/reports/agent_editable_html_body.h"
#include "app/screens/assessments/reports/report_html_prompt.h"
#include "app/screens/assessments/reports/report_view_parts.h"
#include "app/services/api/reports_api.h"
#include "app/services/providers/report_chat_adapter.h"
#include "vondi_common/models/report.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <utility>

namespace quillory {

namespace {

engine::Future<ReportRenderPayload> loadReportPayload(engine::Ref ref, std::string reportId) {
    auto client = co_await ref.read(vondi::httpClientProvider.future());
    co_return co_await ReportsApi(std::move(client)).getHtmlRenderPayload(std::move(reportId));
}

}  // namespace

AgentEditableHtmlBodySettings ReportHtmlBody::settingsFor(vondi::ReportPtr report, std::function<void()> openChat) {
    const std::string id = report->id;
    return AgentEditableHtmlBodySettings{
        .documentId = id,
        .sessionKey = reportSessionKey(id),
        .loadPayload = [id](engine::Ref ref) { return loadReportPayload(std::move(ref), id); },
        .refreshCounter = &reportCanvasRefreshProvider,
        .editScope = &reportEditScopeProvider,
        .makeAdapter = [id, report] { return std::make_shared<ReportChatAdapter>(id, report); },
        .acceptsAdapter = [](const vondi::ChatDomainAdapter& adapter) {
            return dynamic_cast<const ReportChatAdapter*>(&adapter) != nullptr;
        },
        .buildPrompt = [report](const ReportAnchoredEdit& edit) {
            return anchoredEditPrompt(edit.anchor, reportDocumentLabel(*report), edit.instruction, edit.selectedPassage);
        },
        .buildMetadata = [report](const ReportAnchoredEdit& edit) { return reportAnchoredEditMetadata(*report, edit); },
        .messageSubtype = reportAnchoredEditSubtype,
        .sendFailureText = "Could not send the report edit.",
        .logLabel = "ReportHtmlBody",
        .loadingKey = "report_html_loading",
        .errorKey = "report_html_error",
        .rendererKey = "report_html_canvas_" + id,
        .firstLoadFailureText = "Could not load this report.",
        .refreshFailureText = "Could not refresh this report.",
        .rendererStartFailureText = "Could not start report preview.",
        .buildEmptyState = [openChat](Gtk::Widget& context, std::function<void(std::string)>) {
            return buildEmptyHtmlReportState(context, openChat);
        },
        .openChat = openChat,
        .buildBanner = [](Gtk::Widget& context, const ReportRenderPayload& payload) {
            return buildProgrammeStaleBanner(context, &payload);
        },
    };
}

ReportHtmlBody::ReportHtmlBody(engine::Ref ref, vondi::ReportPtr report, std::function<void()> openChat)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), report_(std::move(report)), openChat_(std::move(openChat)) {
    set_name("report_html_body_" + report_->id);
    set_vexpand(true);
}

void ReportHtmlBody::onMount() {
    body_ = Gtk::manage(new AgentEditableHtmlBody(ref(), settingsFor(report_, openChat_)));
    pack_start(*body_, true, true);
    show_all();
}

void ReportHtmlBody::setReport(vondi::ReportPtr report) {
    report_ = std::move(report);
    set_name("report_html_body_" + report_->id);
    if (body_) body_->update(settingsFor(report_, openChat_));
}

Gtk::Widget* buildProgrammeStaleBanner(Gtk::Widget& context, const ReportRenderPayload* payload) {
    if (!payload || !payload->programmeStale()) return nullptr;
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_name("report_programme_stale_banner");
    row->set_border_width(8);
    vondi::setOwnStylesheet(*row, "report-stale-banner",
                            "* { background-color: " + vondi::cssColor(scheme.tertiaryContainer) + "; }");
    row->pack_start(*report_views::icon("warning_amber", 18, scheme.onTertiaryContainer), false, false);
    row->pack_start(*report_views::plainLabel(
                        "Programme changed since this report was generated \u2014 refresh it with embed_programme.",
                        "report_programme_stale_text", 13, PANGO_WEIGHT_NORMAL, scheme.onTertiaryContainer),
                    true, true);
    return row;
}

Gtk::Widget* buildEmptyHtmlReportState(Gtk::Widget& context, std::function<void()> openChat) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("report_html_empty");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_border_width(24);
    column->pack_start(*report_views::icon("insert_drive_file", 28), false, false);
    auto* text = report_views::plainLabel("This report is empty.", "report_html_empty_text", 14, PANGO_WEIGHT_NORMAL,
                                          scheme.onSurfaceVariant);
    text->set_margin_top(12);
    column->pack_start(*text, false, false);
    if (openChat) {
        auto* button = report_views::labelledButton("Open chat", "chat", "filled", "report_html_open_chat");
        button->set_margin_top(12);
        button->set_halign(Gtk::ALIGN_CENTER);
        button->signal_clicked().connect(std::move(openChat));
        column->pack_start(*button, false, false);
    }
    return column;
}

}  // namespace quillory
