// The least hierarchical list over a loaded estimate: flattening, the two
// display modes, the outline rail, the totals section and an inline edit
// that goes through the tender controller.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_layout.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "engine/ui/data_grid/data_grid.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

class HierarchicalListTest : public PanelTest {
protected:
    // Another program's window taking the shared display's focus would commit an open editor.
    testing_support::DisplayFocusChangesIgnored focusChanges;
    HierarchicalLineItemsList* list = nullptr;

    HierarchicalLineItemsListInputs inputs() {
        HierarchicalLineItemsListInputs in;
        in.items = roots();
        in.assessmentId = kId;
        in.onUpdate = tenderLineItemUpdate(screenRef(), kId);
        return in;
    }
    HierarchicalLineItemsList& showList(HierarchicalLineItemsListInputs in) {
        list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), std::move(in)));
        return show(list);
    }
    // The rail arrives a frame after the rows and moves them over: clicks wait for it.
    void awaitRail() {
        ASSERT_TRUE(pumpUntil([&] { return list->rail() != nullptr; }));
        pumpUntilIdle();
    }
    // Roots without children, named by index, in index order.
    static std::vector<vondi::LineItemPtr> looseItems(const std::string& prefix, int count) {
        std::vector<vondi::LineItemPtr> items;
        for (int i = 0; i < count; ++i) {
            auto line = std::make_shared<vondi::LineItem>(prefix + std::to_string(i));
            line->name = "Item " + std::to_string(i);
            line->orderKey = i;
            items.push_back(line);
        }
        return items;
    }
    // A group "g" of children "c0"... before loose roots "m0"...: opening it pushes the roots out of view.
    static std::vector<vondi::LineItemPtr> groupBeforeRoots(int children, int roots) {
        std::vector<vondi::LineItemPtr> items = looseItems("m", roots);
        auto group = std::make_shared<vondi::LineItem>("g");
        group->name = "Group";
        group->lineItemType = "GROUP";
        group->orderKey = -1;
        group->childLineItems = looseItems("c", children);
        items.insert(items.begin(), group);
        return items;
    }
    engine::ui::DataGrid& grid() { return *list->grid()->grid(); }
    int rowIndex(const std::string& rowId) {
        const auto& rows = grid().stateManager().rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->id == rowId) return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_F(HierarchicalListTest, FlattensTheVisibleTreeInDisplayOrder) {
    const auto all = expandableLineItemIds(roots());
    const struct {
        const char* what;
        std::unordered_set<std::string> expanded;
        std::vector<std::string> rows;
    } cases[] = {
        {"everything open",
         all,
         {"g-walls", "g-frame", "li-nogs", "li-studs", "li-lining", "li-lining:dependencies", "d-glue (dependency)",
          "d-screws (dependency)", "g-site", "li-skip"}},
        {"the lining closed", {"g-walls", "g-frame", "g-site"},
         {"g-walls", "g-frame", "li-nogs", "li-studs", "li-lining", "g-site", "li-skip"}},
        {"walls closed", {"g-frame", "li-lining", "g-site"}, {"g-walls", "g-site", "li-skip"}},
        {"nothing open", {}, {"g-walls", "g-site"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = flattenVisibleLineItems(roots(), c.expanded);
        EXPECT_EQ(rowIds(rows), c.rows);
        for (const auto& row : rows) {
            if (row.item->id == "li-lining") EXPECT_EQ(row.depth, 1) << "the banner stays at its item's level";
            if (row.isDependency) EXPECT_EQ(row.depth, 2);
        }
    }
    EXPECT_EQ(all, (std::unordered_set<std::string>{"g-walls", "g-frame", "li-lining", "g-site"}));
    EXPECT_EQ(countedLineItems(roots()), 4) << "groups and dependencies are not counted";

    // The list opens down to the last layer of groups: walls holds a group with items.
    setMode(LineItemDisplayMode::table);
    showList(inputs());
    const std::vector<std::string> first{"g-walls", "g-frame", "li-lining", "g-site"};
    EXPECT_EQ(rowIds(list->rows()), first);
    // The grid's expand zone opens the lining's dependencies.
    awaitRail();
    std::optional<engine::ui::DataGridZone> zone;
    for (auto& z : grid().zonesOf(rowIndex("li-lining"), "name")) {
        if (z.name == "line_item_expand_li-lining") zone = z;
    }
    ASSERT_TRUE(zone);
    testing_support::InputDriver input(*window);
    input.click(input.at(grid().body(), zone->rect.x + zone->rect.width / 2, zone->rect.y + zone->rect.height / 2));
    ASSERT_TRUE(pumpUntil([&] { return rowIndex("li-lining:dependencies") >= 0; })) << "the grid follows";
    EXPECT_EQ(grid().paintedText(rowIndex("li-lining:dependencies"), "name"), "Dependencies (2)");
    for (const char* field : {"quantity", "unit", "unitPrice", "margin", "cost"}) {
        EXPECT_EQ(grid().paintedText(rowIndex("li-lining:dependencies"), field),
                  grid().paintedText(rowIndex("li-lining"), field))
            << "the header's cells carry its owner's values";
    }
    EXPECT_EQ(rowIds(list->rows()), (std::vector<std::string>{"g-walls", "g-frame", "li-lining", "li-lining:dependencies",
                                                              "d-glue (dependency)", "d-screws (dependency)", "g-site"}));

    // In cards, the lining's own toggle closes it again.
    setMode(LineItemDisplayMode::cards);
    // A card lays out its rows once it knows its width, and the rows may still move for a
    // frame or two (the rail, the measured heights): a tap that landed mid-move is made again.
    const auto closed = [&] { return findByName(*window, "line_item_dependencies_li-lining") == nullptr; };
    ASSERT_TRUE(pumpUntil([&] { return !closed(); })) << "the cards show the open lining";
    for (int attempt = 0; attempt < 3 && !closed(); ++attempt) {
        Gtk::Widget* toggle = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            Gtk::Widget* card = findByName(*window, "line_item_card_li-lining");
            toggle = card ? findByName(*card, "line_item_expand_toggle") : nullptr;
            return toggle && toggle->get_mapped();
        }));
        pumpUntilIdle();
        testing_support::tap(*toggle);
        testing_support::pumpUntil(closed, std::chrono::seconds(2));
    }
    EXPECT_TRUE(closed());
    EXPECT_EQ(rowIds(list->rows()), first);
}

