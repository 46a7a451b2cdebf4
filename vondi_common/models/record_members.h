#pragma once

// The two ends a record's member walk writes to: a value tree (toJson) or
// text (writeJson). A record writes its members once, as a template over
// these, so its tree and its text cannot drift apart.
//
// Keys are appended without lookup: a walk writes each key once.

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_text_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

class TreeMembers {
public:
    // object must hold a JSON object.
    explicit TreeMembers(Json& object) : object_(object.get_ref<Json::object_t&>()) {}

    template <typename T>
    void put(JsonName key, const T& value) {
        object_.emplace_back(std::string(key.view()), Json(value));
    }
    void put(JsonName key, Json value) { object_.emplace_back(std::string(key.view()), std::move(value)); }
    // An optional or a boxed optional.
    template <typename O>
    void putIfSet(JsonName key, const O& value) {
        if (value) put(key, *value);
    }
    // A time as held, or in UTC (the records' formatDateTime form).
    void putTime(JsonName key, const std::optional<DateTime>& time) {
        if (time) put(key, time->toIso8601String());
    }
    void putUtcTime(JsonName key, const std::optional<DateTime>& time) {
        if (time) put(key, time->toUtc().toIso8601String());
    }
    void putCalendarDate(JsonName key, const std::optional<DateTime>& date) {
        if (date) put(key, formatCalendarDate(*date));
    }
    // Always written: null when there is none.
    void putNullable(JsonName key, const std::optional<std::int64_t>& value) {
        put(key, value ? Json(*value) : Json());
    }
    template <typename T>
    void putValues(JsonName key, const std::vector<T>& values) {
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        elements.reserve(values.size());
        for (const T& value : values) elements.emplace_back(value);
        put(key, std::move(array));
    }
    // A record with a walk of its own (writeJson), or a pointer to one.
    template <typename R>
    void putRecord(JsonName key, const R& record) {
        put(key, record.toJson());
    }
    template <typename T>
    void putRecords(JsonName key, const std::vector<T>& records) {
        put(key, toJsonList(records));
    }
    // Records without a direct writer: the same as putRecord(s) in a tree.
    template <typename R>
    void putTree(JsonName key, const R& record) {
        putRecord(key, record);
    }
    template <typename T>
    void putTrees(JsonName key, const std::vector<T>& records) {
        putRecords(key, records);
    }
    // An object written in place by walk(TreeMembers&).
    template <typename F>
    void putObject(JsonName key, F walk) {
        Json object = Json::object();
        TreeMembers inner(object);
        walk(inner);
        put(key, std::move(object));
    }

private:
    Json::object_t& object_;
};

class TextMembers {
public:
    explicit TextMembers(JsonTextWriter& writer) : w_(writer) {}

    template <typename T>
    void put(JsonName key, const T& value) {
        w_.member(key, value);
    }
    // An optional or a boxed optional.
    template <typename O>
    void putIfSet(JsonName key, const O& value) {
        if (value) put(key, *value);
    }
    void putTime(JsonName key, const std::optional<DateTime>& time) {
        if (time) put(key, time->toIso8601Text().view());
    }
    void putUtcTime(JsonName key, const std::optional<DateTime>& time) {
        if (time) put(key, time->toUtc().toIso8601Text().view());
    }
    void putCalendarDate(JsonName key, const std::optional<DateTime>& date) {
        if (date) put(key, calendarDateText(*date).view());
    }
    void putNullable(JsonName key, const std::optional<std::int64_t>& value) {
        w_.key(key);
        if (value) {
            w_.value(*value);
        } else {
            w_.null();
        }
    }
    template <typename T>
    void putValues(JsonName key, const std::vector<T>& values) {
        w_.key(key);
        w_.beginArray();
        for (const T& value : values) w_.value(value);
        w_.endArray();
    }
    template <typename R>
    void putRecord(JsonName key, const R& record) {
        w_.key(key);
        record.writeJson(w_);
    }
    template <typename T>
    void putRecords(JsonName key, const std::vector<T>& records) {
        w_.key(key);
        w_.beginArray();
        for (const T& record : records) {
            if constexpr (requires { record->writeJson(w_); }) {
                if (record) {
                    record->writeJson(w_);
                } else {
                    w_.null();
                }
            } else {
                record.writeJson(w_);
            }
        }
        w_.endArray();
    }
    template <typename R>
    void putTree(JsonName key, const R& record) {
        w_.member(key, record.toJson());
    }
    template <typename T>
    void putTrees(JsonName key, const std::vector<T>& records) {
        w_.key(key);
        w_.beginArray();
        for (const T& record : records) {
            if constexpr (requires { record->toJson(); }) {
                if (record) {
                    w_.value(record->toJson());
                } else {
                    w_.null();
                }
            } else {
                w_.value(record.toJson());
            }
        }
        w_.endArray();
    }
    template <typename F>
    void putObject(JsonName key, F walk) {
        w_.key(key);
        w_.beginObject();
        walk(*this);
        w_.endObject();
    }

private:
    JsonTextWriter& w_;
};

}  // namespace vondi
