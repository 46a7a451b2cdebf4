#include "app/models/record_read.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/decimal_text.h"

#include <charconv>
#include <cmath>

namespace quillory {

using vondi::Json;

std::vector<std::string> textElements(const Json& map, std::string_view key) {
    std::vector<std::string> out;
    const Json* value = map.findMember(key);
    if (!value || !value->is_array()) return out;
    for (const Json& element : *value) {
        if (element.is_string()) out.push_back(element.stringRef());
    }
    return out;
}

std::vector<std::string> nonEmptyTextElements(const Json& map, std::string_view key) {
    checkLists(map, {key});
    std::vector<std::string> out;
    for (std::string& text : textElements(map, key)) {
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

bool memberIsTrue(const Json& map, std::string_view key) {
    const Json* value = map.findMember(key);
    return value && value->is_boolean() && value->get<bool>();
}

void checkTexts(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) vondi::optionalText(map, key);
}

void checkNumbers(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) vondi::optionalDouble(map, key);
}

void checkBools(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) vondi::optionalBool(map, key);
}

void checkLists(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const Json* value = vondi::presentMember(map, key);
        if (value && !value->is_array()) vondi::throwWrongType(*value, "List<dynamic>?", key);
    }
}

void checkObjects(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const Json* value = vondi::presentMember(map, key);
        if (value && !value->is_object()) vondi::throwWrongType(*value, "Map<String, dynamic>?", key);
    }
}

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Every finite double written out exactly: 1074 decimals at most, 309 digits before the point.
    char buffer[1500];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1074);
    const std::optional<vondi::DecimalText> exact =
        error == std::errc() ? vondi::DecimalText::parse(std::string_view(buffer, end - buffer)) : std::nullopt;
    return exact ? exact->rounded(decimals).fixed(decimals) : std::string();
}

std::int64_t wholeOrZero(const vondi::Json& map, std::string_view key) {
    return vondi::optionalTruncatedInt(map, key).value_or(0);
}

}  // namespace quillory
