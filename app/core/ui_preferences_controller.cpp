#include "app/core/ui_preferences_controller.h"

#include <optional>

namespace quillory {

const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider =
    engine::asyncNotifierProvider<UIPreferencesController>("uiPreferencesControllerProvider");
const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider =
    engine::asyncNotifierProvider<ThemeController>("themeControllerProvider");

engine::Future<void> UIPreferencesController::setShowSidebarIconsOnly(bool iconsOnly) {
    const std::optional<AppUIPreferences> current = currentRecord();
    if (!current) return engine::makeReadyFuture();
    return updatePreferences(current->copyWith({}, iconsOnly));
}

}  // namespace quillory
