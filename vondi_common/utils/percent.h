#pragma once

// Percent texts of tax rates: what a rate field shows and what it reads. A
// rate is a fraction (0.15 for 15 %). Only finite decimal numbers count, the
// same in every locale.

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// "15" → 0.15, "12.5%" → 0.125, rounded to 6 decimals; none for blank text,
// anything that is no finite number, or "nan" and "inf".
std::optional<double> parsePercent(std::string_view text);

// None for blank text or a rate from 0 up to (not including) 100; else
// "Tax rate must be a number" or "Tax rate must be at least 0 and less than 100.0".
std::optional<std::string> validatePercent(std::string_view text);

// 0.15 → "15", 0.125 → "12.5": percent rounded to 4 decimals, without
// needless decimals; none (or a non-finite rate) gives the empty text.
std::string formatPercent(std::optional<double> fraction);

}  // namespace vondi
