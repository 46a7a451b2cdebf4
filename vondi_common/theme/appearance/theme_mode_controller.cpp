#include "vondi_common/theme/appearance/theme_mode_controller.h"

#include "vondi_common/utils/preferences.h"

#include <optional>
#include <string>

namespace vondi {

engine::Future<ThemeMode> ThemeModeController::build() {
    std::optional<std::string> stored;
    try {
        stored = co_await Preferences::instance()->getString(std::string(kThemeModeKey));
    } catch (...) {
        co_return ThemeMode::system;
    }
    co_return stored ? themeModeFromName(*stored) : ThemeMode::system;
}

engine::Future<void> ThemeModeController::setThemeMode(ThemeMode mode) {
    auto self = shared_from_this();
    if (mounted()) setData(mode);
    co_await Preferences::instance()->setString(std::string(kThemeModeKey), std::string(themeModeName(mode)));
}

}  // namespace vondi
