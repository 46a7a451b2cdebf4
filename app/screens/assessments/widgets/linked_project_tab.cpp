#include "app/screens/assessments/widgets/linked_project_tab.h"

#include "engine/router/location.h"
#include "vondi_common/utils/text.h"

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

std::optional<ProgrammeBannerTexts> programmeBannerTexts(ProjectProgrammeDisplayPhase phase,
                                                         const std::optional<std::string>& errorMessage,
                                                         bool canGenerate) {
    if (phase == ProjectProgrammeDisplayPhase::ready) return std::nullopt;
    if (phase == ProjectProgrammeDisplayPhase::generating) {
        return ProgrammeBannerTexts{"Generating project programme",
                                    "The agent is working from this assessment into the linked project. The "
                                    "workspace remains available.",
                                    false};
    }
    std::string text(vondi::trimWhitespace(errorMessage.value_or("")));
    if (text.empty()) text = "The linked project is retained. Retry safely to reconcile the remaining programme work.";
    return ProgrammeBannerTexts{phase == ProjectProgrammeDisplayPhase::failed ? "Programme generation failed"
                                                                              : "Programme generation incomplete",
                                std::move(text), canGenerate};
}

}  // namespace quillory
