/*
 * Turns quote figures, dates and counts into the short texts the quote screens show, with no state
 * kept between calls. Amounts go through DecimalText before they are rounded, and a missing figure
 * becomes kNoAmountText. quoteLineTotal picks the number that quoteMoneyText can then print.
 */
#include "app/screens/quotes/quote_texts.h"

#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/decimal_text.h"

#include <cmath>

namespace quillory {

// A given total wins even when it is 0, since the test is on presence. The finite check comes
// last, so it also covers a stored total that is infinite or NaN.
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
    // Tested before rounding, so 2.999 is not whole and reads "3.00", not "3".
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

namespace {

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string fmtDate(const vondi::DateTime& time) {
    return std::to_string(time.year()) + "-" + twoDigits(time.month()) + "-" + twoDigits(time.day());
}

std::string dayMonthYearText(const vondi::DateTime& time) {
    // Conversion can move the day: 23:30 UTC on 7 March reads as 8 March at UTC+2.
    const vondi::DateTime local = time.toLocal();
    return std::to_string(local.day()) + " " + vondi::englishMonthAbbreviation(local.month()) + " " +
           vondi::fourDigitYear(local.year());
}

std::string countedText(long long n, std::string_view noun) {
    std::string text = std::to_string(n) + " " + std::string(noun);
    if (n != 1) text += "s";
    return text;
}

}  // namespace quillory
