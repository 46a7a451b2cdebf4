// The tree's controls: expand levels, the bar and its Options menu, shared
// display preferences, totals, empty states, the sticky bulk bar and the tag
// picker, over the panel fixture's loopback estimate.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_bulk.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/tender/widgets/line_item_tag_chip_field.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "engine/ui/overlay_layer.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Items = std::vector<vondi::LineItemPtr>;

// The id doubles as the name, so one string identifies an item in a tree literal and in a failure
// message. Children and dependencies are separate lists, and the tests rely on that: only children
// make an item a parent that counts as an expand level. With both defaulted, node("x") is a leaf.
vondi::LineItemPtr node(const std::string& id, Items children = {}, Items dependencies = {}) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->name = id;
    item->childLineItems = std::move(children);
    item->dependencyLineItems = std::move(dependencies);
    return item;
}

// All tags travel in one comma-separated string, as in "roofing, urgent". The item never gets
// children here, so a tagged item that should sit deeper is wrapped in node().
vondi::LineItemPtr tagged(const std::string& id, const std::string& tags, Items dependencies = {}) {
    auto item = node(id, {}, std::move(dependencies));
    item->tags = tags;
    return item;
}

// a (depth 0) > b (1) > c (2) > leaf; d (0) > e; f with dependencies only.
Items chain() {
    return {node("a", {node("b", {node("c", {node("leaf")})})}), node("d", {node("e")}),
            node("f", {}, {node("dep", {}, {})})};
}

// Gives "current/max", the same form the menu's expand_level row carries as its trailing text, so
// one expected string serves both checks. Only expandedParentIds goes in; open dependency lists
// cannot change the result.
std::string levelText(const Items& items, const HierarchicalLineItemsListState& state) {
    const auto levels = lineItemExpandLevels(items, state.expandedParentIds);
    return std::to_string(levels.current) + "/" + std::to_string(levels.max);
}

