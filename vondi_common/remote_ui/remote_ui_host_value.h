#pragma once

// The datasets a host hands a document, and the two sanitisers that turn
// them into the runtime's plain values: absent values dropped everywhere,
// map keys made texts, lists and sets made lists in their order.

#include "vondi_common/remote_ui/remote_ui_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vondi {

class AnyValue;
class Json;

class RemoteUiHostValue {
public:
    using Key = std::variant<bool, std::int64_t, double, std::string>;
    using List = std::vector<RemoteUiHostValue>;
    using Map = std::vector<std::pair<Key, RemoteUiHostValue>>;
    // An ordered set: its elements in iteration order.
    struct Set {
        List elements;
    };

    RemoteUiHostValue() = default;
    RemoteUiHostValue(std::nullptr_t) {}
    RemoteUiHostValue(bool v) : v_(v) {}
    RemoteUiHostValue(int v) : v_(static_cast<std::int64_t>(v)) {}
    RemoteUiHostValue(std::int64_t v) : v_(v) {}
    RemoteUiHostValue(double v) : v_(v) {}
    RemoteUiHostValue(const char* v) : v_(std::string(v)) {}
    RemoteUiHostValue(std::string v) : v_(std::move(v)) {}
    RemoteUiHostValue(List v) : v_(std::move(v)) {}
    RemoteUiHostValue(Set v) : v_(std::move(v)) {}
    RemoteUiHostValue(Map v) : v_(std::move(v)) {}

    // Objects become maps, arrays lists; integers too wide for 64 bits become reals.
    static RemoteUiHostValue fromJson(const Json& json);
    // Times become their wire text, enumerations their wire word, records their JSON.
    static RemoteUiHostValue fromAny(const AnyValue& value);

    bool isAbsent() const { return std::holds_alternative<std::monostate>(v_); }

private:
    friend struct RemoteUiHostValueAccess;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, List, Set, Map> v_;
};

// The host's datasets: dataset name to value, in order.
using RemoteUiHostData = std::vector<std::pair<std::string, RemoteUiHostValue>>;
// Shared, so that "the same data" is the same pointer.
using RemoteUiHostDataPtr = std::shared_ptr<const RemoteUiHostData>;

// Entries whose value is absent are left out; keys stay; values sanitised.
RemoteUiMap sanitizeRemoteUiMap(const RemoteUiHostData& data);
// Maps: absent values left out, keys as texts (an integer's digits, a real's
// number text, "true" or "false"); lists and sets: absent elements left out;
// anything else as it is.
RemoteUiValue sanitizeRemoteUiValue(const RemoteUiHostValue& value);

}  // namespace vondi
