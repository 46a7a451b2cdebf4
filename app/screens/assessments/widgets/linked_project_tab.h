#pragma once

// The linked project tab's pure half: which workspace section it opens and the
// module locations it pushes.

#include "app/services/providers/project_programme_generation.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::string_view kTaskFlowSection = "flow";
inline constexpr std::string_view kScheduleSection = "schedule";

// Opens on the task flow while nothing has been scheduled yet; any change of
// the counter afterwards moves to the schedule, whatever the user picked.
class LinkedProjectSectionRule {
public:
    explicit LinkedProjectSectionRule(int initialSectionIndex);

    const std::string& current() const { return current_; }
    void pick(std::string section) { current_ = std::move(section); }
    // True when the section changed.
    bool counterChanged(int initialSectionIndex);

private:
    int counter_;
    std::string current_;
};

// Each id is one percent-encoded path segment.
std::string linkedProjectLocation(std::string_view projectId);
std::string linkedProjectSettingsLocation(std::string_view projectId);
std::string linkedProjectIssueLocation(std::string_view projectId, std::string_view issueId);

// What the programme status banner says for a phase; ready shows none.
struct ProgrammeBannerTexts {
    std::string title;
    std::string text;
    bool retry = false;
};
std::optional<ProgrammeBannerTexts> programmeBannerTexts(ProjectProgrammeDisplayPhase phase,
                                                         const std::optional<std::string>& errorMessage,
                                                         bool canGenerate);

}  // namespace quillory
