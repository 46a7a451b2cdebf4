/*
 * Defines the two appearance providers and the setters behind them. A sidebar change copies the
 * current record and hands it to the inherited updatePreferences. The theme mode goes its own way:
 * build reads the stored mode, and setThemeMode publishes loading, writes the mode, then publishes
 * data or an error.
 */
#include "app/core/ui_preferences_controller.h"

#include "engine/async/uncaught.h"
#include "vondi_common/theme/appearance/theme_mode_controller.h"
#include "vondi_common/utils/preferences.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillory {

const engine::AsyncNotifierProvider<UIPreferencesController> uiPreferencesControllerProvider =
    engine::asyncNotifierProvider<UIPreferencesController>("uIPreferencesControllerProvider");
const engine::AsyncNotifierProvider<ThemeController> themeControllerProvider =
    engine::asyncNotifierProvider<ThemeController>("themeControllerProvider");

engine::Future<void> UIPreferencesController::setShowSidebarIconsOnly(bool iconsOnly) {
    // With no record loaded there is nothing to copy, so the call completes without storing
    // anything.
    const std::optional<AppUIPreferences> current = currentRecord();
    if (!current) return engine::makeReadyFuture();
    return updatePreferences(current->copyWith({}, iconsOnly));
}

engine::Future<ThemeSettings> ThemeController::build() {
    auto self = shared_from_this();
    co_return ThemeSettings{co_await vondi::readStoredThemeMode()};
}

engine::Future<void> ThemeController::setThemeMode(vondi::ThemeMode mode) {
    // Keeps the controller alive across the co_await, since members are used after it.
    auto self = shared_from_this();
    if (!mounted()) co_return;
    const ThemeSettings* current = state().valueOrNull();
    if (!current) {
        // Thrown and caught on the spot because setError takes an exception_ptr.
        try {
            throw std::runtime_error("No current theme settings");
        } catch (...) {
            setError(std::current_exception(), engine::captureStackText());
        }
        co_return;
    }
    // Copied before setLoading replaces the state that current points into.
    ThemeSettings next = *current;
    next.themeMode = mode;
    setLoading();
    // Carried out of the handler so that the mounted check comes before either outcome is
    // published.
    std::exception_ptr failure;
    std::string stack;
    try {
        co_await vondi::writeStoredThemeMode(mode);
    } catch (...) {
        failure = std::current_exception();
        stack = engine::captureStackText();
    }
    // The controller may have been unmounted while the write was pending; nothing is published
    // then.
    if (!mounted()) co_return;
    if (failure) {
        setError(failure, std::move(stack));
        co_return;
    }
    setData(next);
}

}  // namespace quillory