// In chain() the parents are a and d at depth 0, b at depth 1 and c at depth 2, so max is 3; f has
// only dependencies and adds no level. The current level counts fully open depths from the top and
// stops at the first closed one: with only c open it is 0, because a and d are closed.
TEST(LineItemExpandLevels, LevelsFollowTheOpenParents) {
    const Items items = chain();
    const struct {
        const char* what;
        Items tree;
        std::unordered_set<std::string> expanded;
        std::string text;
        // Collapsing is not tied to a current level above 0. With only c open the text is "0/3",
        // yet canCollapse is true because there is still an open parent to close.
        bool canExpand, canCollapse;
    } cases[] = {
        {"no parents", {node("x"), node("y", {}, {node("z")})}, {}, "0/0", false, false},
        {"nothing open", items, {}, "0/3", true, false},
        {"depth 0 open", items, {"a", "d"}, "1/3", true, true},
        {"every parent open", items, {"a", "b", "c", "d"}, "3/3", false, true},
        {"depth 0 closed under an open depth 2", items, {"c"}, "0/3", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HierarchicalLineItemsListState state;
        state.expandedParentIds = c.expanded;
        EXPECT_EQ(levelText(c.tree, state), c.text);
        const auto levels = lineItemExpandLevels(c.tree, state.expandedParentIds);
        EXPECT_EQ(levels.canExpand(), c.canExpand);
        EXPECT_EQ(levels.canCollapse(), c.canCollapse);
        // The same levels are fed to the menu, so the row's text and enabled state are checked
        // against the model's own answer. The test sets levelsOffered itself, from max > 0.
        LineItemControlsBarInputs bar;
        bar.levelsOffered = levels.max > 0;
        bar.levels = levels;
        // Records that the row was met at all. The expectations inside the loop run only for rows
        // that exist, so without this flag a menu that lost its expand row would pass.
        bool expandRow = false;
        for (const auto& row : lineItemControlsMenuRows(bar)) {
            if (row.value == "expand_level") {
                expandRow = true;
                EXPECT_EQ(row.trailingText, c.text);
                EXPECT_EQ(row.enabled, c.canExpand);
            }
            if (row.value == "expand_all") EXPECT_EQ(row.enabled, c.canExpand);
            if (row.value == "collapse_level" || row.value == "collapse_all") EXPECT_EQ(row.enabled, c.canCollapse);
        }
        EXPECT_EQ(expandRow, levels.max > 0) << "no level rows without parents";
    }
}

// Each call acts on one whole depth and returns whether it changed anything. From a closed tree
// the calls open a and d, then b, then c, giving 1/3, 2/3 and 3/3; the fourth finds nothing to
// open and returns false.
TEST(LineItemExpandLevels, OneLevelActionsOpenAndCloseWholeDepths) {
    const Items items = chain();
    HierarchicalLineItemsListState state;
    EXPECT_TRUE(expandOneLineItemLevel(items, state));
    EXPECT_EQ(state.expandedParentIds, (std::unordered_set<std::string>{"a", "d"})) << "exactly the depth-0 parents";
    EXPECT_EQ(levelText(items, state), "1/3");
    EXPECT_TRUE(expandOneLineItemLevel(items, state));
    EXPECT_TRUE(expandOneLineItemLevel(items, state));
    EXPECT_EQ(levelText(items, state), "3/3");
    EXPECT_FALSE(expandOneLineItemLevel(items, state)) << "nothing left to open";

    // Depth 0 closed with depth 2 open: collapse takes depth 2 first, expand opens depth 0.
    state.expandedParentIds = {"c"};
    state.expandedDependencyIds = {"f"};
    // The collapse runs on a copy, so the expansion further down starts from the same state, with
    // only c open.
    HierarchicalLineItemsListState collapsed = state;
    EXPECT_TRUE(collapseOneLineItemLevel(items, collapsed));
    EXPECT_TRUE(collapsed.expandedParentIds.empty());
    EXPECT_EQ(collapsed.expandedDependencyIds, std::unordered_set<std::string>{"f"})
        << "a level never closes a dependency list";
    // Returns false although f's dependency list is still open, since that list belongs to no
    // level.
    EXPECT_FALSE(collapseOneLineItemLevel(items, collapsed));
    EXPECT_TRUE(expandOneLineItemLevel(items, state));
    // Opening depth 0 adds a and d and leaves c in the set, so a deeper parent that was open
    // before shows open again once its ancestors are.
    EXPECT_EQ(state.expandedParentIds, (std::unordered_set<std::string>{"a", "c", "d"}));

    // All: every parent and every dependency list, and back to nothing.
    HierarchicalLineItemsListState all;
    // f enters only the dependency set, as it has no children; a to d enter only the parent set,
    // as they have no dependencies.
    expandAllLineItems(items, all);
    EXPECT_EQ(all.expandedParentIds, (std::unordered_set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(all.expandedDependencyIds, std::unordered_set<std::string>{"f"});
    // Takes no items: it empties both sets instead of walking the tree, so the result does not
    // depend on which tree is shown.
    collapseAllLineItems(all);
    EXPECT_TRUE(all.expandedParentIds.empty());
    EXPECT_TRUE(all.expandedDependencyIds.empty());
}

TEST(LineItemTags, CountsSkipDependenciesAndCountATagOncePerItem) {
    // "plumbing" and one of its aliases name one category: one count for the item.
    const Items items = {tagged("one", "roofing, urgent", {tagged("dep", "urgent, extra")}),
                         node("group", {tagged("two", "urgent"), tagged("three", "Roofing roof")})};
    const auto counts = countLineItemTags(items);
    const auto tags = presentLineItemTags(items);
    for (const auto& tag : tags) EXPECT_NE(tag.key, "extra") << "a dependency's tag is not present";
    EXPECT_FALSE(counts.contains("extra"));
    // "urgent" is written on three items, but the third is the dependency under "one", so only
    // "one" and "two" count.
    EXPECT_EQ(counts.at("urgent"), 2);
    EXPECT_TRUE(anyLineItemTag(items));
    // A tag only a dependency carries offers no chip, as it lists no tag.
    const Items dependencyOnly = {node("group", {tagged("plain", "", {tagged("dep", "urgent")})})};
    // The dependency here hangs below a child of a group, so the rule has to hold at every depth
    // and not just for dependencies of root items.
    EXPECT_TRUE(presentLineItemTags(dependencyOnly).empty());
    EXPECT_FALSE(anyLineItemTag(dependencyOnly));
    EXPECT_FALSE(anyLineItemTag({}));
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(tags.empty());
    EXPECT_NE(tags.front().category, nullptr) << "categorised tags first";
    // The key is taken from the first tag instead of being spelled out, so the check does not
    // depend on how the category's key is written. The 2 comes from "one" with "roofing" and
    // "three" with "Roofing roof", whose two words fall into one category.
    const auto roofing = counts.at(tags.front().key);
    EXPECT_EQ(roofing, 2) << "\"Roofing roof\" counts once";
    // The five are one, its dep, group, two and three. Unlike the tag counts, this total includes
    // dependencies.
    EXPECT_EQ(countAllLineItems(items), 5) << "every item, child and dependency item";
}

// Both helpers take the window's width first, and the height helper takes the window's height
// second. A window 500 wide leaves at most 476, which is 24 less, while one 1000 wide gives 680.
// At a height of 800 the narrow window allows 776, again 24 less, and the wide one 720.
TEST(LineItemTags, PickerWidthsFollowTheWindow) {
    EXPECT_LE(lineItemTagPickerMaxWidth(500), 476);
    EXPECT_EQ(lineItemTagPickerMaxWidth(1000), 680);
    EXPECT_EQ(lineItemTagPickerMaxHeight(500, 800), 776);
    EXPECT_EQ(lineItemTagPickerMaxHeight(1000, 800), 720);
}

// The count says how many settings differ from their defaults, so fresh inputs give 0. The rows
// are then compared as a whole list, which fixes their order, labels, ticks and dividers together.
TEST(LineItemControlsMenu, OptionsCountAndRows) {
    LineItemControlsBarInputs in;
    EXPECT_EQ(lineItemOptionsCount(in), 0);
    in.showMarkup = true;
    EXPECT_EQ(lineItemOptionsCount(in), 1);
    // Pre-margin cost is on by default, so it is switching it off that adds to the count.
    in.showPreMarginCost = false;
    EXPECT_EQ(lineItemOptionsCount(in), 2);
    in.tableMode = true;
    EXPECT_EQ(lineItemOptionsCount(in), 2) << "the display mode does not count";
    EXPECT_EQ(lineItemTagsLabel(2), "Tags (2)");

    in = {};
    // An "offered" flag decides whether a row exists, and the matching setting decides whether it
    // is ticked. levelsOffered stays unset, so no expand or collapse rows appear in the expected
    // list.
    in.addItemOffered = true;
    in.warningsOffered = true;
    in.warningsOnly = true;
    in.tagsOffered = true;
    in.selectedTagCount = 2;
    in.reviewOffered = true;
    in.displayModeOffered = true;
    in.moneyOffered = true;
    // Besides ticking its own row, this changes the wording of the next one, from a margin label
    // to "Pre-markup cost".
    in.showMarkup = true;
    struct Row {
        std::string value, label;
        bool checked, divider;
        // The defaulted comparison covers all four fields, and lets EXPECT_EQ compare the two
        // vectors in one step, order included.
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (const auto& row : lineItemControlsMenuRows(in)) rows.push_back({row.value, row.label, row.checked, row.dividerBefore});
    // A divider opens each new group: warnings, review, cards and markup. Cards is ticked because
    // tableMode is unset, and table is its unticked counterpart.
    const std::vector<Row> expected = {
        {"add_item", "Add Item", false, false},      {"warnings", "Warnings only", true, true},
        {"tags", "Tags (2)", true, false},           {"review", "Review mode", false, true},
        {"cards", "Cards", true, true},              {"table", "Table", false, false},
        {"markup", "Show markup", true, true},       {"pre_margin", "Pre-markup cost", true, false},
    };
    EXPECT_EQ(rows, expected);
    in.addItemOffered = false;
    EXPECT_EQ(lineItemControlsMenuRows(in).front().value, "warnings") << "Add Item only with onAddItem";
}

// The list and layer pointers do not own their widgets. Gtk::manage hands each widget to its
// container, so the pointers must not be used between window->remove() and the next tree being
// shown. A non-null list also tells the looping tests that an earlier tree is still in the window.
class ControlsTest : public PanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusChanges;
    engine::ui::OverlayLayer* layer = nullptr;
    HierarchicalLineItemsList* list = nullptr;

    // The baseline is an editable tree over the fixture's root items, with the warning filter on.
    // Each call returns a fresh value, so a test changes only the fields it is about.
    HierarchicalLineItemsListInputs inputs() {
        HierarchicalLineItemsListInputs in;
        in.items = roots();
        in.assessmentId = kId;
        in.onUpdate = tenderLineItemUpdate(screenRef(), kId);
        in.enableWarningFilter = true;
        return in;
    }
    HierarchicalLineItemsList& showList(HierarchicalLineItemsListInputs in, int width = 1200) {
        // The default size counts only for a window that has not been shown yet, and resize covers
        // one that is already on screen. Both are needed because some tests show several trees in
        // the same window.
        window->set_default_size(width, 700);
        window->resize(width, 700);
        list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), std::move(in)));
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*list);
        show(layer);
        // The allocation arrives on a later pass of the main loop, and which controls the bar
        // shows depends on the width. Reading the bar before that would see the wrong layout.
        pumpUntil([&] { return list->get_allocated_width() == width; });
        pumpUntilIdle();
        return *list;
    }
    // Dereferences both pointers, so it can be called only once showList() has put a tree in the
    // window.
    LineItemControlsBar& bar() { return *list->controlsBar(); }
    bool shown(const char* name) {
        // The visible flag alone is not enough: a widget keeps it while an ancestor is hidden.
        // Being mapped as well means the widget is really on screen. A name that is not found
        // counts as not shown.
        auto* widget = findByName(*window, name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    // Items with a warning and tags on the lining and the skip.
    Items seeded() {
        auto items = roots();
        find("li-lining")->warningMessage = std::string("Check the sheet count");
        // With these tags "urgent" has a count of 2 and "plastering" of 1. Only the lining carries
        // a warning.
        find("li-lining")->tags = "plastering, urgent";
        find("li-skip")->tags = "urgent";
        return items;
    }
};

// The widths sit around the limit of 600: 1200 is wide with room for the rail, 700 is wide without
// it, and 599 is the last narrow width, where the single controls for filters and display give way
// to the Options menu.
TEST_F(ControlsTest, TheBarShowsWhatIsOfferedAtEachWidth) {
    const struct {
        const char* what;
        int width;
        bool readOnly;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"wide",
         1200,
         false,
         {"line_item_warnings_filter", "line_item_tag_filter", "line_item_expand_levels", "review_mode_toggle",
          "line_item_display_mode", "margin_markup_toggle", "cost_before_margin_toggle", "line_item_outline_toggle"},
         {"line_item_controls_menu", "line_item_changed_filter", "line_item_outline_menu"}},
        {"wide without room for the rail",
         700,
         false,
         {"line_item_outline_menu", "review_mode_toggle"},
         {"line_item_outline_toggle", "line_item_controls_menu"}},
        {"narrow",
         599,
         false,
         {"line_item_controls_menu", "line_item_outline_menu"},
         {"line_item_warnings_filter", "line_item_tag_filter", "line_item_expand_levels", "review_mode_toggle",
          "line_item_display_mode", "margin_markup_toggle", "cost_before_margin_toggle"}},
        {"read-only", 1200, true, {"margin_markup_toggle"}, {"line_item_display_mode", "review_mode_toggle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = inputs();
        in.items = seeded();
        in.readOnly = c.readOnly;
        // A read-only host also has no update callback, so the case drops both.
        if (c.readOnly) in.onUpdate = nullptr;
        // A Gtk::Window holds a single child, so from the second case on the earlier tree has to
        // leave before the next is added.
        if (list) {
            window->remove();
            pumpUntilIdle();
        }
        showList(in, c.width);
        EXPECT_TRUE(pumpUntil([&] { return bar().narrow() == (c.width < 600); }));
        pumpUntilIdle();
        for (const char* name : c.shown) EXPECT_TRUE(pumpUntil([&] { return shown(name); })) << name;
        // Checked without waiting, as the expectations above have already let the layout settle. A
        // control that was never built passes as hidden too.
        for (const char* name : c.hidden) EXPECT_FALSE(shown(name)) << name;
    }
}

TEST_F(ControlsTest, LabelsFollowTheSettings) {
    auto in = inputs();
    in.items = seeded();
    showList(in);
    const auto label = [&](const char* name) {
        return std::string(dynamic_cast<Gtk::Button*>(findByName(*window, name))->get_label());
    };
    EXPECT_EQ(label("line_item_tag_filter"), "Tags");
    EXPECT_EQ(label("margin_markup_toggle"), "Margin");
    EXPECT_EQ(label("cost_before_margin_toggle"), "Pre-margin cost");
    // The count starts at depth 0, so an open parent further down adds nothing while one at the
    // top is closed.
    EXPECT_EQ(text("line_item_expand_level_text"), "0/2") << "the first expansion opens walls, not site";
    list->setTagFilter({"urgent", "plastering"});
    // Read with no pump in between, so setTagFilter has to refresh the label before it returns.
    // The choice through the bar below is given time to settle first.
    EXPECT_EQ(label("line_item_tag_filter"), "Tags (2)");
    bar().choose("markup");
    pumpUntilIdle();
    EXPECT_EQ(label("margin_markup_toggle"), "Markup");
    EXPECT_EQ(label("cost_before_margin_toggle"), "Pre-markup cost");
    // Two tags are selected, yet the tag filter counts as one option; with markup that makes 2,
    // not 3.
    EXPECT_EQ(text("line_item_controls_menu_label"), "Options (2)") << "tags and markup";

    // Long presses run the "all" actions; a press runs one level.
    testing_support::InputDriver input(*window);
    const auto longPress = [&](const char* name) {
        auto* button = findByName(*window, name);
        const auto at = input.at(*button);
        input.press(at);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        // The main loop keeps running while the button is held, because the long-press timer fires
        // from it; one long sleep would block the timer and no long press would be seen. The short
        // sleep in each round only keeps the loop from spinning.
        while (std::chrono::steady_clock::now() < until) {
            while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
            g_usleep(10000);
        }
        input.release(at);
        pumpUntilIdle();
    };
    longPress("line_item_expand_level");
    EXPECT_EQ(text("line_item_expand_level_text"), "2/2");
    EXPECT_TRUE(list->state().expandedDependencyIds.contains("li-lining")) << "expand all opens dependency lists";
    longPress("line_item_collapse_level");
    EXPECT_EQ(text("line_item_expand_level_text"), "0/2");
    EXPECT_TRUE(list->state().expandedDependencyIds.empty());
    // A short tap on the same button opens a single depth, from "0/2" to "1/2", where the long
    // press went straight to "2/2".
    testing_support::tap(*findByName(*window, "line_item_expand_level"));
    EXPECT_EQ(text("line_item_expand_level_text"), "1/2");
}

// The trees have no link to each other. The display settings live in providers of the shared
// container, so a choice made in the first tree's bar has to reach the second through them. It is
// checked in the tree's mode, its bar and its total bar, as each takes the setting separately.
TEST_F(ControlsTest, DisplayPreferencesAreSharedByEveryTree) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* first = Gtk::manage(new HierarchicalLineItemsList(screenRef(), inputs()));
    auto* second = Gtk::manage(new HierarchicalLineItemsList(screenRef(), inputs()));
    box->pack_start(*first, true, true);
    box->pack_start(*second, true, true);
    show(box);
    EXPECT_EQ(container->read(lineItemDisplayModeProvider), LineItemDisplayMode::cards) << "a run starts in cards";
    EXPECT_FALSE(container->read(lineItemShowMarkupProvider));
    EXPECT_TRUE(container->read(lineItemShowPreMarginCostProvider));
    first->controlsBar()->choose("table");
    first->controlsBar()->choose("markup");
    pumpUntilIdle();
    EXPECT_TRUE(second->isTableMode());
    EXPECT_TRUE(second->controlsBar()->inputs().showMarkup);
    EXPECT_EQ(second->totalBar()->inputs().showMarkup, true);
}

TEST_F(ControlsTest, TotalsTakeTheHostsFiguresOutsideReviewMode) {
    auto in = inputs();
    // These figures deliberately differ from what the items add up to, so the test can tell the
    // host's numbers from computed ones.
    in.total = 5000;
    in.costBeforeMargin = 0;
    in.taxRate = 0.1;
    showList(in);
    auto totals = list->totalBar()->inputs();
    EXPECT_EQ(totals.total, 5000);
    // A host's 0 must stay distinct from no value, which is why the field is compared as an
    // optional. The bar still builds no before-margin widget for it.
    EXPECT_EQ(totals.costBeforeMargin, std::optional<double>(0)) << "a host's 0 passes through";
    EXPECT_EQ(findByName(*window, "total_bar_before_margin"), nullptr);
    EXPECT_EQ(totals.taxName, "TAX");
    EXPECT_EQ(totals.itemCount, countAllLineItems(roots()));

    ASSERT_TRUE(list->reviewAvailable());
    bar().choose("review");
    // The steps exist only once review mode has started, which happens after the choice is made,
    // so the test waits for them before reading the totals.
    ASSERT_TRUE(pumpUntil([&] { return list->reviewSteps() != nullptr; }));
    pumpUntilIdle();
    totals = list->totalBar()->inputs();
    // In review mode the host's 5000 is set aside and the total is computed from the items of the
    // current step, which the next line confirms by ruling out 5000.
    EXPECT_EQ(totals.total, lineItemsTotalCost(list->currentItems())) << "the step's own figures";
    EXPECT_NE(totals.total, 5000);
    EXPECT_EQ(totals.itemCount, countAllLineItems(list->currentItems()));
    // Review mode itself counts as one option.
    EXPECT_EQ(text("line_item_controls_menu_label"), "Options (1)");
}

TEST_F(ControlsTest, EmptyStates) {
    auto in = inputs();
    in.items = {};
    // The inputs are passed by value, so the same variable can be adjusted and shown again below.
    showList(in);
    EXPECT_EQ(text("line_items_empty_title"), "No line items yet");
    EXPECT_EQ(text("line_items_empty_message"),
              "Line items will appear here after you complete\nmeasurements in the Estimation tab");
    window->remove();
    pumpUntilIdle();
    in.emptyTitle = "Nothing here";
    in.emptyMessage = "Add some";
    showList(in);
    EXPECT_EQ(text("line_items_empty_title"), "Nothing here");
    EXPECT_EQ(text("line_items_empty_message"), "Add some");

    // Whichever filter empties the tree, the same text.
    for (const char* filter : {"warnings", "tags"}) {
        SCOPED_TRACE(filter);
        window->remove();
        pumpUntilIdle();
        auto seededIn = inputs();
        seededIn.items = seeded();
        showList(seededIn);
        if (std::string(filter) == "warnings") {
            // No item carries a warning any more: the filter leaves nothing.
            find("li-lining")->warningMessage.reset();
            list->setWarningsOnly(true);
        } else {
            // No item carries this key, so the filter leaves nothing to show.
            list->setTagFilter({"no-such-tag"});
        }
        pumpUntilIdle();
        EXPECT_TRUE(shown("line_items_filtered_empty"));
        EXPECT_EQ(text("line_items_filtered_empty_text"), "No items with warnings");
    }
}

// The bulk bar moves into the tree's overlay only when the tree is embedded (shrinkWrap) and
// editable. The other two cases each break one of these conditions.
TEST_F(ControlsTest, TheStickyBulkBarFollowsTheTicksOfAnEmbeddedTree) {
    const struct {
        const char* what;
        bool shrinkWrap, readOnly;
        bool overlay;
    } cases[] = {{"embedded", true, false, true}, {"read-only", true, true, false}, {"scrolling", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (list) {
            window->remove();
            pumpUntilIdle();
        }
        auto in = inputs();
        in.shrinkWrap = c.shrinkWrap;
        in.readOnly = c.readOnly;
        // The outer scroller plays the host's part, so the tree is put in it directly and not
        // through showList().
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), std::move(in)));
        scroll->add(*list);
        show(scroll);
        list->setChecked("li-skip", LineItemSelectionState::ticked);
        // The lambda is called on the spot, so this is a snapshot taken right after the tick,
        // before any event has run. The bar moves to the overlay on a later frame, and a bar that
        // floats at once fails here.
        const bool floating = [&] { return list->bulkBar() && list->bulkBar()->get_parent() == list->overlay(); }();
        EXPECT_FALSE(floating) << "not before the frame";
        if (c.overlay) {
            EXPECT_TRUE(pumpUntil([&] { return list->bulkBar() && list->bulkBar()->get_parent() == list->overlay(); }));
            list->setChecked("li-skip", LineItemSelectionState::unticked);
            EXPECT_TRUE(pumpUntil([&] { return list->bulkBar() == nullptr; }));
        } else {
            pumpUntilIdle();
            // Two outcomes pass: there is no bulk bar, or it sits somewhere other than the
            // overlay.
            EXPECT_FALSE(list->bulkBar() && list->bulkBar()->get_parent() == list->overlay());
        }
    }
}

