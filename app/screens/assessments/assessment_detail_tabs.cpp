#include "app/screens/assessments/assessment_detail_tabs.h"

#include "vondi_common/models/assessment_type.h"

#include <algorithm>

namespace quillory {

namespace {

std::vector<std::string> withTodosAndProject(std::vector<std::string> labels, bool hasProjectTab) {
    labels.insert(labels.begin() + 1, "Todos");
    if (hasProjectTab) labels.emplace_back("Project");
    return labels;
}

}  // namespace

bool isBasicAssessmentCategory(const std::optional<std::string>& category) {
    return category && vondi::AssessmentType::fromString(category) == vondi::AssessmentType::basicAssessment;
}

std::vector<std::string> assessmentDesktopTabLabels(bool hasProjectTab) {
    return withTodosAndProject({"Details", "Material List", "Labour", "Measure", "Files", "Team", "Memory", "Reports",
                                "Summary", "Quote Requests", "Customer Quotes"},
                               hasProjectTab);
}

std::vector<std::string> assessmentMobileTabLabels(bool hasProjectTab) {
    return withTodosAndProject({"Images", "Items", "Chat", "Materials", "Labour", "Files", "Team", "Memory", "Reports",
                                "Summary", "Quote Requests", "Customer Quotes"},
                               hasProjectTab);
}

std::optional<int> namedTabIndex(const std::vector<std::string>& labels, const std::string& label) {
    std::vector<std::string> named;
    for (const auto& l : labels) {
        if (l != "Todos" && l != "Project") named.push_back(l);
    }
    auto found = std::find(named.begin(), named.end(), label);
    if (found == named.end()) return std::nullopt;
    return static_cast<int>(found - named.begin()) + 1;
}

int clampTabIndex(int index, int length) { return std::clamp(index, 0, std::max(0, length - 1)); }

}  // namespace quillory
