#pragma once

// The layout behind the opaque FlValue, shared by the value functions and the
// codec so the codec reads and builds values without a call per element.

#include "engine/embedding/fl_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _FlValue {
    FlValueType type;
    gatomicrefcount refs;
};

namespace engine::detail {

template <typename T, FlValueType Type>
struct ScalarValue : _FlValue {
    static constexpr FlValueType kType = Type;
    T value;
};
using BoolValue = ScalarValue<bool, FL_VALUE_TYPE_BOOL>;
using IntValue = ScalarValue<int64_t, FL_VALUE_TYPE_INT>;
using FloatValue = ScalarValue<double, FL_VALUE_TYPE_FLOAT>;

struct StringValue : _FlValue {
    static constexpr FlValueType kType = FL_VALUE_TYPE_STRING;
    std::string value;
};

template <typename T, FlValueType Type>
struct TypedListValue : _FlValue {
    using Element = T;
    static constexpr FlValueType kType = Type;
    std::vector<T> value;
};
using Uint8ListValue = TypedListValue<uint8_t, FL_VALUE_TYPE_UINT8_LIST>;
using Int32ListValue = TypedListValue<int32_t, FL_VALUE_TYPE_INT32_LIST>;
using Int64ListValue = TypedListValue<int64_t, FL_VALUE_TYPE_INT64_LIST>;
using Float32ListValue = TypedListValue<float, FL_VALUE_TYPE_FLOAT32_LIST>;
using FloatListValue = TypedListValue<double, FL_VALUE_TYPE_FLOAT_LIST>;

// Children are owned references.
struct ListValue : _FlValue {
    static constexpr FlValueType kType = FL_VALUE_TYPE_LIST;
    std::vector<FlValue*> value;
};
struct MapValue : _FlValue {
    static constexpr FlValueType kType = FL_VALUE_TYPE_MAP;
    std::vector<FlValue*> keys;
    std::vector<FlValue*> values;
};

// Allocates a value of the given kind with one reference.
template <typename V>
V* newValue() {
    auto* v = new V();
    v->type = V::kType;
    g_atomic_ref_count_init(&v->refs);
    return v;
}

template <typename V>
V* as(FlValue* v) {
    return static_cast<V*>(v);
}
template <typename V>
const V* as(const FlValue* v) {
    return static_cast<const V*>(v);
}

struct ValueUnref {
    void operator()(FlValue* v) const { fl_value_unref(v); }
};
using ValuePtr = std::unique_ptr<FlValue, ValueUnref>;

}  // namespace engine::detail
