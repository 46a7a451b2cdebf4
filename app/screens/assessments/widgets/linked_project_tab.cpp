#include "app/screens/assessments/widgets/linked_project_tab.h"

#include "engine/router/location.h"

namespace quillory {

LinkedProjectSectionRule::LinkedProjectSectionRule(int initialSectionIndex)
    : counter_(initialSectionIndex),
      current_(initialSectionIndex <= 0 ? kTaskFlowSection : kScheduleSection) {}

bool LinkedProjectSectionRule::counterChanged(int initialSectionIndex) {
    if (initialSectionIndex == counter_) return false;
    counter_ = initialSectionIndex;
    if (current_ == kScheduleSection) return false;
    current_ = kScheduleSection;
    return true;
}

std::string linkedProjectLocation(std::string_view projectId) {
    return "/ovrin/projects/" + engine::encodeComponent(projectId);
}

std::string linkedProjectSettingsLocation(std::string_view projectId) {
    return linkedProjectLocation(projectId) + "/settings";
}

std::string linkedProjectIssueLocation(std::string_view projectId, std::string_view issueId) {
    return linkedProjectLocation(projectId) + "/issues/" + engine::encodeComponent(issueId);
}

}  // namespace quillory
