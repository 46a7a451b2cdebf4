#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_rules.h"

#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <charconv>

namespace quillory {

std::string quickEditQuantityText(std::optional<double> quantity) {
    if (!quantity) return "";
    // Whole numbers in plain digits however large; a negative zero reads "0".
    char buffer[400];
    const double value = *quantity == 0 ? 0.0 : *quantity;
    const auto written = isWholeNumber(value) ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

QuickEditCommit quickEditCommit(std::string_view text, bool isGroup, std::optional<double> lastValue) {
    QuickEditCommit decision{LineItemQuantityInput::validate(text, isGroup), std::nullopt};
    if (decision.error) return decision;
    const std::optional<double> number = LineItemQuantityInput::parse(text);
    if (number && number != lastValue) decision.send = number;
    return decision;
}

bool quickEditAdoptsHostQuantity(const QuickEditFieldState& field) {
    return !field.focused && !field.saving && !field.hasError &&
           LineItemQuantityInput::parse(field.text) == field.lastValue;
}

}  // namespace quillory
