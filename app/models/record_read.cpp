#include "app/models/record_read.h"

#include "vondi_common/models/json_read.h"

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

std::string textOrEmpty(const Json& map, std::string_view key) {
    return vondi::optionalText(map, key).value_or(std::string{});
}

}  // namespace quillory
