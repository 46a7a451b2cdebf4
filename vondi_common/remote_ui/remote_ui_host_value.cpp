#include "vondi_common/remote_ui/remote_ui_host_value.h"

#include "vondi_common/models/any_value.h"
#include "vondi_common/remote_ui/remote_ui_limits.h"
#include "vondi_common/utils/json.h"

namespace vondi {

namespace {

using remote_ui::kMaxDataDepth;

RemoteUiHostValue hostFromJson(const Json& json, int depth) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_float() || json.bigIntegerDigits()) return json.get<double>();
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return static_cast<double>(value);
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_string()) return json.get<std::string>();
    if (depth >= kMaxDataDepth) return {};
    if (json.is_array()) {
        RemoteUiHostValue::List list;
        for (const Json& element : json.arrayRef()) list.push_back(hostFromJson(element, depth + 1));
        return list;
    }
    if (json.is_object()) {
        RemoteUiHostValue::Map map;
        for (const auto& [key, value] : json.items()) map.emplace_back(key, hostFromJson(value, depth + 1));
        return map;
    }
    return {};
}

RemoteUiHostValue hostFromAny(const AnyValue& value, int depth) {
    switch (value.kind()) {
    case AnyValue::Kind::boolean: return value.asBool();
    case AnyValue::Kind::integer: return value.asInt();
    case AnyValue::Kind::real: return value.asDouble();
    case AnyValue::Kind::text: return value.asString();
    case AnyValue::Kind::list: {
        if (depth >= kMaxDataDepth) return {};
        RemoteUiHostValue::List list;
        for (const AnyValue& element : value.asList()) list.push_back(hostFromAny(element, depth + 1));
        return list;
    }
    case AnyValue::Kind::map: {
        if (depth >= kMaxDataDepth) return {};
        RemoteUiHostValue::Map map;
        for (const auto& [key, entry] : value.asMap()) map.emplace_back(key, hostFromAny(entry, depth + 1));
        return map;
    }
    case AnyValue::Kind::null: return {};
    default: return hostFromJson(value.toJson(), depth);
    }
}

}  // namespace

RemoteUiHostValue RemoteUiHostValue::fromJson(const Json& json) { return hostFromJson(json, 0); }

RemoteUiHostValue RemoteUiHostValue::fromAny(const AnyValue& value) { return hostFromAny(value, 0); }

namespace {

std::string keyText(const RemoteUiHostValue::Key& key) {
    if (const auto* text = std::get_if<std::string>(&key)) return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&key)) return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&key)) return remoteUiNumberText(*real);
    return std::get<bool>(key) ? "true" : "false";
}

RemoteUiValue sanitized(const RemoteUiHostValue& value, int depth);

RemoteUiList sanitizedList(const RemoteUiHostValue::List& elements, int depth) {
    RemoteUiList out;
    out.reserve(elements.size());
    for (const RemoteUiHostValue& element : elements) {
        if (RemoteUiValue plain = sanitized(element, depth); !plain.isAbsent()) out.push_back(std::move(plain));
    }
    return out;
}

}  // namespace

struct RemoteUiHostValueAccess {
    static const auto& alternatives(const RemoteUiHostValue& value) { return value.v_; }
};

namespace {

RemoteUiValue sanitized(const RemoteUiHostValue& value, int depth) {
    return std::visit(
        [depth](const auto& v) -> RemoteUiValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::List>) {
                return depth < kMaxDataDepth ? RemoteUiValue(sanitizedList(v, depth + 1)) : RemoteUiValue();
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::Set>) {
                return depth < kMaxDataDepth ? RemoteUiValue(sanitizedList(v.elements, depth + 1)) : RemoteUiValue();
            } else if constexpr (std::is_same_v<T, RemoteUiHostValue::Map>) {
                if (depth >= kMaxDataDepth) return {};
                RemoteUiMap out;
                out.reserve(v.size());
                for (const auto& [key, entry] : v) {
                    if (RemoteUiValue plain = sanitized(entry, depth + 1); !plain.isAbsent()) {
                        out.emplace_back(keyText(key), std::move(plain));
                    }
                }
                return out;
            } else {
                return RemoteUiValue(v);
            }
        },
        RemoteUiHostValueAccess::alternatives(value));
}

}  // namespace

RemoteUiValue sanitizeRemoteUiValue(const RemoteUiHostValue& value) { return sanitized(value, 0); }

RemoteUiMap sanitizeRemoteUiMap(const RemoteUiHostData& data) {
    RemoteUiMap out;
    out.reserve(data.size());
    for (const auto& [key, value] : data) {
        if (RemoteUiValue plain = sanitizeRemoteUiValue(value); !plain.isAbsent()) out.emplace_back(key, std::move(plain));
    }
    return out;
}

}  // namespace vondi
