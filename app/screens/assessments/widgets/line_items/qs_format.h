#pragma once

// The quantity-surveying number texts every estimate view shares: decimals
// by unit, the money sign, and exact values trimmed. Digits, groups and
// signs are written here by hand, never through the process locale: ","
// between groups of three, "." before the decimals.

#include <optional>
#include <string>

namespace quillory {

class QsFormat {
public:
    // exact: every significant decimal (up to ten) instead of the unit's fixed decimals.
    constexpr explicit QsFormat(bool exact = false) : exact_(exact) {}

    bool exact() const { return exact_; }

    // 0 for counted units ("ea", "days", "sets"...), 1 for hours, 2 for anything else.
    static int placesFor(const std::optional<std::string>& unit);
    // "m²" for "m2", "sqm" and "sq m"; "m³" for "m3", "cum" and "cu m"; else the trimmed unit.
    static std::string displayUnit(const std::optional<std::string>& unit);

    std::string quantity(const std::optional<std::string>& unit, double value) const;
    // The quantity, then one space and the display unit when there is one.
    std::string quantityWithUnit(double value, const std::optional<std::string>& unit) const;
    // "−$1,234.50": the sign (U+2212) first, then "$", then the magnitude.
    std::string rate(double value) const;
    // "$1,235": as rate, with no decimals.
    std::string total(double value) const;
    // 0.125 → "12.5%".
    std::string percent(double fraction) const;

private:
    std::string money(double value, int places) const;
    std::string exactText(double value) const;

    bool exact_;
};

// The pattern "#,##0" with places decimals ("#,##0.00" for 2): rounded half
// away from zero on the value's shortest decimal text, a leading "-" for a
// value below zero, "NaN" and "∞" for what is no finite number.
std::string groupedFixed(int places, double value);

// Finite with no fraction.
bool isWholeNumber(double value);

// The same without groups: 2.5 with 2 places → "2.50".
std::string plainFixed(int places, double value);

}  // namespace quillory
