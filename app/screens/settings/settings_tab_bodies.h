#pragma once

// The body of each settings tab, one function per tab, so each tab's own
// screen takes its place here alone.

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// Opens an address for an outside system's sign-in; fails when it cannot.
using AuthorizationLauncher = std::function<engine::Future<void>(std::string url)>;

struct SettingsTabBodyContext {
    // The settings screen's own Ref: a body's listens end with the screen.
    engine::Ref ref;
    // The calibration tab's sub-tab and first-time wizard, from the route.
    std::optional<std::string> sub;
    bool onboarding = false;
    AuthorizationLauncher launcher;
};

// A managed widget for the tab with that id; null for an id no tab has.
Gtk::Widget* buildSettingsTabBody(const std::string& id, const SettingsTabBodyContext& context);

// The launcher the integrations tab's body was given, or null when body is not that tab's.
const AuthorizationLauncher* integrationsLauncherOf(Gtk::Widget& body);

}  // namespace quillory