TEST_F(HierarchicalListTest, TableAndCardsFollowTheDisplayPreference) {
    showList(inputs());
    for (const char* id : {"g-frame", "li-lining"}) list->toggleExpansion(id);
    EXPECT_FALSE(list->isTableMode()) << "cards by default";
    EXPECT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_group_g-walls") != nullptr; }))
        << "groups take a header";
    EXPECT_NE(findByName(*window, "line_item_card_li-studs"), nullptr);
    EXPECT_NE(findByName(*window, "line_item_dependency_card_d-glue"), nullptr);
    EXPECT_EQ(text("line_item_dependencies_li-lining"), "Dependencies (2)");

    setMode(LineItemDisplayMode::table);
    ASSERT_TRUE(list->isTableMode());
    EXPECT_EQ(findByName(*window, "line_item_card_li-studs"), nullptr);
    EXPECT_EQ(list->rowContexts().size(), 0u) << "the gone cards hold no registration";
    EXPECT_FALSE(list->grid()->settings().readOnly);
    EXPECT_TRUE(list->grid()->settings().onUpdate);
    EXPECT_TRUE(list->grid()->settings().onInsert) << "the grid's inserts and moves are the list's";
    EXPECT_TRUE(list->grid()->settings().onMove);
    EXPECT_TRUE(list->grid()->settings().onPasteRows);

    setMode(LineItemDisplayMode::cards);
    EXPECT_FALSE(list->isTableMode());
    EXPECT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_card_li-studs") != nullptr; }));

    // Read-only when the list is, or when nothing saves.
    const struct {
        bool readOnly;
        bool withUpdate;
        bool gridReadOnly;
    } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        auto in = inputs();
        in.tableMode = true;
        in.readOnly = c.readOnly;
        if (!c.withUpdate) in.onUpdate = nullptr;
        list->setInputs(std::move(in));
        pumpUntilIdle();
        EXPECT_EQ(list->grid()->settings().readOnly, c.gridReadOnly) << c.readOnly << c.withUpdate;
        EXPECT_EQ(static_cast<bool>(list->grid()->settings().onUpdate), !c.gridReadOnly);
    }
}

TEST_F(HierarchicalListTest, GroupHeadersAndCardsTakeTheIndentOfTheirLevel) {
    showList(inputs());
    list->toggleExpansion("g-frame");
    ASSERT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_card_li-studs") != nullptr; }));
    // Walls at the root; Framing (a group) beside the lining card; studs below Framing.
    const struct {
        const char* name;
        int indent;
    } cases[] = {{"line_item_group_g-walls", 0},
                 {"line_item_group_g-frame", 16},
                 {"line_item_card_li-lining", 16},
                 {"line_item_card_li-studs", 32}};
    for (const auto& c : cases) {
        auto* frame = dynamic_cast<LineItemCardFrame*>(findByName(*window, c.name));
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->indent(), c.indent) << c.name;
    }
}

TEST_F(HierarchicalListTest, SelectedAndLitIdsReachTheRowsAndOpenTheirAncestors) {
    auto in = inputs();
    in.tableMode = true;
    showList(in);
    list->toggleExpansion("g-walls");
    ASSERT_FALSE(list->expandedIds().contains("g-walls"));
    in.selectedIds = std::set<std::string>{"li-studs"};
    in.twinHighlightedIds = {"li-nogs"};
    list->setInputs(in);
    EXPECT_TRUE(list->expandedIds().contains("g-walls")) << "a newly selected item is revealed";
    EXPECT_EQ(list->grid()->settings().selectedIds, (std::set<std::string>{"li-studs"}));
    EXPECT_EQ(list->grid()->settings().litIds, (std::set<std::string>{"li-nogs"}));

    // The tender controller's highlight is marked too.
    container->read(tenderAssessmentControllerProvider(kId).notifier())->highlightLineItems({"li-skip"});
    pumpUntilIdle();
    EXPECT_EQ(list->grid()->settings().selectedIds, (std::set<std::string>{"li-skip", "li-studs"}));
}

