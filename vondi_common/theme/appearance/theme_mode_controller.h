#pragma once

// The running brightness of a shell, stored under "themeMode". The product
// and the module each derive their own ThemeController from it.

#include "engine/async/future.h"
#include "engine/state/notifiers.h"
#include "vondi_common/theme/appearance/theme_mode.h"

#include <string_view>

namespace vondi {

inline constexpr std::string_view kThemeModeKey = "themeMode";

class ThemeModeController : public engine::AsyncNotifier<ThemeMode> {
public:
    // Stores "dark", "light" or "system" and publishes the mode.
    engine::Future<void> setThemeMode(ThemeMode mode);

protected:
    // The stored mode; nothing stored, another text or a failing store is system.
    engine::Future<ThemeMode> build() override;
};

}  // namespace vondi
