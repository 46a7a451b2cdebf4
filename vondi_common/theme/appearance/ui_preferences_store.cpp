/*
 * Moves the appearance record between the preferences store and JSON. Loading turns a failing
 * store, a missing entry and unusable text alike into none; saving lets a store failure reach the
 * awaiting caller, which can then report it.
 */
#include "vondi_common/theme/appearance/ui_preferences_store.h"

#include "vondi_common/theme/appearance/ui_preferences.h"
#include "vondi_common/utils/preferences.h"

#include <string>
#include <utility>

namespace vondi {

engine::Future<std::optional<Json>> loadStoredPreferencesObject() {
    std::optional<std::string> text;
    try {
        text = co_await Preferences::instance()->getString(std::string(kUiPreferencesKey));
    } catch (...) {
        // An unreadable store counts as nothing stored: the default record serves.
        co_return std::nullopt;
    }
    if (!text) co_return std::nullopt;
    co_return parseStoredPreferences(*text);
}

engine::Future<void> saveStoredPreferences(Json record) {
    co_await Preferences::instance()->setString(std::string(kUiPreferencesKey), record.dump());
}

}  // namespace vondi
