#pragma once

// The product's appearance controller and its theme controller. The shell,
// the navigation sidebar and the "Appearance" settings tab watch them.

#include "app/core/app_ui_preferences.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/theme/appearance/theme_mode_controller.h"
#include "vondi_common/theme/appearance/ui_preferences_controller_mixin.h"

namespace quillory {

class UIPreferencesController : public vondi::UIPreferencesControllerMixin<AppUIPreferences> {
public:
    engine::Future<void> setShowSidebarIconsOnly(bool iconsOnly);

protected:
    AppUIPreferences defaultRecord() const override { return AppUIPreferences::defaults(); }
};

// The brightness the running theme follows (not the appearance record's).
class ThemeController : public vondi::ThemeModeController {};

// Kept alive: loaded once per container.
extern const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider;
extern const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider;

}  // namespace quillory
