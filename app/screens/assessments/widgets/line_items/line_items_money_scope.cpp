// The money texts that read the currency scope of the widget tree; kept apart
// so the pure texts link without the widget library.
#include "app/screens/assessments/widgets/line_items/line_items_components.h"

#include "vondi_common/widgets/currency_scope.h"

namespace quillory {

std::string LineItemsComponents::formatMoney(const Gtk::Widget& context, double value) {
    return formatMoney(vondi::currencySymbol(context), value);
}

CostText LineItemsComponents::costText(const Gtk::Widget& context, const std::optional<CostTextStyle>& style,
                                       double value, std::optional<int> maxLines, bool ellipsize) {
    return costText(vondi::currencySymbol(context), style, value, maxLines, ellipsize);
}

}  // namespace quillory
