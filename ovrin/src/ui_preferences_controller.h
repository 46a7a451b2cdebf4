#pragma once

// The module's appearance controller (a plain base record, so its saves hold
// only the six shared keys) and its theme controller.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/theme/appearance/theme_mode_controller.h"
#include "vondi_common/theme/appearance/ui_preferences.h"
#include "vondi_common/theme/appearance/ui_preferences_controller_mixin.h"

namespace ovrin {

class UIPreferencesController : public vondi::UIPreferencesControllerMixin<vondi::UIPreferencesBase> {
public:
    // Gradient mode on with Sunset Glow, accent 0xFF009688.
    static vondi::UIPreferencesBase defaultPreferences() { return vondi::UIPreferencesBase::defaultPreferences(); }

protected:
    vondi::UIPreferencesBase defaultRecord() const override { return defaultPreferences(); }
};

class ThemeController : public vondi::ThemeModeController {};

// Kept alive: loaded once per container.
extern const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider;
extern const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider;

}  // namespace ovrin
