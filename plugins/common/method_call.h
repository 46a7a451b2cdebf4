#pragma once

// Shared by the plug-ins: reading a method call's arguments and answering it.
// Header-only; plug-ins build with hidden visibility, so each library keeps
// its own private copy of these inline functions.
//
// Arguments are a map; a key holding null counts as absent. A wrong or
// missing argument throws CallError with code "invalid_arguments"; a
// plug-in's call handler catches CallError and answers it with respondError.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/fl_value.h"

namespace plugin_support {

inline constexpr char kInvalidArguments[] = "invalid_arguments";

// An error answer for a call: code and message.
struct CallError : std::runtime_error {
    CallError(std::string code, const std::string& message) : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

inline CallError invalidArguments(const std::string& message) { return CallError(kInvalidArguments, message); }

inline std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// Calls that take only named arguments: a map, or nothing at all.
inline void requireMapOrNull(FlValue* args) {
    if (args != nullptr && fl_value_get_type(args) != FL_VALUE_TYPE_NULL &&
        fl_value_get_type(args) != FL_VALUE_TYPE_MAP) {
        throw invalidArguments("the arguments must be a map");
    }
}

inline void requireMap(FlValue* args) {
    if (args == nullptr || fl_value_get_type(args) != FL_VALUE_TYPE_MAP) {
        throw invalidArguments("the arguments must be a map");
    }
}

// The value under key (transfer none), or nullptr when absent, null, or args is no map.
inline FlValue* member(FlValue* args, const char* key) {
    if (args == nullptr || fl_value_get_type(args) != FL_VALUE_TYPE_MAP) return nullptr;
    FlValue* value = fl_value_lookup_string(args, key);
    return value && fl_value_get_type(value) != FL_VALUE_TYPE_NULL ? value : nullptr;
}

// The value under key, which must be there with the given type; what names the type in the message.
inline FlValue* requiredMember(FlValue* args, const char* key, FlValueType type, const char* what) {
    FlValue* value = member(args, key);
    if (value == nullptr) throw invalidArguments(quoted(key) + " is required");
    if (fl_value_get_type(value) != type) throw invalidArguments(quoted(key) + " must be " + what);
    return value;
}

// The whole string, NULs included: callers that pass it on as C text check for them.
inline std::string stringOf(FlValue* value) { return {fl_value_get_string(value), fl_value_get_length(value)}; }

inline std::optional<std::string> optionalString(FlValue* args, const char* key) {
    FlValue* value = member(args, key);
    if (value == nullptr) return std::nullopt;
    if (fl_value_get_type(value) != FL_VALUE_TYPE_STRING) throw invalidArguments(quoted(key) + " must be a string");
    return stringOf(value);
}

inline std::string requiredString(FlValue* args, const char* key) {
    return stringOf(requiredMember(args, key, FL_VALUE_TYPE_STRING, "a string"));
}

inline bool optionalBool(FlValue* args, const char* key, bool fallback) {
    FlValue* value = member(args, key);
    if (value == nullptr) return fallback;
    if (fl_value_get_type(value) != FL_VALUE_TYPE_BOOL) throw invalidArguments(quoted(key) + " must be a bool");
    return fl_value_get_bool(value);
}

inline bool requiredBool(FlValue* args, const char* key) {
    return fl_value_get_bool(requiredMember(args, key, FL_VALUE_TYPE_BOOL, "a bool"));
}

inline std::optional<int64_t> optionalInt(FlValue* args, const char* key) {
    FlValue* value = member(args, key);
    if (value == nullptr) return std::nullopt;
    if (fl_value_get_type(value) != FL_VALUE_TYPE_INT) throw invalidArguments(quoted(key) + " must be an int");
    return fl_value_get_int(value);
}

inline int64_t requiredInt(FlValue* args, const char* key) {
    return fl_value_get_int(requiredMember(args, key, FL_VALUE_TYPE_INT, "an int"));
}

// An optional int that must lie in [min, max]; fallback when absent.
inline int64_t intInRange(FlValue* args, const char* key, int64_t fallback, int64_t min, int64_t max) {
    FlValue* value = member(args, key);
    if (value == nullptr) return fallback;
    if (fl_value_get_type(value) != FL_VALUE_TYPE_INT || fl_value_get_int(value) < min ||
        fl_value_get_int(value) > max) {
        throw invalidArguments(quoted(key) + " must be an int from " + std::to_string(min) + " to " +
                               std::to_string(max));
    }
    return fl_value_get_int(value);
}

// A list of strings (empty when list is nullptr); what names it in the message.
inline std::vector<std::string> stringList(FlValue* list, const std::string& what) {
    std::vector<std::string> items;
    if (list == nullptr) return items;
    if (fl_value_get_type(list) != FL_VALUE_TYPE_LIST) throw invalidArguments(what + " must be a list of strings");
    for (size_t i = 0; i < fl_value_get_length(list); ++i) {
        FlValue* item = fl_value_get_list_value(list, i);
        if (fl_value_get_type(item) != FL_VALUE_TYPE_STRING) throw invalidArguments(what + " must be a list of strings");
        items.push_back(stringOf(item));
    }
    return items;
}

// Answers the call; an answer that cannot be sent (answered already, not
// encodable) is logged, as there is no one left to tell.
inline void respondSuccess(FlMethodCall* call, FlValue* result) {
    GError* error = nullptr;
    if (!fl_method_call_respond_success(call, result, &error)) {
        g_warning("cannot answer %s: %s", fl_method_call_get_name(call), error->message);
        g_error_free(error);
    }
}

inline void respondError(FlMethodCall* call, const std::string& code, const std::string& message) {
    GError* error = nullptr;
    if (!fl_method_call_respond_error(call, code.c_str(), message.c_str(), nullptr, &error)) {
        g_warning("cannot answer %s with %s: %s", fl_method_call_get_name(call), code.c_str(), error->message);
        g_error_free(error);
    }
}

inline void respondError(FlMethodCall* call, const CallError& failure) {
    respondError(call, failure.code, failure.what());
}

inline void respondBool(FlMethodCall* call, bool value) {
    FlValue* result = fl_value_new_bool(value);
    respondSuccess(call, result);
    fl_value_unref(result);
}

}  // namespace plugin_support
