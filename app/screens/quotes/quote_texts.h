#pragma once

// The figures every quote screen shows the same way: a line's total, a
// quantity and an amount of money.

#include <optional>
#include <string>
#include <string_view>

namespace vondi {
class DateTime;
class QuoteLine;
}

namespace quillory {

// The total price; else unit price × the line's own quantity; else the unit
// price alone; else none. A product beyond the range of a double is none.
std::optional<double> quoteLineTotal(const vondi::QuoteLine& line);

// A whole quantity without decimals ("3"), any other with two ("2.50").
std::string quoteQuantityText(double quantity);

// symbol + the amount with two decimals, halves away from zero, no grouping;
// "—" for none or a value that is not finite.
std::string quoteMoneyText(std::optional<double> amount, std::string_view symbol);

inline constexpr std::string_view kNoAmountText = "—";

// The time's own calendar fields, unconverted: "2024-03-07" (the year unpadded).
std::string fmtDate(const vondi::DateTime& time);

// "d MMM yyyy" in local time: "7 Mar 2024".
std::string dayMonthYearText(const vondi::DateTime& time);

// "<n> <noun>", with an "s" unless n is 1: "1 line item", "0 line items".
std::string countedText(long long n, std::string_view noun);

}  // namespace quillory
