#include "app/screens/assessments/assessment_display.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/event.h"

namespace quillory {

std::string AssessmentDisplayExt::displayDamageType(const vondi::Assessment& assessment) {
    if (!assessment.category || assessment.category->empty()) return "Unknown";
    return std::string(vondi::AssessmentType::fromString(assessment.category).displayName());
}

std::string AssessmentDisplayExt::displayName(const vondi::Assessment& assessment) {
    if (assessment.name && !assessment.name->empty()) return *assessment.name;
    if (assessment.event && assessment.event->name && !assessment.event->name->empty()) return *assessment.event->name;
    return "Unnamed Assessment";
}

bool opensTenderScreen(const std::optional<std::string>& category) {
    const auto type = vondi::AssessmentType::fromString(category);
    return type == vondi::AssessmentType::tenderAssessment || type == vondi::AssessmentType::basicAssessment;
}

}  // namespace quillory
