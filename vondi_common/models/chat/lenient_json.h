#pragma once

// Readers for agent payload values whose type the server does not pin down.
// Each takes any JSON value (or none, as a null pointer) and never fails.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class Json;

// Counter name to whole number (token counts, and the integer part of "cost").
using TokenCounters = std::map<std::string, std::int64_t, std::less<>>;

// An integer; a real truncated toward zero; a text holding an optional sign
// and decimal digits. Anything else, and a value beyond 64 bits, gives 0.
std::int64_t intFromJson(const Json* value);
// intFromJson of an object's member (absent reads as none).
std::int64_t intMember(const Json& object, std::string_view key);
// As intFromJson, but none where that gives 0 for want of a number.
std::optional<std::int64_t> nullableIntFromJson(const Json* value);
// A flag as is; a number is true unless 0; a text trimmed and lower-cased is
// true for "true", "1" and "yes". Anything else gives false.
bool boolFromJson(const Json* value);
// The value's text form, trimmed; "" for none.
std::string stringFromJson(const Json* value);
// stringFromJson, with none in place of "".
std::optional<std::string> nullableStringFromJson(const Json* value);

// The counters of a token-usage object: integers kept, reals truncated, texts
// trimmed and parsed; other entries dropped. A non-object gives an empty map.
TokenCounters parseTokenUsage(const Json& usage);

}  // namespace vondi
