/*
 * Runs the one registered function that switches the backend environment, either plainly or with a
 * toast for the outcome. The function must be registered before a switch is asked for; otherwise
 * the switch fails with StateError.
 */
#include "vondi_common/widgets/auth/backend_environment_switch.h"

#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <utility>

namespace vondi {

namespace {

BackendEnvironmentRuntimeSwitcher& registeredSwitcher() {
    // Created on first use, so registering does not depend on the initialisation order of other
    // globals.
    static BackendEnvironmentRuntimeSwitcher switcher;
    return switcher;
}

engine::Future<void> runSwitch(std::optional<ConfigEnvironment> environment) {
    // A copy, so that registering another switcher during the wait does not destroy the one
    // running.
    auto switcher = registeredSwitcher();
    if (!switcher) throw StateError("Backend environment runtime switcher is not registered");
    co_await switcher(environment);
}

}  // namespace

void registerBackendEnvironmentRuntimeSwitcher(BackendEnvironmentRuntimeSwitcher switcher) {
    // Replaces the previous switcher; an empty one makes later switches fail.
    registeredSwitcher() = std::move(switcher);
}

engine::Future<void> switchBackendEnvironmentRuntime(std::optional<ConfigEnvironment> environment) {
    return runSwitch(environment);
}

engine::Future<void> switchBackendEnvironmentWithToasts(Gtk::Widget& context,
                                                        std::optional<ConfigEnvironment> environment) {
    // The context may go while the switch runs: toasts only while it exists.
    auto alive = std::make_shared<bool>(true);
    Gtk::Widget* widget = &context;
    using Flag = std::shared_ptr<bool>;
    // The handler owns its own copy of the flag, freed when the handler is disconnected or goes
    // with the widget.
    const gulong watch = g_signal_connect_data(
        widget->gobj(), "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer flag) { **static_cast<Flag*>(flag) = false; }), new Flag(alive),
        [](gpointer flag, GClosure*) { delete static_cast<Flag*>(flag); }, GConnectFlags(0));
    const std::string label = environment ? std::string(environment->label()) : "Default";
    std::exception_ptr failure;
    try {
        co_await switchBackendEnvironmentRuntime(environment);
    } catch (...) {
        // Held back so the toast can be shown before the caller receives the same failure.
        failure = std::current_exception();
    }
    // Once the widget is destroyed, neither it nor the handler id may be used.
    if (*alive) {
        g_signal_handler_disconnect(widget->gobj(), watch);
        if (failure) {
            ProjectManagementBuildContextExtensions::showErrorToast(
                *widget, "Failed to switch backend environment: " + errorText(failure));
        } else {
            ProjectManagementBuildContextExtensions::showInfoToast(
                *widget, "Backend environment set to " + label + ". Cognito and API endpoints switched.");
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vondi
