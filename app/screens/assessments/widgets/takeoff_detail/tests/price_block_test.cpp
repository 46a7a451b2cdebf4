// The cost block: the worked expression, the price gist and rows, and the
// rate-basis tags.

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/price_block.h"
#include "takeoff_detail_test_support.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::findAllByName;
using testing_support::tap;

// An empty optional leaves the field unset, which the tests keep apart from zero. Discount and
// margin are fractions, so 0.1 reads as 10%, and the fixed unit "m2" is shown as m².
vondi::LineItem priced(std::optional<double> quantity, std::optional<double> price, std::optional<double> discount,
                       std::optional<double> margin) {
    vondi::LineItem item("li-1");
    item.name = "Tiles";
    item.unit = "m2";
    item.quantity = quantity;
    item.unitPrice = price;
    item.discount = discount;
    item.margin = margin;
    return item;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(PriceBlockTest, ExpressionGistAndRows) {
    const QsFormat plain(false);
    {
        // By the expression, 12.5 × 45 = 562.5, less 10% is 506.25, and divided by 0.8 is
        // 632.8125. The margin divides by one minus itself; it is not a markup multiplied on.
        const auto item = priced(12.5, 45, 0.1, 0.2);
        const std::string cost = plain.total(*item.cost());
        EXPECT_EQ(costExpression(item, plain), "12.50 m² × $45.00 × (1 − 10%) ÷ (1 − 20%) = " + cost);
        EXPECT_EQ(costSummary(item, plain), cost);
        EXPECT_TRUE(hasCostLadder(item));
        // A price alone gives a cost ladder but no price block; the cases below show that wastage,
        // a cost source or a material spec brings the block in.
        EXPECT_FALSE(hasPriceBlock(item, {}));
    }
    // A zero discount drops its factor just as an unset one does. 562.5 is shown as $563, and
    // 562.5 ÷ 0.8 = 703.125 as $703, because this format shows totals in whole dollars.
    EXPECT_EQ(costExpression(priced(12.5, 45, 0, std::nullopt), plain), "12.50 m² × $45.00 = $563");
    EXPECT_EQ(costExpression(priced(12.5, 45, std::nullopt, 0.2), plain), "12.50 m² × $45.00 ÷ (1 − 20%) = $703");
    const QsFormat exact(true);
    // The expected parts come from the same formatter, so this pins how they are joined and which
    // unrounded product is totalled, not how many decimals the exact format prints.
    EXPECT_EQ(costExpression(priced(12.125, 45.005, std::nullopt, std::nullopt), exact),
              exact.quantityWithUnit(12.125, "m2") + " × " + exact.rate(45.005) + " = " +
                  exact.total(12.125 * 45.005));

    vondi::LineItemFacts facts;
    facts.wastage = "  5% offcuts ";
    // With no unit price there is nothing to work out: the expression is empty and the gist a
    // dash, yet the wastage fact alone keeps the block, with its text trimmed.
    auto noPrice = priced(12.5, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(hasCostLadder(noPrice));
    EXPECT_TRUE(hasPriceBlock(noPrice, facts));
    EXPECT_EQ(costExpression(noPrice, plain), "");
    EXPECT_EQ(costSummary(noPrice, plain), "—");
    EXPECT_EQ(priceRows(noPrice, facts, plain), (Rows{{"Price used", "—"}, {"Wastage", "5% offcuts"}}));

    // A price per unit stored as text is the gist, before the unit price.
    auto stored = priced(12.5, std::nullopt, std::nullopt, std::nullopt);
    stored.customFieldValues = R"({"price_per_unit":" 12.50 "})";
    EXPECT_EQ(costSummary(stored, plain), "$12.50");

    auto sourced = priced(std::nullopt, 45, std::nullopt, std::nullopt);
    // The source code is turned into title-cased words and joined to the price in the same row,
    // rather than given a row of its own.
    sourced.costSource = "SUBCONTRACTOR_QUOTE";
    EXPECT_TRUE(hasPriceBlock(sourced, {}));
    EXPECT_EQ(priceRows(sourced, {}, plain), (Rows{{"Price used", "$45.00 · Subcontractor Quote"}}));

    auto blankSpec = priced(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // The spec being present is enough for the block, but values that are blank after trimming
    // give no "Specified" row.
    blankSpec.customFieldValues = R"({"material_spec":{"finish":"  ","size":""}})";
    EXPECT_TRUE(hasPriceBlock(blankSpec, {}));
    EXPECT_EQ(priceRows(blankSpec, {}, plain), (Rows{{"Price used", "—"}}));

    auto full = priced(std::nullopt, 45, std::nullopt, std::nullopt);
    // Product and supplier follow the price in that order, and the spec lists its values without
    // their keys. The blanks around "P-9" and "Matt" are trimmed.
    full.customFieldValues = R"({"product_id":" P-9 ","supplier":"Acme","material_spec":{"finish":" Matt ","size":"600"}})";
    EXPECT_EQ(priceRows(full, {}, plain), (Rows{{"Price used", "$45.00 · P-9 · Acme"}, {"Specified", "Matt · 600"}}));
}

class PriceFoldTest : public TakeoffWidgetTest {};

TEST_F(PriceFoldTest, TheFoldHoldsTheFormulaAndFoldsTheRateBasisAfterFour) {
    int opened = 0;
    LineItemTakeoffDetailInputs in;
    in.item = priced(12.5, 45, std::nullopt, std::nullopt);
    // Six lines, one of them blank and dropped, leave five entries numbered 0 to 4. Four show, so
    // number 3 is present and number 4 waits behind the toggle.
    in.facts.rateBasis = "Tiler 2 h\n\n Adhesive \nGrout\nSealer\nTrims";
    in.onOpenResourceWindow = [&] { ++opened; };
    auto& panel = show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    settle();
    auto& fold = dynamic_cast<vondi::DocSection&>(named(panel, "takeoff_detail_fold_cost_li-1"));
    EXPECT_TRUE(has(named(fold, "takeoff_detail_cost"), "takeoff_detail_cost_result"));
    EXPECT_TRUE(has(panel, "takeoff_detail_rate_basis_3"));
    EXPECT_FALSE(has(panel, "takeoff_detail_rate_basis_4"));
    EXPECT_TRUE(has(named(panel, "takeoff_detail_price"), "doc_fold_toggle"));
    tap(named(panel, "takeoff_detail_rate_basis_1"));
    EXPECT_EQ(opened, 1);

    LineItemTakeoffDetailInputs none;
    // The same item id without a price: the fold has to go from a panel that already showed it,
    // not merely be left out of a new one.
    none.item = priced(12.5, std::nullopt, std::nullopt, std::nullopt);
    panel.setInputs(std::move(none));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_fold_cost_li-1"));
}

}  // namespace