// A press and release in the middle of a drawn chip, as a user gives it.
void tapChip(LineItemTagChipField& field, int index) {
    // A chip lookup that finds nothing gives -1, so this stops before chipArea is asked about it.
    // An ASSERT leaves only this function; the calling test carries on.
    ASSERT_GE(index, 0);
    // Laid out at the field's first allocation, which a dialog opening gives on a later frame.
    pumpUntil([&] { return field.get_mapped() && field.chipArea(index).get_width() > 0; });
    const Gdk::Rectangle area = field.chipArea(index);
    ASSERT_GT(area.get_width(), 0) << "the chip is laid out";
    auto driver = testing_support::InputDriver::of(field);
    driver.click(driver.at(field, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0));
}

TEST_F(ControlsTest, TheTagPickerDraftsUntilApplyOrClear) {
    auto in = inputs();
    in.items = seeded();
    showList(in);
    // Looked up anew on every call, because the picker exists only while its dialog is open. A
    // null result is what gone() waits for.
    const auto picker = [&] { return dynamic_cast<LineItemTagPicker*>(findByName(*window, "line_item_tag_picker")); };
    const auto open = [&] {
        bar().choose("tags");
        EXPECT_TRUE(pumpUntil([&] { return picker() != nullptr; }));
        pumpUntilIdle();
    };
    const auto gone = [&] { return pumpUntil([&] { return picker() == nullptr; }); };
    // The drawn chip of a tag, found by the name a chip of its own would have.
    const auto chip = [&](const std::string& key) -> std::pair<LineItemTagChipField*, int> {
        LineItemTagChipField* field = picker() ? picker()->fieldOf(key) : nullptr;
        return {field, field ? field->chipNamed("line_item_tag_filter_" + key) : -1};
    };
    const auto tap = [&](const std::string& key) {
        auto [field, index] = chip(key);
        ASSERT_NE(field, nullptr) << key;
        tapChip(*field, index);
    };
    open();
    const std::string urgentKey = "urgent", plasterKey = "plastering";
    // Counts the fixture's items again to make sure the tags set by seeded() are on them before
    // any chip is looked for.
    const auto counts = countLineItemTags(roots());
    ASSERT_TRUE(counts.contains(urgentKey) && counts.contains(plasterKey));
    auto [urgentField, urgent] = chip(urgentKey);
    ASSERT_NE(urgentField, nullptr);
    ASSERT_GE(urgent, 0);
    EXPECT_EQ(urgentField->chipName(urgent), "line_item_tag_filter_" + urgentKey);
    const std::string urgentText = urgentField->chipText(urgent);
    // Without this check a text shorter than three characters would wrap size() - 3 around to a
    // huge offset, and substr would throw.
    ASSERT_GE(urgentText.size(), 3u);
    EXPECT_EQ(urgentText.substr(urgentText.size() - 3), "  2") << "label, two blanks, the count";
    EXPECT_FALSE(urgentField->isSelected(urgent));
    const bool categorised = findByName(*window, "line_item_tag_section_categories") != nullptr;
    const bool others = findByName(*window, "line_item_tag_section_others") != nullptr;
    EXPECT_TRUE(others);
    // The gap separates the two sections, so it must exist exactly when both do. Whether the
    // categories section is there is read from the picker and not assumed.
    EXPECT_EQ(findByName(*window, "line_item_tag_section_gap") != nullptr, categorised && others);

    // Toggled, then cancelled: the filter stays as it was.
    tap(urgentKey);
    EXPECT_TRUE(urgentField->isSelected(urgent));
    // The toggle lands in the picker's own draft. The list's selectedTagKeys changes only through
    // Apply or Clear, as the check after Cancel shows.
    EXPECT_EQ(picker()->draft(), std::set<std::string>{urgentKey});
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(findByName(*window, "line_item_tag_picker_apply"))->get_label(), "Apply (1)");
    testing_support::tap(*findByName(*window, "line_item_tag_picker_cancel"));
    EXPECT_TRUE(gone());
    EXPECT_TRUE(list->state().selectedTagKeys.empty());

    open();
    // The chip is fetched again because urgentField belonged to the picker that has just closed;
    // it must not be used after gone().
    EXPECT_FALSE(chip(urgentKey).first->isSelected(chip(urgentKey).second)) << "a new draft from the filter";
    tap(urgentKey);
    tap(plasterKey);
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(findByName(*window, "line_item_tag_picker_apply"))->get_label(), "Apply (2)");
    testing_support::tap(*findByName(*window, "line_item_tag_picker_apply"));
    EXPECT_TRUE(gone());
    EXPECT_EQ(list->state().selectedTagKeys, (std::set<std::string>{urgentKey, plasterKey}));

    // Clear removes the filter whatever the draft holds.
    open();
    EXPECT_TRUE(chip(urgentKey).first->isSelected(chip(urgentKey).second)) << "the filter's tags start selected";
    testing_support::tap(*findByName(*window, "line_item_tag_picker_clear"));
    EXPECT_TRUE(gone());
    EXPECT_TRUE(list->state().selectedTagKeys.empty());

    // Apply with nothing chosen removes it too.
    list->setTagFilter({urgentKey});
    open();
    tap(urgentKey);
    // The filter held only "urgent", which started selected, so the tap empties the draft and the
    // label drops its number instead of showing "Apply (0)".
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(findByName(*window, "line_item_tag_picker_apply"))->get_label(), "Apply");
    testing_support::tap(*findByName(*window, "line_item_tag_picker_apply"));
    EXPECT_TRUE(gone());
    EXPECT_TRUE(list->state().selectedTagKeys.empty());
}

