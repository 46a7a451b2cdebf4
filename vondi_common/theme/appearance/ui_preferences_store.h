#pragma once

// Reading and writing the appearance record's text in the preferences store.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <optional>

namespace vondi {

// The stored object, or none when nothing usable is stored or the store fails.
engine::Future<std::optional<Json>> loadStoredPreferencesObject();

// Writes the record's JSON text under "ui_preferences"; the store's failure propagates.
engine::Future<void> saveStoredPreferences(Json record);

}  // namespace vondi
