#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

#include <initializer_list>
#include <cmath>
#include <string_view>

namespace quillory {

namespace {

constexpr std::string_view kMinusSign = "\u2212";
constexpr std::string_view kInfinity = "\u221E";

std::string_view trimmedUnit(const std::optional<std::string>& unit) {
    return unit ? vondi::trimWhitespace(*unit) : std::string_view();
}

// The unit trimmed and lower-cased, for comparing with the tables below. A
// comparison of ASCII letters alone would miss the Kelvin sign, which
// lower-cases to "k" ("WEE\u212A" is "week").
std::string unitKey(const std::optional<std::string>& unit) {
    return vondi::lowerCaseForMatching(trimmedUnit(unit));
}

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (key == name) return true;
    }
    return false;
}

// "1234567.5" → "1,234,567.5"; the text holds digits and at most one point.
std::string withGroups(const std::string& plain) {
    const std::size_t point = plain.find('.');
    const std::size_t whole = point == std::string::npos ? plain.size() : point;
    std::string out;
    out.reserve(plain.size() + whole / 3);
    for (std::size_t i = 0; i < whole; ++i) {
        if (i > 0 && (whole - i) % 3 == 0) out.push_back(',');
        out.push_back(plain[i]);
    }
    out.append(plain, whole, std::string::npos);
    return out;
}

// The magnitude of a finite value with exactly places decimals, halves away from zero.
std::string magnitudeFixed(int places, double value) {
    return vondi::DecimalText::fromDouble(std::fabs(value))->rounded(places).fixed(places);
}

template <typename Digits>
std::string signedNumber(double value, Digits digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return std::string(value < 0 ? "-" : "").append(kInfinity);
    if (!(value < 0)) return digits(value);
    return "-" + digits(value);
}

// Ten decimals, then the trailing zeros and a last point dropped.
std::string trimmed(double value) {
    return signedNumber(value, [](double v) {
        std::string text = magnitudeFixed(10, v);
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    });
}

}  // namespace

bool isWholeNumber(double value) { return std::isfinite(value) && value == std::trunc(value); }

std::string groupedFixed(int places, double value) {
    return signedNumber(value, [places](double v) { return withGroups(magnitudeFixed(places, v)); });
}

std::string plainFixed(int places, double value) {
    return signedNumber(value, [places](double v) { return magnitudeFixed(places, v); });
}

int QsFormat::placesFor(const std::optional<std::string>& unit) {
    const std::string key = unitKey(unit);
    if (isOneOf(key, {"ea", "each", "no", "nr", "item", "items", "pcs", "pc", "sheet", "sheets", "bag", "bags", "day",
                      "days", "week", "weeks", "set", "sets"})) {
        return 0;
    }
    if (isOneOf(key, {"hr", "hrs", "hour", "hours", "h"})) return 1;
    return 2;
}

std::string QsFormat::displayUnit(const std::optional<std::string>& unit) {
    const std::string key = unitKey(unit);
    if (isOneOf(key, {"m2", "sqm", "sq m"})) return "m\u00B2";
    if (isOneOf(key, {"m3", "cum", "cu m"})) return "m\u00B3";
    return std::string(trimmedUnit(unit));
}

std::string QsFormat::exactText(double value) const {
    return isWholeNumber(value) || std::isinf(value) ? groupedFixed(0, value) : trimmed(value);
}

std::string QsFormat::quantity(const std::optional<std::string>& unit, double value) const {
    return exact_ ? exactText(value) : groupedFixed(placesFor(unit), value);
}

std::string QsFormat::quantityWithUnit(double value, const std::optional<std::string>& unit) const {
    std::string text = quantity(unit, value);
    const std::string shown = displayUnit(unit);
    if (!shown.empty()) text.append(" ").append(shown);
    return text;
}

std::string QsFormat::money(double value, int places) const {
    // The sign follows the value, not its rounded text; zero of either sign has none.
    std::string out = value < 0 ? std::string(kMinusSign) : std::string();
    const double magnitude = std::isnan(value) ? value : std::fabs(value);
    out.append("$");
    out.append(exact_ ? exactText(magnitude) : groupedFixed(places, magnitude));
    return out;
}

std::string QsFormat::rate(double value) const { return money(value, 2); }

std::string QsFormat::total(double value) const { return money(value, 0); }

std::string QsFormat::percent(double fraction) const {
    const double product = fraction * 100;
    if (std::isinf(product)) return groupedFixed(0, product) + "%";
    if (exact_ || !isWholeNumber(product)) return trimmed(product) + "%";
    return plainFixed(0, product) + "%";
}

}  // namespace quillory
