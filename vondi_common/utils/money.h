#pragma once

// Money amounts are integer cents. Symbols for currency codes, the format a
// symbol and a code give, and cents written out or read back from text.

#include "vondi_common/utils/currency_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The symbol of the first currency whose code matches the trimmed code
// without regard to case; none for none, blank or an unknown code.
std::optional<std::string> currencySymbolForCode(const std::optional<std::string>& code);

// A format from a symbol and a code (both trimmed, blank counting as none):
// a given symbol is kept whatever the code; without one the code's symbol;
// none when neither gives a symbol.
std::optional<CurrencyFormat> formatFromCurrency(const std::optional<std::string>& symbol,
                                                 const std::optional<std::string>& code);

class Money {
public:
    // "$-1,234.56": symbol, sign, whole units with thousands separators, two
    // cent digits. Any int64 works, the most negative included.
    static std::string format(std::int64_t cents, const std::optional<std::string>& currencyCode = std::nullopt,
                              bool withSymbol = true);
    // Full form below 1,000.00; "$1.5K" from there; "$1.0M" from 1,000,000.00
    // (one decimal, halves away from zero).
    static std::string formatCompact(std::int64_t cents, const std::optional<std::string>& currencyCode = std::nullopt);
    // "$1,234.56" → 123456, "12.345" → 1234 (extra decimals cut); none for
    // text that is no amount or whose cents do not fit in 64 bits.
    static std::optional<std::int64_t> parseToCents(std::string_view text);
};

}  // namespace vondi
