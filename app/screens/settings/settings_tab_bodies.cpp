/*
 * Turns a tab id into the widget shown for that tab. A fixed map leads from the id to a builder
 * function, which is called with the caller's context and returns a new managed widget for the
 * caller to place in a container. The calibration, saved sections and integrations builders read
 * the context; the others ignore it and return a named frame.
 */
#include "app/screens/settings/settings_tab_bodies.h"

#include "app/screens/inspections/saved_sections/saved_sections_screen.h"
#include "vondi_common/settings/widgets/integrations_settings.h"
#include "vondi_common/widgets/page_frame.h"

#include <gtkmm/widget.h>

#include <map>
#include <utility>

namespace quillory {

namespace {

// Bodies whose screens are not built yet show a frame with the class they stand for.
Gtk::Widget* frame(const char* className, vondi::FrameArguments arguments = {}) {
    return Gtk::manage(new vondi::PageFrame(className, std::move(arguments)));
}

Gtk::Widget* calibrationTab(const SettingsTabBodyContext& c) {
    // With sub "rates" and onboarding set, the frame's arguments read "rates", quotes included,
    // and true.
    return frame("CalibrationTab", {{"sub", vondi::frameText(c.sub)}, {"onboarding", vondi::frameFlag(c.onboarding)}});
}
Gtk::Widget* savedSectionsScreen(const SettingsTabBodyContext& c) { return Gtk::manage(new SavedSectionsScreen(c.ref)); }
Gtk::Widget* userSettings(const SettingsTabBodyContext&) { return frame("UserSettings"); }
Gtk::Widget* pendingInvites(const SettingsTabBodyContext&) { return frame("PendingInvites"); }
Gtk::Widget* companySettings(const SettingsTabBodyContext&) { return frame("CompanySettings"); }
Gtk::Widget* integrationsSettings(const SettingsTabBodyContext& c) {
    return Gtk::manage(new vondi::IntegrationsSettings(c.ref, c.launcher));
}
// The company's settings: no project.
Gtk::Widget* ovrinSettings(const SettingsTabBodyContext&) { return frame("OvrinSettings", {{"project", "none"}}); }
Gtk::Widget* securitySettings(const SettingsTabBodyContext&) { return frame("SecuritySettings"); }
Gtk::Widget* mcpServersSettings(const SettingsTabBodyContext&) { return frame("McpServersSettings"); }
Gtk::Widget* notificationSettings(const SettingsTabBodyContext&) { return frame("NotificationSettings"); }
Gtk::Widget* triggerSettingsEntry(const SettingsTabBodyContext&) { return frame("TriggerSettingsEntry"); }
Gtk::Widget* uiCustomization(const SettingsTabBodyContext&) { return frame("UICustomization"); }
Gtk::Widget* aboutTab(const SettingsTabBodyContext&) { return frame("AboutTab"); }

using BodyBuilder = Gtk::Widget* (*)(const SettingsTabBodyContext&);

// Made on the first call and kept from then on. The keys must match the ids in
// settingsTabDescriptors: a tab listed there without an entry here would get a null body. "users"
// stays in the map whether or not the tab is listed.
const std::map<std::string, BodyBuilder, std::less<>>& bodyBuilders() {
    static const std::map<std::string, BodyBuilder, std::less<>> builders{
        {"calibration", calibrationTab},
        {"your-sections", savedSectionsScreen},
        {"users", userSettings},
        {"invites", pendingInvites},
        {"company", companySettings},
        {"integrations", integrationsSettings},
        {"ovrin", ovrinSettings},
        {"security", securitySettings},
        {"mcp-servers", mcpServersSettings},
        {"notifications", notificationSettings},
        {"triggers", triggerSettingsEntry},
        {"ui", uiCustomization},
        {"about", aboutTab},
    };
    return builders;
}

}  // namespace

Gtk::Widget* buildSettingsTabBody(const std::string& id, const SettingsTabBodyContext& context) {
    auto found = bodyBuilders().find(id);
    return found == bodyBuilders().end() ? nullptr : found->second(context);
}

// The widget's type decides, not a tab id, so any other body, such as a frame, gives null. The
// pointer refers to the opener the widget gives out, so don't keep it longer than the body.
const AuthorizationLauncher* integrationsLauncherOf(Gtk::Widget& body) {
    auto* integrations = dynamic_cast<vondi::IntegrationsSettings*>(&body);
    return integrations ? &integrations->urlOpener() : nullptr;
}

}  // namespace quillory
