#pragma once

// Exact decimal arithmetic on written numbers, for the places where a figure
// is rounded as people read it (halves away from zero), which binary doubles
// and printf's "%.Nf" do not give: 1.25 rounds to 1.3 here, not 1.2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// A finite decimal: digits × 10^exponent, with a sign.
struct DecimalText {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    std::int64_t exponent = 0;

    // [+-]digits[.digits][(e|E)[+-]digits], also ".5" and "5."; nothing
    // else, so "nan", "inf", hex and blanks give none, in every locale.
    static std::optional<DecimalText> parse(std::string_view text);
    // The shortest decimal that reads back as value; none for nan or infinity.
    static std::optional<DecimalText> fromDouble(double value);

    bool isZero() const { return digits.empty(); }
    // Multiplies by 10^places (negative places divide).
    DecimalText scaled(std::int64_t places) const;
    // Rounded to places decimals, halves away from zero.
    DecimalText rounded(int places) const;
    // Plain positional text with exactly places decimals (no exponent).
    std::string fixed(int places) const;
    // Plain positional text without trailing zeros after the point.
    std::string plain() const;
    // The nearest double; none when it does not fit (infinite).
    std::optional<double> toDouble() const;
    // 10-power of the leading digit (floor of log10 of the magnitude); zero has none.
    std::optional<std::int64_t> leadingPower() const;

private:
    void normalise();
};

}  // namespace vondi
