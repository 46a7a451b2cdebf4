#include "engine/embedding/fl_value.h"

#include "engine/embedding/value_private.h"

#include <cstring>

using namespace engine::detail;

namespace {

template <typename V>
FlValue* newTypedList(const typename V::Element* data, size_t length) {
    auto* v = newValue<V>();
    if (length > 0) v->value.assign(data, data + length);
    return v;
}

void destroy(FlValue* v) {
    switch (v->type) {
    case FL_VALUE_TYPE_NULL: delete v; break;
    case FL_VALUE_TYPE_BOOL: delete as<BoolValue>(v); break;
    case FL_VALUE_TYPE_INT: delete as<IntValue>(v); break;
    case FL_VALUE_TYPE_FLOAT: delete as<FloatValue>(v); break;
    case FL_VALUE_TYPE_STRING: delete as<StringValue>(v); break;
    case FL_VALUE_TYPE_UINT8_LIST: delete as<Uint8ListValue>(v); break;
    case FL_VALUE_TYPE_INT32_LIST: delete as<Int32ListValue>(v); break;
    case FL_VALUE_TYPE_INT64_LIST: delete as<Int64ListValue>(v); break;
    case FL_VALUE_TYPE_FLOAT32_LIST: delete as<Float32ListValue>(v); break;
    case FL_VALUE_TYPE_FLOAT_LIST: delete as<FloatListValue>(v); break;
    case FL_VALUE_TYPE_LIST: {
        auto* list = as<ListValue>(v);
        for (auto* child : list->value) fl_value_unref(child);
        delete list;
        break;
    }
    case FL_VALUE_TYPE_MAP: {
        auto* map = as<MapValue>(v);
        for (auto* k : map->keys) fl_value_unref(k);
        for (auto* child : map->values) fl_value_unref(child);
        delete map;
        break;
    }
    }
}

template <typename V>
bool typedListEqual(FlValue* a, FlValue* b) {
    const auto& x = as<V>(a)->value;
    const auto& y = as<V>(b)->value;
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!(x[i] == y[i])) return false;
    }
    return true;
}

