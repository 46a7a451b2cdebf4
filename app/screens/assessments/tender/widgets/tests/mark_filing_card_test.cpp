// The mark filing card's picker rows, its texts and its preview lines.
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

vondi::LineItemPtr pickerItem(const std::string& id, std::optional<std::string> name,
                            std::vector<vondi::LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>();
    item->id = id;
    item->name = std::move(name);
    item->childLineItems = std::move(children);
    return item;
}

// Walls (group: Brick, Block) then Roofing (group: Tiles (group: Ridge)) then a nameless top-level leaf.
std::vector<vondi::LineItemPtr> tree() {
    return {pickerItem("walls", "Walls", {pickerItem("brick", "Brick"), pickerItem("block", "Block")}),
            pickerItem("roof", "Roofing", {pickerItem("tiles", "Tiles", {pickerItem("ridge", "Ridge Cap")})}),
            pickerItem("odd", std::nullopt)};
}

std::vector<std::string> ids(const std::vector<MarkFilingPickRow>& rows, const std::vector<std::size_t>& picked) {
    std::vector<std::string> out;
    for (std::size_t index : picked) out.push_back(rows[index].item->id);
    return out;
}

TEST(MarkFilingPicker, LinkedSubtreesComeFirstAndKeepTheirDepth) {
    const auto rows = flattenMarkFilingRows(tree(), {"tiles"});
    std::vector<std::string> order;
    std::vector<int> depths;
    std::vector<bool> linked;
    for (const auto& row : rows) {
        order.push_back(row.item->id);
        depths.push_back(row.depth);
        linked.push_back(row.linked);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"tiles", "ridge", "walls", "brick", "block", "roof", "odd"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 0, 1, 1, 0, 0}));
    EXPECT_EQ(linked, (std::vector<bool>{true, true, false, false, false, false, false}));
}

