#pragma once

// How an item's price is made up: the rate, its source, the margin or markup
// and the discount, then a lump sum or the strip from rate to cost, and the
// notes of the cost explanation.

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <string>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// x × 100 with one decimal, without a trailing ".0": 0.125 gives "12.5".
std::string fmtPercent(double fraction);
// Two decimals, halves away from zero; a whole result has none: "3", "2.50".
std::string fmtQty(double quantity);
// GROUP and SOQ items, by their upper-cased type.
bool isContainerItem(const vondi::LineItem& item);
// Not a container, and with a unit price or a cost.
bool showRateSection(const vondi::LineItem& item);
// A muted label taking the free width and its right-aligned value on one baseline.
Gtk::Widget* kvRow(const vondi::AppThemeData& theme, const std::string& label, const std::string& value,
                   bool bold = false);
// The terms from rate to cost; money in the currency scope above moneyContext.
Gtk::Widget* buildFormulaStrip(const Gtk::Widget& moneyContext, const vondi::AppThemeData& theme,
                               const vondi::LineItem& item);

// The block; it follows the markup preference and builds again when it flips.
class LineItemRateBuildUp : public engine::ui::View<Gtk::Box> {
public:
    LineItemRateBuildUp(engine::Ref ref, LineItemDetailsContext context);
    ~LineItemRateBuildUp() override;

    int builds() const { return builds_; }

private:
    void onMount() override;
    void rebuild(bool showMarkup);

    LineItemDetailsContext context_;
    Gtk::Widget* content_ = nullptr;
    int builds_ = 0;
};

// Null when the item shows no rate section.
Gtk::Widget* buildRateAndBuildUp(const LineItemDetailsContext& context);

}  // namespace quillory
