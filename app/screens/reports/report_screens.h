#pragma once

// Frames of the report screens until they are built.

#include "vondi_common/widgets/page_frame.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <string>

namespace quillory {

struct ReportTemplate;

// Which list the reports hub shows; its location is "/reports/templates" for templates, else "/reports".
enum class ReportsHubView { reports, templates };

class GlobalReportsScreen : public vondi::PageFrame {
public:
    explicit GlobalReportsScreen(ReportsHubView view);
    ReportsHubView view() const { return view_; }
    // Reports and templates share one page: switching updates it in place.
    void setView(ReportsHubView view);

private:
    ReportsHubView view_;
};

class ReportDetailScreen : public vondi::PageFrame {
public:
    ReportDetailScreen(std::string reportId, vondi::ReportPtr report);
};

class ReportTemplatePreviewScreen : public vondi::PageFrame {
public:
    ReportTemplatePreviewScreen(std::string templateId, std::shared_ptr<const ReportTemplate> reportTemplate);
};

}  // namespace quillory
