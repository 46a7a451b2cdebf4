#pragma once

// The running brightness of a shell, stored under "themeMode". The module's
// ThemeController derives from this one; the product's holds ThemeSettings
// and shares the two store helpers.

#include "engine/async/future.h"
#include "engine/state/notifiers.h"
#include "vondi_common/theme/appearance/theme_mode.h"

#include <string_view>

namespace vondi {

inline constexpr std::string_view kThemeModeKey = "themeMode";

// The stored mode; nothing stored, another text or a failing store is system.
engine::Future<ThemeMode> readStoredThemeMode();
// Writes "dark", "light" or "system"; the store's failure propagates.
engine::Future<void> writeStoredThemeMode(ThemeMode mode);

class ThemeModeController : public engine::AsyncNotifier<ThemeMode> {
public:
    // Loading, then stores the mode's name and publishes the mode; a failed
    // write leaves an error state.
    engine::Future<void> setThemeMode(ThemeMode mode);

protected:
    engine::Future<ThemeMode> build() override;
};

}  // namespace vondi
