#pragma once

// What the customer quote list and page show of a quote: its status badge's
// colours, its amount and its dates.

#include "vondi_common/models/customer_quote.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace quillory {

// The badge's colour pair, each with its fallback when the theme lacks it.
enum class CustomerQuoteBadgeRole { neutral, primary, tertiary, error };
CustomerQuoteBadgeRole customerQuoteBadgeRole(vondi::CustomerQuoteStatus status);

// "EUR" → "€", "GBP" → "£", any other code or none → "$"; the code is upper-cased first.
std::string customerQuoteCurrencySymbol(const std::optional<std::string>& currency);
// The symbol and "#,##0.00": 1234.5 in "eur" → "€1,234.50".
std::string customerQuoteAmount(double amount, const std::optional<std::string>& currency);
// "2025-03-07": the value's own calendar fields.
std::string customerQuoteDate(const vondi::DateTime& date);

}  // namespace quillory
