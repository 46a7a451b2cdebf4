/*
 * Turns members of a parsed JSON object into typed values and builds redacted JSON text for error
 * messages. Each typed reader works on a MemberRef, and the overloads that take a map and a key
 * only do the lookup and pass it on, so the rules exist once. A reader first asks presentMember,
 * which folds absent and null together, then checks the JSON type, then converts. TypeError
 * reports a value of the wrong JSON type, and FormatException one of an accepted type whose
 * content cannot be used. ReadDepthGuard keeps a count per thread that nested record readers
 * share.
 */
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/errors.h"

#include <glib.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <cmath>
#include <limits>

namespace vondi {

namespace {

// Reading {"age": "x"} with optionalInt ends here with: type 'String' is not a subtype of type
// 'int?' in "age". Optional readers pass an expected name ending in "?", the required one and the
// list element checks pass it without.
[[noreturn]] void wrongType(const Json& value, const char* expected, std::string_view key) {
    throw TypeError("type '" + jsonTypeName(value) + "' is not a subtype of type '" + expected + "' in \"" + std::string(key) +
                    "\"");
}

// The result points into map and views key without owning either, so both must outlive the
// MemberRef.
MemberRef lookUp(const Json& map, std::string_view key) { return {map.findMember(key), key}; }

// One count per thread, so reads running in parallel do not use up each other's depth.
thread_local int readDepth = 0;

// The parser keeps integers above the signed range as unsigned; reading them
// as signed would wrap to a negative number.
std::int64_t checkedInt(const Json& value) {
    // 9223372036854775807 still passes; 9223372036854775808 is the first value refused. The limit
    // is cast to unsigned so that both sides compare as the same type.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw FormatException("Number out of range: " + value.dump());
    }
    return value.get<std::int64_t>();
}

}  // namespace

// Gives the reader templates in the header access to wrongType, which is local to this file.
void throwWrongType(const Json& value, const char* expected, std::string_view key) { wrongType(value, expected, key); }

// The one place where an absent member and a JSON null become the same thing. Readers built on it
// need no null check of their own after testing the pointer.
const Json* presentMember(MemberRef m) { return m.value && !m.value->is_null() ? m.value : nullptr; }
const Json* presentMember(const Json& map, std::string_view key) { return presentMember(lookUp(map, key)); }

void requireObject(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
}

void requireObject(const Json& json, const std::string& what) {
    if (!json.is_object()) wrongType(json, "Map<String, dynamic>", what);
}

ReadDepthGuard::ReadDepthGuard() {
    // The test comes before the increment because a constructor that throws gets no destructor
    // call; counting first would leave the depth one too high for the rest of the thread's life.
    // With 64 guards alive, the 65th fails.
    if (readDepth >= maxDepth) throw FormatException("Records are nested too deeply");
    ++readDepth;
}

ReadDepthGuard::~ReadDepthGuard() { --readDepth; }

std::string jsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "Null";
        case Json::value_t::boolean: return "bool";
        // Signed and unsigned storage is a parser detail, so messages show both as "int".
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "int";
        case Json::value_t::number_float: return "double";
        case Json::value_t::string: return "String";
        case Json::value_t::array: return "List";
        case Json::value_t::object: return "Map";
        default: return value.type_name();
    }
}

std::optional<std::string> optionalText(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return value->get<std::string>();
}

std::string requiredText(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    // Handled apart from wrongType, which needs a value to name and has none when the member is
    // absent. An explicit null gets the same message.
    if (!value) throw TypeError("type 'Null' is not a subtype of type 'String' in \"" + std::string(key) + "\"");
    if (!value->is_string()) wrongType(*value, "String", key);
    return value->get<std::string>();
}

std::optional<std::int64_t> optionalInt(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    // A number stored as floating point is a wrong type here, even if it is whole;
    // optionalTruncatedInt accepts those.
    if (!value->is_number_integer()) wrongType(*value, "int?", key);
    return checkedInt(*value);
}

std::optional<double> optionalDouble(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_number()) wrongType(*value, "num?", key);
    return value->get<double>();
}

std::optional<bool> optionalBool(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(*value, "bool?", key);
    return value->get<bool>();
}

