#include "app/core/ui_preferences_controller.h"

namespace quillory {

const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider =
    engine::asyncNotifierProvider<UIPreferencesController>("uiPreferencesControllerProvider");
const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider =
    engine::asyncNotifierProvider<ThemeController>("themeControllerProvider");

engine::Future<void> UIPreferencesController::setShowSidebarIconsOnly(bool iconsOnly) {
    if (!mounted()) return engine::makeReadyFuture();
    const AppUIPreferences* current = state().valueOrNull();
    if (!current) return engine::makeReadyFuture();
    return updatePreferences(current->copyWith({}, iconsOnly));
}

}  // namespace quillory
