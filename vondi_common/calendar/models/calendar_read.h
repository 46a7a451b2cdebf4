#pragma once

// Member readers shared by the calendar's records.

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class Json;
class DateTime;

// A text member; absent or null gives "", another type raises TypeError.
std::string calendarText(const Json& json, std::string_view key);
// A boolean member; absent or null gives fallback, another type raises TypeError.
bool calendarFlag(const Json& json, std::string_view key, bool fallback = false);
// A time text parsed as ISO-8601 as it is written (no conversion); absent,
// null or unparsable gives none, another type raises TypeError.
std::optional<DateTime> calendarParsedTime(const Json& json, std::string_view key);
// The trimmed display name when it is not empty, else the e-mail.
std::string calendarLabel(std::string_view displayName, const std::string& email);

}  // namespace vondi
