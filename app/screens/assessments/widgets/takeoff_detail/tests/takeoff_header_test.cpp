// The header's figures and tags: tiles, captions, confidence, the set tag,
// grounding, open questions, the lump-sum notice and the highlights.

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_header.h"
#include "takeoff_detail_test_support.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::tap;

TEST(TakeoffHeaderTextTest, ConfidenceSetTagAndLumpSum) {
    // 0.875 is read as a fraction and rounds from 87.5 to 88, while 87 is read as a percentage
    // already. The value 1 falls on the fraction side and gives 100, not 1.
    EXPECT_EQ(takeoffConfidencePercent(0.875), 88);
    EXPECT_EQ(takeoffConfidencePercent(87), 87);
    EXPECT_EQ(takeoffConfidencePercent(1), 100);
    // Converting NaN or infinity to an integer is undefined in C++, so these scores must give no
    // percentage at all.
    EXPECT_EQ(takeoffConfidencePercent(NAN), std::nullopt);
    EXPECT_EQ(takeoffConfidencePercent(INFINITY), std::nullopt);
    // A score no whole number can hold gives no tag either.
    EXPECT_EQ(takeoffConfidencePercent(1e300), std::nullopt);
    EXPECT_EQ(takeoffConfidencePercent(-1e300), std::nullopt);

    vondi::LineItem item("li");
    item.unit = "m2";
    vondi::MaterialUsage usage;
    // The same item and usage are changed step by step from here, so each expectation rests on the
    // state the earlier ones left. Without a set value there is no tag.
    EXPECT_EQ(takeoffSetTagLabel(item, usage, QsFormat(false)), std::nullopt);
    usage.set = 12;
    EXPECT_EQ(takeoffSetTagLabel(item, usage, QsFormat(false)), "To buy set");
    usage.drifted = true;
    // The drift suffix shows the value calculated when the set was made, not the set value 12:
    // 10.5 is written with two decimals and m2 as m².
    usage.calculatedAtSet = 10.5;
    EXPECT_EQ(takeoffSetTagLabel(item, usage, QsFormat(false)), "To buy set · calc. was 10.50 m²");
    item.lineItemType = "LABOUR";
    // Clearing drifted alone removes the suffix, although calculatedAtSet still holds 10.5. The
    // new item type changes the wording from buying to hours.
    usage.drifted = false;
    EXPECT_EQ(takeoffSetTagLabel(item, usage, QsFormat(false)), "Hours set");

    vondi::LineItemFinding finding("LUMP_SUM_NOT_SPLIT");
    // With madeOf empty the title stays general; once filled, its codes are turned into words and
    // joined in their given order.
    EXPECT_EQ(lumpSumTitle(finding), "Made up of more than one resource.");
    finding.madeOf = {"MATERIAL", "LABOUR"};
    EXPECT_EQ(lumpSumTitle(finding), "Made up of: Material, Labour.");
    EXPECT_EQ(lumpSumText(finding), "Not enough information to split this row by resource.");
    // A note replaces the stock sentence and loses its outer spaces.
    finding.note = "  Supplier quote covers both. ";
    EXPECT_EQ(lumpSumText(finding), "Supplier quote covers both.");
}

// Builds the whole detail panel, since the header's parts are found by name inside it. The panel
// is managed, so it lives until TearDown destroys the window, and the reference from build holds
// for the whole test body.
class TakeoffHeaderTest : public TakeoffWidgetTest {
protected:
    // Taken by value, so a test that passes its inputs as an lvalue keeps its own copy to alter
    // and hand to setInputs later.
    LineItemTakeoffDetail& build(LineItemTakeoffDetailInputs in) {
        return show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    }
    static std::vector<std::string> tagTexts(Gtk::Widget& panel) {
        std::vector<std::string> out;
        // Counts up from tag 0 and stops at the first missing name, so tags must be numbered
        // without gaps: with 0, 1 and 3 present only two texts would come back. No tag 0 gives an
        // empty list.
        for (int i = 0; has(panel, "takeoff_detail_tag_" + std::to_string(i)); ++i) {
            out.push_back(dynamic_cast<vondi::DocTag&>(named(panel, "takeoff_detail_tag_" + std::to_string(i)))
                              .label()
                              .visibleText());
        }
        return out;
    }
};

