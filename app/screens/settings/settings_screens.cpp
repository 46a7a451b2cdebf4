#include "app/screens/settings/settings_screens.h"

namespace quillory {

SettingsScreen::SettingsScreen(std::optional<std::string> tab, std::optional<std::string> subTab, bool onboarding)
    : vondi::PageFrame("SettingsScreen",
                {{"tab", vondi::frameText(tab)}, {"sub", vondi::frameText(subTab)}, {"onboarding", vondi::frameFlag(onboarding)}}) {}

ProfileScreen::ProfileScreen() : vondi::PageFrame("ProfileScreen", {}) {}

CustomPromptsScreen::CustomPromptsScreen() : vondi::PageFrame("CustomPromptsScreen", {}) {}

PolicyDetailScreen::PolicyDetailScreen(std::string policyId) : vondi::PageFrame("PolicyDetailScreen", {{"policyId", policyId}}) {}

TriggersSettingsScreen::TriggersSettingsScreen(std::string assessmentId, TriggerSettingsTab tab)
    : vondi::PageFrame("TriggersSettingsScreen", {{"assessment", assessmentId}, {"tab", std::string(tab.slug())}}) {}

}  // namespace quillory
