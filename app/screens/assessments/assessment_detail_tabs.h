#pragma once

// The tab sets of the damage-and-maintenance assessment page, without widgets.

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// "basic" or "basicAssessment" in any letter case; none is not basic.
bool isBasicAssessmentCategory(const std::optional<std::string>& category);

// Every assessment but a basic one has the Project tab, last.
std::vector<std::string> assessmentDesktopTabLabels(bool hasProjectTab);
std::vector<std::string> assessmentMobileTabLabels(bool hasProjectTab);

// The index of a label in the full list, looked up in the list without
// "Todos" and "Project" and moved one on for the "Todos" behind the first tab;
// none for a label not there.
std::optional<int> namedTabIndex(const std::vector<std::string>& labels, const std::string& label);

// index kept in [0, length).
int clampTabIndex(int index, int length);

}  // namespace quillory
