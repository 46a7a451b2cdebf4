#include "app/screens/assessments/assessment_display.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_type.h"

namespace quillory {

std::string AssessmentDisplayExt::displayDamageType(const vondi::Assessment& assessment) {
    if (!assessment.category || assessment.category->empty()) return "Unknown";
    return std::string(vondi::AssessmentType::fromString(assessment.category).displayName());
}

bool opensTenderScreen(const std::optional<std::string>& category) {
    const auto type = vondi::AssessmentType::fromString(category);
    return type == vondi::AssessmentType::tenderAssessment || type == vondi::AssessmentType::basicAssessment;
}

}  // namespace quillory
