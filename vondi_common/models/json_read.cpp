#include "vondi_common/models/json_read.h"

#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {

[[noreturn]] void wrongType(const Json& value, const char* expected, const std::string& key) {
    throw TypeError("type '" + jsonTypeName(value) + "' is not a subtype of type '" + expected + "' in \"" + key +
                    "\"");
}

const Json* member(const Json& map, const std::string& key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "Null";
        case Json::value_t::boolean: return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "int";
        case Json::value_t::number_float: return "double";
        case Json::value_t::string: return "String";
        case Json::value_t::array: return "List";
        case Json::value_t::object: return "Map";
        default: return value.type_name();
    }
}

std::optional<std::string> optionalText(const Json& map, const std::string& key) {
    const Json* value = member(map, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return value->get<std::string>();
}

std::string requiredText(const Json& map, const std::string& key) {
    const Json* value = member(map, key);
    if (!value) throw TypeError("type 'Null' is not a subtype of type 'String' in \"" + key + "\"");
    if (!value->is_string()) wrongType(*value, "String", key);
    return value->get<std::string>();
}

std::optional<std::int64_t> optionalInt(const Json& map, const std::string& key) {
    const Json* value = member(map, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) wrongType(*value, "int?", key);
    return value->get<std::int64_t>();
}

std::optional<double> optionalDouble(const Json& map, const std::string& key) {
    const Json* value = member(map, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) wrongType(*value, "num?", key);
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& map, const std::string& key) {
    const Json* value = member(map, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(*value, "bool?", key);
    return value->get<bool>();
}

}  // namespace vondi