std::optional<double> optionalDoubleOrText(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) wrongType(*value, "num?", key);
    const std::string& text = value->get_ref<const std::string&>();
    // Trimmed like the usual number parsers; the whole rest must be the number.
    std::size_t begin = text.find_first_not_of(" \t\n\r");
    std::size_t end = text.find_last_not_of(" \t\n\r");
    // Must precede the substr call: for an empty or blank text begin is npos, and substr would
    // throw std::out_of_range instead of FormatException.
    if (begin == std::string::npos) throw FormatException("Invalid double: \"" + text + "\"");
    std::string trimmed = text.substr(begin, end - begin + 1);
    // These three spellings are matched exactly and before the character check below, which would
    // reject their letters.
    if (trimmed == "NaN") return std::nan("");
    if (trimmed == "Infinity" || trimmed == "+Infinity") return HUGE_VAL;
    if (trimmed == "-Infinity") return -HUGE_VAL;
    // The parser also reads hexadecimal and "inf"/"nan" spellings, which are not numbers here.
    for (char ch : trimmed) {
        // Stops "0x1F" at the "x" and "inf" at the "i", while "-1.5e3" passes. The cast matters
        // because isdigit is undefined for negative char values, which bytes above 127 can be.
        if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' || ch == 'e' ||
              ch == 'E')) {
            throw FormatException("Invalid double: \"" + text + "\"");
        }
    }
    char* parsedEnd = nullptr;
    // Not strtod: that follows the process locale, where "30.5" may not be a number.
    double result = g_ascii_strtod(trimmed.c_str(), &parsedEnd);
    // The character check lets through texts such as "1.5-2" or "+". Parsing stops after "1.5" in
    // the first and consumes nothing in the second, so parsedEnd falls short of the end and both
    // fail.
    if (parsedEnd != trimmed.c_str() + trimmed.size()) throw FormatException("Invalid double: \"" + text + "\"");
    return result;
}

const Json& memberOrNull(const Json& map, const std::string& key) {
    // Static, so the returned reference stays valid after the call. When the member exists, the
    // reference points into map instead and lives only as long as that member.
    static const Json null = nullptr;
    if (!map.is_object()) return null;
    auto it = map.find(key);
    return it == map.end() ? null : *it;
}

double numberOrZero(const Json& map, std::string_view key) { return optionalDouble(map, key).value_or(0.0); }

std::string textOrEmpty(const Json& map, std::string_view key) { return optionalText(map, key).value_or(std::string{}); }

