/*
 * Reads, writes and publishes the theme mode. Reading turns a store failure into system, while
 * writing passes it on, so the setter can publish an error state.
 */
#include "vondi_common/theme/appearance/theme_mode_controller.h"

#include "engine/async/uncaught.h"
#include "vondi_common/utils/preferences.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace vondi {

engine::Future<ThemeMode> readStoredThemeMode() {
    std::optional<std::string> stored;
    try {
        stored = co_await Preferences::instance()->getString(std::string(kThemeModeKey));
    } catch (...) {
        co_return ThemeMode::system;
    }
    // Stored "dark" gives dark; "Dark" gives system, since names match exactly.
    co_return stored ? themeModeFromName(*stored) : ThemeMode::system;
}

engine::Future<void> writeStoredThemeMode(ThemeMode mode) {
    co_await Preferences::instance()->setString(std::string(kThemeModeKey), std::string(themeModeName(mode)));
}

engine::Future<ThemeMode> ThemeModeController::build() { return readStoredThemeMode(); }

engine::Future<void> ThemeModeController::setThemeMode(ThemeMode mode) {
    // Holds the controller alive across the await. It may still be unmounted meanwhile, hence the
    // second mounted check before any state is set.
    auto self = shared_from_this();
    if (!mounted()) co_return;
    setLoading();
    std::exception_ptr failure;
    std::string stack;
    try {
        co_await writeStoredThemeMode(mode);
    } catch (...) {
        failure = std::current_exception();
        stack = engine::captureStackText();
    }
    if (!mounted()) co_return;
    if (failure) {
        setError(failure, std::move(stack));
        co_return;
    }
    setData(mode);
}

}  // namespace vondi
