#include "ovrin/src/ui_preferences_controller.h"

namespace ovrin {

const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider =
    engine::asyncNotifierProvider<UIPreferencesController>("ovrinUIPreferencesControllerProvider");
const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider =
    engine::asyncNotifierProvider<ThemeController>("ovrinThemeControllerProvider");

}  // namespace ovrin
