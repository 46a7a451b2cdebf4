#pragma once

// The product's appearance controller and its theme controller. The shell,
// the navigation sidebar and the "Appearance" settings tab watch them.

#include "app/core/app_ui_preferences.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/theme/appearance/theme_mode.h"
#include "vondi_common/theme/appearance/ui_preferences_controller_mixin.h"

namespace quillory {

class UIPreferencesController : public vondi::UIPreferencesControllerMixin<AppUIPreferences> {
public:
    engine::Future<void> setShowSidebarIconsOnly(bool iconsOnly);

protected:
    AppUIPreferences defaultRecord() const override { return AppUIPreferences::defaults(); }
};

// The brightness the running theme follows, stored under "themeMode"
// independently of the appearance record's own theme mode.
struct ThemeSettings {
    vondi::ThemeMode themeMode = vondi::ThemeMode::system;

    friend bool operator==(const ThemeSettings&, const ThemeSettings&) = default;
};

class ThemeController : public engine::AsyncNotifier<ThemeSettings> {
public:
    // Loading, then stores the mode's name and publishes it; a failed write is
    // an error state. Without settings yet: the error "No current theme settings".
    engine::Future<void> setThemeMode(vondi::ThemeMode mode);

protected:
    // "dark" and "light" exactly; nothing stored, other text or a failing store is system.
    engine::Future<ThemeSettings> build() override;
};

// Kept alive: loaded once per container.
extern const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider;
extern const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider;

}  // namespace quillory