TEST(MarkFilingPicker, EachModeAndQueryListsItsRows) {
    const auto rows = flattenMarkFilingRows(tree(), {});
    struct Case {
        MarkFilingMode mode;
        const char* search;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {MarkFilingMode::likeSibling, "", {"walls", "roof", "tiles"}},
        {MarkFilingMode::intoItem, "", {"brick", "block", "ridge", "odd"}},
        {MarkFilingMode::newItem, "", {"walls", "roof", "tiles", "odd"}},
        {MarkFilingMode::intoItem, "  rIDGE ", {"ridge"}},
        {MarkFilingMode::intoItem, "b", {"brick", "block"}},
        // A nameless item never matches a query, not even by its id.
        {MarkFilingMode::intoItem, "odd", {}},
        {MarkFilingMode::likeSibling, "brick", {}},
        {MarkFilingMode::newItem, "   ", {"walls", "roof", "tiles", "odd"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(rows, markFilingPickerRows(rows, c.mode, c.search)), c.listed)
            << MarkFilingMode(c.mode).wireText() << " '" << c.search << "'";
    }
}

TEST(MarkFilingPicker, TheThreeEmptyTexts) {
    const auto rows = flattenMarkFilingRows(tree(), {});
    EXPECT_EQ(markFilingPickerEmptyText({}, ""), "This job has no line items yet.");
    EXPECT_EQ(markFilingPickerEmptyText(rows, " Zinc "), "Nothing matches \" Zinc \".");
    EXPECT_EQ(markFilingPickerEmptyText(rows, ""), "Nothing on this job can be picked this way.");
}

TEST(MarkFilingTexts, TitleUnitAndHints) {
    EXPECT_EQ(markFilingTitle("Bedroom 2", std::nullopt), "File Bedroom 2");
    EXPECT_EQ(markFilingTitle("Bedroom 2", MarkReading{12.5, "m2"}), "File Bedroom 2 · 12.50 m2");
    EXPECT_EQ(markFilingDefaultUnit(MarkReading{3, "m2"}), "m2");
    EXPECT_EQ(markFilingDefaultUnit(MarkReading{3, "mm"}), "m");
    EXPECT_EQ(markFilingDefaultUnit(std::nullopt), "m");
    EXPECT_EQ(markFilingModeHint(MarkFilingMode::likeSibling), "A new group beside this one, its rows worked over this mark.");
    EXPECT_EQ(markFilingModeHint(MarkFilingMode::intoItem), "This mark prices the item.");
    EXPECT_EQ(markFilingModeHint(MarkFilingMode::newItem), "A new item under the heading, priced off this mark.");
    EXPECT_EQ(markFilingSearchHint(MarkFilingMode::likeSibling), "Search groups...");
    EXPECT_EQ(markFilingSearchHint(MarkFilingMode::intoItem), "Search items...");
    EXPECT_EQ(markFilingSearchHint(MarkFilingMode::newItem), "Search headings...");
    EXPECT_EQ(markFilingPreviewHint(MarkFilingMode::likeSibling), "Pick the group this mark is like.");
    EXPECT_EQ(markFilingPreviewHint(MarkFilingMode::intoItem), "Pick the item this mark prices.");
    EXPECT_EQ(markFilingPreviewHint(MarkFilingMode::newItem), "Name the item and pick the heading it goes under.");
}

TEST(MarkFilingTexts, PreviewLinesFromAReply) {
    const auto preview = MarkFilingResult::fromJson(vondi::Json::parse(R"({
        "rows": [
          {"lineItemName": "Plaster", "item": "Plaster", "unit": "m2", "value": 12.5, "formula": "L * H",
           "pending": "height from section", "heightWritten": ["2.7", "3.0"]},
          {"lineItemName": "Paint", "item": "Paint", "unit": "m2"}
        ],
        "removed": [{"item": "Skirting", "value": 3, "unit": "m", "lineItemNames": ["Trim", "Base"]},
                    {"item": "Cornice", "value": 1.5, "unit": "m"}],
        "notes": ["Heights read off section A."]
    })"));
    const auto lines = markFilingPreviewLines(preview);
    EXPECT_EQ(lines.rows, (std::vector<std::string>{"Plaster: 12.50 m2  = L * H  (height from section)", "Paint: — m2"}));
    EXPECT_EQ(lines.heights,
              (std::vector<std::string>{"Plaster keeps the height written into its formula (2.7, 3.0)."}));
    EXPECT_EQ(lines.removed, (std::vector<std::string>{"Skirting: 3.00 m from Trim, Base", "Cornice: 1.50 m"}));
    EXPECT_EQ(lines.notes, (std::vector<std::string>{"Heights read off section A."}));
}

TEST(MarkFilingChoice, TheTargetGoesWhereTheModeSendsItAndKindsBringTheirPlacement) {
    const auto rows = flattenMarkFilingRows(tree(), {});
    MarkFilingChoices choices;
    EXPECT_EQ(markFilingTargetName(choices, rows), "");
    choices.targetId = "walls";
    choices.thicknessMm = 120;
    MarkFiling expected;
    expected.mode = MarkFilingMode::likeSibling;
    expected.siblingId = "walls";
    expected.width = 120;
    EXPECT_EQ(markFilingChoice(choices).toJson().dump(), expected.toJson().dump());
    EXPECT_EQ(markFilingTargetName(choices, rows), "Walls");

    choices.chooseMode(MarkFilingMode::intoItem);
    EXPECT_EQ(choices.targetId, std::nullopt);
    choices.targetId = "odd";
    EXPECT_EQ(markFilingChoice(choices).lineItemId, "odd");
    EXPECT_EQ(markFilingChoice(choices).siblingId, std::nullopt);
    EXPECT_EQ(markFilingTargetName(choices, rows), "odd") << "a nameless item goes by its id";

    choices.chooseKind(MarkKind::wall);
    EXPECT_EQ(choices.placement, MarkKind(MarkKind::wall).defaultPlacement());
    choices.placement = MarkPlacement::edge;
    EXPECT_EQ(markFilingChoice(choices).placement, MarkPlacement::edge);
    choices.chooseKind(std::nullopt);
    EXPECT_EQ(choices.kind, std::nullopt);
    EXPECT_EQ(choices.placement, std::nullopt);

    choices.chooseMode(MarkFilingMode::newItem);
    choices.targetId = "roof";
    choices.newName = "  Fascia ";
    choices.newUnit = "m";
    const MarkFiling filing = markFilingChoice(choices);
    EXPECT_EQ(filing.parentId, "roof");
    EXPECT_EQ(filing.name, "Fascia");
    EXPECT_EQ(filing.unit, "m");
    EXPECT_EQ(filing.lineItemId, std::nullopt);
    EXPECT_EQ(markFilingTargetName(choices, rows), "Fascia");
}

}  // namespace
