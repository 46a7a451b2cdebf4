#pragma once

#include <optional>
#include <string>

namespace vondi {

// The currency format the currency scope hands down to money displays: an
// optional currency code and the symbol shown.
struct CurrencyFormat {
    std::optional<std::string> code{};
    std::string symbol{};

    // "CurrencyFormat(code: NZD, symbol: $)"; an absent code reads "null".
    std::string toString() const;

    // Equal when both codes (two absent codes included) and both symbols are.
    friend bool operator==(const CurrencyFormat&, const CurrencyFormat&) = default;
};

}  // namespace vondi
