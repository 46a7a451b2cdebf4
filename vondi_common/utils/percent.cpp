#include "vondi_common/utils/percent.h"

#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// Trimmed, without any "%", trimmed again.
std::string cleanPercentText(std::string_view text) {
    std::string withoutSign;
    for (char c : trimWhitespace(text)) {
        if (c != '%') withoutSign.push_back(c);
    }
    return std::string(trimWhitespace(withoutSign));
}

}  // namespace

std::optional<double> parsePercent(std::string_view text) {
    const std::string cleaned = cleanPercentText(text);
    if (cleaned.empty()) return std::nullopt;
    const auto number = DecimalText::parse(cleaned);
    if (!number) return std::nullopt;
    return number->scaled(-2).rounded(6).toDouble();
}

std::optional<std::string> validatePercent(std::string_view text) {
    const std::string cleaned = cleanPercentText(text);
    if (cleaned.empty()) return std::nullopt;
    const auto number = DecimalText::parse(cleaned);
    if (!number) return "Tax rate must be a number";
    // A number too large for a double is still a number, and out of range.
    const auto value = number->toDouble();
    if (!value || *value < 0 || *value >= 100) return "Tax rate must be at least 0 and less than 100.0";
    return std::nullopt;
}

std::string formatPercent(std::optional<double> fraction) {
    if (!fraction) return "";
    const auto rate = DecimalText::fromDouble(*fraction);
    if (!rate) return "";
    return rate->scaled(2).rounded(4).plain();
}

}  // namespace vondi
