/*
 * Checks how quantities and money are turned into text and how typed quantities are read back. The
 * formatting half is a table whose rows pass through one dispatcher to a formatter built for that
 * row, so no state carries from one row to the next. The input half feeds each text to the parser
 * once and to the validator twice, as a group quantity and as an item quantity. Expected strings
 * are compared exactly, down to the minus character: money uses U+2212, while plain quantities and
 * percentages use the ASCII hyphen.
 */
#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using quillory::LineItemQuantityInput;
using quillory::QsFormat;

enum class Call { quantity, quantityWithUnit, rate, total, percent };

struct FormatCase {
    Call call;
    // Read only by the two quantity calls; the money and percent rows leave it empty.
    std::optional<std::string> unit;
    double value;
    // Goes to the QsFormat constructor, so it is a mode of the formatter and not an argument of
    // the call.
    bool exact;
    std::string expected;
};

// Builds a new formatter per case and hides that quantity takes the unit first while
// quantityWithUnit takes the value first.
std::string run(const FormatCase& c) {
    const QsFormat format(c.exact);
    switch (c.call) {
        case Call::quantity: return format.quantity(c.unit, c.value);
        case Call::quantityWithUnit: return format.quantityWithUnit(c.value, c.unit);
        case Call::rate: return format.rate(c.value);
        case Call::total: return format.total(c.value);
        case Call::percent: return format.percent(c.value);
    }
    // Each enumerator returns inside the switch, so this serves only a Call value outside the
    // enum.
    return {};
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(QsFormatTest, GivesTheTextOfEveryCallAndMode) {
    const std::optional<std::string> none;
    const FormatCase cases[] = {
        // Money: the sign first (U+2212), then "$"; the sign follows the value, not the rounded text.
        {Call::rate, none, -1234.5, false, "\u2212$1,234.50"},
        {Call::total, none, 1234.5, false, "$1,235"},
        {Call::total, none, -0.4, false, "\u2212$0"},
        {Call::rate, none, 0.0, false, "$0.00"},
        {Call::rate, none, -0.0, false, "$0.00"},
        {Call::rate, none, nan, false, "$NaN"},
        {Call::rate, none, -nan, false, "$NaN"},
        {Call::total, none, inf, false, "$\u221E"},
        {Call::rate, none, -inf, false, "\u2212$\u221E"},
        {Call::rate, none, 1234.5678, true, "$1234.5678"},
        {Call::total, none, -1234.0, true, "\u2212$1,234"},
        {Call::rate, none, 1.005, false, "$1.01"},
        // Decimals by unit, halves away from zero on the decimal text.
        {Call::quantity, "hours", 7.25, false, "7.3"},
        {Call::quantity, " Hours ", 2, false, "2.0"},
        {Call::quantity, "m", 1234.5, false, "1,234.50"},
        {Call::quantity, "each", 3.6, false, "4"},
        {Call::quantity, "each", 1234.5, false, "1,235"},
        {Call::quantity, "SETS", 2.5, false, "3"},
        {Call::quantity, "WEE\u212A", 2.5, false, "3"},
        {Call::quantity, "\u212Ag", 2.5, false, "2.50"},
        {Call::quantity, none, 0.125, false, "0.13"},
        {Call::quantity, "m", -1234.5, false, "-1,234.50"},
        {Call::quantity, "each", -0.4, false, "-0"},
        {Call::quantity, "m", nan, false, "NaN"},
        {Call::quantity, "m", -inf, false, "-\u221E"},
        {Call::quantity, "each", 1e21, false, "1,000,000,000,000,000,000,000"},
        // Exact: whole values grouped, the rest to ten decimals and trimmed, ungrouped.
        {Call::quantity, "m", 1234, true, "1,234"},
        {Call::quantity, "m", 1234.5678, true, "1234.5678"},
        {Call::quantity, "m", 0.1 + 0.2, true, "0.3"},
        {Call::quantity, "m", -0.5, true, "-0.5"},
        {Call::quantity, "m", nan, true, "NaN"},
        {Call::quantity, "m", inf, true, "\u221E"},
        // Percent: ten decimals trimmed, so float noise goes.
        {Call::percent, none, 0.125, false, "12.5%"},
        {Call::percent, none, 0.5, false, "50%"},
        {Call::percent, none, 0.07, false, "7%"},
        {Call::percent, none, 1, false, "100%"},
        {Call::percent, none, 0.333, false, "33.3%"},
        {Call::percent, none, -0.25, false, "-25%"},
        {Call::percent, none, 0.5, true, "50%"},
        {Call::percent, none, 1e20, false, "1" + std::string(22, '0') + "%"},
        {Call::percent, none, nan, false, "NaN%"},
        // Units shown.
        {Call::quantityWithUnit, "EA", 3, false, "3 EA"},
        {Call::quantityWithUnit, "sqm", 12, false, "12.00 m\u00B2"},
        {Call::quantityWithUnit, "Sq M", 1, false, "1.00 m\u00B2"},
        {Call::quantityWithUnit, "cu m", 2, false, "2.00 m\u00B3"},
        {Call::quantityWithUnit, "M3", 2, false, "2.00 m\u00B3"},
        {Call::quantityWithUnit, " Lm ", 2, false, "2.00 Lm"},
        {Call::quantityWithUnit, none, 5, false, "5.00"},
        {Call::quantityWithUnit, "   ", 5, false, "5.00"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(run(c), c.expected) << "unit '" << c.unit.value_or("<none>") << "' value " << c.value
                                      << (c.exact ? " exact" : "");
    }
}

TEST(QsFormatTest, HugeValuesPrintEveryDigit) {
    const std::string text = QsFormat().rate(1e300);
    // Stops the test on a wrong start, because size() - 3 below would wrap around on a text
    // shorter than three characters.
    ASSERT_EQ(text.substr(0, 6), "$1,000");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
    // The "$", the 301 digits of 1e300, a comma for each of the 100 full groups after the first
    // digit, and ".00": 405 characters.
    EXPECT_EQ(text.size(), 1 + 301 + 100 + 3);
    // The largest double has 309 digits, hence 308 / 3 = 102 commas, and a quantity has no "$".
    EXPECT_EQ(QsFormat().quantity("m", std::numeric_limits<double>::max()).size(), 309 + 102 + 3);
}

TEST(LineItemQuantityInputTest, ParsesAndValidatesTheTrimmedText) {
    struct Case {
        const char* text;
        // Empty for blank text as well as for bad text, so only validate tells the two apart.
        std::optional<double> parsed;
        // An empty optional means that no error is shown.
        std::optional<std::string> forGroup;
        std::optional<std::string> forItem;
    };
    const std::string invalid = "Enter a valid quantity";
    const std::string notPositive = "Group quantity must be greater than 0";
    // Overflow and underflow differ: "1e999" is invalid, while "1e-400" parses as 0 and then fails
    // only the group rule. Blank text passes both validations.
    const Case cases[] = {
        {"1,000", std::nullopt, invalid, invalid},
        {"Infinity", std::nullopt, invalid, invalid},
        {"NaN", std::nullopt, invalid, invalid},
        {"nan", std::nullopt, invalid, invalid},
        {"0x10", std::nullopt, invalid, invalid},
        {"1e999", std::nullopt, invalid, invalid},
        {"1e", std::nullopt, invalid, invalid},
        {"+-3", std::nullopt, invalid, invalid},
        {"abc", std::nullopt, invalid, invalid},
        {" 12.5 ", 12.5, std::nullopt, std::nullopt},
        {"\u00A012.5\u3000", 12.5, std::nullopt, std::nullopt},
        {"1e3", 1000.0, std::nullopt, std::nullopt},
        {"+3", 3.0, std::nullopt, std::nullopt},
        {".5", std::nullopt, invalid, invalid},
        {"5.", std::nullopt, invalid, invalid},
        {"-.5e2", std::nullopt, invalid, invalid},
        {"0.5", 0.5, std::nullopt, std::nullopt},
        {"-2.5E+1", -25.0, notPositive, std::nullopt},
        {"1e-400", 0.0, notPositive, std::nullopt},
        {"-2", -2.0, notPositive, std::nullopt},
        {"0", 0.0, notPositive, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineItemQuantityInput::parse(c.text), c.parsed) << "'" << c.text << "'";
        // The flag selects the group rule, which adds "greater than 0"; items accept zero and
        // negative quantities.
        EXPECT_EQ(LineItemQuantityInput::validate(c.text, true), c.forGroup) << "group '" << c.text << "'";
        EXPECT_EQ(LineItemQuantityInput::validate(c.text, false), c.forItem) << "item '" << c.text << "'";
    }
}

}  // namespace
