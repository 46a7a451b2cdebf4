/*
 * Reads single members of a JSON object by key, treating absent and null alike and raising on a
 * wrong type, and picks the label to show for a person.
 */
#include "vondi_common/calendar/models/calendar_read.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

namespace vondi {

std::string calendarText(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (!value) return {};
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    return value->stringRef();
}

bool calendarFlag(const Json& json, std::string_view key, bool fallback) {
    // The fallback covers only an absent or null member; a stored false stays false even when
    // fallback is true.
    return optionalBool(json, key).value_or(fallback);
}

std::optional<DateTime> calendarParsedTime(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    return DateTime::tryParse(value->stringRef());
}

std::string calendarLabel(std::string_view displayName, const std::string& email) {
    const std::string_view trimmed = trimWhitespace(displayName);
    return trimmed.empty() ? email : std::string(trimmed);
}

}  // namespace vondi
