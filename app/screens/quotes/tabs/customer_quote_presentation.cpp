/*
 * Maps a customer quote's status, currency code and date to what is displayed, holding no state;
 * customerQuoteAmount takes its symbol from customerQuoteCurrencySymbol, so an amount in an
 * unknown currency is shown in dollars.
 */
#include "app/screens/quotes/tabs/customer_quote_presentation.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/utils/calendar_date.h"

#include <algorithm>
#include <cctype>

namespace quillory {

CustomerQuoteBadgeRole customerQuoteBadgeRole(vondi::CustomerQuoteStatus status) {
    switch (status) {
        case vondi::CustomerQuoteStatus::sent: return CustomerQuoteBadgeRole::primary;
        case vondi::CustomerQuoteStatus::accepted: return CustomerQuoteBadgeRole::tertiary;
        case vondi::CustomerQuoteStatus::declined: return CustomerQuoteBadgeRole::error;
        // A status not named above falls through to the neutral badge.
        default: return CustomerQuoteBadgeRole::neutral;
    }
}

std::string customerQuoteCurrencySymbol(const std::optional<std::string>& currency) {
    std::string code = currency.value_or("");
    // The lambda takes unsigned char because std::toupper is undefined for negative char values.
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    if (code == "EUR") return "€";
    if (code == "GBP") return "£";
    return "$";
}

std::string customerQuoteAmount(double amount, const std::optional<std::string>& currency) {
    return customerQuoteCurrencySymbol(currency) + LineItemsComponents::formatCost(amount);
}

std::string customerQuoteDate(const vondi::DateTime& date) { return vondi::formatCalendarDate(date); }

}  // namespace quillory
