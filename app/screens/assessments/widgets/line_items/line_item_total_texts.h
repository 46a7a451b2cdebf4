#pragma once

// The texts of the totals strip under a line-item list, worked out without a
// display.

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class LineItemTotalBarStyle { full, compact };

struct LineItemTotalBarInputs {
    int itemCount = 0;
    // Before tax.
    double total = 0;
    // A fraction (0.15 for 15 %); none means no tax texts at all.
    std::optional<double> taxRate;
    std::string taxName = "TAX";
    // None or not positive: no pre-margin figure.
    std::optional<double> costBeforeMargin;
    bool showPreMarginCost = false;
    bool showMarkup = false;
    LineItemTotalBarStyle style = LineItemTotalBarStyle::full;
};

struct LineItemTotalTexts {
    // "<n> items", in both forms.
    std::string count;
    // "Margin 20%" or "Markup 25%" when there is a margin.
    std::optional<std::string> marginLabel;
    // The full form's caption: count, then " · " and the margin label when there is one.
    std::string caption;
    // "ex. <tax name>" before the total when there is a tax rate.
    std::optional<std::string> exTax;
    // "inc. <tax name> <gross>" and "Before margin <cost>" joined by " · "; none when neither applies.
    std::optional<std::string> secondLine;
};

LineItemTotalTexts lineItemTotalTexts(const LineItemTotalBarInputs& inputs, std::string_view currencySymbol);

}  // namespace quillory
