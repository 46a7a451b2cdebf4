/*
 * Reads loosely typed JSON values into integers, flags, texts and token counters, falling back to
 * a default or none where a value does not fit. The integer readers and the token counters share
 * one conversion, so they agree on what counts as a number. Text goes through a separate path that
 * formats reals by hand. The nullable variants differ only in keeping "no value" apart from 0 or
 * "".
 */
#include "vondi_common/models/chat/lenient_json.h"

#include "vondi_common/models/chat/chat_call_numbers.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <cmath>

namespace vondi {

namespace {

// None means "no whole number here"; each caller decides whether that becomes 0, stays none or
// drops the entry.
std::optional<std::int64_t> numberOrText(const Json& value) {
    if (value.is_string()) return parseWholeNumber(value.get_ref<const std::string&>());
    // An integer kept by its digits is beyond 64 bits, though its double may
    // round onto -2^63.
    if (value.bigIntegerDigits()) return std::nullopt;
    return truncatedWholeNumber(value);
}

// A real as a number's text form reads: positional from 1e-6 up to below
// 1e21, integral values with ".0" (100000.0), else with an exponent (1e+21,
// 1.5e-7).
std::string realText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // The sign is taken from the sign bit because a comparison with 0 would miss negative zero,
    // which reads "-0.0".
    const std::string sign = std::signbit(value) ? "-" : "";
    auto decimal = DecimalText::fromDouble(value);
    if (!decimal || decimal->isZero()) return sign + "0.0";
    const std::string& digits = decimal->digits;
    const auto k = static_cast<std::int64_t>(digits.size());
    // The value is digits times ten to the exponent. For 123.45 the digits are "12345" and the
    // exponent -2, so k is 5, n is 3 and the point goes after "123".
    const std::int64_t n = k + decimal->exponent;  // digits before the point
    // No digit falls behind the point, so zeros fill up to it: "1" with exponent 5 gives n = 6,
    // five zeros and "100000.0".
    if (k <= n && n <= 21) return sign + digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    if (0 < n && n <= 21) {
        const auto split = static_cast<std::size_t>(n);
        return sign + digits.substr(0, split) + "." + digits.substr(split);
    }
    // Here -n zeros stand between the point and the digits: 0.00015 has digits "15" and exponent
    // -5, so n is -3 and three zeros precede "15".
    if (-6 < n && n <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    // Scientific form keeps one digit before the point, hence n - 1: 1.5e-7 has digits "15" and
    // exponent -8, so n is -6 and the power -7.
    const std::int64_t power = n - 1;
    std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + (power < 0 ? "e-" : "e+") + std::to_string(power < 0 ? -power : power);
}

}  // namespace

std::int64_t intFromJson(const Json* value) {
    if (!value) return 0;
    return numberOrText(*value).value_or(0);
}

std::int64_t intMember(const Json& object, std::string_view key) { return intFromJson(object.findMember(key)); }

std::optional<std::int64_t> nullableIntFromJson(const Json* value) {
    if (!value) return std::nullopt;
    return numberOrText(*value);
}

bool boolFromJson(const Json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // Signed and unsigned integers are read through their own type, so a value above the signed
    // range is not squeezed into it.
    if (value->is_number_integer()) return !value->is_number_unsigned() ? value->get<std::int64_t>() != 0
                                                                          : value->get<std::uint64_t>() != 0;
    if (value->is_number_float()) return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text = lowerAscii(trimWhitespace(value->get_ref<const std::string&>()));
        return text == "true" || text == "1" || text == "yes";
    }
    return false;
}

std::string stringFromJson(const Json* value) {
    if (!value || value->is_null()) return {};
    std::string text;
    switch (value->type()) {
        case Json::value_t::string: text = value->get_ref<const std::string&>(); break;
        case Json::value_t::boolean: text = value->get<bool>() ? "true" : "false"; break;
        // An integer beyond 64 bits arrives as a float that also carries its digits. Printing
        // those keeps it exact, where the double would round it.
        case Json::value_t::number_float:
            text = value->bigIntegerDigits() ? *value->bigIntegerDigits() : realText(value->get<double>());
            break;
        default: text = value->dump(); break;
    }
    return std::string(trimWhitespace(text));
}

// A text of blanks alone also gives none, because trimming has emptied it by then.
std::optional<std::string> nullableStringFromJson(const Json* value) {
    std::string text = stringFromJson(value);
    if (text.empty()) return std::nullopt;
    return text;
}

TokenCounters parseTokenUsage(const Json& usage) {
    TokenCounters counters;
    if (!usage.is_object()) return counters;
    // Unreadable entries are left out, not stored as 0, so a lookup can tell them from a real
    // zero: {"a": 12, "cost": 0.75, "b": "n/a"} gives a = 12 and cost = 0, with no b.
    for (const auto& [key, value] : usage.items()) {
        if (auto number = numberOrText(value)) counters.insert_or_assign(key, *number);
    }
    return counters;
}

}  // namespace vondi
