#pragma once

// The in-memory "any value" of record map forms (toMap, operator[]).
//
// A small tagged union rather than std::any or Json: it keeps what a record
// holds as it is held (integers apart from doubles, DateTime rather than
// text, enumeration values, nested records by shared pointer), maps keep
// insertion order, and every kind compares with ==. Maps are flat vectors of
// entries: record maps have a few dozen keys at most, where a linear scan is
// faster than hashing.

#include "vondi_common/models/optional_box.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace vondi {

class SkeletonModel;
class AnyValue;
using AnyList = std::vector<AnyValue>;

// An enumeration wrapper with a nested Value enum and its wire text (see ProcessingStatus).
template <typename E>
concept WireEnum = requires(const E e) {
    typename E::Value;
    { e.wireText() } -> std::convertible_to<std::string_view>;
    E(static_cast<typename E::Value>(0));
};

// An enumeration value whose type is remembered, so it reads back as itself.
class EnumValue {
public:
    template <WireEnum E>
    explicit EnumValue(E e)
        : type_(&typeid(E)), ordinal_(static_cast<int>(static_cast<typename E::Value>(e))), text_(e.wireText()) {}

    template <WireEnum E>
    bool is() const {
        return *type_ == typeid(E);
    }
    template <WireEnum E>
    E as() const {
        if (!is<E>()) throw TypeError(std::string("enumeration value is not a ") + typeid(E).name());
        return E(static_cast<typename E::Value>(ordinal_));
    }
    int ordinal() const { return ordinal_; }
    std::string_view text() const { return text_; }
    bool operator==(const EnumValue& other) const { return *type_ == *other.type_ && ordinal_ == other.ordinal_; }

private:
    const std::type_info* type_;
    int ordinal_;
    std::string_view text_;  // wire texts are literals
};

// Insertion-ordered map of text to AnyValue.
class AnyMap {
public:
    using Entry = std::pair<std::string, AnyValue>;

    AnyMap() = default;
    AnyMap(std::initializer_list<Entry> entries);

    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const AnyValue* find(std::string_view key) const;
    AnyValue* find(std::string_view key);
    // The value under key; a missing key is added at the end as null.
    AnyValue& operator[](std::string_view key);
    // Replaces in place or adds at the end.
    void set(std::string key, AnyValue value);
    bool erase(std::string_view key);

    // Defined below AnyValue: clang instantiates these bodies where they stand.
    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    std::vector<std::string> keys() const;

    bool operator==(const AnyMap& other) const;
    Json toJson() const;

private:
    std::vector<Entry> entries_;
};

class AnyValue {
public:
    using Record = std::shared_ptr<const SkeletonModel>;
    enum class Kind { null, boolean, integer, real, text, dateTime, enumeration, record, list, map };

    AnyValue() = default;
    AnyValue(std::nullptr_t) {}
    AnyValue(bool v) : v_(v) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    AnyValue(I v) : v_(static_cast<std::int64_t>(v)) {}
    AnyValue(double v) : v_(v) {}
    AnyValue(const char* v) : v_(std::string(v)) {}
    AnyValue(std::string_view v) : v_(std::string(v)) {}
    AnyValue(std::string v) : v_(std::move(v)) {}
    AnyValue(DateTime v) : v_(v) {}
    AnyValue(EnumValue v) : v_(v) {}
    template <WireEnum E>
    AnyValue(E v) : v_(EnumValue(v)) {}
    AnyValue(AnyList v) : v_(std::move(v)) {}
    AnyValue(AnyMap v) : v_(std::move(v)) {}
    // A nested record: shared as it is, or copied when given by value.
    template <typename R>
        requires std::derived_from<R, SkeletonModel>
    AnyValue(std::shared_ptr<R> record) {
        if (record) v_ = Record(std::move(record));
    }
    template <typename R>
        requires std::derived_from<R, SkeletonModel>
    AnyValue(const R& record) : v_(Record(std::make_shared<const R>(record))) {}
    // None becomes null.
    template <typename T>
    AnyValue(const std::optional<T>& value) {
        if (value) *this = AnyValue(*value);
    }
    template <typename T>
    AnyValue(const OptionalBox<T>& value) {
        if (value) *this = AnyValue(*value);
    }
    template <typename T>
    AnyValue(const std::vector<T>& values) : v_(AnyList(values.begin(), values.end())) {}

    // JSON as values: objects become maps, arrays lists.
    static AnyValue fromJson(const Json& json);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isInt() const { return kind() == Kind::integer; }
    bool isDouble() const { return kind() == Kind::real; }
    bool isString() const { return kind() == Kind::text; }
    bool isDateTime() const { return kind() == Kind::dateTime; }
    bool isEnum() const { return kind() == Kind::enumeration; }
    bool isRecord() const { return kind() == Kind::record; }
    bool isList() const { return kind() == Kind::list; }
    bool isMap() const { return kind() == Kind::map; }

    // Each throws TypeError when the value is of another kind.
    bool asBool() const { return get<bool>("bool"); }
    std::int64_t asInt() const { return get<std::int64_t>("int"); }
    double asDouble() const { return get<double>("double"); }
    const std::string& asString() const { return get<std::string>("String"); }
    const DateTime& asDateTime() const { return get<DateTime>("DateTime"); }
    const EnumValue& asEnumValue() const { return get<EnumValue>("enum"); }
    template <WireEnum E>
    E asEnum() const {
        return asEnumValue().as<E>();
    }
    const Record& asRecord() const { return get<Record>("record"); }
    template <typename R>
    std::shared_ptr<const R> asRecordOf() const {
        auto typed = std::dynamic_pointer_cast<const R>(asRecord());
        if (!typed) throw TypeError(std::string("record is not a ") + typeid(R).name());
        return typed;
    }
    const AnyList& asList() const { return get<AnyList>("List"); }
    const AnyMap& asMap() const { return get<AnyMap>("Map"); }

    // The wire form: times as UTC ISO-8601 text, enumerations as their wire
    // text, records through their toJson.
    Json toJson() const;
    const char* kindName() const;

    bool operator==(const AnyValue& other) const;

private:
    template <typename T>
    const T& get(const char* expected) const {
        if (const T* value = std::get_if<T>(&v_)) return *value;
        throw TypeError(std::string("type '") + kindName() + "' is not a subtype of type '" + expected + "'");
    }

    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, DateTime, EnumValue, Record, AnyList, AnyMap>
        v_{nullptr};
};

inline std::size_t AnyMap::size() const { return entries_.size(); }
inline bool AnyMap::empty() const { return entries_.empty(); }
inline std::vector<AnyMap::Entry>::const_iterator AnyMap::begin() const { return entries_.begin(); }
inline std::vector<AnyMap::Entry>::const_iterator AnyMap::end() const { return entries_.end(); }

// Plain records are not SkeletonModels: their map form is their JSON as values.
template <typename T>
AnyList plainList(const std::vector<T>& records) {
    AnyList out;
    out.reserve(records.size());
    for (const T& record : records) out.push_back(AnyValue::fromJson(record.toJson()));
    return out;
}

}  // namespace vondi
