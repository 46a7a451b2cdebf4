#pragma once

// What every line-item view shares beyond the outline: finding an item by id
// anywhere in a tree, the money, quantity and percentage texts, and the
// approval summaries.
//
// Money texts here write the currency symbol of the nearest currency scope
// directly before the grouped number, with a hyphen-minus for a negative
// amount ("$-12.00"); QsFormat's texts put the sign first ("−$12.00"). Both
// forms are shown, each where its views use it.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// What costText needs of a text style: its font size, when it has one.
struct CostTextStyle {
    std::optional<double> fontSize;
};

// One run of a cost text; a run without a size inherits the element's style.
struct CostTextSpan {
    std::string text;
    std::optional<double> fontSize;
};

// A cost as three runs: the currency symbol, the whole part ("1,234") and
// the decimal part (".50") in a smaller size.
struct CostText {
    std::vector<CostTextSpan> spans;
    std::optional<CostTextStyle> style;
    std::optional<int> maxLines;
    bool ellipsize = false;
};

class LineItemsComponents {
public:
    // The first item with that id in the child trees (pre-order); only when
    // none has it, the first reached through dependency lists, those of
    // descendants included. An object already searched is not searched again,
    // so a tree linked into its own dependencies is searched to the end.
    static vondi::LineItemPtr findLineItemByUid(const std::vector<vondi::LineItemPtr>& items, const std::string& uid);

    // "1,234.50": groups, exactly two decimals, "-" first for a negative value.
    static std::string formatCost(double value);
    // The symbol directly followed by formatCost: "$-12.00".
    static std::string formatMoney(std::string_view currencySymbol, double value);
    // The same with the symbol of the currency scope around context ("$" without one).
    static std::string formatMoney(const Gtk::Widget& context, double value);
    // The decimal run is at 0.75 of the style's size (14 when it has none);
    // without a style every run inherits.
    static CostText costText(std::string_view currencySymbol, const std::optional<CostTextStyle>& style, double value,
                             std::optional<int> maxLines = std::nullopt, bool ellipsize = false);
    static CostText costText(const Gtk::Widget& context, const std::optional<CostTextStyle>& style, double value,
                             std::optional<int> maxLines = std::nullopt, bool ellipsize = false);

    // "3", "2.50 m2"; a package size such as "20kg" gives "3 x 20kg".
    static std::string formatQuantityWithUnit(const std::optional<std::string>& unit, double quantity);
    // "20.0%"; no rate counts as 0.
    static std::string formatRatePercentage(std::optional<double> rate);
    // The margin (a fraction of the selling price) as a compact percentage,
    // or as a markup on cost: "25%" for 0.2; "N/A" for a margin of 100 % or more.
    static std::string compactMarginValue(bool showAsMarkup, double margin);
    // "Margin 12.5%", "Markup 25%", "Markup N/A".
    static std::string marginLabel(bool showAsMarkup, double margin);

    // From the item's last approval: "Approved", "Approved by <name>", with
    // " · " and the local date when known; none when it has no approval.
    static std::optional<std::string> approvalSummary(const vondi::LineItem& item);
    // The given items' approvers (not their descendants'), each named once in
    // first-seen order; none when no item is approved.
    static std::optional<std::string> groupApprovalSummary(const std::vector<vondi::LineItemPtr>& items);
};

}  // namespace quillory
