/*
 * Each constructor only names its frame and, for the policy and trigger screens, passes what it
 * was given as pairs of name and text, the trigger tab as its slug.
 */
#include "app/screens/settings/settings_screens.h"

namespace quillory {

ProfileScreen::ProfileScreen() : vondi::PageFrame("ProfileScreen", {}) {}

CustomPromptsScreen::CustomPromptsScreen() : vondi::PageFrame("CustomPromptsScreen", {}) {}

PolicyDetailScreen::PolicyDetailScreen(std::string policyId) : vondi::PageFrame("PolicyDetailScreen", {{"policyId", policyId}}) {}

TriggersSettingsScreen::TriggersSettingsScreen(std::string assessmentId, TriggerSettingsTab tab)
    : vondi::PageFrame("TriggersSettingsScreen", {{"assessment", assessmentId}, {"tab", std::string(tab.slug())}}) {}

}  // namespace quillory
