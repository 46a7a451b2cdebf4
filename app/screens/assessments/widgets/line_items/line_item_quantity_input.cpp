#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"

#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace quillory {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is [+-]digits[.digits][(e|E)[+-]digits]: digits before the
// point, and after it when there is one (".5" and "5." are no quantities);
// from_chars alone would also take "inf" and "nan".
bool isPlainNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > start;
    };
    if (!skipDigits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!skipDigits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!skipDigits()) return false;
    }
    return i == text.size();
}

}  // namespace

std::optional<double> LineItemQuantityInput::parse(std::string_view text) {
    const std::string_view trimmed = vondi::trimWhitespace(text);
    if (!isPlainNumber(trimmed)) return std::nullopt;
    // from_chars takes no leading plus.
    const std::string_view number = trimmed.front() == '+' ? trimmed.substr(1) : trimmed;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no quantity.
        const std::optional<vondi::DecimalText> decimal = vondi::DecimalText::parse(trimmed);
        const std::optional<std::int64_t> power = decimal ? decimal->leadingPower() : std::nullopt;
        if (power && *power < 0) return decimal->negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> LineItemQuantityInput::validate(std::string_view text, bool isGroup) {
    if (vondi::trimWhitespace(text).empty()) return std::nullopt;
    const std::optional<double> value = parse(text);
    if (!value) return "Enter a valid quantity";
    if (isGroup && *value <= 0) return "Group quantity must be greater than 0";
    return std::nullopt;
}

}  // namespace quillory