TEST_F(HierarchicalListTest, TheOutlineAppearsFromTwoGroups) {
    const struct {
        const char* what;
        std::vector<std::string> roots;
        bool outline;
    } cases[] = {
        {"a group holding a group", {"g-walls"}, true},
        {"a group beside an item", {"g-site", "li-lining"}, false},
        {"one group", {"g-site"}, false},
        {"every root", {"g-walls", "g-site"}, true},
    };
    auto first = inputs();
    first.tableMode = true;
    showList(first);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = inputs();
        in.tableMode = true;
        std::vector<vondi::LineItemPtr> picked;
        for (const auto& id : c.roots) picked.push_back(find(id));
        in.items = picked;
        list->setInputs(std::move(in));
        // The outline follows the rows by a frame.
        EXPECT_TRUE(pumpUntil([&] { return list->outline().has_value() == c.outline; }));
        EXPECT_TRUE(pumpUntil([&] { return (list->rail() != nullptr) == c.outline; }));
        EXPECT_EQ(findByName(*window, "line_item_outline_toggle")->get_visible(), c.outline);
    }
    const LineItemOutlineSpec& outline = *list->outline();
    EXPECT_EQ(outline.title, "Outline");
    EXPECT_EQ(outline.buttonLabel, "Outline");
    EXPECT_EQ(outline.keyPrefix, "line_item_outline_node_");
    EXPECT_TRUE(outline.expandAllInitially);
    EXPECT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_outline_node_g-frame") != nullptr; }));

    // The active node is the last one whose row the first visible row has reached.
    for (const char* id : {"g-frame", "g-site"}) list->toggleExpansion(id);
    const struct {
        std::string row;
        std::optional<std::string> active;
    } rows[] = {{"li-studs", "g-frame"}, {"li-lining", "g-frame"}, {"li-skip", "g-site"}, {"g-walls", "g-walls"}};
    for (const auto& r : rows) {
        const auto& flat = list->rows();
        const auto at = std::find_if(flat.begin(), flat.end(), [&](const auto& row) { return row.rowId() == r.row; });
        ASSERT_NE(at, flat.end());
        list->grid()->settings().onVisibleRowChanged(static_cast<int>(at - flat.begin()));
        EXPECT_TRUE(pumpUntil([&] { return list->outline()->activeId == r.active; })) << r.row;
    }

    // The toggle hides the rail and brings it back.
    testing_support::tap(shownNamed("line_item_outline_toggle"));
    EXPECT_TRUE(pumpUntil([&] { return list->rail() == nullptr; }));
    EXPECT_EQ(container->read(lineItemOutlinePreferenceProvider), std::optional<bool>(false));
    testing_support::tap(shownNamed("line_item_outline_toggle"));
    EXPECT_TRUE(pumpUntil([&] { return list->rail() != nullptr; }));

    // A host that scrolls the tree in a capped pane keeps the rail away at any width and
    // whatever the preference; the outline itself stays.
    for (const bool table : {false, true}) {
        SCOPED_TRACE(table);
        auto capped = inputs();
        capped.tableMode = table;
        capped.outlineRailAllowed = false;
        list->setInputs(std::move(capped));
        EXPECT_TRUE(pumpUntil([&] { return list->rail() == nullptr && list->isTableMode() == table; }));
        pumpUntilIdle();
        EXPECT_EQ(list->rail(), nullptr);
        EXPECT_TRUE(list->outline().has_value());
        EXPECT_FALSE(findByName(*window, "line_item_outline_toggle")->get_visible());
    }
    EXPECT_EQ(container->read(lineItemOutlinePreferenceProvider), std::optional<bool>(true));
}

TEST_F(HierarchicalListTest, CardsAreBuiltOnlyInView) {
    // 200 loose items: far more than a screen.
    std::vector<vondi::LineItemPtr> many = looseItems("m", 200);
    auto in = inputs();
    in.items = many;
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->builtCardCount() > 0; }));
    EXPECT_LT(list->builtCardCount(), 200u) << "never every card at once";
    EXPECT_EQ(list->rowContexts().size(), list->builtCardCount()) << "each built row is registered";

    // A row far below is reached by the estimate, then animated to the middle.
    list->scrollToItem("m190");
    clock->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(pumpUntil([&] {
        Gtk::Widget* row = findByName(*window, "line_item_row_m190");
        return row && row->get_mapped();
    }));
    EXPECT_EQ(findByName(*window, "line_item_row_m0"), nullptr) << "rows off screen are dropped";
    EXPECT_EQ(list->rowContexts().find("m0"), nullptr) << "and unregistered";
    EXPECT_NE(list->rowContexts().find("m190"), nullptr);
    EXPECT_LT(list->builtCardCount(), 200u);

    // A refetched tree with one new item keeps the built rows' widgets and the scroll position.
    const double offset = list->cardList()->offset();
    Gtk::Widget* kept = findByName(*window, "line_item_row_m190");
    const int builds = list->rowBuilds();
    auto extra = std::make_shared<vondi::LineItem>("m-new");
    extra->name = "New";
    extra->orderKey = 1000;
    many.push_back(extra);
    in.items = many;
    list->setInputs(in);
    pumpUntilIdle();
    EXPECT_EQ(findByName(*window, "line_item_row_m190"), kept);
    EXPECT_EQ(list->cardList()->offset(), offset);
    EXPECT_LE(list->rowBuilds() - builds, 1) << "at most the new row";
}