// The drawn chips on their own: text kept plain, runs that wrap, the keyboard and what a reader hears.
class TagChipFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here prevents the test body from running, but GoogleTest still calls TearDown,
        // which is why that checks for a null window.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(320, 240);
        scroll = Gtk::manage(new Gtk::ScrolledWindow());
        // With no horizontal scrolling the content is held to the window's width, so the chips
        // have to wrap; the extra runs then scroll vertically.
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        before = Gtk::manage(new Gtk::Button("before"));
        after = Gtk::manage(new Gtk::Button("after"));
        scroll->add(*box);
        window->add(*scroll);
    }
    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        pumpUntilIdle();
    }
    // The field is packed between two buttons so that focus can enter and leave it from either
    // end. The widgets are packed here, so a test calls this once.
    LineItemTagChipField& show(std::vector<LineItemTagChipField::Chip> chips) {
        // Each toggle is logged as the chip's index and its new state, in order. Comparing the
        // whole log also catches toggles that should not have happened.
        field = Gtk::manage(new LineItemTagChipField(std::move(chips), [this](int index, bool on) {
            toggles.emplace_back(index, on);
        }));
        box->pack_start(*before, false, false);
        box->pack_start(*field, false, false);
        box->pack_start(*after, false, false);
        window->show_all();
        pumpUntil([&] { return field->get_mapped() && field->get_allocated_width() > 1; });
        // The window as the active one, so focus moves as it does for a user.
        GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
        // gdk_event_free drops a reference on the event's window, so the event needs one of its
        // own; without it the real window would lose a reference.
        focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        focusIn->focus_change.in = TRUE;
        gtk_widget_send_focus_change(GTK_WIDGET(window->gobj()), focusIn);
        gdk_event_free(focusIn);
        pumpUntilIdle();
        return *field;
    }
    // Keys run tag-0, tag-1 and so on, and each text has the picker's form of label, two blanks
    // and count. No chip starts selected unless the test sets it.
    static std::vector<LineItemTagChipField::Chip> many(int count) {
        std::vector<LineItemTagChipField::Chip> chips;
        for (int i = 0; i < count; ++i) {
            chips.push_back({.key = "tag-" + std::to_string(i), .text = "Tag " + std::to_string(i) + "  1", .color = 0xFF3366CC});
        }
        return chips;
    }

    testing_support::DisplayFocusChangesIgnored focusChanges;
    std::unique_ptr<Gtk::Window> window;
    Gtk::ScrolledWindow* scroll = nullptr;
    Gtk::Box* box = nullptr;
    Gtk::Button* before = nullptr;
    Gtk::Button* after = nullptr;
    LineItemTagChipField* field = nullptr;
    std::vector<std::pair<int, bool>> toggles;
};