std::optional<std::string> nonEmptyText(const Json& map, std::string_view key) {
    auto text = optionalText(map, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::string preferredText(const Json& json, const std::string& first, const std::string& second) {
    // Presence decides, not content: an empty text under first is returned as it is, and second is
    // then not read or type-checked.
    if (auto text = optionalText(json, first)) return *text;
    return optionalText(json, second).value_or(std::string{});
}

std::optional<std::string> uidOrId(const Json& json) {
    // An empty "uid" counts as present and wins over "id".
    if (auto uid = optionalText(json, "uid")) return uid;
    return optionalText(json, "id");
}

Json numberOrNull(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json textOrNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

std::optional<double> lenientDouble(const Json& map, std::string_view key, std::optional<double> fallback) {
    return lenientDouble(lookUp(map, key), fallback);
}

std::optional<double> lenientDouble(MemberRef member, std::optional<double> fallback) {
    try {
        // The fallback replaces only a text that cannot be parsed. A null or absent member gives
        // none, even when a fallback was passed.
        return optionalDoubleOrText(member);
    } catch (const FormatException&) {
        return fallback;
    }
}

std::optional<std::int64_t> optionalTruncatedInt(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    // Integers skip the double conversion below, which would round large ones: 9007199254740993
    // would become 9007199254740992.
    if (value->is_number_integer()) return checkedInt(*value);
    if (!value->is_number()) wrongType(*value, "num?", key);
    double number = value->get<double>();
    // Out of range (or NaN) has no whole-number form; the bounds are -2^63 and 2^63 exactly.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        throw FormatException("Number out of range: " + value->dump());
    }
    return static_cast<std::int64_t>(std::trunc(number));
}

std::optional<DateTime> optionalDateTime(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return SkeletonModel::parseDateTimeText(value->get_ref<const std::string&>());
}

std::optional<DateTime> optionalCalendarDate(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return parseCalendarDate(value->get<std::string>());
}

std::optional<std::vector<std::string>> optionalTextList(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(*value, "List<dynamic>?", key);
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        // One bad element fails the whole list, a null element included. The message names the
        // list's key, not the element's position.
        if (!element.is_string()) wrongType(element, "String", key);
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<std::vector<double>> optionalDoubleList(MemberRef m) {
    const std::string_view key = m.key;
    const Json* value = presentMember(m);
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(*value, "List<dynamic>?", key);
    std::vector<double> out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        if (!element.is_number()) wrongType(element, "num", key);
        out.push_back(element.get<double>());
    }
    return out;
}

// The same rules for a member looked up by key.
std::optional<std::string> optionalText(const Json& map, std::string_view key) { return optionalText(lookUp(map, key)); }
std::string requiredText(const Json& map, std::string_view key) { return requiredText(lookUp(map, key)); }
std::optional<std::int64_t> optionalInt(const Json& map, std::string_view key) { return optionalInt(lookUp(map, key)); }
std::optional<double> optionalDouble(const Json& map, std::string_view key) { return optionalDouble(lookUp(map, key)); }
std::optional<bool> optionalBool(const Json& map, std::string_view key) { return optionalBool(lookUp(map, key)); }
std::optional<double> optionalDoubleOrText(const Json& map, std::string_view key) {
    return optionalDoubleOrText(lookUp(map, key));
}
std::optional<std::int64_t> optionalTruncatedInt(const Json& map, std::string_view key) {
    return optionalTruncatedInt(lookUp(map, key));
}
std::optional<DateTime> optionalDateTime(const Json& map, std::string_view key) {
    return optionalDateTime(lookUp(map, key));
}
std::optional<DateTime> optionalCalendarDate(const Json& map, std::string_view key) {
    return optionalCalendarDate(lookUp(map, key));
}
std::optional<std::vector<std::string>> optionalTextList(const Json& map, std::string_view key) {
    return optionalTextList(lookUp(map, key));
}
std::optional<std::vector<double>> optionalDoubleList(const Json& map, std::string_view key) {
    return optionalDoubleList(lookUp(map, key));
}

namespace {

constexpr const char* kRedactedValue = "<redacted>";
constexpr int kRedactDepth = 32;
constexpr std::size_t kRedactedTextLimit = 2000;
// The text is cut at the limit anyway: more entries would only cost time.
constexpr std::size_t kRedactedEntries = 200;

bool endsWith(const std::string& text, const char* suffix) {
    // The size test in the return keeps the subtraction from wrapping around when text is shorter
    // than suffix.
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// "url", "signedUrl", "previewURL", "href", "downloadLink", "uri"…
bool isLinkName(const std::string& name) {
    const std::string lower = lowerAscii(name);
    return endsWith(lower, "url") || endsWith(lower, "uri") || endsWith(lower, "href") || endsWith(lower, "link") ||
           endsWith(lower, "links") || endsWith(lower, "urls");
}

// Web addresses inside a text (up to the next blank or quote) become "<redacted>".
std::string withoutWebAddresses(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight characters are enough for the longer scheme, and substr simply returns fewer near
        // the end of the text. Lowercasing makes the match ignore case.
        const std::string head = lowerAscii(text.substr(i, 8));
        const std::size_t scheme = head.rfind("https://", 0) == 0 ? 8 : head.rfind("http://", 0) == 0 ? 7 : 0;
        if (scheme == 0) {
            out += text[i++];
            continue;
        }
        // The scan starts behind the scheme. An https address at index 4 is searched from index
        // 12, and the blank or quote that ends it is kept in the output.
        std::size_t end = i + scheme;
        while (end < text.size() && !g_ascii_isspace(text[end]) && text[end] != '"' && text[end] != '\'') ++end;
        out += kRedactedValue;
        i = end;
    }
    return out;
}

// Builds a redacted copy and leaves value untouched. Depth is 0 for the outermost value and grows
// by one per array or object; plain values are still written at the limit, only containers are
// replaced.
Json redactForMessage(const Json& value, int depth) {
    if (depth >= kRedactDepth && value.is_structured()) return "…";
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // A quick search that spares texts without a scheme the character-by-character copy.
        const bool mayHoldAddress = text.find("://") != std::string::npos;
        return redactSecrets(mayHoldAddress ? withoutWebAddresses(text) : text);
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) {
            // After 200 copied items a single "…" marks that more followed.
            if (out.size() == kRedactedEntries) {
                out.push_back("…");
                break;
            }
            out.push_back(redactForMessage(item, depth + 1));
        }
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, member] : value.items()) {
            if (out.size() == kRedactedEntries) {
                out["…"] = "…";
                break;
            }
            // A hidden member is replaced whole, with everything nested in it. Null stays visible,
            // so the message still shows that the value was missing.
            const bool hidden = !member.is_null() && (isCredentialName(key) || isLinkName(key));
            out[key] = hidden ? Json(kRedactedValue) : redactForMessage(member, depth + 1);
        }
        return out;
    }
    return value;
}

}  // namespace

std::optional<Json> parseBoundedJson(std::string_view text, int maxDepth, std::size_t maxEntries) {
    JsonLimits limits;
    limits.maxDepth = maxDepth;
    limits.maxKeys = maxEntries;
    try {
        // Broken syntax and an exceeded limit both surface as Json::exception, so callers cannot
        // tell them apart.
        return Json::parse(text, limits);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string redactedJsonText(const Json& json) {
    // Redaction runs before the cut below, so a secret is seen in full rather than as a shortened
    // piece that might not be recognized. Invalid UTF-8 is replaced because the strict handler
    // would throw while an error is being reported.
    std::string text = redactForMessage(json, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kRedactedTextLimit) {
        // The limit counts bytes, and text[cut] is the first byte dropped. If a three-byte
        // character starts at byte 1999, byte 2000 is a continuation byte, so cut moves back to
        // 1999 and the character is left out entirely.
        std::size_t cut = kRedactedTextLimit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
        text += "…";
    }
    return text;
}

// The list readers call this only after checking that the value is an array.
std::size_t objectCount(const Json& array) {
    std::size_t count = 0;
    for (const Json& element : array) count += element.is_object() ? 1 : 0;
    return count;
}

}  // namespace vondi
