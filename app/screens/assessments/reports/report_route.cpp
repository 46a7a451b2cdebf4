#include "app/screens/assessments/reports/report_route.h"

#include "vondi_common/api/api_url.h"

namespace quillory {

std::string assessmentReportPath(const std::string& assessmentId, const std::string& reportId) {
    return "/assessments/" + vondi::percentEncode(assessmentId) + "/reports/" + vondi::percentEncode(reportId);
}

}  // namespace quillory
