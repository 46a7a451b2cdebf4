/*
 * Builds a one-line text of a currency format for display.
 */
#include "vondi_common/utils/currency_format.h"

namespace vondi {

std::string CurrencyFormat::toString() const {
    return "CurrencyFormat(code: " + code.value_or("null") + ", symbol: " + symbol + ")";
}

}  // namespace vondi