// The scrolling list keeps no row alive off screen: a row pushed out is gone, its widget freed or
// kept hidden for another row to take over, and a row is made for it again when it comes back.
TEST_F(HierarchicalListTest, RowsPushedOutOfViewAreNotKeptAlive) {
    auto in = inputs();
    in.items = groupBeforeRoots(30, 30);
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("m0") != nullptr; }));
    pumpUntilIdle();
    bool gone = false;
    Gtk::Widget* row = list->rowContexts().find("m0");
    engine::Subscription watch = engine::ui::onWidgetDestroy(*row, [&] { gone = true; });

    list->toggleExpansion("g");
    pumpUntilIdle();
    ASSERT_NE(list->rowContexts().find("c0"), nullptr);
    EXPECT_EQ(list->rowContexts().find("m0"), nullptr) << "pushed out of view: unregistered";
    EXPECT_EQ(findByName(*window, "line_item_row_m0"), nullptr) << "and not in the window";
    // Its widget is freed, kept hidden for another row, or showing another row already.
    if (!gone && engine::ui::isKeptRow(*row)) EXPECT_FALSE(row->get_mapped());
    if (!gone && !engine::ui::isKeptRow(*row)) {
        EXPECT_TRUE(row->get_mapped());
        EXPECT_FALSE(engine::ui::hasTestKey(*row, "line_item_row_m0"));
    }

    const int builds = list->rowBuilds();
    list->toggleExpansion("g");
    pumpUntilIdle();
    ASSERT_NE(list->rowContexts().find("m0"), nullptr);
    EXPECT_GT(list->rowBuilds(), builds);
}

// A row coming into view may take the widget of one that left it: it is then that row's in every
// way a new one would be, its names, its registration, its drop target and its actions.
TEST_F(HierarchicalListTest, ARowGivenTheWidgetOfOneThatLeftIsWhollyItsOwn) {
    auto in = inputs();
    in.items = groupBeforeRoots(30, 30);
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("m0") != nullptr; }));
    pumpUntilIdle();
    std::map<Gtk::Widget*, std::string> before;
    for (int i = 0; i < 30; ++i) {
        if (Gtk::Widget* row = list->rowContexts().find("m" + std::to_string(i))) before[row] = "m" + std::to_string(i);
    }
    const int recycles = list->rowRecycles();
    list->toggleExpansion("g");
    pumpUntilIdle();
    ASSERT_GT(list->rowRecycles(), recycles);

    std::string taken;
    for (int i = 0; i < 30; ++i) {
        const std::string id = "c" + std::to_string(i);
        Gtk::Widget* row = list->rowContexts().find(id);
        if (!row) continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(findByName(*window, "line_item_row_" + id), row);
        EXPECT_EQ(findByName(*window, "line_item_drop_target_" + id), row);
        EXPECT_EQ(findByName(*window, "line_item_card_" + id), row);
        Gtk::Widget* tapArea = findByName(*window, "line_item_card_" + id + "_tap");
        EXPECT_TRUE(tapArea && tapArea->is_ancestor(*row));
        auto* card = dynamic_cast<LineItemCard*>(row);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->inputs().lineItem->id, id);
        if (const auto was = before.find(row); was != before.end()) {
            EXPECT_EQ(list->rowContexts().find(was->second), nullptr) << "its old row is no longer registered";
            EXPECT_EQ(findByName(*window, "line_item_row_" + was->second), nullptr);
            EXPECT_EQ(findByName(*window, "line_item_drop_target_" + was->second), nullptr);
            EXPECT_EQ(findByName(*window, "line_item_card_" + was->second + "_tap"), nullptr);
            if (taken.empty()) taken = id;
        }
    }
    ASSERT_FALSE(taken.empty()) << "a row that left gave its widget to a child";
    // Its check ticks its own item.
    pumpUntilIdle();
    Gtk::Widget* row = list->rowContexts().find(taken);
    ASSERT_NE(row, nullptr);
    testing_support::tap(*findByName(*row, "line_item_checkbox"));
    pumpUntilIdle();
    EXPECT_EQ(list->state().selectedIds.ids(), (std::vector<std::string>{taken}));
}

// Group rows too: a group coming into view may take a group header that left, and its chevron
// then opens its own group.
TEST_F(HierarchicalListTest, AGroupGivenTheHeaderOfOneThatLeftOpensItsOwnGroup) {
    const auto group = [](const std::string& id, std::vector<vondi::LineItemPtr> children) {
        auto line = std::make_shared<vondi::LineItem>(id);
        line->name = "Group " + id;
        line->lineItemType = "GROUP";
        line->childLineItems = std::move(children);
        return line;
    };
    std::vector<vondi::LineItemPtr> inner;
    std::vector<vondi::LineItemPtr> roots;
    for (int i = 0; i < 30; ++i) {
        inner.push_back(group("s" + std::to_string(i), looseItems("sl" + std::to_string(i) + "-", 1)));
        roots.push_back(group("r" + std::to_string(i), looseItems("rl" + std::to_string(i) + "-", 1)));
        inner.back()->orderKey = i;
        roots.back()->orderKey = i + 1;
    }
    auto top = group("top", inner);
    top->orderKey = 0;
    roots.insert(roots.begin(), top);
    auto in = inputs();
    in.items = roots;
    showList(in);
    // Opened at first: the top group holds groups.
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("s0") != nullptr; }));
    pumpUntilIdle();
    // Marked, not kept by address: a row built afresh may take the memory of one let go.
    for (int i = 0; i < 30; ++i) {
        if (Gtk::Widget* row = list->rowContexts().find("s" + std::to_string(i))) testing_support::markWidget(*row, "inner");
    }
    const int recycles = list->rowRecycles();
    list->toggleExpansion("top");
    pumpUntilIdle();
    ASSERT_GT(list->rowRecycles(), recycles);
    std::string taken;
    for (int i = 0; i < 30 && taken.empty(); ++i) {
        const std::string id = "r" + std::to_string(i);
        Gtk::Widget* row = list->rowContexts().find(id);
        if (row && testing_support::hasMark(*row, "inner")) taken = id;
    }
    ASSERT_FALSE(taken.empty()) << "a root group took an inner group's header";
    Gtk::Widget* row = list->rowContexts().find(taken);
    EXPECT_EQ(findByName(*window, "line_item_group_" + taken), row);
    EXPECT_EQ(findByName(*window, "line_item_row_" + taken), row);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(list->rowContexts().find("s" + std::to_string(i)), nullptr);
    testing_support::tap(*findByName(*row, "line_item_group_toggle"));
    pumpUntilIdle();
    EXPECT_TRUE(list->expandedIds().contains(taken));
    EXPECT_FALSE(list->expandedIds().contains("top"));
}

