#pragma once

// What every line-item view shares beyond the outline: finding an item by id
// anywhere in a tree, the money, quantity and percentage texts, and the
// approval summaries.
//
// Money texts here write the currency symbol of the nearest currency scope
// directly before the grouped number, with a hyphen-minus for a negative
// amount ("$-12.00"); QsFormat's texts put the sign first ("−$12.00"). Both
// forms are shown, each where its views use it.

#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/ordered_map.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}
namespace engine {
class Ref;
}
namespace vondi {
struct AppThemeData;
struct BoxDecoration;
class LineItemType;
}  // namespace vondi

namespace quillory {

class LineItemPaintedControl;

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

// The named arguments of LineItemsComponents::buildWarningTag.
struct LineItemWarningTagOptions {
    std::optional<std::string> reviewStatus;
    int warningCount = 1;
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

    // ---- The kit of badges and chips (line_items_components_kit.cpp) ----
    // Each returns a new managed widget drawn with the theme given; the pills
    // are the same ones the grid paints (line_items_kit_pills.h).
    using WarningTagOptions = LineItemWarningTagOptions;
    static Gtk::Widget* buildTypeBadge(const vondi::AppThemeData& theme, const std::optional<std::string>& type);
    // The badge's look, key, tooltip and name, for a row line to paint.
    static LineItemPillEntry typeBadgeEntry(const vondi::AppThemeData& theme, const std::optional<std::string>& type);
    static Gtk::Widget* buildCostBadge(const Gtk::Widget& context, const vondi::AppThemeData& theme, double cost);
    static Gtk::Widget* buildDependencyBadge(const vondi::AppThemeData& theme, int count);
    // Markdown in a hover popover; opened by the pointer or keyboard focus.
    static Gtk::Widget* buildWarningTag(const vondi::AppThemeData& theme, const std::string& warningMessage,
                                        WarningTagOptions options = {});
    // A tag built above brought to another message, as built with it; false for another widget.
    static bool updateWarningTag(Gtk::Widget& tag, const vondi::AppThemeData& theme, const std::string& warningMessage,
                                 WarningTagOptions options = {});
    // The tag as a row line paints it (its look, key and name), and what it does with the pointer and focus there.
    static LineItemPillEntry warningTagEntry(const vondi::AppThemeData& theme, const std::string& warningMessage,
                                             WarningTagOptions options = {});
    static std::unique_ptr<LineItemPaintedControl> warningTagControl(const vondi::AppThemeData& theme,
                                                                     const std::string& warningMessage);
    static Gtk::Widget* buildParentIndicator(const vondi::AppThemeData& theme, int childCount);
    static Gtk::Widget* buildLocationBadge(const std::string& location, const vondi::AppThemeData& theme,
                                           std::optional<vondi::Argb> accentColor = std::nullopt);
    static Gtk::Widget* buildTreeConnector(const vondi::AppThemeData& theme);
    static Gtk::Widget* buildHierarchyIndent(Gtk::Widget* child, int depth);
    // Without context, the fixed red, orange and green.
    static Gtk::Widget* buildConfidenceBar(const vondi::AppThemeData& theme, double score,
                                           const Gtk::Widget* context = nullptr);
    static Gtk::Widget* buildMarginChip(const Gtk::Widget& context, const vondi::AppThemeData& theme,
                                        bool showAsMarkup, double margin);
    // The margin chip as a pill among others one widget paints.
    static LineItemPillEntry marginChipEntry(const vondi::AppThemeData& theme, bool showAsMarkup, double margin);
    static Gtk::Widget* buildInfoChip(std::string_view icon, const std::string& label,
                                      const vondi::AppThemeData& theme, const std::string& value);
    static Gtk::Widget* buildDetailChips(const vondi::LineItem& item, bool showMargin, bool showQuantity,
                                         bool showType, bool showUnit, const vondi::AppThemeData& theme);
    // A tap copies a non-empty uid and, while the label is still shown, tells so in a toast.
    static Gtk::Widget* buildUidLabel(const engine::Ref& ref, const std::string& uid,
                                      const vondi::AppThemeData& theme);
    static std::array<vondi::Argb, 5> depthColors(const Gtk::Widget& context);
    static vondi::Argb depthAccent(const Gtk::Widget& context, int depth);
    static vondi::BoxDecoration depthSurface(const Gtk::Widget& context, int depth);
    static Gtk::Widget* buildCostBreakdownItem(const Gtk::Widget& context, double amount,
                                               const vondi::AppThemeData& theme, vondi::LineItemType type);
    // The item above as a pill's look, key, tooltip and name.
    static LineItemPillEntry costBreakdownItemEntry(const Gtk::Widget& context, double amount,
                                                    const vondi::AppThemeData& theme, vondi::LineItemType type);
    // The pills of the positive amounts, as the strip below paints them.
    static std::vector<LineItemPillEntry> costBreakdownEntries(const Gtk::Widget& context,
                                                             const vondi::OrderedMap<vondi::LineItemType, double>& amounts,
                                                             const vondi::AppThemeData& theme);
    // The positive amounts in one painted strip (a LineItemPillStrip), at most maxWidth wide when given.
    static Gtk::Widget* buildCostBreakdownRow(const Gtk::Widget& context,
                                              const vondi::OrderedMap<vondi::LineItemType, double>& amounts,
                                              const vondi::AppThemeData& theme, int maxWidth = 0);
};

}  // namespace quillory