TEST_F(TagChipFieldTest, TextsStayPlainAndChipsWrapInsideTheField) {
    const struct {
        const char* what;
        // The texts look like Pango markup or broken input and must come out as written, with one
        // repair: \xC3 opens a two-byte sequence but \x28 cannot continue it, so the lone byte
        // becomes U+FFFD (EF BF BD) and \x28 stays as "(".
        std::string text;
        std::string shown;
    } cases[] = {
        {"markup", "<b>bold</b> &amp;  1", "<b>bold</b> &amp;  1"},
        {"malformed UTF-8", std::string("bad \xC3\x28 tag  1"), std::string("bad \xEF\xBF\xBD( tag  1")},
        {"a long label", std::string(300, 'x') + "  1", std::string(300, 'x') + "  1"},
    };
    auto chips = many(20);
    // The special chips follow the twenty plain ones and use their case name as key, so they are
    // found by key while low indexes stay plain chips.
    for (const auto& c : cases) chips.push_back({.key = c.what, .text = c.text, .color = 0xFFCC3333});
    auto& f = show(std::move(chips));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = f.chipOfKey(c.what);
        ASSERT_GE(index, 0);
        EXPECT_EQ(f.chipText(index), c.shown);
        EXPECT_TRUE(g_utf8_validate(f.chipText(index).c_str(), -1, nullptr));
    }
    const int width = f.get_allocated_width();
    int runs = 0, lastY = -1;
    for (int i = 0; i < f.chipCount(); ++i) {
        const Gdk::Rectangle area = f.chipArea(i);
        EXPECT_GE(area.get_x(), 0);
        // The chip with 300 letters is the hard one: it too has to stay within the field's width.
        EXPECT_LE(area.get_x() + area.get_width(), width) << "chip " << i << " inside the field";
        EXPECT_GT(area.get_height(), 0);
        // A run is counted whenever y changes from one chip to the next. Starting lastY at -1
        // makes the first chip open the first run.
        if (area.get_y() != lastY) ++runs;
        lastY = area.get_y();
    }
    EXPECT_GT(runs, 2) << "the chips wrap";
    EXPECT_GE(f.get_allocated_height(), f.chipArea(f.chipCount() - 1).get_y() + f.chipArea(f.chipCount() - 1).get_height())
        << "the field is as tall as its runs";
    // A press between chips or past the last one toggles nothing.
    auto driver = testing_support::InputDriver::of(f);
    driver.click(driver.at(f, width - 1, f.get_allocated_height() - 1));
    EXPECT_TRUE(toggles.empty());
    tapChip(f, 3);
    // The log holds this one entry, so the earlier click in the corner left nothing behind.
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{3, true}}));
}