TEST_F(HierarchicalListTest, RowsPutBackShowTheNewDataAndTheCostSettings) {
    // Children priced before margin.
    std::vector<vondi::LineItemPtr> items = groupBeforeRoots(30, 30);
    const vondi::LineItemPtr group = items.front();
    for (auto& child : group->childLineItems) child->costBeforeMargin = 80;
    auto in = inputs();
    in.items = items;
    showList(in);
    list->toggleExpansion("g");
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("c1") != nullptr; }));
    pumpUntilIdle();
    list->toggleExpansion("g");
    pumpUntilIdle();
    ASSERT_EQ(list->rowContexts().find("c1"), nullptr);

    // New data that also opens the group (a host highlight on another child): the rows come back renamed.
    auto renamed = std::make_shared<vondi::LineItem>(*group->childLineItems[1]);
    renamed->name = "Renamed child";
    group->childLineItems[1] = renamed;
    in.items = items;
    in.selectedIds = std::set<std::string>{"c0"};
    list->setInputs(in);
    pumpUntilIdle();
    Gtk::Widget* shown = list->rowContexts().find("c1");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(testing_support::findLabelByText(*shown, "Renamed child"), nullptr);

    // The cost settings reach the rows on screen and the rows built again alike.
    auto preMargin = [&](const char* id) -> std::string {
        Gtk::Widget* row = list->rowContexts().find(id);
        auto* label = row ? dynamic_cast<Gtk::Label*>(findByName(*row, "line_item_pre_margin_cost")) : nullptr;
        return label ? std::string(label->get_text()) : "<none>";
    };
    EXPECT_EQ(preMargin("c1"), "Before margin: $80.00");
    container->read(lineItemShowPreMarginCostProvider.notifier())->setState(false);
    pumpUntilIdle();
    EXPECT_EQ(preMargin("c1"), "<none>");
    list->toggleExpansion("g");
    pumpUntilIdle();
    container->read(lineItemShowPreMarginCostProvider.notifier())->setState(true);
    container->read(lineItemShowMarkupProvider.notifier())->setState(true);
    pumpUntilIdle();
    list->toggleExpansion("g");
    pumpUntilIdle();
    EXPECT_EQ(preMargin("c1"), "Before markup: $80.00");
    container->read(lineItemShowMarkupProvider.notifier())->setState(false);
    pumpUntilIdle();
    EXPECT_EQ(preMargin("c1"), "Before margin: $80.00");

    // Made read-only: the rows on screen lose their tick boxes.
    ASSERT_NE(findByName(*list->rowContexts().find("c1"), "line_item_checkbox"), nullptr);
    in.readOnly = true;
    list->setInputs(in);
    pumpUntilIdle();
    EXPECT_EQ(findByName(*list->rowContexts().find("c1"), "line_item_checkbox"), nullptr);
}

// A refetch brings new records under the same ids: the rows on screen show the new figures,
// and a row whose record did not change keeps its widget.
TEST_F(HierarchicalListTest, RowsOnScreenShowARefetchedRecord) {
    std::vector<vondi::LineItemPtr> items = looseItems("m", 3);
    auto in = inputs();
    in.items = items;
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("m1") != nullptr; }));
    pumpUntilIdle();
    Gtk::Widget* untouched = list->rowContexts().find("m0");

    auto renamed = std::make_shared<vondi::LineItem>(*items[1]);
    renamed->name = "Renamed on the server";
    items[1] = renamed;
    in.items = items;
    list->setInputs(in);
    pumpUntilIdle();
    Gtk::Widget* shown = list->rowContexts().find("m1");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(testing_support::findLabelByText(*shown, "Renamed on the server"), nullptr);
    EXPECT_EQ(list->rowContexts().find("m0"), untouched);
}

TEST_F(HierarchicalListTest, RowsHiddenWhileTheThemeChangedAreBuiltAgain) {
    const auto theme = [](vondi::Brightness brightness) {
        return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
    };
    vondi::provideAppTheme(*window, theme(vondi::Brightness::light));
    auto in = inputs();
    in.items = groupBeforeRoots(10, 0);
    showList(in);
    list->toggleExpansion("g");
    ASSERT_TRUE(pumpUntil([&] { return list->rowContexts().find("c0") != nullptr; }));
    pumpUntilIdle();
    // Marked, not compared by address: a new layout may be given the freed one's memory.
    const auto cards = [&] {
        std::vector<LineItemCardFrame*> frames;
        for (Gtk::Widget* widget : testing_support::widgetTree(*window)) {
            if (auto* frame = dynamic_cast<LineItemCardFrame*>(widget)) frames.push_back(frame);
        }
        return frames;
    };
    for (LineItemCardFrame* frame : cards()) {
        if (Gtk::Widget* layout = frame->activeLayout()) testing_support::markWidget(*layout, "light");
    }
    list->toggleExpansion("g");
    pumpUntilIdle();

    // Out of the window, a row would take the theme of no window; one kept hidden for another
    // row lays itself out again: either way the rows shown are laid out in the new theme.
    vondi::provideAppTheme(*window, theme(vondi::Brightness::dark));
    pumpUntilIdle();
    list->toggleExpansion("g");
    pumpUntilIdle();
    ASSERT_NE(list->rowContexts().find("c0"), nullptr);
    for (LineItemCardFrame* frame : cards()) {
        Gtk::Widget* layout = frame->activeLayout();
        EXPECT_FALSE(layout && testing_support::hasMark(*layout, "light")) << frame->get_name();
    }
}

