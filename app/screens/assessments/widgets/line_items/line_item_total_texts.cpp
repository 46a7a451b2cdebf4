#include "app/screens/assessments/widgets/line_items/line_item_total_texts.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"

namespace quillory {

LineItemTotalTexts lineItemTotalTexts(const LineItemTotalBarInputs& in, std::string_view currencySymbol) {
    LineItemTotalTexts out;
    // The word stays plural for every count.
    out.count = std::to_string(in.itemCount) + " items";
    if (const auto margin = vondi::LineItem::aggregateMargin(in.costBeforeMargin, in.total)) {
        out.marginLabel = LineItemsComponents::marginLabel(in.showMarkup, *margin);
    }
    out.caption = out.marginLabel ? out.count + " · " + *out.marginLabel : out.count;

    std::string second;
    const auto join = [&second](const std::string& part) { second += second.empty() ? part : " · " + part; };
    if (in.taxRate) {
        out.exTax = "ex. " + in.taxName;
        join("inc. " + in.taxName + " " + LineItemsComponents::formatMoney(currencySymbol, in.total * (1 + *in.taxRate)));
    }
    if (in.showPreMarginCost && in.costBeforeMargin && *in.costBeforeMargin > 0) {
        join(std::string(in.showMarkup ? "Before markup" : "Before margin") + " " +
             LineItemsComponents::formatMoney(currencySymbol, *in.costBeforeMargin));
    }
    if (!second.empty()) out.secondLine = std::move(second);
    return out;
}

}  // namespace quillory
