/*
 * Keeps the module's base path in one constant, used both for its configuration and for the test
 * that tells its locations from others.
 */
#include "app/core/navigation/module_mount.h"

#include "app/core/app_ui_preferences.h"
#include "app/core/ui_preferences_controller.h"
#include "ovrin/src/ovrin_config.h"

namespace quillory {

namespace {
constexpr std::string_view kOvrinBasePath = "/ovrin";
}  // namespace

const ovrin::OvrinConfig& ovrinConfig() {
    static const ovrin::OvrinConfig config{
        .basePath = std::string(kOvrinBasePath),
        .embedded = true,
        .gradientBuilder = [](const engine::Ref& ref) {
            const auto& state = ref.watch(uiPreferencesControllerProvider);
            const AppUIPreferences* preferences = state.valueOrNull();
            return getActiveGradient(preferences ? *preferences : AppUIPreferences::defaults());
        }};
    return config;
}

bool isOvrinLocation(std::string_view location) {
    // Checking for the slash admits "/ovrin/projects" but not "/ovrinx". Callers strip the query
    // first, as "/ovrin?a=1" would not match.
    return location == kOvrinBasePath ||
           (location.starts_with(kOvrinBasePath) && location.size() > kOvrinBasePath.size() &&
            location[kOvrinBasePath.size()] == '/');
}

}  // namespace quillory
