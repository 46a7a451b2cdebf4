/*
 * Holds decimal numbers exactly as a sign, a string of digits and a power of ten, and converts
 * them from and to text and double. Parsing, scaling and rounding finish in normalise, which
 * leaves no zeros at either end of the digits and gives zero a single form: no digits, exponent 0,
 * not negative. The other methods rely on that form.
 */
#include "vondi_common/utils/decimal_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vondi {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Far beyond any double; keeps exponent arithmetic from overflowing.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

}  // namespace

std::optional<DecimalText> DecimalText::parse(std::string_view text) {
    std::size_t i = 0;
    DecimalText out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    std::size_t wholeDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        out.digits.push_back(text[i++]);
        ++wholeDigits;
    }
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            out.digits.push_back(text[i++]);
            ++fractionDigits;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (wholeDigits + fractionDigits == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) {
            // Further digits are read but no longer counted once the limit is reached, so the
            // exponent stays far from overflow.
            if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == start) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    // The digits were stored without the point, so its position moves into the exponent: "1.50e2"
    // holds 150 with exponent 0, normalised to 15 with exponent 1.
    out.exponent = exponent - static_cast<std::int64_t>(fractionDigits);
    out.normalise();
    return out;
}

std::optional<DecimalText> DecimalText::fromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[64];
    // This overload writes the shortest text that reads back as the same double, so 0.1 becomes
    // the single digit 1 with exponent -1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void DecimalText::normalise() {
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    std::size_t trail = 0;
    while (trail < digits.size() && digits[digits.size() - 1 - trail] == '0') ++trail;
    digits.resize(digits.size() - trail);
    // Each trailing zero removed raises the exponent by one to keep the value: 00120 with exponent
    // -2 becomes 12 with exponent -1.
    exponent += static_cast<std::int64_t>(trail);
    if (digits.empty()) {
        negative = false;
        exponent = 0;
    }
    if (exponent > kExponentLimit) exponent = kExponentLimit;
    if (exponent < -kExponentLimit) {
        // Smaller than any double can hold: zero.
        digits.clear();
        negative = false;
        exponent = 0;
    }
}

DecimalText DecimalText::scaled(std::int64_t places) const {
    DecimalText out = *this;
    if (!out.isZero()) out.exponent += places;
    out.normalise();
    return out;
}

DecimalText DecimalText::rounded(int places) const {
    if (isZero() || exponent >= -places) return *this;
    // The number of digits to cut. For 1.005 at 2 places, 1005 with exponent -3 drops one digit,
    // keeps 100 and rounds up to 101, giving 1.01.
    const std::int64_t drop = -places - exponent;
    const auto size = static_cast<std::int64_t>(digits.size());
    DecimalText out;
    out.negative = negative;
    out.exponent = -places;
    // The value is then below a tenth of the last place kept. When drop equals size, the first
    // digit still decides: 0.006 at 2 places becomes 0.01.
    if (drop > size) return DecimalText{};
    std::string kept = digits.substr(0, static_cast<std::size_t>(size - drop));
    // The first dropped digit settles it, and halves go away from zero: -2.5 at 0 places is -3.
    if (digits[static_cast<std::size_t>(size - drop)] >= '5') {
        std::size_t k = kept.size();
        while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
        // Every kept digit was a 9, or none was kept, so the carry adds a digit: 9.99 at 1 place
        // goes from 99 to 100 tenths.
        if (k == 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[k - 1];
        }
    }
    out.digits = std::move(kept);
    out.normalise();
    return out;
}

std::string DecimalText::fixed(int places) const {
    std::string whole;
    std::string fraction;
    if (isZero()) {
        whole = "0";
    } else if (exponent >= 0) {
        whole = digits + std::string(static_cast<std::size_t>(exponent), '0');
    } else {
        // Digits before the decimal point; zero or less means leading zeros: 15 with exponent -3
        // gives -1 and prints "0.015".
        const std::int64_t point = static_cast<std::int64_t>(digits.size()) + exponent;
        if (point > 0) {
            whole = digits.substr(0, static_cast<std::size_t>(point));
            fraction = digits.substr(static_cast<std::size_t>(point));
        } else {
            whole = "0";
            fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
        }
    }
    // Cuts or pads without rounding, so 1.29 at 1 place prints "1.2" unless rounded(1) ran first.
    // Negative places keep the fraction as it is.
    if (places >= 0) fraction.resize(static_cast<std::size_t>(places), '0');
    std::string out = negative ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::string DecimalText::plain() const { return fixed(-1); }

std::optional<double> DecimalText::toDouble() const {
    // Zero has no digits, so the text built below would not parse as a number.
    if (isZero()) return 0.0;
    std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Below the smallest subnormal reads as zero; above the largest double does not fit.
        if (exponent < 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> DecimalText::leadingPower() const {
    if (isZero()) return std::nullopt;
    // The power of ten of the first digit: 2 for 150, -2 for 0.015.
    return static_cast<std::int64_t>(digits.size()) - 1 + exponent;
}

}  // namespace vondi
