#include "engine/embedding/value.h"

#include <string>

namespace engine {

namespace {

const char* typeName(FlValueType type) {
    switch (type) {
    case FL_VALUE_TYPE_NULL: return "null";
    case FL_VALUE_TYPE_BOOL: return "bool";
    case FL_VALUE_TYPE_INT: return "int";
    case FL_VALUE_TYPE_FLOAT: return "float";
    case FL_VALUE_TYPE_STRING: return "string";
    case FL_VALUE_TYPE_UINT8_LIST: return "uint8 list";
    case FL_VALUE_TYPE_INT32_LIST: return "int32 list";
    case FL_VALUE_TYPE_INT64_LIST: return "int64 list";
    case FL_VALUE_TYPE_FLOAT_LIST: return "float list";
    case FL_VALUE_TYPE_LIST: return "list";
    case FL_VALUE_TYPE_MAP: return "map";
    case FL_VALUE_TYPE_FLOAT32_LIST: return "float32 list";
    }
    return "unknown";
}

}  // namespace

Value Value::list(std::initializer_list<Value> items) {
    Value list = adopt(fl_value_new_list());
    for (const auto& item : items) list.append(item);
    return list;
}

Value Value::map(std::initializer_list<std::pair<Value, Value>> entries) {
    Value map = adopt(fl_value_new_map());
    for (const auto& [key, item] : entries) map.set(key, item);
    return map;
}

void Value::expect(FlValueType wanted, const char* what) const {
    if (type() != wanted) {
        throw ValueTypeError(std::string(what) + ": expected " + typeName(wanted) + ", got " + typeName(type()));
    }
}

bool Value::asBool() const {
    expect(FL_VALUE_TYPE_BOOL, "asBool");
    return fl_value_get_bool(value_);
}

int64_t Value::asInt() const {
    expect(FL_VALUE_TYPE_INT, "asInt");
    return fl_value_get_int(value_);
}

double Value::asFloat() const {
    expect(FL_VALUE_TYPE_FLOAT, "asFloat");
    return fl_value_get_float(value_);
}

std::string_view Value::asString() const {
    expect(FL_VALUE_TYPE_STRING, "asString");
    return {fl_value_get_string(value_), fl_value_get_length(value_)};
}

std::span<const uint8_t> Value::asUint8List() const {
    expect(FL_VALUE_TYPE_UINT8_LIST, "asUint8List");
    return {fl_value_get_uint8_list(value_), fl_value_get_length(value_)};
}

std::span<const int32_t> Value::asInt32List() const {
    expect(FL_VALUE_TYPE_INT32_LIST, "asInt32List");
    return {fl_value_get_int32_list(value_), fl_value_get_length(value_)};
}

std::span<const int64_t> Value::asInt64List() const {
    expect(FL_VALUE_TYPE_INT64_LIST, "asInt64List");
    return {fl_value_get_int64_list(value_), fl_value_get_length(value_)};
}

std::span<const float> Value::asFloat32List() const {
    expect(FL_VALUE_TYPE_FLOAT32_LIST, "asFloat32List");
    return {fl_value_get_float32_list(value_), fl_value_get_length(value_)};
}

std::span<const double> Value::asFloatList() const {
    expect(FL_VALUE_TYPE_FLOAT_LIST, "asFloatList");
    return {fl_value_get_float_list(value_), fl_value_get_length(value_)};
}

std::size_t Value::size() const {
    auto t = type();
    if (t == FL_VALUE_TYPE_NULL || t == FL_VALUE_TYPE_BOOL || t == FL_VALUE_TYPE_INT || t == FL_VALUE_TYPE_FLOAT ||
        t == FL_VALUE_TYPE_STRING) {
        throw ValueTypeError(std::string("size: a ") + typeName(t) + " has no elements");
    }
    return fl_value_get_length(value_);
}

Value Value::at(std::size_t index) const {
    expect(FL_VALUE_TYPE_LIST, "at");
    if (index >= size()) throw std::out_of_range("list index " + std::to_string(index) + " out of range");
    return borrow(fl_value_get_list_value(value_, index));
}

Value Value::keyAt(std::size_t index) const {
    expect(FL_VALUE_TYPE_MAP, "keyAt");
    if (index >= size()) throw std::out_of_range("map index " + std::to_string(index) + " out of range");
    return borrow(fl_value_get_map_key(value_, index));
}

Value Value::valueAt(std::size_t index) const {
    expect(FL_VALUE_TYPE_MAP, "valueAt");
    if (index >= size()) throw std::out_of_range("map index " + std::to_string(index) + " out of range");
    return borrow(fl_value_get_map_value(value_, index));
}

std::optional<Value> Value::lookup(std::string_view key) const {
    expect(FL_VALUE_TYPE_MAP, "lookup");
    Value k(key);
    FlValue* found = fl_value_lookup(value_, k.get());
    if (found == nullptr) return std::nullopt;
    return borrow(found);
}

void Value::append(const Value& item) {
    expect(FL_VALUE_TYPE_LIST, "append");
    fl_value_append(value_, item.get());
}

void Value::set(const Value& key, const Value& item) {
    expect(FL_VALUE_TYPE_MAP, "set");
    fl_value_set(value_, key.get(), item.get());
}

bool operator==(const Value& a, const Value& b) {
    if (a.get() == nullptr || b.get() == nullptr) return a.isNull() && b.isNull();
    return fl_value_equal(a.get(), b.get());
}

}  // namespace engine
