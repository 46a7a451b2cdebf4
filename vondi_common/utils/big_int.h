#pragma once

// A whole number of any size that compares exactly. State versions arrive as
// JSON numbers wider than 64 bits, so they must never pass through a double.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class Json;

class BigInt {
public:
    // Zero.
    BigInt() = default;
    BigInt(std::int64_t value);

    // An optional sign and at least one decimal digit, nothing else; none otherwise.
    static std::optional<BigInt> parse(std::string_view text);
    // The real's integer part (toward zero); none for a NaN or an infinity.
    static std::optional<BigInt> fromReal(double value);
    // A JSON number: integers exactly (wide ones from the digits the text
    // held), reals truncated toward zero. Anything else gives none.
    static std::optional<BigInt> fromJson(const Json& value);

    bool isZero() const { return digits_ == "0"; }
    bool isNegative() const { return negative_; }
    // The value when it fits in 64 signed bits.
    std::optional<std::int64_t> toInt64() const;
    // Decimal, "-" before a negative value.
    std::string toString() const;

    bool operator==(const BigInt& other) const = default;
    std::strong_ordering operator<=>(const BigInt& other) const;

private:
    BigInt(bool negative, std::string digits) : negative_(negative), digits_(std::move(digits)) {}

    // Magnitude without leading zeros; zero is never negative.
    bool negative_ = false;
    std::string digits_ = "0";
};

// The real's integer part (toward zero) when it lies within 64 signed bits;
// none otherwise, NaN included. Never a cast of an out-of-range real.
std::optional<std::int64_t> truncateToInt64(double value);

}  // namespace vondi
