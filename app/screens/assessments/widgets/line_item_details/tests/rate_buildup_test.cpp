// The rate and build-up block: its rows, the lump sum or the strip, the
// notes, the markup preference and the number texts.

#include "app/screens/assessments/widgets/line_item_details/line_item_rate_buildup.h"
#include "app/services/providers/line_item_view_state.h"
#include "line_item_details_fixture.h"
#include "vondi_common/models/line_item.h"

#include <utility>

namespace quillory::details_testing {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Checks the block by its texts: `build()` makes it from item fields and an explanation, `rows()`
// reads its label and value pairs, and the formula strip is compared term by term. A block has to
// be placed before `rows()` is called, because rows that are not mapped are skipped. The markup
// preference lives in the fixture's container, so a value set by `setMarkup()` stays for the later
// cases of the same test.
class RateBuildUpTest : public DetailsBlocksTest {
protected:
    Gtk::Widget* build(const Json& fields, const std::string& explanation = "") {
        auto ctx = context(item("i1", fields));
        // The rate source and the notes reach the block through these parsed records on the
        // context, not through the item's JSON.
        ctx.explanationRecords = parseExplanationRecords(explanation);
        return buildRateAndBuildUp(ctx);
    }
    static Rows rows(Gtk::Widget& block) {
        Rows out;
        for (Gtk::Widget* row : findAllByName(block, "line_item_details_kv_row")) {
            if (!row->get_mapped()) continue;
            // `at(0)` throws if a row lacks its label or its value, so a half-built row cannot
            // pass unnoticed.
            out.emplace_back(labelsNamed(*row, "line_item_details_kv_label").at(0),
                             labelsNamed(*row, "line_item_details_kv_value").at(0));
        }
        return out;
    }
    void setMarkup(bool on) {
        container->read(lineItemShowMarkupProvider.notifier())->setState(on);
        // Lets the work that the change sets off finish before the caller reads a block.
        settleUi();
    }
};

TEST_F(RateBuildUpTest, RowsLumpSumStripAndNotesFollowTheItem) {
    const std::string notes =
        "**Rate source:** company rates 2025\n**Source ref:** Sheet 4\n**Decomposition:** labour and material\n"
        "**Formula:** rate x qty";
    // A cost without a unit price gives a "Lump sum" row; a unit price with a quantity gives the
    // strip; a unit price alone gives neither. The "Rate source" record becomes a row and the
    // other records become notes. A discount of 0 gets no row, and a source that matches no known
    // class is shown as written.
    const struct {
        const char* name;
        Json fields;
        std::string explanation;
        Rows rows;
        bool strip;
        std::vector<std::string> notes;
    } cases[] = {
        {"a cost without unit price",
         Json::object({{"cost", 1200}, {"margin", 0.2}, {"discount", 0.05}}),
         notes,
         {{"Rate source", "Company rates"}, {"Margin", "20%"}, {"Discount", "5%"}, {"Lump sum", "€1,200.00"}},
         false,
         {"Source ref: Sheet 4", "Decomposition: labour and material", "Formula: rate x qty"}},
        {"a unit price without quantity or cost", Json::object({{"unitPrice", 45}, {"unit", "m2"}}), "",
         {{"Rate", "€45.00 / m2"}}, false, {}},
        {"a discount of 0", Json::object({{"unitPrice", 10}, {"quantity", 2}, {"discount", 0}}), "",
         {{"Rate", "€10.00"}}, true, {}},
        {"an unknown rate source", Json::object({{"cost", 5}}), "**Rate source:** Bob's spreadsheet",
         {{"Rate source", "Bob's spreadsheet"}, {"Lump sum", "€5.00"}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Widget* block = build(c.fields, c.explanation);
        ASSERT_NE(block, nullptr);
        place(block);
        EXPECT_EQ(labelsNamed(*block, "line_item_details_heading"), std::vector<std::string>{"Rate & build-up"});
        EXPECT_EQ(rows(*block), c.rows);
        EXPECT_EQ(findByName(*block, "line_item_details_formula_strip") != nullptr, c.strip);
        EXPECT_EQ(labelsNamed(*block, "line_item_details_note"), c.notes);
        if (c.strip) {
            // No discount factor.
            EXPECT_EQ(labelsNamed(*block, "line_item_details_formula_term"),
                      (std::vector<std::string>{"€10.00", "×", "2", "÷", "(1 − 0%)", "=", "€20.00"}));
        }
        content->remove(*block);
        delete block;
    }
    // Price and quantity are both present, so it is the type alone that suppresses the block.
    for (const char* type : {"GROUP", "soq"}) {
        EXPECT_EQ(build(Json::object({{"lineItemType", type}, {"unitPrice", 5}, {"quantity", 1}})), nullptr) << type;
    }
}

TEST_F(RateBuildUpTest, EachRateSourceClassShowsItsLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"Company rates", "Company rates"}, {"user rate card", "Your rates"}, {"from memory", "From memory"},
        {"web search", "Web / public"},     {"unpriced", "Unpriced"},
    };
    // The label comes from the class of the source, not from its text: "user rate card" shows as
    // "Your rates".
    for (const auto& [source, label] : cases) {
        SCOPED_TRACE(source);
        Gtk::Widget* block = build(Json::object({{"cost", 1}}), std::string("**Rate source:** ") + source);
        place(block);
        EXPECT_EQ(rows(*block).at(0), (std::pair<std::string, std::string>{"Rate source", label}));
        content->remove(*block);
        delete block;
    }
}

TEST_F(RateBuildUpTest, TheStripMultipliesFromRateToCostAndAlwaysDividesByTheMargin) {
    auto& block =
        place(build(Json::object({{"unitPrice", 45}, {"quantity", 12.5}, {"unit", "m2"}, {"discount", 0.1}, {"margin", 0.2}})));
    // 45 × 12.5 = 562.50, less 10% is 506.25, and divided by 0.8 is 632.8125, shown as €632.81.
    // The margin is a share of the selling price, so it divides where the discount multiplies.
    const std::vector<std::string> expected{"€45.00", "×", "12.50 m2", "×", "(1 − 10%)", "÷", "(1 − 20%)", "=",
                                            "€632.81"};
    EXPECT_EQ(labelsNamed(block, "line_item_details_formula_term"), expected);

    // With neither discount nor margin set, the discount factor is left out but the divisor stays
    // as "(1 − 0%)". The markup preference must not change the strip.
    for (bool markup : {false, true}) {
        SCOPED_TRACE(markup);
        setMarkup(markup);
        Gtk::Widget* unset = build(Json::object({{"unitPrice", 3}, {"quantity", 1}}));
        place(unset);
        EXPECT_EQ(labelsNamed(*unset, "line_item_details_formula_term"),
                  (std::vector<std::string>{"€3.00", "×", "1", "÷", "(1 − 0%)", "=", "€3.00"}));
        content->remove(*unset);
        delete unset;
    }
}

TEST_F(RateBuildUpTest, TheMarkupPreferenceSwitchesTheRowAndRebuilds) {
    // Markup is margin / (1 − margin): 0.25 / 0.75 gives 33.3%. A margin of 1 would divide by
    // zero, and the row shows 0% instead.
    const struct {
        double margin;
        bool markup;
        std::pair<std::string, std::string> row;
    } cases[] = {
        {1, true, {"Markup", "0%"}},
        {0.25, true, {"Markup", "33.3%"}},
        {0.25, false, {"Margin", "25%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        setMarkup(c.markup);
        Gtk::Widget* block = build(Json::object({{"cost", 10}, {"margin", c.margin}}));
        place(block);
        EXPECT_EQ(rows(*block).at(0), c.row);
        content->remove(*block);
        delete block;
    }
    // Starts from off, so that switching it on below is a real change for the placed block to
    // react to.
    setMarkup(false);
    auto& block = dynamic_cast<LineItemRateBuildUp&>(place(build(Json::object({{"cost", 10}, {"margin", 0.25}}))));
    const int builds = block.builds();
    setMarkup(true);
    // One change must cause exactly one rebuild, in the same block. The count is compared with the
    // earlier one, so it does not matter how many builds the placing took.
    EXPECT_EQ(block.builds(), builds + 1);
    EXPECT_EQ(rows(block).at(0), (std::pair<std::string, std::string>{"Markup", "33.3%"}));
}

TEST(RateTexts, PercentAndQuantityTexts) {
    // At most one decimal, and none when it would be zero: 0.1234 is 12.34 percent and reads
    // "12.3", while 0.2 reads "20".
    const std::pair<double, const char*> percents[] = {{0.2, "20"}, {0.125, "12.5"}, {0.1234, "12.3"}, {0, "0"}};
    for (const auto& [value, text] : percents) EXPECT_EQ(fmtPercent(value), text) << value;
    // Rounding to two decimals comes before the test for a whole number, so 1.004 and 0.999 both
    // read "1". Halves round away from zero on both sides (2.125 and -2.125), -0.001 loses its
    // minus sign, and 1e17 is written out in digits without an exponent.
    const std::pair<double, const char*> quantities[] = {
        {3, "3"}, {2.5, "2.50"}, {1.004, "1"}, {2.125, "2.13"}, {-2.125, "-2.13"}, {0.999, "1"},
        {-0.001, "0"}, {1e17, "100000000000000000"}};
    for (const auto& [value, text] : quantities) EXPECT_EQ(fmtQty(value), text) << value;
}

}  // namespace
}  // namespace quillory::details_testing
