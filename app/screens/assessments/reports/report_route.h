#pragma once

#include <string>

namespace quillory {

// "/assessments/<id>/reports/<reportId>", both ids encoded as path segments.
std::string assessmentReportPath(const std::string& assessmentId, const std::string& reportId);

}  // namespace quillory