// The rows' ids are read when a scroll aims at one, after the rebuild that showed it: a row an
// expansion brought is found, one it hid is not.
TEST_F(HierarchicalListTest, AScrollAimsAtTheRowsTheLastRebuildShows) {
    auto in = inputs();
    in.items = groupBeforeRoots(300, 5);
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->builtCardCount() > 0; }));
    ASSERT_FALSE(list->expandedIds().contains("g"));
    list->scrollRowIntoView("c250", std::chrono::milliseconds(0), 0.5);
    EXPECT_EQ(list->estimateJumps(), 0) << "inside a closed group";
    list->toggleExpansion("g");
    list->scrollRowIntoView("c250", std::chrono::milliseconds(0), 0.5);
    EXPECT_EQ(list->estimateJumps(), 1) << "shown once the group opened";
    pumpUntilIdle();
    list->toggleExpansion("g");
    list->scrollRowIntoView("c260", std::chrono::milliseconds(0), 0.5);
    EXPECT_EQ(list->estimateJumps(), 1) << "hidden again";
}

TEST_F(HierarchicalListTest, AFarRowIsAimedAtByTheEstimateAndGivenUpAfterThreeMisses) {
    auto in = inputs();
    in.items = looseItems("f", 300);
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->builtCardCount() > 0; }));
    ASSERT_EQ(list->rowContexts().find("f250"), nullptr) << "far below the built range";

    // Reached by the estimate jump, then animated until its top is at the middle.
    int settled = 0;
    list->scrollRowIntoView("f250", std::chrono::milliseconds(400), 0.5, [&] { ++settled; });
    EXPECT_EQ(list->estimateJumps(), 1);
    EXPECT_EQ(settled, 0);
    ASSERT_TRUE(pumpUntil([&] { return list->cardList()->animating(); }));
    clock->advance(std::chrono::milliseconds(450));
    ASSERT_TRUE(pumpUntil([&] { return settled == 1; }));
    auto* cards = list->cardList();
    Gtk::Widget* row = list->rowContexts().find("f250");
    ASSERT_NE(row, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(row->translate_coordinates(*cards->get_parent(), 0, 0, x, y));
    EXPECT_NEAR(y, cards->viewportHeight() * 0.5, 2.0);

    // Rows far taller than the estimate: each jump lands short of the row, and once three
    // attempts are spent or a jump no longer moves, the scroll gives up and still settles.
    auto css = Gtk::CssProvider::create();
    std::string rules;
    for (int i = 150; i < 300; ++i) rules += "#line_item_card_f" + std::to_string(i) + " label { min-height: 2000px; }\n";
    css->load_from_data(rules);
    Gtk::StyleContext::add_provider_for_screen(window->get_screen(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    window->remove();
    pumpUntilIdle();
    showList(in);
    ASSERT_TRUE(pumpUntil([&] { return list->builtCardCount() > 0; }));
    settled = 0;
    list->scrollRowIntoView("f290", std::chrono::milliseconds(400), 0.5, [&] { ++settled; });
    ASSERT_TRUE(pumpUntil([&] { return settled > 0; }));
    for (int i = 0; i < 3; ++i) pumpUntilIdle();
    EXPECT_EQ(settled, 1);
    EXPECT_GE(list->estimateJumps(), 2) << "a miss is retried after the frame";
    EXPECT_LE(list->estimateJumps(), 3);
    EXPECT_FALSE(list->cardList()->animating()) << "given up, not animated";
    Gtk::StyleContext::remove_provider_for_screen(window->get_screen(), css);

    // A row that is not shown settles at once, without a jump.
    settled = 0;
    const int jumps = list->estimateJumps();
    list->scrollRowIntoView("no-such-row", std::chrono::milliseconds(400), 0.5, [&] { ++settled; });
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(list->estimateJumps(), jumps);

    // A jump replaced by another settles; one still under way when its list goes settles too.
    int replaced = 0;
    settled = 0;
    list->scrollRowIntoView("f250", std::chrono::milliseconds(400), 0.5, [&] { ++replaced; });
    list->scrollRowIntoView("f10", std::chrono::milliseconds(400), 0.5, [&] { ++settled; });
    ASSERT_TRUE(pumpUntil([&] { return replaced == 1; }));
    EXPECT_EQ(settled, 0);
    window->remove();
    pumpUntilIdle();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(settled, 1);
}

TEST_F(HierarchicalListTest, KeptRowsTakeTheInsetsOfTheirNewPlace) {
    const auto loose = [](const std::string& id, int order) {
        auto line = std::make_shared<vondi::LineItem>(id);
        line->name = id;
        line->orderKey = order;
        return line;
    };
    std::vector<vondi::LineItemPtr> items{loose("a", 1), loose("b", 2)};
    auto in = inputs();
    in.items = items;
    showList(in);
    Gtk::Widget& first = shownNamed("line_item_row_a");
    Gtk::Widget& last = shownNamed("line_item_row_b");
    const int inset = first.get_margin_top();
    ASSERT_GT(inset, 0);
    ASSERT_EQ(last.get_margin_bottom(), kLineItemRootBlockGap + inset);

    // One row before them and one after: the kept rows are now in the middle.
    items.insert(items.begin(), loose("a0", 0));
    items.push_back(loose("c", 3));
    in.items = items;
    list->setInputs(in);
    shownNamed("line_item_row_c");
    EXPECT_EQ(findByName(*window, "line_item_row_a"), &first) << "the same widget";
    EXPECT_EQ(first.get_margin_top(), 0);
    EXPECT_EQ(last.get_margin_bottom(), kLineItemRootBlockGap);
    EXPECT_EQ(shownNamed("line_item_row_a0").get_margin_top(), inset);
    EXPECT_EQ(shownNamed("line_item_row_c").get_margin_bottom(), kLineItemRootBlockGap + inset);
}

// A toggle builds only the rows it shows: the group's own row stays, its chevron turned and its gap
// following the end of its root's block.
TEST_F(HierarchicalListTest, AToggledGroupKeepsItsRowAndTurnsItsChevron) {
    auto in = inputs();
    in.items = groupBeforeRoots(3, 2);
    showList(in);
    Gtk::Widget& row = shownNamed("line_item_row_g");
    const auto chevron = [&] {
        auto* toggle = dynamic_cast<LineItemChevronToggle*>(findByName(row, "line_item_group_toggle"));
        return toggle && toggle->expanded();
    };
    const int inset = row.get_margin_top();
    ASSERT_FALSE(chevron());
    ASSERT_EQ(row.get_margin_bottom(), kLineItemRootBlockGap);

    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "closed");
        const int builds = list->rowBuilds();
        list->toggleExpansion("g");
        pumpUntilIdle();
        EXPECT_EQ(findByName(*window, "line_item_row_g"), &row) << "the same widget";
        EXPECT_EQ(chevron(), open);
        EXPECT_EQ(row.get_margin_top(), inset);
        EXPECT_EQ(row.get_margin_bottom(), open ? 4 : kLineItemRootBlockGap);
        EXPECT_EQ(list->rowBuilds() - builds, open ? 3 : 0) << "only the children shown";
        EXPECT_EQ(shownNamed("line_item_row_m0").get_margin_top(), 0);
    }
}

