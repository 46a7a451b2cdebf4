#pragma once

// Frames of the product settings screens until they are built (the settings
// page itself is settings_screen.h).

#include "vondi_common/widgets/page_frame.h"
#include "app/screens/triggers/trigger_settings_tab.h"

#include <optional>
#include <string>

namespace quillory {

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
