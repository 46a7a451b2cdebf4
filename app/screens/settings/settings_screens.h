#pragma once

// Frames of the product settings screens until they are built.

#include "vondi_common/widgets/page_frame.h"
#include "app/screens/triggers/trigger_settings_tab.h"

#include <optional>
#include <string>

namespace quillory {

class SettingsScreen : public vondi::PageFrame {
public:
    SettingsScreen(std::optional<std::string> tab, std::optional<std::string> subTab, bool onboarding);
};

class ProfileScreen : public vondi::PageFrame {
public:
    ProfileScreen();
};

class CustomPromptsScreen : public vondi::PageFrame {
public:
    CustomPromptsScreen();
};

class PolicyDetailScreen : public vondi::PageFrame {
public:
    explicit PolicyDetailScreen(std::string policyId);
};

class TriggersSettingsScreen : public vondi::PageFrame {
public:
    TriggersSettingsScreen(std::string assessmentId, TriggerSettingsTab tab);
};

}  // namespace quillory
