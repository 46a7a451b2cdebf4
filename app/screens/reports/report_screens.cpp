/*
 * Each screen gives vondi::PageFrame a page name and a few text arguments. Only the hub changes
 * its arguments later: its constructor and setView both build them with hubArguments, which keeps
 * view_ and the "view" argument in step.
 */
#include "app/screens/reports/report_screens.h"

#include "vondi_common/models/report.h"

namespace quillory {

namespace {

vondi::FrameArguments hubArguments(ReportsHubView view) {
    return {{"view", view == ReportsHubView::templates ? "templates" : "reports"}};
}

}  // namespace

GlobalReportsScreen::GlobalReportsScreen(ReportsHubView view)
    : vondi::PageFrame("GlobalReportsScreen", hubArguments(view)), view_(view) {}

void GlobalReportsScreen::setView(ReportsHubView view) {
    // Choosing the current view again leaves the arguments untouched.
    if (view == view_) return;
    view_ = view;
    setArguments(hubArguments(view));
}

// Without a report object the argument reads "none".
ReportDetailScreen::ReportDetailScreen(std::string reportId, vondi::ReportPtr report)
    : vondi::PageFrame("ReportDetailScreen", {{"reportId", reportId}, {"report", report ? report->id : "none"}}) {}

ReportTemplatePreviewScreen::ReportTemplatePreviewScreen(std::string templateId,
                                                         std::shared_ptr<const ReportTemplate> reportTemplate)
    : vondi::PageFrame("ReportTemplatePreviewScreen",
                {{"templateId", templateId}, {"template", reportTemplate ? "given" : "none"}}) {}

}  // namespace quillory
