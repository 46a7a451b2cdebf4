#include "app/screens/quotes/quote_texts.h"

#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/utils/decimal_text.h"

#include <cmath>

namespace quillory {

std::optional<double> quoteLineTotal(const vondi::QuoteLine& line) {
    std::optional<double> total;
    if (line.totalPrice) {
        total = line.totalPrice;
    } else if (line.unitPrice && line.quantity) {
        total = *line.unitPrice * *line.quantity;
    } else if (line.unitPrice) {
        total = line.unitPrice;
    }
    if (total && !std::isfinite(*total)) return std::nullopt;
    return total;
}

std::string quoteQuantityText(double quantity) {
    auto decimal = vondi::DecimalText::fromDouble(quantity);
    if (!decimal) return std::string(kNoAmountText);
    if (std::trunc(quantity) == quantity) return decimal->fixed(0);
    return decimal->rounded(2).fixed(2);
}

std::string quoteMoneyText(std::optional<double> amount, std::string_view symbol) {
    if (!amount) return std::string(kNoAmountText);
    auto decimal = vondi::DecimalText::fromDouble(*amount);
    if (!decimal) return std::string(kNoAmountText);
    std::string text(symbol);
    text += decimal->rounded(2).fixed(2);
    return text;
}

}  // namespace quillory
