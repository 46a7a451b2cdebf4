#include "vondi_common/remote_ui/remote_ui_host_value.h"

#include "vondi_common/models/any_value.h"
#include "vondi_common/utils/json.h"

namespace vondi {

RemoteUiHostValue RemoteUiHostValue::fromJson(const Json& json) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_float() || json.bigIntegerDigits()) return json.get<double>();
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return static_cast<double>(value);
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array()) {
        List list;
        for (const Json& element : json.arrayRef()) list.push_back(fromJson(element));
        return list;
    }
    if (json.is_object()) {
        Map map;
        for (const auto& [key, value] : json.items()) map.emplace_back(key, fromJson(value));
        return map;
    }
    return {};
}

RemoteUiHostValue RemoteUiHostValue::fromAny(const AnyValue& value) {
    switch (value.kind()) {
    case AnyValue::Kind::boolean: return value.asBool();
    case AnyValue::Kind::integer: return value.asInt();
    case AnyValue::Kind::real: return value.asDouble();
    case AnyValue::Kind::text: return value.asString();
    case AnyValue::Kind::list: {
        List list;
        for (const AnyValue& element : value.asList()) list.push_back(fromAny(element));
        return list;
    }
    case AnyValue::Kind::map: {
        Map map;
        for (const auto& [key, entry] : value.asMap()) map.emplace_back(key, fromAny(entry));
        return map;
    }
    case AnyValue::Kind::null: return {};
    default: return fromJson(value.toJson());
    }
}

namespace {

std::string keyText(const RemoteUiHostValue::Key& key) {
    if (const auto* text = std::get_if<std::string>(&key)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&key)) return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&key)) return remoteUiNumberText(*real);
    return std::get<bool>(key) ? "true" : "false";
}

RemoteUiList sanitizedList(const RemoteUiHostValue::List& elements) {
    RemoteUiList out;
    out.reserve(elements.size());
    for (const RemoteUiHostValue& element : elements) {
        if (!element.isAbsent()) out.push_back(sanitizeRemoteUiValue(element));
    }
    return out;
}

}  // namespace

RemoteUiValue sanitizeRemoteUiValue(const RemoteUiHostValue& value) {
    return std::visit(
        [](const auto& v) -> RemoteUiValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::List>) {
                return sanitizedList(v);
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::Set>) {
                return sanitizedList(v.elements);
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::Map>) {
                RemoteUiMap out;
                out.reserve(v.size());
                for (const auto& [key, entry] : v) {
                    if (!entry.isAbsent()) out.emplace_back(keyText(key), sanitizeRemoteUiValue(entry));
                }
                return out;
            } else {
                return RemoteUiValue(v);
            }
        },
        value.v_);
}

RemoteUiMap sanitizeRemoteUiMap(const RemoteUiHostData& data) {
    RemoteUiMap out;
    out.reserve(data.size());
    for (const auto& [key, value] : data) {
        if (!value.isAbsent()) out.emplace_back(key, sanitizeRemoteUiValue(value));
    }
    return out;
}

}  // namespace vondi
