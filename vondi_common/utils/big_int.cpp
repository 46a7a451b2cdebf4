/*
 * Stores a whole number as a sign and a string of decimal digits, and converts it from and to
 * text, JSON and machine integers. Equality compares the members directly and ordering goes by
 * digit count first, so both rest on one canonical form: no leading zeros and no negative zero.
 * The private constructor checks neither, which leaves that to its callers.
 */
#include "vondi_common/utils/big_int.h"

#include "vondi_common/utils/json.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vondi {

BigInt::BigInt(std::int64_t value) : negative_(value < 0) {
    // Through the unsigned magnitude: -2^63 has no positive signed form.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    digits_ = std::to_string(magnitude);
}

std::optional<BigInt> BigInt::parse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::size_t first = text.find_first_not_of('0');
    // Only zeros were given, so the sign is dropped: "-0" equals "0". Below, "-007" becomes
    // negative with the digits "7".
    if (first == std::string_view::npos) return BigInt();
    return BigInt(negative, std::string(text.substr(first)));
}

std::optional<BigInt> BigInt::fromReal(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    double whole = std::trunc(value);
    if (whole == 0) return BigInt();
    // A finite double's integer part prints exactly with no fraction digits.
    char buffer[400];
    // The largest finite double has 309 digits before the point, so the buffer also has room for a
    // sign and the terminator.
    int written = std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    if (written <= 0 || static_cast<std::size_t>(written) >= sizeof buffer) return std::nullopt;
    return parse(std::string_view(buffer, static_cast<std::size_t>(written)));
}

std::optional<BigInt> BigInt::fromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return BigInt(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return BigInt(false, std::to_string(value.get<std::uint64_t>()));
        case Json::value_t::number_float:
            // A number held as a real may still carry its original digits; those are tried first
            // because the double has already been rounded.
            if (const std::string* digits = value.bigIntegerDigits()) {
                if (auto exact = parse(*digits)) return exact;
            }
            return fromReal(value.get<double>());
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> BigInt::toInt64() const {
    // Nineteen digits are the most a signed 64-bit value needs, and even nineteen nines stay below
    // 2^64, so stoull cannot overflow here.
    if (digits_.size() > 19) return std::nullopt;
    std::uint64_t magnitude = std::stoull(digits_);
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative_) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus
    // sign. The unsigned subtraction wraps, and the cast then gives the negative value.
    if (magnitude > maxPositive + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);
}

std::string BigInt::toString() const { return negative_ ? "-" + digits_ : digits_; }

std::strong_ordering BigInt::operator<=>(const BigInt& other) const {
    if (negative_ != other.negative_) return negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    // Same sign: compare magnitudes, longer first, then digit by digit.
    std::strong_ordering magnitude = digits_.size() <=> other.digits_.size();
    if (magnitude == std::strong_ordering::equal) {
        // Text order equals numeric order only at equal length; "9" against "10" was already
        // settled by size.
        int c = digits_.compare(other.digits_);
        magnitude = c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    if (!negative_) return magnitude;
    // Swapping the sides reverses the order for negatives: -5 has the larger magnitude than -3 and
    // so is less.
    return 0 <=> magnitude;
}

std::optional<std::int64_t> truncateToInt64(double value) {
    // The bounds are -2^63 and 2^63 exactly; NaN fails both tests.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace vondi