TEST_F(HierarchicalListTest, AnItemShownTwiceGetsTwoRows) {
    // The same dependency under two open items.
    auto shared = std::make_shared<vondi::LineItem>("d-shared");
    shared->name = "Shared";
    std::vector<vondi::LineItemPtr> items;
    for (const char* id : {"a", "b"}) {
        auto root = std::make_shared<vondi::LineItem>(id);
        root->name = id;
        root->dependencyLineItems = {shared};
        items.push_back(root);
    }
    auto in = inputs();
    in.items = items;
    showList(in);
    list->toggleExpansion("a");
    list->toggleExpansion("b");
    EXPECT_TRUE(pumpUntil([&] {
        const auto cards = testing_support::findAllByName(*window, "line_item_dependency_card_d-shared");
        return cards.size() == 2 && std::all_of(cards.begin(), cards.end(), [](Gtk::Widget* card) { return card->get_mapped(); });
    }));
}

TEST_F(HierarchicalListTest, TheKeyboardFocusStaysOnARowBuiltAgain) {
    showList(inputs());
    list->toggleExpansion("g-frame");
    const auto toggleOf = [&]() -> Gtk::Widget* {
        Gtk::Widget* card = findByName(*window, "line_item_card_li-lining");
        return card ? findByName(*card, "line_item_expand_toggle") : nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return toggleOf() && toggleOf()->get_mapped(); }));
    Gtk::Widget* before = toggleOf();
    before->grab_focus();
    ASSERT_EQ(window->get_focus(), before);
    // Opening the lining builds its row again.
    list->toggleExpansion("li-lining");
    ASSERT_TRUE(pumpUntil([&] { return toggleOf() && toggleOf() != before; }));
    EXPECT_EQ(window->get_focus(), toggleOf());
}

TEST_F(HierarchicalListTest, ARowTapGoesToTheChatAndPrefersTheDetailsHandler) {
    std::vector<std::string> details;
    std::vector<std::string> taps;
    auto in = inputs();
    in.readOnly = true;
    in.onUpdate = nullptr;
    in.onShowDetails = [&](const vondi::LineItemPtr& item) { details.push_back(item->id); };
    in.onItemTap = [&](const vondi::LineItemPtr& item) { taps.push_back(item->id); };
    showList(in);
    list->toggleExpansion("g-frame");
    // The rows may still move for a frame (the rail, measured heights): a tap that missed is made again.
    for (int attempt = 0; attempt < 3 && details.empty(); ++attempt) {
        Gtk::Widget& card = shownNamed("line_item_card_li-studs");
        pumpUntilIdle();
        testing_support::tap(card);
        testing_support::pumpUntil([&] { return !details.empty(); }, std::chrono::seconds(2));
    }
    ASSERT_FALSE(details.empty());
    EXPECT_EQ(details.front(), "li-studs");
    EXPECT_TRUE(taps.empty()) << "the tap callback serves only without a details handler";
    EXPECT_EQ(container->read(vondi::floatingChatPanelControllerProvider).selectedLineItemUidsFor(kId),
              std::vector<std::string>{"li-studs"})
        << "a read-only list still tells the chat";
}

