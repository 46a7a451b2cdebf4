#include "app/screens/assessments/reports/report_html_prompt.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/text.h"

namespace quillory {

std::string reportDocumentLabel(const vondi::Report& report) {
    const std::string name(vondi::trimWhitespace(report.name.value_or("")));
    if (name.empty()) return "report " + report.id;
    return "report \"" + name + "\" (" + report.id + ")";
}

vondi::Json reportAnchoredEditMetadata(const vondi::Report& report, const ReportAnchoredEdit& edit) {
    vondi::Json metadata = vondi::Json::object({{"report_id", report.id}});
    if (report.assessment && !report.assessment->id.empty()) metadata["assessment_id"] = report.assessment->id;
    metadata["tool_constraints"] = edit.toolConstraints();
    return metadata;
}

std::string reportSessionKey(const std::string& reportId) { return "report:" + reportId; }

}  // namespace quillory