ptrdiff_t mapIndexOf(MapValue* map, FlValue* key) {
    for (size_t i = 0; i < map->keys.size(); ++i) {
        if (fl_value_equal(map->keys[i], key)) return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

}  // namespace

extern "C" {

FlValue* fl_value_new_null(void) {
    auto* v = new _FlValue();
    v->type = FL_VALUE_TYPE_NULL;
    g_atomic_ref_count_init(&v->refs);
    return v;
}

FlValue* fl_value_new_bool(bool value) {
    auto* v = newValue<BoolValue>();
    v->value = value;
    return v;
}

FlValue* fl_value_new_int(int64_t value) {
    auto* v = newValue<IntValue>();
    v->value = value;
    return v;
}

FlValue* fl_value_new_float(double value) {
    auto* v = newValue<FloatValue>();
    v->value = value;
    return v;
}

FlValue* fl_value_new_string(const gchar* value) {
    g_return_val_if_fail(value != nullptr, nullptr);
    return fl_value_new_string_sized(value, strlen(value));
}

FlValue* fl_value_new_string_sized(const gchar* value, size_t length) {
    g_return_val_if_fail(value != nullptr || length == 0, nullptr);
    auto* v = newValue<StringValue>();
    if (length > 0) v->value.assign(value, length);
    return v;
}

FlValue* fl_value_new_uint8_list(const uint8_t* data, size_t length) {
    return newTypedList<Uint8ListValue>(data, length);
}
FlValue* fl_value_new_int32_list(const int32_t* data, size_t length) {
    return newTypedList<Int32ListValue>(data, length);
}
FlValue* fl_value_new_int64_list(const int64_t* data, size_t length) {
    return newTypedList<Int64ListValue>(data, length);
}
FlValue* fl_value_new_float32_list(const float* data, size_t length) {
    return newTypedList<Float32ListValue>(data, length);
}
FlValue* fl_value_new_float_list(const double* data, size_t length) {
    return newTypedList<FloatListValue>(data, length);
}

FlValue* fl_value_new_list(void) { return newValue<ListValue>(); }
FlValue* fl_value_new_map(void) { return newValue<MapValue>(); }

FlValue* fl_value_ref(FlValue* value) {
    g_return_val_if_fail(value != nullptr, nullptr);
    g_atomic_ref_count_inc(&value->refs);
    return value;
}

void fl_value_unref(FlValue* value) {
    g_return_if_fail(value != nullptr);
    if (g_atomic_ref_count_dec(&value->refs)) destroy(value);
}

FlValueType fl_value_get_type(FlValue* value) {
    g_return_val_if_fail(value != nullptr, FL_VALUE_TYPE_NULL);
    return value->type;
}

bool fl_value_equal(FlValue* a, FlValue* b) {
    g_return_val_if_fail(a != nullptr && b != nullptr, false);
    if (a == b) return true;
    if (a->type != b->type) return false;
    switch (a->type) {
    case FL_VALUE_TYPE_NULL: return true;
    case FL_VALUE_TYPE_BOOL: return as<BoolValue>(a)->value == as<BoolValue>(b)->value;
    case FL_VALUE_TYPE_INT: return as<IntValue>(a)->value == as<IntValue>(b)->value;
    case FL_VALUE_TYPE_FLOAT: return as<FloatValue>(a)->value == as<FloatValue>(b)->value;
    case FL_VALUE_TYPE_STRING: return as<StringValue>(a)->value == as<StringValue>(b)->value;
    case FL_VALUE_TYPE_UINT8_LIST: return typedListEqual<Uint8ListValue>(a, b);
    case FL_VALUE_TYPE_INT32_LIST: return typedListEqual<Int32ListValue>(a, b);
    case FL_VALUE_TYPE_INT64_LIST: return typedListEqual<Int64ListValue>(a, b);
    case FL_VALUE_TYPE_FLOAT32_LIST: return typedListEqual<Float32ListValue>(a, b);
    case FL_VALUE_TYPE_FLOAT_LIST: return typedListEqual<FloatListValue>(a, b);
    case FL_VALUE_TYPE_LIST: {
        const auto& x = as<ListValue>(a)->value;
        const auto& y = as<ListValue>(b)->value;
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!fl_value_equal(x[i], y[i])) return false;
        }
        return true;
    }
    case FL_VALUE_TYPE_MAP: {
        auto* x = as<MapValue>(a);
        auto* y = as<MapValue>(b);
        if (x->keys.size() != y->keys.size()) return false;
        for (size_t i = 0; i < x->keys.size(); ++i) {
            FlValue* other = fl_value_lookup(b, x->keys[i]);
            if (other == nullptr || !fl_value_equal(x->values[i], other)) return false;
        }
        return true;
    }
    }
    return false;
}

void fl_value_append(FlValue* list, FlValue* child) {
    g_return_if_fail(child != nullptr);
    fl_value_append_take(list, fl_value_ref(child));
}

void fl_value_append_take(FlValue* list, FlValue* child) {
    g_return_if_fail(child != nullptr);
    if (list == nullptr || list->type != FL_VALUE_TYPE_LIST) {
        g_critical("fl_value_append: not a list");
        fl_value_unref(child);
        return;
    }
    as<ListValue>(list)->value.push_back(child);
}

FlValue* fl_value_get_list_value(FlValue* list, size_t index) {
    g_return_val_if_fail(list != nullptr && list->type == FL_VALUE_TYPE_LIST, nullptr);
    const auto& items = as<ListValue>(list)->value;
    g_return_val_if_fail(index < items.size(), nullptr);
    return items[index];
}

void fl_value_set(FlValue* map, FlValue* key, FlValue* value) {
    g_return_if_fail(key != nullptr && value != nullptr);
    fl_value_set_take(map, fl_value_ref(key), fl_value_ref(value));
}

void fl_value_set_take(FlValue* map, FlValue* key, FlValue* value) {
    g_return_if_fail(key != nullptr && value != nullptr);
    if (map == nullptr || map->type != FL_VALUE_TYPE_MAP) {
        g_critical("fl_value_set: not a map");
        fl_value_unref(key);
        fl_value_unref(value);
        return;
    }
    auto* m = as<MapValue>(map);
    ptrdiff_t index = mapIndexOf(m, key);
    if (index >= 0) {
        fl_value_unref(key);
        fl_value_unref(m->values[index]);
        m->values[index] = value;
        return;
    }
    m->keys.push_back(key);
    m->values.push_back(value);
}