// Focus is tracked twice, by GTK for the field as a whole and by the field for the chip inside it.
// Tab therefore walks through the chips and leaves the field only from its last one.
TEST_F(TagChipFieldTest, TheKeyboardMovesBetweenChipsAndToggles) {
    auto& f = show(many(30));
    auto driver = testing_support::InputDriver::of(f);
    before->grab_focus();
    driver.key(GDK_KEY_Tab);
    ASSERT_TRUE(f.is_focus());
    EXPECT_EQ(f.focusedChip(), 0) << "Tab comes in on the first chip";
    driver.key(GDK_KEY_Tab);
    EXPECT_EQ(f.focusedChip(), 1) << "Tab goes chip by chip";
    // Space and Return both toggle the focused chip and leave the focus on it, so the second key
    // undoes the first.
    driver.key(GDK_KEY_space);
    EXPECT_TRUE(f.isSelected(1));
    driver.key(GDK_KEY_Return);
    EXPECT_FALSE(f.isSelected(1));
    driver.key(GDK_KEY_Right);
    EXPECT_EQ(f.focusedChip(), 2);
    driver.key(GDK_KEY_Left);
    driver.key(GDK_KEY_Left);
    // From chip 2 the three presses go to 1, to 0, and then stay at 0, with the field keeping the
    // focus.
    driver.key(GDK_KEY_Left);
    EXPECT_EQ(f.focusedChip(), 0) << "arrows stop at the first chip";
    EXPECT_TRUE(f.is_focus());

    // Down takes the chip below, nearest in x; Up comes back.
    driver.key(GDK_KEY_Down);
    // Which chip lies below depends on the text widths, so the index is read and its position
    // checked: on a lower run, and starting left of chip 0's right edge.
    const int below = f.focusedChip();
    EXPECT_GT(f.chipArea(below).get_y(), f.chipArea(0).get_y());
    EXPECT_LT(f.chipArea(below).get_x(), f.chipArea(0).get_x() + f.chipArea(0).get_width());
    driver.key(GDK_KEY_Up);
    EXPECT_EQ(f.focusedChip(), 0);

    // End, then Tab leaves the field; Shift+Tab comes back on the last chip.
    driver.key(GDK_KEY_End);
    EXPECT_EQ(f.focusedChip(), f.chipCount() - 1);
    const Gdk::Rectangle last = f.chipArea(f.chipCount() - 1);
    int x = 0, y = 0;
    // The box is the scrolled content, so a position in its coordinates can be compared with the
    // adjustment, whose value to value plus page size is the visible stretch.
    ASSERT_TRUE(f.translate_coordinates(*box, last.get_x(), last.get_y(), x, y));
    const auto adjustment = scroll->get_vadjustment();
    EXPECT_LE(y + last.get_height(), adjustment->get_value() + adjustment->get_page_size()) << "scrolled into view";
    driver.key(GDK_KEY_Tab);
    EXPECT_TRUE(after->is_focus());
    driver.key(GDK_KEY_Tab, Gdk::SHIFT_MASK);
    EXPECT_EQ(f.focusedChip(), f.chipCount() - 1);
    // Only Space and Return reach the log; none of the moves toggled a chip.
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
}