TEST_F(HierarchicalListTest, TheTotalsSectionShowsTheGivenTotal) {
    auto in = inputs();
    in.total = 1234.5;
    in.costBeforeMargin = 1000;
    in.taxRate = 0.15;
    showList(in);
    EXPECT_EQ(text("total_bar_total"), "$1,234.50");
    EXPECT_EQ(text("total_bar_ex_tax"), "ex. TAX");
    EXPECT_EQ(list->totalBar()->inputs().itemCount, 9) << "every item, group and dependency item";
    EXPECT_EQ(list->totalBar()->inputs().costBeforeMargin, 1000);

    in.showTotals = false;
    list->setInputs(in);
    pumpUntilIdle();
    EXPECT_EQ(list->totalBar(), nullptr);
    EXPECT_EQ(findByName(*window, "line_item_total_bar"), nullptr);
}

TEST_F(HierarchicalListTest, AnEditInTheGridReachesTheControllerAndTheTotals) {
    setMode(LineItemDisplayMode::table);
    showList(inputs());
    list->toggleExpansion("g-frame");
    // Studs 780, nogs 160, lining 180, skip 900.
    EXPECT_EQ(text("total_bar_total"), "$2,020.00") << "summed from the items when no total is given";
    ASSERT_TRUE(pumpUntil([&] { return rowIndex("li-nogs") >= 0; }));
    awaitRail();

    testing_support::InputDriver input(*window);
    const auto cell = grid().cellRect(rowIndex("li-nogs"), 1);
    ASSERT_EQ(grid().columns()[1].field, "quantity");
    input.click(input.at(grid().body(), cell.x + cell.width / 2, cell.y + cell.height / 2));
    input.type("50");
    input.key(GDK_KEY_Return);
    clock->advance(std::chrono::seconds(3));
    ASSERT_TRUE(pumpUntil([&] { return count("PUT", "/go-api/line-items/batch-edit") == 1; }));
    EXPECT_EQ(backend.requestsTo("PUT", "/go-api/line-items/batch-edit")[0].body,
              R"({"items":[{"uid":"li-nogs","quantity":50.0}]})");
    // The save is held: the optimistic change is already in the totals.
    ASSERT_TRUE(pumpUntil([&] { return text("total_bar_total") == "$2,060.00"; })) << text("total_bar_total");
    EXPECT_EQ(grid().cellValue(rowIndex("li-nogs"), "quantity"), engine::ui::DataGridValue(50.0));
}

TEST_F(HierarchicalListTest, TicksPublishToTheChatAndTheChatDropsThem) {
    showList(inputs());
    auto chat = container->read(vondi::floatingChatPanelControllerProvider.notifier());
    const auto held = [&] { return container->read(vondi::floatingChatPanelControllerProvider).selectedLineItemUidsFor(kId); };
    list->setChecked("g-frame", LineItemSelectionState::ticked);
    EXPECT_EQ(held(), (std::vector<std::string>{"g-frame", "li-studs", "li-nogs"})) << "under the assessment id";
    EXPECT_EQ(list->state().selectionStateFor(*find("g-walls")), LineItemSelectionState::indeterminate);
    list->toggleExpansion("g-frame");
    const auto rowOf = [&](const std::string& id) {
        for (const auto& row : list->rows()) {
            if (row.rowId() == id) return row;
        }
        return LineItemTableRowData{};
    };
    EXPECT_EQ(rowOf("g-walls").selection, std::nullopt) << "some of it ticked";
    EXPECT_EQ(rowOf("li-studs").selection, std::optional<bool>(true));

    // The chat dropping an id unticks it; adding one changes nothing.
    chat->setSelectedLineItemUidsForChat(kId, {"g-frame", "li-nogs", "li-skip"});
    pumpUntilIdle();
    EXPECT_EQ(list->state().selectedIds.ids(), (std::vector<std::string>{"g-frame", "li-nogs"}));

    // A tap leaves only the tapped row ticked, and only when it was.
    testing_support::tap(shownNamed("line_item_card_li-nogs"));
    pumpUntilIdle();
    EXPECT_EQ(list->state().selectedIds.ids(), (std::vector<std::string>{"li-nogs"}));
    testing_support::tap(shownNamed("line_item_card_li-studs"));
    pumpUntilIdle();
    EXPECT_TRUE(list->state().selectedIds.empty());
}

TEST_F(HierarchicalListTest, TheScrollTokenOpensAndScrollsOnce) {
    auto controller = container->read(tenderAssessmentControllerProvider(kId).notifier());
    // Held before the list is built, under a token other than 0.
    ASSERT_EQ(controller->jumpToLineItem("li-studs"), CitationJumpResult::lineItem);
    showList(inputs());
    EXPECT_TRUE(list->expandedIds().contains("g-frame")) << "the first build opens to the held item";
    EXPECT_EQ(list->state().lastScrollToken, 1);

    // A highlight alone opens nothing and scrolls nothing.
    list->toggleExpansion("g-frame");
    controller->highlightLineItems({"li-nogs"});
    pumpUntilIdle();
    EXPECT_FALSE(list->expandedIds().contains("g-frame"));
    controller->jumpToLineItem("li-nogs");
    pumpUntilIdle();
    EXPECT_TRUE(list->expandedIds().contains("g-frame"));
    EXPECT_EQ(list->state().lastScrollToken, 2);
}

}  // namespace
}  // namespace quillory::tender_testing
