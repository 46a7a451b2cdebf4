#pragma once

// FlValue: the reference-counted values carried over channels. Ints are
// int64 and floats double, kept apart; byte lists are distinct from lists;
// maps keep insertion order and take keys of any type.

#include <glib.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

G_BEGIN_DECLS

typedef struct _FlValue FlValue;

typedef enum {
    FL_VALUE_TYPE_NULL,
    FL_VALUE_TYPE_BOOL,
    FL_VALUE_TYPE_INT,
    FL_VALUE_TYPE_FLOAT,
    FL_VALUE_TYPE_STRING,
    FL_VALUE_TYPE_UINT8_LIST,
    FL_VALUE_TYPE_INT32_LIST,
    FL_VALUE_TYPE_INT64_LIST,
    FL_VALUE_TYPE_FLOAT_LIST,
    FL_VALUE_TYPE_LIST,
    FL_VALUE_TYPE_MAP,
    FL_VALUE_TYPE_FLOAT32_LIST,
} FlValueType;

FlValue* fl_value_new_null(void);
FlValue* fl_value_new_bool(bool value);
FlValue* fl_value_new_int(int64_t value);
FlValue* fl_value_new_float(double value);
// value is UTF-8 text.
FlValue* fl_value_new_string(const gchar* value);
FlValue* fl_value_new_string_sized(const gchar* value, size_t length);
FlValue* fl_value_new_uint8_list(const uint8_t* data, size_t length);
FlValue* fl_value_new_int32_list(const int32_t* data, size_t length);
FlValue* fl_value_new_int64_list(const int64_t* data, size_t length);
FlValue* fl_value_new_float32_list(const float* data, size_t length);
FlValue* fl_value_new_float_list(const double* data, size_t length);
FlValue* fl_value_new_list(void);
FlValue* fl_value_new_map(void);

FlValue* fl_value_ref(FlValue* value);
void fl_value_unref(FlValue* value);

FlValueType fl_value_get_type(FlValue* value);
// Deep equality; map entries compare by key regardless of order.
bool fl_value_equal(FlValue* a, FlValue* b);

// Lists: append adds a reference, append_take takes the caller's.
void fl_value_append(FlValue* list, FlValue* child);
void fl_value_append_take(FlValue* list, FlValue* child);
FlValue* fl_value_get_list_value(FlValue* list, size_t index);

// Maps: setting an existing key replaces its value in place.
void fl_value_set(FlValue* map, FlValue* key, FlValue* value);
void fl_value_set_take(FlValue* map, FlValue* key, FlValue* value);
void fl_value_set_string(FlValue* map, const gchar* key, FlValue* value);
void fl_value_set_string_take(FlValue* map, const gchar* key, FlValue* value);
FlValue* fl_value_get_map_key(FlValue* map, size_t index);
FlValue* fl_value_get_map_value(FlValue* map, size_t index);
// The value stored under key, or NULL (transfer none).
FlValue* fl_value_lookup(FlValue* map, FlValue* key);
FlValue* fl_value_lookup_string(FlValue* map, const gchar* key);

bool fl_value_get_bool(FlValue* value);
int64_t fl_value_get_int(FlValue* value);
double fl_value_get_float(FlValue* value);
const gchar* fl_value_get_string(FlValue* value);
const uint8_t* fl_value_get_uint8_list(FlValue* value);
const int32_t* fl_value_get_int32_list(FlValue* value);
const int64_t* fl_value_get_int64_list(FlValue* value);
const float* fl_value_get_float32_list(FlValue* value);
const double* fl_value_get_float_list(FlValue* value);
// Element count of a list, typed list or map; byte length of a string.
size_t fl_value_get_length(FlValue* value);

G_DEFINE_AUTOPTR_CLEANUP_FUNC(FlValue, fl_value_unref)

G_END_DECLS
