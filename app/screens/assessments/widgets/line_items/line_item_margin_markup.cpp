#include "app/screens/assessments/widgets/line_items/line_item_margin_markup.h"

#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/entry.h>

namespace quillory {

std::string twoDecimalPercent(double value) {
    auto decimal = vondi::DecimalText::fromDouble(value);
    if (!decimal) return "0";
    std::string text = decimal->rounded(2).fixed(2);
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, ".00") == 0) {
        text.resize(text.size() - 3);
    } else if (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::optional<double> readDecimalField(std::string_view text) {
    // A point with no digits on one side (".5", "5.") is still the number typed so far.
    std::string number(vondi::trimWhitespace(text));
    const std::size_t point = number.find('.');
    if (point != std::string::npos) {
        const std::size_t digitsFrom = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
        const bool before = point > digitsFrom;
        const bool after = point + 1 < number.size() && number[point + 1] >= '0' && number[point + 1] <= '9';
        if (!before && !after) return std::nullopt;
        if (!after) number.insert(point + 1, "0");
        if (!before) number.insert(point, "0");
    }
    return LineItemQuantityInput::parse(number);
}

std::optional<double> markupForMargin(double marginPercent) {
    const double m = marginPercent / 100;
    if (1 - m <= 0) return std::nullopt;
    return m / (1 - m) * 100;
}

std::optional<double> marginForMarkup(double markupPercent) {
    const double k = markupPercent / 100;
    if (k < 0) return std::nullopt;
    return k / (1 + k) * 100;
}

MarginMarkupLink::MarginMarkupLink(Gtk::Entry& margin, Gtk::Entry& markup) : margin_(margin), markup_(markup) {
    margin_.signal_changed().connect(sigc::mem_fun(*this, &MarginMarkupLink::onMarginChanged));
    markup_.signal_changed().connect(sigc::mem_fun(*this, &MarginMarkupLink::onMarkupChanged));
}

void MarginMarkupLink::onMarginChanged() {
    if (marginWriteGuard_) return;
    auto value = readDecimalField(margin_.get_text().raw());
    if (!value) return;
    auto markup = markupForMargin(*value);
    if (!markup) return;
    markupWriteGuard_ = true;
    markup_.set_text(twoDecimalPercent(*markup));
    markupWriteGuard_ = false;
}

void MarginMarkupLink::onMarkupChanged() {
    if (markupWriteGuard_) return;
    auto value = readDecimalField(markup_.get_text().raw());
    if (!value) return;
    auto margin = marginForMarkup(*value);
    if (!margin) return;
    marginWriteGuard_ = true;
    margin_.set_text(twoDecimalPercent(*margin));
    marginWriteGuard_ = false;
}

}  // namespace quillory