void fl_value_set_string(FlValue* map, const gchar* key, FlValue* value) {
    g_return_if_fail(key != nullptr && value != nullptr);
    fl_value_set_take(map, fl_value_new_string(key), fl_value_ref(value));
}

void fl_value_set_string_take(FlValue* map, const gchar* key, FlValue* value) {
    g_return_if_fail(key != nullptr && value != nullptr);
    fl_value_set_take(map, fl_value_new_string(key), value);
}

FlValue* fl_value_get_map_key(FlValue* map, size_t index) {
    g_return_val_if_fail(map != nullptr && map->type == FL_VALUE_TYPE_MAP, nullptr);
    const auto& keys = as<MapValue>(map)->keys;
    g_return_val_if_fail(index < keys.size(), nullptr);
    return keys[index];
}

FlValue* fl_value_get_map_value(FlValue* map, size_t index) {
    g_return_val_if_fail(map != nullptr && map->type == FL_VALUE_TYPE_MAP, nullptr);
    const auto& values = as<MapValue>(map)->values;
    g_return_val_if_fail(index < values.size(), nullptr);
    return values[index];
}

FlValue* fl_value_lookup(FlValue* map, FlValue* key) {
    g_return_val_if_fail(map != nullptr && map->type == FL_VALUE_TYPE_MAP, nullptr);
    g_return_val_if_fail(key != nullptr, nullptr);
    auto* m = as<MapValue>(map);
    ptrdiff_t index = mapIndexOf(m, key);
    return index >= 0 ? m->values[index] : nullptr;
}

FlValue* fl_value_lookup_string(FlValue* map, const gchar* key) {
    g_return_val_if_fail(map != nullptr && map->type == FL_VALUE_TYPE_MAP, nullptr);
    g_return_val_if_fail(key != nullptr, nullptr);
    auto* m = as<MapValue>(map);
    for (size_t i = 0; i < m->keys.size(); ++i) {
        FlValue* k = m->keys[i];
        if (k->type == FL_VALUE_TYPE_STRING && as<StringValue>(k)->value == key) return m->values[i];
    }
    return nullptr;
}

bool fl_value_get_bool(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_BOOL, false);
    return as<BoolValue>(value)->value;
}

int64_t fl_value_get_int(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_INT, 0);
    return as<IntValue>(value)->value;
}

double fl_value_get_float(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_FLOAT, 0.0);
    return as<FloatValue>(value)->value;
}

const gchar* fl_value_get_string(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_STRING, nullptr);
    return as<StringValue>(value)->value.c_str();
}

const uint8_t* fl_value_get_uint8_list(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_UINT8_LIST, nullptr);
    return as<Uint8ListValue>(value)->value.data();
}

const int32_t* fl_value_get_int32_list(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_INT32_LIST, nullptr);
    return as<Int32ListValue>(value)->value.data();
}

const int64_t* fl_value_get_int64_list(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_INT64_LIST, nullptr);
    return as<Int64ListValue>(value)->value.data();
}

const float* fl_value_get_float32_list(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_FLOAT32_LIST, nullptr);
    return as<Float32ListValue>(value)->value.data();
}

const double* fl_value_get_float_list(FlValue* value) {
    g_return_val_if_fail(value != nullptr && value->type == FL_VALUE_TYPE_FLOAT_LIST, nullptr);
    return as<FloatListValue>(value)->value.data();
}

size_t fl_value_get_length(FlValue* value) {
    g_return_val_if_fail(value != nullptr, 0);
    switch (value->type) {
    case FL_VALUE_TYPE_STRING: return as<StringValue>(value)->value.size();
    case FL_VALUE_TYPE_UINT8_LIST: return as<Uint8ListValue>(value)->value.size();
    case FL_VALUE_TYPE_INT32_LIST: return as<Int32ListValue>(value)->value.size();
    case FL_VALUE_TYPE_INT64_LIST: return as<Int64ListValue>(value)->value.size();
    case FL_VALUE_TYPE_FLOAT32_LIST: return as<Float32ListValue>(value)->value.size();
    case FL_VALUE_TYPE_FLOAT_LIST: return as<FloatListValue>(value)->value.size();
    case FL_VALUE_TYPE_LIST: return as<ListValue>(value)->value.size();
    case FL_VALUE_TYPE_MAP: return as<MapValue>(value)->keys.size();
    default: g_critical("fl_value_get_length: value has no length"); return 0;
    }
}

}  // extern "C"
