#pragma once

// engine::Value: an owning C++ handle on an FlValue, so application code can
// build and read channel values without manual reference counting.

#include "engine/embedding/fl_value.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// Reading a value as a type it does not have.
class ValueTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Value {
public:
    Value() : value_(fl_value_new_null()) {}
    Value(std::nullptr_t) : Value() {}
    Value(bool v) : value_(fl_value_new_bool(v)) {}
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I v) : value_(fl_value_new_int(static_cast<int64_t>(v))) {}
    Value(double v) : value_(fl_value_new_float(v)) {}
    Value(const char* v) : value_(fl_value_new_string(v)) {}
    Value(std::string_view v) : value_(fl_value_new_string_sized(v.data(), v.size())) {}
    Value(const std::string& v) : Value(std::string_view(v)) {}

    static Value list(std::initializer_list<Value> items = {});
    // Entries keep their order.
    static Value map(std::initializer_list<std::pair<Value, Value>> entries = {});
    static Value uint8List(std::span<const uint8_t> data) { return adopt(fl_value_new_uint8_list(data.data(), data.size())); }
    static Value int32List(std::span<const int32_t> data) { return adopt(fl_value_new_int32_list(data.data(), data.size())); }
    static Value int64List(std::span<const int64_t> data) { return adopt(fl_value_new_int64_list(data.data(), data.size())); }
    static Value float32List(std::span<const float> data) {
        return adopt(fl_value_new_float32_list(data.data(), data.size()));
    }
    static Value floatList(std::span<const double> data) { return adopt(fl_value_new_float_list(data.data(), data.size())); }

    // Takes over the caller's reference; NULL becomes the null value.
    static Value adopt(FlValue* value) { return Value(value ? value : fl_value_new_null(), 0); }
    // Adds a reference of its own; NULL becomes the null value.
    static Value borrow(FlValue* value) { return adopt(value ? fl_value_ref(value) : nullptr); }

    Value(const Value& other) : value_(other.value_ ? fl_value_ref(other.value_) : nullptr) {}
    Value(Value&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Value& operator=(Value other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Value() {
        if (value_) fl_value_unref(value_);
    }

    // The FlValue, still owned by this handle (NULL only after a move).
    FlValue* get() const { return value_; }

    FlValueType type() const { return value_ ? fl_value_get_type(value_) : FL_VALUE_TYPE_NULL; }
    bool isNull() const { return type() == FL_VALUE_TYPE_NULL; }

    bool asBool() const;
    int64_t asInt() const;
    double asFloat() const;
    std::string_view asString() const;
    std::span<const uint8_t> asUint8List() const;
    std::span<const int32_t> asInt32List() const;
    std::span<const int64_t> asInt64List() const;
    std::span<const float> asFloat32List() const;
    std::span<const double> asFloatList() const;

    // Lists and maps.
    std::size_t size() const;
    Value at(std::size_t index) const;
    Value keyAt(std::size_t index) const;
    Value valueAt(std::size_t index) const;
    // The entry under a string key, if the map has one.
    std::optional<Value> lookup(std::string_view key) const;
    void append(const Value& item);
    void set(const Value& key, const Value& item);

    friend bool operator==(const Value& a, const Value& b);

private:
    Value(FlValue* owned, int) : value_(owned) {}
    void expect(FlValueType type, const char* what) const;

    FlValue* value_;
};

}  // namespace engine
