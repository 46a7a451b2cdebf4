#pragma once

// Casts of JSON map members for record readers: a member of the wrong type
// raises TypeError, as the records' readers require.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// The JSON type's name as an error message shows it.
std::string jsonTypeName(const Json& value);

// The member's text; absent or null gives none; another type raises TypeError.
std::optional<std::string> optionalText(const Json& map, const std::string& key);
// The member's text; absent, null or another type raises TypeError.
std::string requiredText(const Json& map, const std::string& key);
std::optional<std::int64_t> optionalInt(const Json& map, const std::string& key);
// Integers are taken as doubles too.
std::optional<double> optionalDouble(const Json& map, const std::string& key);
std::optional<bool> optionalBool(const Json& map, const std::string& key);

}  // namespace vondi