TEST_F(TagChipFieldTest, EachChipIsAnAccessibleToggleButton) {
    auto chips = many(3);
    // Selected from the start, so it must be reported as checked without a toggle being logged;
    // the log further down holds only chip 0.
    chips[1].selected = true;
    auto& f = show(std::move(chips));
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(f.gobj()));
    ASSERT_EQ(atk_object_get_n_accessible_children(atk), 3);
    const auto states = [&](int index) {
        // Both atk_object_ref calls return a new reference, which is why each is released below.
        // The state is asked for afresh on every call, so the lambda can be used before and after
        // a change.
        AtkObject* chip = atk_object_ref_accessible_child(atk, index);
        AtkStateSet* set = atk_object_ref_state_set(chip);
        const std::pair<bool, bool> checkedFocused{atk_state_set_contains_state(set, ATK_STATE_CHECKED),
                                                   atk_state_set_contains_state(set, ATK_STATE_FOCUSED)};
        g_object_unref(set);
        g_object_unref(chip);
        return checkedFocused;
    };
    for (int i = 0; i < 3; ++i) {
        AtkObject* chip = atk_object_ref_accessible_child(atk, i);
        EXPECT_STREQ(atk_object_get_name(chip), f.chipText(i).c_str());
        EXPECT_EQ(atk_object_get_role(chip), ATK_ROLE_TOGGLE_BUTTON);
        // The accessible id is built from the key with the same prefix the tag picker test uses to
        // look chips up by name.
        EXPECT_STREQ(atk_object_get_accessible_id(chip), ("line_item_tag_filter_tag-" + std::to_string(i)).c_str());
        EXPECT_EQ(atk_object_get_index_in_parent(chip), i);
        EXPECT_EQ(atk_object_get_parent(chip), atk);
        g_object_unref(chip);
    }
    EXPECT_EQ(states(1), std::make_pair(true, false));
    // The action a reader runs toggles as a press does.
    AtkObject* first = atk_object_ref_accessible_child(atk, 0);
    ASSERT_TRUE(ATK_IS_ACTION(first));
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(first), 0));
    g_object_unref(first);
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(states(0), std::make_pair(true, false));

    auto driver = testing_support::InputDriver::of(f);
    before->grab_focus();
    driver.key(GDK_KEY_Tab);
    driver.key(GDK_KEY_Right);
    // Tab enters on chip 0 and the two Right presses pass chip 1 to reach chip 2. Focus and
    // selection are separate: chip 2 is focused but unchecked, and chip 1 stays checked after the
    // focus has moved on.
    driver.key(GDK_KEY_Right);
    EXPECT_EQ(states(2), std::make_pair(false, true)) << "the focused chip is heard as focused";
    EXPECT_EQ(states(1), std::make_pair(true, false));
}

}  // namespace
}  // namespace quillory::tender_testing
