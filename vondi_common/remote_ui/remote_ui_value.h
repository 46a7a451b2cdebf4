#pragma once

// The runtime's plain values: absent, flag, integer, real, text, list and a
// map with text keys (in order). Immutable and shared: a copy is cheap and
// the store's copies are as good as deep ones.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vondi {

class RemoteUiValue;
using RemoteUiList = std::vector<RemoteUiValue>;
using RemoteUiMap = std::vector<std::pair<std::string, RemoteUiValue>>;

class RemoteUiValue {
public:
    enum class Kind { absent, flag, integer, real, text, list, map };

    RemoteUiValue() = default;
    RemoteUiValue(bool v) : v_(v) {}
    RemoteUiValue(std::int64_t v) : v_(v) {}
    RemoteUiValue(int v) : v_(static_cast<std::int64_t>(v)) {}
    RemoteUiValue(double v) : v_(v) {}
    RemoteUiValue(std::string v) : v_(std::make_shared<const std::string>(std::move(v))) {}
    RemoteUiValue(const char* v) : RemoteUiValue(std::string(v)) {}
    RemoteUiValue(RemoteUiList v) : v_(std::make_shared<const RemoteUiList>(std::move(v))) {}
    RemoteUiValue(RemoteUiMap v) : v_(std::make_shared<const RemoteUiMap>(std::move(v))) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isAbsent() const { return kind() == Kind::absent; }
    bool isList() const { return kind() == Kind::list; }
    bool isMap() const { return kind() == Kind::map; }

    // Null when the value is of another kind.
    const bool* flag() const { return std::get_if<bool>(&v_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
    const double* real() const { return std::get_if<double>(&v_); }
    const std::string* text() const;
    const RemoteUiList* list() const;
    const RemoteUiMap* map() const;

    // The value under key of a map; null for a missing key or another kind.
    const RemoteUiValue* find(std::string_view key) const;
    // What the shared storage is, for caches keyed by identity (null for scalars).
    const void* identity() const;

    // Same kind and same value, lists and maps element by element (1 is not 1.0).
    friend bool operator==(const RemoteUiValue& a, const RemoteUiValue& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::shared_ptr<const std::string>,
                 std::shared_ptr<const RemoteUiList>, std::shared_ptr<const RemoteUiMap>>
        v_;
};

// A real as documents show it: the shortest decimal that reads back to the
// same double, laid out with the script-language rule (exponent form from
// 1e21 up and below 1e-6), ".0" added when the text has no ".", "e", "NaN"
// or "Infinity": 5 gives "5.0", 1e21 "1e+21", 1.5e-7 "1.5e-7", -0.0 "0.0".
std::string remoteUiNumberText(double value);

}  // namespace vondi