// Fills in nearly everything the header can show, then swaps in almost empty inputs on the same
// panel, so both the showing and the removal of each part are covered.
TEST_F(TakeoffHeaderTest, TilesTagsAndTheLumpSumNotice) {
    int edits = 0;
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-1");
    in.item.name = "Tiles";
    in.item.lineItemType = "MATERIAL";
    in.item.unit = "m2";
    in.item.quantity = 12.5;
    in.item.unitPrice = 40;
    in.item.margin = 0.25;
    in.item.confidenceScore = 0.875;
    in.item.qtyGrounding = "grounded";
    in.item.costGrounding = "assumed";
    vondi::LineItemFinding lump("LUMP_SUM_NOT_SPLIT");
    lump.madeOf = {"MATERIAL", "LABOUR"};
    in.item.findings = {lump};
    in.modifiedByLabel = "Sam";
    AssessmentTodo open;
    open.task = std::make_shared<vondi::LineItem>("t1");
    in.todos = {open};
    vondi::MaterialUsage usage;
    usage.set = 14;
    usage.drifted = true;
    usage.calculatedAtSet = 12.5;
    in.resourceUsage = usage;
    in.onEditQuantity = [&] { ++edits; };
    auto& panel = build(in);
    settle();
    EXPECT_EQ(dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_modified_by")).visibleText(),
              "Last modified by Sam");
    EXPECT_TRUE(has(panel, "takeoff_detail_total"));
    EXPECT_TRUE(has(panel, "takeoff_detail_quantity_value"));
    EXPECT_EQ(tagTexts(panel), (std::vector<std::string>{"Material", "Quantity grounded", "Price assumed",
                                                          "1 open question", "Confidence 88%",
                                                          "To buy set · calc. was 12.50 m²"}));
    // Tags 1 and 2 are the quantity and price tags in the list just checked, so a new tag placed
    // ahead of them would shift these names too.
    EXPECT_EQ(dynamic_cast<vondi::DocTag&>(named(panel, "takeoff_detail_tag_1")).foreground(),
              lineItemGroundingColor(theme(), LineItemGroundingBand::grounded));
    EXPECT_EQ(dynamic_cast<vondi::DocTag&>(named(panel, "takeoff_detail_tag_2")).foreground(),
              lineItemGroundingColor(theme(), LineItemGroundingBand::assumed));
    auto& notice = dynamic_cast<vondi::DocCallout&>(named(panel, "takeoff_detail_lump_notice"));
    EXPECT_EQ(notice.title()->visibleText(), "Made up of: Material, Labour.");
    // The button exists because onEditQuantity was given; the counter shows that one tap calls it
    // exactly once.
    tap(named(panel, "takeoff_detail_edit_quantity"));
    EXPECT_EQ(edits, 1);

    // Read-only, nothing priced, two open questions.
    LineItemTakeoffDetailInputs bare;
    bare.item = vondi::LineItem("li-2");
    bare.todos = {open, open};
    // Updates the existing panel rather than building another, so the checks below prove that
    // parts shown for the first inputs are taken away: no figures means no metrics, no callback no
    // edit button, no finding no notice.
    panel.setInputs(std::move(bare));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_metrics"));
    EXPECT_FALSE(has(panel, "takeoff_detail_edit_quantity"));
    EXPECT_FALSE(has(panel, "takeoff_detail_lump_notice"));
    EXPECT_TRUE(has(panel, "takeoff_detail_exact"));
    EXPECT_EQ(tagTexts(panel), (std::vector<std::string>{"2 open questions"}));
}

TEST_F(TakeoffHeaderTest, TheRateCaptionNeedsAMargin) {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-1");
    in.item.quantity = 2;
    in.item.unitPrice = 40;
    // A margin of 0 is present but must add no caption; the later 0.25 is written as 25%.
    in.item.margin = 0;
    auto& panel = build(in);
    settle();
    const auto texts = [&](Gtk::Widget& root) {
        std::vector<std::string> out;
        // A std::function because a lambda cannot call itself by name. The walk goes depth first
        // and gathers both DocText and plain labels, as a caption may be either.
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* t = dynamic_cast<vondi::DocText*>(&w)) out.push_back(t->visibleText());
            if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children()) walk(*child);
        };
        walk(root);
        return out;
    };
    auto contains = [](const std::vector<std::string>& all, const std::string& text) {
        // Compares whole strings, so a caption must be a text of its own and not part of a longer
        // one.
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    EXPECT_FALSE(contains(texts(named(panel, "takeoff_detail_metrics")), "+ 25% margin"));
    in.item.margin = 0.25;
    vondi::LineItemLastChange change;
    change.before = 1;
    change.after = 2;
    in.item.lastChange = change;
    panel.setInputs(in);
    settle();
    // The metrics box is looked up afresh after setInputs, so the check does not depend on the
    // earlier widget having survived the update.
    EXPECT_TRUE(contains(texts(named(panel, "takeoff_detail_metrics")), "+ 25% margin"));
    EXPECT_TRUE(contains(texts(named(panel, "takeoff_detail_metrics")), "ex GST"));
}

}  // namespace
