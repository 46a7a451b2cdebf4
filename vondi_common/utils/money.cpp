/*
 * Turns integer cents into display text and back, and picks currency symbols. All arithmetic is on
 * integers: amounts are split into a sign and an unsigned magnitude, worked on, and joined again
 * at the end. Both formatters share the same symbol fallback, and formatCompact hands small
 * amounts to format.
 */
#include "vondi_common/utils/money.h"

#include "vondi_common/utils/countries.h"
#include "vondi_common/utils/text.h"

#include <limits>

namespace vondi {

namespace {

// Blank text becomes none here, so callers need to test only whether a value is set.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Always yields something to print: a missing code or an empty symbol falls back to "$".
// currencySymbolForCode instead reports an unknown code as none.
std::string symbolForMoney(const std::optional<std::string>& code) {
    if (!code || code->empty()) return "$";
    const std::string_view symbol = Currency::fromString(*code).symbol();
    return symbol.empty() ? "$" : std::string(symbol);
}

// The magnitude as unsigned, so the most negative value has one too.
std::uint64_t magnitude(std::int64_t value) {
    // Negating after the cast wraps in unsigned arithmetic, which is well defined, whereas
    // negating the smallest int64 would overflow. That value gives 9223372036854775808.
    return value < 0 ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::string addThousandSeparators(const std::string& digits) {
    if (digits.size() < 4) return digits;
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: for "1234567" that is
        // before the 2 and the 5. The test on i keeps "123456" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// value / divisor with one decimal, halves away from zero, in integers.
std::string oneDecimal(std::int64_t value, std::uint64_t divisor) {
    // The divisor must be a multiple of ten and at least ten, or the unit would be inexact or
    // zero. With 125000 and 100000 the unit is 10000: 12 tenths and a remainder of 5000, which
    // rounds up to "1.3".
    const std::uint64_t unit = divisor / 10;
    const std::uint64_t m = magnitude(value);
    std::uint64_t tenths = m / unit;
    if ((m % unit) * 2 >= unit) ++tenths;
    // The sign is dropped when the value rounds to zero, so "-0.0" is never produced.
    std::string out = value < 0 && tenths != 0 ? "-" : "";
    out += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return out;
}

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> currencySymbolForCode(const std::optional<std::string>& code) {
    const auto trimmed = trimmedOrNone(code);
    if (!trimmed) return std::nullopt;
    for (Currency currency : Currency::values()) {
        if (equalsIgnoringAsciiCase(currency.code(), *trimmed)) return std::string(currency.symbol());
    }
    return std::nullopt;
}

std::optional<CurrencyFormat> formatFromCurrency(const std::optional<std::string>& symbol,
                                                 const std::optional<std::string>& code) {
    const auto trimmedCode = trimmedOrNone(code);
    auto chosen = trimmedOrNone(symbol);
    // The code is consulted only when no symbol was given, so an unknown code is still kept beside
    // a given symbol.
    if (!chosen) chosen = currencySymbolForCode(trimmedCode);
    if (!chosen) return std::nullopt;
    return CurrencyFormat{.code = trimmedCode, .symbol = *chosen};
}

std::string Money::format(std::int64_t cents, const std::optional<std::string>& currencyCode, bool withSymbol) {
    const std::uint64_t m = magnitude(cents);
    std::string out = withSymbol ? symbolForMoney(currencyCode) : "";
    // The sign comes from the cents, not from the whole units, which are zero for small amounts:
    // -5 gives "$-0.05".
    if (cents < 0) out += "-";
    out += addThousandSeparators(std::to_string(m / 100));
    const auto rest = static_cast<unsigned>(m % 100);
    out += ".";
    out.push_back(static_cast<char>('0' + rest / 10));
    out.push_back(static_cast<char>('0' + rest % 10));
    return out;
}

std::string Money::formatCompact(std::int64_t cents, const std::optional<std::string>& currencyCode) {
    const std::uint64_t m = magnitude(cents);
    // Thresholds are in cents and compared with the magnitude, so negative amounts change form at
    // the same sizes as positive ones.
    if (m >= 100'000'000) return symbolForMoney(currencyCode) + oneDecimal(cents, 100'000'000) + "M";
    if (m < 100'000) return format(cents, currencyCode);
    return symbolForMoney(currencyCode) + oneDecimal(cents, 100'000) + "K";
}

std::optional<std::int64_t> Money::parseToCents(std::string_view input) {
    std::string text;
    for (char c : trimWhitespace(input)) {
        if (c != ',') text.push_back(c);
    }
    std::size_t start = 0;
    // Drops a leading symbol or other text up to the first digit, minus or point, so "$-1,234.56"
    // is read on as "-1234.56".
    while (start < text.size() && !(text[start] >= '0' && text[start] <= '9') && text[start] != '-' &&
           text[start] != '.') {
        ++start;
    }
    text.erase(0, start);
    if (text.empty()) return std::nullopt;

    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The sign is kept apart because the whole part can lose it: "-0.50" has a whole part of 0 but
    // must give -50.
    const bool negative = text.front() == '-';
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    const auto point = text.find('.');
    if (point == std::string::npos) {
        const auto number = parseWholeNumber(text);
        if (!number) return std::nullopt;
        whole = magnitude(*number);
    } else {
        const std::string_view wholePart = std::string_view(text).substr(0, point);
        std::string fractionPart = text.substr(point + 1);
        if (fractionPart.find('.') != std::string::npos) return std::nullopt;
        if (wholePart.empty() && fractionPart.empty()) return std::nullopt;
        if (!wholePart.empty()) {
            const auto number = parseWholeNumber(wholePart);
            if (!number) return std::nullopt;
            whole = magnitude(*number);
        }
        if (fractionPart.empty()) fractionPart = "00";
        // A single decimal stands for tens of cents: "12.5" is 1250, not 1205. The resize below
        // cuts further decimals without rounding.
        if (fractionPart.size() == 1) fractionPart += "0";
        fractionPart.resize(2);
        // Only digits: a sign here would count against the whole units.
        if (!allDigits(fractionPart)) return std::nullopt;
        fraction = static_cast<std::uint64_t>((fractionPart[0] - '0') * 10 + (fractionPart[1] - '0'));
    }
    // Cents that do not fit in 64 bits are no amount.
    if (whole > (kLimit + 1) / 100) return std::nullopt;
    const std::uint64_t total = whole * 100 + fraction;
    if (negative) {
        // The negative side reaches one cent further: a total of 9223372036854775808 is accepted
        // with a minus and refused without one.
        if (total > kLimit + 1) return std::nullopt;
        return static_cast<std::int64_t>(0ULL - total);
    }
    if (total > kLimit) return std::nullopt;
    return static_cast<std::int64_t>(total);
}

}  // namespace vondi
