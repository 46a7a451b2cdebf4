#pragma once

// What the sign-in screens hand the login screen as onEnvironmentChanged:
// the running application switches to the chosen backend through the
// switcher the application registers, and the user is told how it went.

#include "engine/async/future.h"
#include "vondi_common/config/config.h"

#include <functional>
#include <optional>

namespace Gtk {
class Widget;
}

namespace vondi {

using BackendEnvironmentRuntimeSwitcher = std::function<engine::Future<void>(std::optional<ConfigEnvironment>)>;

// The application's switcher (the standalone module registers none); null unregisters.
void registerBackendEnvironmentRuntimeSwitcher(BackendEnvironmentRuntimeSwitcher switcher);

// Runs the registered switcher; without one it fails with StateError
// "Backend environment runtime switcher is not registered".
engine::Future<void> switchBackendEnvironmentRuntime(std::optional<ConfigEnvironment> environment);

// Switches, then the info toast "Backend environment set to <label>. Cognito
// and API endpoints switched." ("Default" for none); a failure shows the error
// toast "Failed to switch backend environment: <error>" and passes on. The
// toasts appear above context while it still exists.
engine::Future<void> switchBackendEnvironmentWithToasts(Gtk::Widget& context,
                                                        std::optional<ConfigEnvironment> environment);

}  // namespace vondi
