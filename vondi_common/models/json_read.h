#pragma once

// Casts of JSON map members for record readers: a member of the wrong type
// raises TypeError, as the records' readers require.

#include "vondi_common/utils/json.h"

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vondi {

// The JSON type's name as an error message shows it.
std::string jsonTypeName(const Json& value);

// One member as a record reader sees it: the value (null when absent; JSON
// null counts as absent too) and the key that error messages name. The
// readers below take one, or a map and a key to look up.
struct MemberRef {
    const Json* value;
    std::string_view key;
};

std::optional<std::string> optionalText(MemberRef member);
std::string requiredText(MemberRef member);
std::optional<std::int64_t> optionalInt(MemberRef member);
std::optional<double> optionalDouble(MemberRef member);
std::optional<bool> optionalBool(MemberRef member);
const Json* presentMember(MemberRef member);
std::optional<double> optionalDoubleOrText(MemberRef member);
std::optional<double> lenientDouble(MemberRef member, std::optional<double> fallback = std::nullopt);
std::optional<std::int64_t> optionalTruncatedInt(MemberRef member);
std::optional<DateTime> optionalDateTime(MemberRef member);
std::optional<DateTime> optionalCalendarDate(MemberRef member);
std::optional<std::vector<std::string>> optionalTextList(MemberRef member);
std::optional<std::vector<double>> optionalDoubleList(MemberRef member);

// The member's text; absent or null gives none; another type raises TypeError.
std::optional<std::string> optionalText(const Json& map, std::string_view key);
// The member's text; absent, null or another type raises TypeError.
std::string requiredText(const Json& map, std::string_view key);
std::optional<std::int64_t> optionalInt(const Json& map, std::string_view key);
// Integers are taken as doubles too.
std::optional<double> optionalDouble(const Json& map, std::string_view key);
std::optional<bool> optionalBool(const Json& map, std::string_view key);

// The member, or null when it is absent or JSON null (or map is not an object).
const Json* presentMember(const Json& map, std::string_view key);

// A number, or a text parsed as a number (a text that does not parse raises
// FormatException); null gives none.
std::optional<double> optionalDoubleOrText(const Json& map, std::string_view key);
// The same, but an unreadable value gives fallback instead of failing the read.
std::optional<double> lenientDouble(const Json& map, std::string_view key,
                                    std::optional<double> fallback = std::nullopt);
// Any number, truncated toward zero.
std::optional<std::int64_t> optionalTruncatedInt(const Json& map, std::string_view key);
// An ISO-8601 text through SkeletonModel::parseDateTime: null or "" gives none,
// a malformed text raises FormatException, another type TypeError.
std::optional<DateTime> optionalDateTime(const Json& map, std::string_view key);
// A date text through parseCalendarDate (blank or unparseable gives none);
// another type raises TypeError.
std::optional<DateTime> optionalCalendarDate(const Json& map, std::string_view key);
// A list of texts; null gives none; a non-list or non-text element raises TypeError.
std::optional<std::vector<std::string>> optionalTextList(const Json& map, std::string_view key);
// A list of numbers as doubles; null gives none.
std::optional<std::vector<double>> optionalDoubleList(const Json& map, std::string_view key);

[[noreturn]] void throwWrongType(const Json& value, const char* expected, std::string_view key);

// A reader's input must be a JSON object: TypeError otherwise (naming `what`
// in the message when given).
void requireObject(const Json& json);
void requireObject(const Json& json, const std::string& what);

// The records' wire forms as a JSON array; a null record pointer is written as null.
template <typename T>
Json toJsonList(const std::vector<T>& records) {
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(records.size());
    for (const auto& record : records) {
        if constexpr (requires { record->toJson(); }) {
            out.push_back(record ? record->toJson() : Json());
        } else {
            out.push_back(record.toJson());
        }
    }
    return out;
}

// Limits how deeply record readers recurse into one another, so that a hostile
// or broken reply (a parent of a parent of ... ) fails with FormatException
// instead of exhausting the stack. Every reader of a record that can contain
// records creates one on entry.
class ReadDepthGuard {
public:
    static constexpr int maxDepth = 64;
    ReadDepthGuard();
    ~ReadDepthGuard();
    ReadDepthGuard(const ReadDepthGuard&) = delete;
    ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
};

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

// What a reader returns, made optional: shared pointers are nullable already.
template <typename R>
using MaybeRecord = std::conditional_t<detail::IsSharedPtr<R>::value, R, std::optional<R>>;

template <typename F>
using ReadResult = std::decay_t<std::invoke_result_t<F&, const Json&>>;

// The member, or a JSON null when it is absent or map is not an object.
const Json& memberOrNull(const Json& map, const std::string& key);
// A number, or 0 for null or absent; another type is a TypeError.
double numberOrZero(const Json& map, std::string_view key);
// The member's text, "" when absent or null; another type raises TypeError.
std::string textOrEmpty(const Json& map, std::string_view key);
// The same, but "" counts as absent too.
std::optional<std::string> nonEmptyText(const Json& map, std::string_view key);
// The first of the two keys that holds a value; both must be texts.
std::string preferredText(const Json& json, const std::string& first, const std::string& second);
// "uid", else "id", as optional text; "id" is only looked at when "uid" is missing.
std::optional<std::string> uidOrId(const Json& json);

// Writes value under key only when there is one.
template <typename T>
void putIfSet(Json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

// A value written as itself, or null when there is none.
Json numberOrNull(const std::optional<double>& value);
Json textOrNull(const std::optional<std::string>& value);

// A JSON object is read with `read`; any other value (null included) gives none.
template <typename F>
MaybeRecord<ReadResult<F>> readIfObject(MemberRef member, F read) {
    const Json* value = presentMember(member);
    if (!value || !value->is_object()) return {};
    return read(*value);
}

// A nested object: null or absent gives none, any other non-object raises TypeError.
template <typename F>
MaybeRecord<ReadResult<F>> readObject(MemberRef member, F read) {
    const Json* value = presentMember(member);
    if (!value) return {};
    if (!value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", member.key);
    return read(*value);
}

// Null, or an object whose "id" is null or absent, gives none; otherwise the
// value must be an object (else TypeError) and is read with `read`.
template <typename F>
MaybeRecord<ReadResult<F>> readIfIdPresent(MemberRef member, F read) {
    const Json* value = presentMember(member);
    if (!value) return {};
    if (value->is_object()) {
        if (!presentMember(*value, "id")) return {};
        return read(*value);
    }
    throwWrongType(*value, "Map<String, dynamic>?", member.key);
}

// The object elements of an array: the room a list of records takes, reserved
// before reading so the records are built in their final place. Counting the
// objects rather than the elements keeps a long list of non-objects from
// reserving room for records that are never read.
std::size_t objectCount(const Json& array);

// Null or absent gives an empty list; otherwise a list (else TypeError) whose
// every element must be an object (else TypeError), read in order.
template <typename F>
std::vector<ReadResult<F>> readObjectList(MemberRef member, F read) {
    std::vector<ReadResult<F>> out;
    const Json* value = presentMember(member);
    if (!value) return out;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", member.key);
    out.reserve(objectCount(*value));
    for (const Json& element : *value) {
        if (!element.is_object()) throwWrongType(element, "Map<String, dynamic>", member.key);
        out.push_back(read(element));
    }
    return out;
}

// As readObjectList, but elements that are not objects are skipped.
template <typename F>
std::vector<ReadResult<F>> readObjectListSkipping(MemberRef member, F read) {
    std::vector<ReadResult<F>> out;
    const Json* value = presentMember(member);
    if (!value) return out;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", member.key);
    out.reserve(objectCount(*value));
    for (const Json& element : *value) {
        if (element.is_object()) out.push_back(read(element));
    }
    return out;
}

template <typename F>
MaybeRecord<ReadResult<F>> readIfObject(const Json& map, std::string_view key, F read) {
    return readIfObject(MemberRef{map.findMember(key), key}, std::move(read));
}
template <typename F>
MaybeRecord<ReadResult<F>> readObject(const Json& map, std::string_view key, F read) {
    return readObject(MemberRef{map.findMember(key), key}, std::move(read));
}
template <typename F>
MaybeRecord<ReadResult<F>> readIfIdPresent(const Json& map, std::string_view key, F read) {
    return readIfIdPresent(MemberRef{map.findMember(key), key}, std::move(read));
}
template <typename F>
std::vector<ReadResult<F>> readObjectList(const Json& map, std::string_view key, F read) {
    return readObjectList(MemberRef{map.findMember(key), key}, std::move(read));
}
template <typename F>
std::vector<ReadResult<F>> readObjectListSkipping(const Json& map, std::string_view key, F read) {
    return readObjectListSkipping(MemberRef{map.findMember(key), key}, std::move(read));
}

}  // namespace vondi

namespace vondi {

// JSON packed into a text member, parsed with limits: nesting of maxDepth
// levels or more, or an object with more than maxEntries keys, counts as
// unreadable, like text that is not JSON (none). Deeper values would strain
// the stack of later copies, and vast objects only cost memory.
std::optional<Json> parseBoundedJson(std::string_view text, int maxDepth, std::size_t maxEntries);

// The JSON text for an error message that quotes received JSON: values of
// members named like credentials or links, texts that are web addresses and
// secrets inside other texts are replaced by "<redacted>"; nesting below 32
// levels is written as "…" and the text is cut after 2,000 characters.
std::string redactedJsonText(const Json& json);

}  // namespace vondi
