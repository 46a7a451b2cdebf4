// The group header: its breakdown, chips, names, selection, warnings,
// evidence, layouts by width and the chevron.
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "app/screens/assessments/widgets/line_items/tests/row_test_window.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/widget_signals.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

using line_item_fixtures::group;
using line_item_fixtures::item;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::LineItemPtr;
using vondi::LineItemType;

// The type is optional here, unlike in item(), so that a test can build a leaf with no type at
// all. The cost is stored directly, without a quantity or a rate behind it.
LineItemPtr leaf(const std::string& id, std::optional<std::string> type, double cost) {
    auto line = std::make_shared<vondi::LineItem>(id);
    line->lineItemType = std::move(type);
    line->storedCost = cost;
    return line;
}

// Two leaves that warn, the second with spaces around its message: "Studs" and "Fixing".
std::pair<LineItemPtr, LineItemPtr> warnedLeaves() {
    auto a = leaf("a", "MATERIAL", 10);
    a->name = "Studs";
    a->warningMessage = std::string("Rate is old");
    auto b = leaf("b", "LABOUR", 10);
    b->name = "Fixing";
    b->warningMessage = std::string(" No crew ");
    return {a, b};
}

// Copies the map in its own iteration order. Comparing two results therefore checks the order of
// the types as well as their sums.
std::vector<std::pair<std::string, double>> entries(const vondi::OrderedMap<LineItemType, double>& breakdown) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [type, amount] : breakdown) out.emplace_back(std::string(type.label()), amount);
    return out;
}

TEST(LineItemGroupHeaderTexts, BreakdownSumsLeavesByTypeThroughNestedGroups) {
    using Entries = std::vector<std::pair<std::string, double>>;
    auto inner = group("g2", {leaf("a", "MATERIAL", 100), leaf("b", "MATERIAL", 50)});
    // A stored cost on the nested group must not leak into the sums: the leaves give 100 + 50 =
    // 150, and 999 appears nowhere.
    inner->storedCost = 999;
    EXPECT_EQ(entries(lineItemGroupCostBreakdown(*group("g1", {inner}))), (Entries{{"Material", 150}}));

    // A leaf without a type counts as material, so Material is 10 + 7 = 17 although its two leaves
    // stand first and last. The type text " labour " is matched despite its spaces and lower case.
    auto mixed = group("g1", {leaf("a", std::nullopt, 10), leaf("b", " labour ", 20), leaf("c", "PRODUCT", 40),
                              leaf("d", "SITESERVICE", 5), leaf("e", "MATERIAL", 7)});
    EXPECT_EQ(entries(lineItemGroupCostBreakdown(*mixed)),
              (Entries{{"Material", 17}, {"Labour", 20}, {"Product", 40}, {"Site Service", 5}}));
    // 10 + 20 + 5 + 7 = 42 without the product's 40, while the breakdown above adds up to 82. The
    // two figures are meant to differ, so one can't be used to check the other.
    EXPECT_EQ(mixed->cost(), 42) << "the group's own cost leaves the product out; the breakdown does not";

    // A group with no children is not a leaf: it gives no entry, not even one of zero.
    EXPECT_TRUE(lineItemGroupCostBreakdown(*group("g1", {group("empty")})).empty());
}

// The row's one walk of the subtree gives what the breakdown, evidence and warning walks give, over trees
// where they differ: shared objects, repeated ids, products with children, dependencies, cycles, nulls, ties.
TEST(LineItemGroupHeaderTexts, OneSubtreeWalkGivesWhatTheThreeWalksGive) {
    std::vector<LineItemPtr> made;  // every node, to break the cycles at the end
    // Sets the optional texts and records the node for the cleanup. A null pointer leaves the
    // field unset, while "" stores an empty text; the first tree uses both, as the walks have to
    // agree on either.
    const auto node = [&made](LineItemPtr line, const char* warning = nullptr, const char* grounding = nullptr) {
        if (warning) line->warningMessage = std::string(warning);
        if (grounding) line->costGrounding = std::string(grounding);
        made.push_back(line);
        return line;
    };
    // Shorthand for a recorded group. Its children are built first, as arguments, and are recorded
    // by their own node() or groupOf() calls.
    const auto groupOf = [&](const std::string& id, std::vector<LineItemPtr> children, const char* warning = nullptr,
                             const char* grounding = nullptr) { return node(group(id, std::move(children)), warning, grounding); };

    std::vector<std::pair<std::string, LineItemPtr>> trees;
    trees.emplace_back("leaves of several types", groupOf("g", {node(leaf("a", "MATERIAL", 10), "  low stock ", "assumed"),
                                                                 node(leaf("b", " labour ", 20)),
                                                                 node(leaf("c", std::nullopt, 5), "", "inferred")}));
    {
        // The root lists both objects twice. Counted by object, Material is 7; counted by visit,
        // it is 14. The test does not say which is right here, just that the single walk and the
        // separate ones agree.
        auto sharedLeaf = node(leaf("s", "MATERIAL", 7), "shared", "allowed");
        auto sharedGroup = groupOf("sg", {node(leaf("t", "LABOUR", 3), "inner", "assumed")});
        trees.emplace_back("the same objects twice", groupOf("g", {sharedLeaf, sharedGroup, sharedLeaf, sharedGroup}));
    }
    // Two different leaves share the id "x", and another leaf carries the root's own id "g". A
    // walk that remembers ids would skip nodes that a walk remembering objects would visit, so
    // this tree shows up a mix of the two.
    trees.emplace_back("one id on two objects",
                       groupOf("g", {node(leaf("x", "MATERIAL", 4), "first x", "inferred"),
                                     groupOf("inner", {node(leaf("x", "LABOUR", 9), "second x", "allowed")}),
                                     node(leaf("g", "MATERIAL", 1), "the root's id", "allowed")}));
    {
        // One product is a plain leaf, the other has a material leaf below it. They tell apart a
        // walk that stops at products from one that goes on into their children. The root also has
        // a grounding of its own.
        auto product = node(leaf("p", "PRODUCT", 30), "product", "allowed");
        auto parentProduct = node(leaf("pp", "PRODUCT", 50), "product parent", "allowed");
        parentProduct->childLineItems = {node(leaf("under", "MATERIAL", 2), "under a product", "allowed")};
        trees.emplace_back("products", groupOf("g", {product, parentProduct, node(leaf("m", "MATERIAL", 1), nullptr, "inferred")},
                                               nullptr, "grounded"));
    }
    {
        // The root is made without children because its dependency has to point back to it: root,
        // child "c", dependency "d", root again. The links are filled in once the nodes exist.
        // Null entries sit among both the children and the dependencies and must be passed over.
        auto root = groupOf("g", {}, "root warns");
        auto dependency = node(leaf("d", "MATERIAL", 8), "dependency", "allowed");
        dependency->dependencyLineItems = {root, nullptr, node(leaf("dd", "MATERIAL", 1), "dependency of one")};
        auto child = node(leaf("c", "MATERIAL", 2), "child", "assumed");
        child->dependencyLineItems = {dependency};
        // Met first as a dependency, then as a child: once, where first met.
        root->childLineItems = {child, nullptr, dependency, groupOf("later", {node(leaf("dd", "LABOUR", 4), "again")})};
        root->dependencyLineItems = {node(leaf("rd", "MATERIAL", 6), "root dependency")};
        trees.emplace_back("dependencies", root);
    }
    {
        // Two loops in one tree: "loop" holds "inner", which holds "loop" again, and "loop" is
        // also its own child. A walk that doesn't remember where it has been would never end here.
        auto looped = groupOf("loop", {node(leaf("a", "MATERIAL", 3), "a", "assumed")}, "loop warns", "inferred");
        auto inner = groupOf("inner", {looped, node(leaf("b", "LABOUR", 2), nullptr, "assumed")});
        looped->childLineItems.push_back(inner);
        looped->childLineItems.push_back(looped);
        trees.emplace_back("cycles", looped);
    }
    // Both leaves are "assumed", so the order of the walk decides which is named as the weakest.
    // Going depth first meets "l1" first, inside its group; going level by level meets "l2" first.
    trees.emplace_back("a tie between two leaves", groupOf("g", {groupOf("one", {node(leaf("l1", "MATERIAL", 1), nullptr, "assumed")}),
                                                                  node(leaf("l2", "MATERIAL", 1), nullptr, "assumed")}));
    // Here the grounding sits on the root alone and its leaf has none, so a walk that asks just
    // the leaves would give a different answer.
    trees.emplace_back("own grounding only", groupOf("g", {node(leaf("l", "MATERIAL", 1))}, nullptr, "inferred"));
    trees.emplace_back("empty", groupOf("g", {}));
    {
        // Far deeper than a reply nests: no recursion.
        std::vector<LineItemPtr> chain;
        // Builds 99,999 groups, each holding the next, and a single leaf at the bottom. Every
        // thousandth node warns, from 0 to 99000, which makes 100 messages. The one "inferred"
        // grounding is at the very end, so the walk has to reach the bottom to find it.
        for (int i = 0; i < 100000; ++i) {
            chain.push_back(i + 1 < 100000 ? group("c" + std::to_string(i)) : leaf("bottom", "MATERIAL", 2));
            if (i % 1000 == 0) chain.back()->warningMessage = std::string("deep ") + std::to_string(i);
            chain.back()->costGrounding = i + 1 < 100000 ? "grounded" : "inferred";
            if (i > 0) chain[i - 1]->childLineItems = {chain[i]};
        }
        // The chain is recorded too, so that its links are cut in the cleanup. Left linked,
        // freeing the first group would free the next from within its destructor, 100,000 calls
        // deep.
        made.insert(made.end(), chain.begin(), chain.end());
        trees.emplace_back("a deep chain", chain.front());
    }

    for (const auto& [name, tree] : trees) {
        SCOPED_TRACE(name);
        // One call returns the breakdown, the grounding and the warnings together. Each part is
        // compared with its separate walk, and the warning text is also built both ways: from the
        // collected messages and from the tree.
        const LineItemGroupSubtree subtree = lineItemGroupSubtree(*tree);
        EXPECT_EQ(entries(subtree.costBreakdown), entries(lineItemGroupCostBreakdown(*tree)));
        EXPECT_EQ(subtree.grounding, resolveLineItemGroundingRecursive(*tree));
        EXPECT_EQ(subtree.warningMessages, lineItemWarningMessagesRecursive(*tree));
        EXPECT_EQ(lineItemGroupWarnings(subtree.warningMessages).text, lineItemGroupWarnings(*tree).text);
    }
    // The trees above do tell the walks apart.
    const auto& [_, dependencies] = trees[4];
    // The order is the item itself, then what lies below its children, then its own dependencies,
    // which is why "rd" comes last. "d" is reached twice but listed once, and the second object
    // with the id "dd" adds no "again". Items without a name are labelled by their id.
    EXPECT_EQ(lineItemWarningMessagesRecursive(*dependencies),
              (std::vector<std::string>{"g: root warns", "c: child", "d: dependency", "dd: dependency of one",
                                        "rd: root dependency"}));
    // The nodes own each other through shared pointers, so a cycle would keep itself alive for
    // good. While this list still holds each node, clearing the links frees none of them; they go
    // one by one afterwards, without nested destructors.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        (*it)->childLineItems.clear();
        (*it)->dependencyLineItems.clear();
    }
}

TEST(LineItemGroupHeaderTexts, LeafOnlyGroupsShowTheirQuantity) {
    auto empty = group("g1");
    empty->quantity = 3;
    // With no children there is nothing that breaks the rule, so an empty group counts as holding
    // only leaves and may show its quantity.
    EXPECT_TRUE(lineItemGroupHasOnlyLeaves(*empty));
    EXPECT_TRUE(lineItemGroupHasVisibleQuantity(*empty));
    // A quantity of zero is treated as nothing to show, even though the group still has only
    // leaves.
    empty->quantity = 0;
    EXPECT_FALSE(lineItemGroupHasVisibleQuantity(*empty));
    auto nested = group("g1", {group("g2")});
    nested->quantity = 3;
    EXPECT_FALSE(lineItemGroupHasOnlyLeaves(*nested));
    EXPECT_FALSE(lineItemGroupHasVisibleQuantity(*nested));
    // Children decide what a leaf is, not the type: "x" is a MATERIAL item, but it has a child of
    // its own, so the group around it no longer qualifies.
    EXPECT_FALSE(lineItemGroupHasOnlyLeaves(*group("g1", {item("x", "MATERIAL", {item("y")})})));
}

// Shows one header at a time in a real window. The window owns the header and the header uses the
// scope, which in turn listens to the container, so teardown goes in that order: window, scope,
// container. A test may call show() repeatedly to compare inputs or widths.
class LineItemGroupHeaderTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    vondi::AppThemeData theme;
    // Not owned here: Gtk::manage hands the header to its parent, and it dies with the window.
    // closeWindow() resets the pointer for that reason.
    LineItemGroupHeader* header = nullptr;

    void SetUp() override {
        // Skipping here leaves the container and scope unset, and TearDown still runs. That is why
        // it checks the container before disposing of it.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        theme = row_test_window::lightTheme();
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
    }

    void closeWindow() {
        if (!window) return;
        window->hide();
        // Destroys the header together with the window. The loop is then run until idle, so that
        // work still queued by the old widgets is done before another window opens or the scope
        // goes.
        window.reset();
        header = nullptr;
        pumpUntilIdle();
    }

    void TearDown() override {
        closeWindow();
        scope.reset();
        if (container) container->dispose();
        pumpUntilIdle();
    }

    // The smallest set of inputs the tests start from: an item and the two callbacks set here.
    // Selection, tap, edit, create and delete stay unset, and several tests rely on that to see
    // the checkbox or the menu entries missing.
    static LineItemGroupHeaderInputs inputs(LineItemPtr line) {
        LineItemGroupHeaderInputs in;
        in.lineItem = std::move(line);
        in.onToggleExpand = [] {};
        in.onShowDetails = [] {};
        return in;
    }

    // Replaces the earlier window, so pointers taken from a previous header, its widgets or its
    // painted pills are dead after this call and must be fetched again.
    LineItemGroupHeader& show(LineItemGroupHeaderInputs in, int width) {
        closeWindow();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 200);
        Gtk::Box& column = row_test_window::themedColumn(*window, theme);
        header = Gtk::manage(new LineItemGroupHeader(scope->ref(), std::move(in)));
        column.pack_start(*header, false, false);
        window->show_all();
        // The layout depends on the width, so nothing may be looked up before the header really
        // has the width asked for. Waiting for idle afterwards lets a change of layout finish.
        EXPECT_TRUE(pumpUntil([&] { return header->get_allocated_width() == width; }));
        pumpUntilIdle();
        return *header;
    }

    // Searches below the active layout alone. Null means that this layout has no such widget; a
    // pill that the row's line paints isn't found here either and has to be asked for through
    // paintedPill().
    Gtk::Widget* shown(const std::string& name) const {
        Gtk::Widget* layout = header ? header->activeLayout() : nullptr;
        return layout ? findByName(*layout, name) : nullptr;
    }
    std::string text(const std::string& name) const {
        auto* label = dynamic_cast<Gtk::Label*>(shown(name));
        return label ? label->get_text() : "<none>";
    }
    static std::string accessible(Gtk::Widget& widget) {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
        return name ? name : "";
    }
};

TEST_F(LineItemGroupHeaderTest, NegativeEntriesShowInTheNarrowLayoutOnly) {
    auto line = group("g1", {leaf("a", "MATERIAL", -20), leaf("b", "LABOUR", 50)});
    line->name = "Framing";
    // 800 is the last narrow width and 801 the first wide one, so this pair of calls pins the
    // limit to the pixel.
    show(inputs(line), 800);
    EXPECT_FALSE(header->isWide());
    EXPECT_TRUE(shown("line_item_cost_breakdown_MATERIAL"));
    EXPECT_TRUE(shown("line_item_cost_breakdown_LABOUR"));
    EXPECT_FALSE(dynamic_cast<LineItemRowLine*>(header->activeLayout())) << "no child-count pill when narrow";

    show(inputs(line), 801);
    EXPECT_TRUE(header->isWide());
    auto* strip = dynamic_cast<LineItemPillStrip*>(shown("line_item_cost_breakdown"));
    ASSERT_TRUE(strip) << "the wide layout paints the breakdown in one strip";
    // The same -20 that has a pill of its own in the narrow layout is left out of the strip, while
    // the 50 of labour stays, with its amount in the tooltip.
    EXPECT_FALSE(strip->find("line_item_cost_breakdown_MATERIAL"));
    ASSERT_TRUE(strip->find("line_item_cost_breakdown_LABOUR"));
    EXPECT_EQ(strip->find("line_item_cost_breakdown_LABOUR")->tooltip, "Labour $50.00");
    // The count takes no input: the row's line paints it.
    auto* wideLine = dynamic_cast<LineItemRowLine*>(header->activeLayout());
    ASSERT_TRUE(wideLine);
    const PillSpec* count = wideLine->paintedPill("line_item_group_child_count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), "2");

    // The tag icon takes no input either: painted by the line after the count, with its tooltip and name.
    line->tags = "Urgent";
    // The tags were set after the header was built, so it is shown again. The old line went with
    // the old window, hence the second cast.
    show(inputs(line), 801);
    wideLine = dynamic_cast<LineItemRowLine*>(header->activeLayout());
    ASSERT_TRUE(wideLine);
    EXPECT_FALSE(shown("line_item_tag_chips"));
    ASSERT_TRUE(wideLine->paintedPill("line_item_tag_chips"));
    EXPECT_EQ(wideLine->paintedTooltip("line_item_tag_chips"), "Urgent");
    const std::optional<Gtk::Allocation> countPlace = wideLine->paintedPlace("line_item_group_child_count");
    const std::optional<Gtk::Allocation> tagPlace = wideLine->paintedPlace("line_item_tag_chips");
    ASSERT_TRUE(countPlace && tagPlace);
    // The tag starts 8 pixels after the right edge of the count: a count at x 100 that is 30 wide
    // puts the tag at 138.
    EXPECT_EQ(tagPlace->get_x(), countPlace->get_x() + countPlace->get_width() + 8);
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(wideLine->gobj()));
    const int children = atk_object_get_n_accessible_children(atk);
    ASSERT_GT(children, 0);
    // The tag is expected as the line's last accessible child. The call returns a new reference,
    // which the test gives back below.
    AtkObject* last = atk_object_ref_accessible_child(atk, children - 1);
    ASSERT_TRUE(last);
    EXPECT_STREQ(atk_object_get_name(last), "Tags: Urgent");
    g_object_unref(last);
}

TEST_F(LineItemGroupHeaderTest, QuantityAndRateChipsOnlyForLeafOnlyGroups) {
    auto empty = group("g1");
    empty->quantity = 3;
    empty->unit = "m2";
    empty->unitPrice = 12.5;
    show(inputs(empty), 700);
    EXPECT_TRUE(shown("line_item_group_toggle"));
    auto* quantity = dynamic_cast<LineItemPill*>(shown("line_item_group_quantity_chip"));
    ASSERT_TRUE(quantity);
    // The quantity 3 is written without decimals, the rate 12.5 with two, and both carry the unit.
    EXPECT_EQ(quantity->pillSpec().text(), "3 m2");
    auto* rate = dynamic_cast<LineItemPill*>(shown("line_item_group_rate_chip"));
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->pillSpec().text(), "$12.50/m2");

    // The nested group makes this one more than a list of leaves, so its quantity and rate are
    // hidden even though both are set. Both layouts are checked, as each builds its own row.
    auto nested = group("g1", {group("g2", {leaf("a", "MATERIAL", 5)})});
    nested->quantity = 3;
    nested->unitPrice = 12.5;
    for (int width : {700, 1280}) {
        show(inputs(nested), width);
        EXPECT_FALSE(shown("line_item_group_quantity_chip")) << width;
        EXPECT_FALSE(shown("line_item_group_rate_chip")) << width;
    }
}

TEST_F(LineItemGroupHeaderTest, NameFallsBackToGroupOnlyWhenMissing) {
    show(inputs(group("g1")), 700);
    EXPECT_EQ(text("line_item_group_name"), "Group");
    // An empty name is still a name: it is shown as it is, and the fallback "Group" is kept for an
    // item whose name was never set.
    auto blank = group("g1");
    blank->name = "";
    show(inputs(blank), 700);
    EXPECT_EQ(text("line_item_group_name"), "");
}

TEST_F(LineItemGroupHeaderTest, CheckboxOnlyWithItsActionAndPlainModeDefaultsToUnchecked) {
    show(inputs(group("g1")), 700);
    EXPECT_FALSE(shown("line_item_group_checkbox"));

    std::vector<bool> reported;
    LineItemGroupHeaderInputs in = inputs(group("g1"));
    in.onSelectionChanged = [&](bool value) { reported.push_back(value); };
    show(std::move(in), 700);
    auto& box = *dynamic_cast<LineItemCheckbox*>(shown("line_item_group_checkbox"));
    EXPECT_FALSE(box.get_active());
    EXPECT_FALSE(box.get_inconsistent());
    testing_support::tap(box);
    EXPECT_EQ(reported, std::vector<bool>{true});

    reported.clear();
    // With selectsChildren set and no selection state given, the box starts as partly selected,
    // where the plain one above starts unchecked. A tap on either reports true, so a partly
    // selected group becomes fully selected first.
    LineItemGroupHeaderInputs tri = inputs(group("g1"));
    tri.selectsChildren = true;
    tri.onSelectionChanged = [&](bool value) { reported.push_back(value); };
    show(std::move(tri), 700);
    auto& partly = *dynamic_cast<LineItemCheckbox*>(shown("line_item_group_checkbox"));
    EXPECT_TRUE(partly.get_inconsistent());
    testing_support::tap(partly);
    EXPECT_EQ(reported, std::vector<bool>{true});
}

TEST_F(LineItemGroupHeaderTest, WarningsAndEvidenceSummariseTheWholeSubtree) {
    auto [a, b] = warnedLeaves();
    // The one grounding in the tree is on the leaf inside the nested group, so the badge can name
    // "Fixing" only if the whole subtree was searched.
    b->qtyGrounding = "assumed";
    auto line = group("g1", {a, group("g2", {b})});
    line->name = "Walls";
    for (int width : {700, 1280}) {
        show(inputs(line), width);
        if (auto* wideLine = dynamic_cast<LineItemRowLine*>(header->activeLayout())) {
            // The wide row paints it; its name is heard with its focus (ThePaintedWarningTag...).
            EXPECT_TRUE(wideLine->paintedPill("line_item_warning_tag")) << width;
        } else {
            Gtk::Widget* tag = shown("line_item_warning_tag");
            ASSERT_TRUE(tag) << width;
            // The count, then one message per leaf, parted by a blank line. The spaces stored
            // around "No crew" are gone.
            EXPECT_EQ(accessible(*tag), "Warnings 2: Studs: Rate is old\n\nFixing: No crew");
        }
        Gtk::Widget* badge = shown("line_item_grounding_badge");
        ASSERT_TRUE(badge) << width;
        EXPECT_NE(badge->get_tooltip_text().find("Weakest item: Fixing"), std::string::npos) << badge->get_tooltip_text();
    }
}

TEST_F(LineItemGroupHeaderTest, MenuEntriesFollowTheActionsGiven) {
    // Looks through the whole window instead of the active layout, since the open menu need not
    // lie below the row. The result follows the order of this list, not the order on screen.
    auto names = [&] {
        std::vector<std::string> found;
        for (const char* value : {"edit", "create_child", "details", "delete"}) {
            if (findByName(*window, std::string("line_item_menu_") + value)) found.push_back(value);
        }
        return found;
    };
    show(inputs(group("g1")), 700);
    testing_support::tap(*shown("line_item_actions"));
    EXPECT_EQ(names(), std::vector<std::string>{"details"});

    int edits = 0, details = 0;
    LineItemPtr line = group("g1");
    LineItemGroupHeaderInputs in = inputs(line);
    // Counts an edit only if the callback receives the very same object, so a copy of the item
    // would leave the count at 0 and fail the wait below.
    in.onEdit = [&](LineItemPtr given) { edits += given == line; };
    in.onCreateChild = [](LineItemPtr) {};
    in.onDelete = [](LineItemPtr) {};
    in.onShowDetails = [&] { ++details; };
    show(std::move(in), 1280);
    testing_support::tap(*shown("line_item_actions"));
    EXPECT_EQ(names(), (std::vector<std::string>{"edit", "create_child", "details", "delete"}));
    testing_support::tap(*findByName(*window, "line_item_menu_edit"));
    EXPECT_TRUE(pumpUntil([&] { return edits == 1; }));
    EXPECT_EQ(details, 0);
}

TEST_F(LineItemGroupHeaderTest, ChevronTurnsToTheSettledStateWithItsTooltip) {
    int toggles = 0, taps = 0;
    LineItemGroupHeaderInputs in = inputs(group("g1"));
    in.onToggleExpand = [&] { ++toggles; };
    in.onTap = [&] { ++taps; };
    show(std::move(in), 1280);
    auto* toggle = dynamic_cast<LineItemChevronToggle*>(shown("line_item_group_toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->turns(), 0);
    EXPECT_EQ(toggle->get_tooltip_text(), "Expand group");
    testing_support::tap(*toggle);
    EXPECT_EQ(toggles, 1);
    // The press on the chevron stays with the chevron; it must not also count as a tap on the row.
    // The tap on the name at the end shows that the row does react elsewhere.
    EXPECT_EQ(taps, 0);

    // The tap above just reported the wish to toggle; the new state comes from outside through
    // this call. The tooltip changes at once, while the arrow needs time to reach its quarter
    // turn, so that is waited for.
    header->setExpanded(true);
    EXPECT_EQ(toggle->get_tooltip_text(), "Collapse group");
    EXPECT_TRUE(pumpUntil([&] { return toggle->turns() == 0.25; })) << toggle->turns();
    EXPECT_EQ(shown("line_item_group_toggle"), toggle) << "turned in place, not rebuilt";

    testing_support::tap(*shown("line_item_group_name"));
    EXPECT_EQ(taps, 1);
}

// The tag in a row has no window of its own: the row's input window lights it,
// so hovering opens its message and leaving closes it, and a press on it is the row's.
TEST_F(LineItemGroupHeaderTest, TheWarningTagInARowOpensOnHoverAndLeavesPressesToTheRow) {
    // Time moves only when the test advances it, so the hover delay and the closing delay are
    // checked without real waiting.
    engine::ScopedVirtualClock clock;
    auto a = leaf("a", "MATERIAL", 10);
    a->warningMessage = std::string("Rate is old");
    int taps = 0, ticks = 0;
    LineItemGroupHeaderInputs in = inputs(group("g1", {a}));
    in.onTap = [&] { ++taps; };
    in.onSelectionChanged = [&](bool) { ++ticks; };
    // The wide row paints its tag: ThePaintedWarningTagKeepsItsFocusStopPointerAndName.
    for (int width : {700}) {
        SCOPED_TRACE(width);
        taps = ticks = 0;
        show(in, width);
        Gtk::Widget* tag = shown("line_item_warning_tag");
        ASSERT_TRUE(tag);
        EXPECT_FALSE(tag->get_has_window());
        auto input = testing_support::InputDriver::of(*tag);
        // Runs the loop first, so that timers which are due take effect, and treats a hidden
        // popover like a missing one.
        auto popover = [&]() -> Gtk::Widget* {
            pumpUntilIdle();
            Gtk::Widget* found = findByName(*window, "line_item_warning_popover");
            return found && found->get_visible() ? found : nullptr;
        };
        input.move(input.at(*tag));
        // Still closed after 300 ms and open after 600 ms in total, so the delay lies between the
        // two.
        clock->advance(std::chrono::milliseconds(300));
        EXPECT_FALSE(popover());
        clock->advance(std::chrono::milliseconds(300));
        EXPECT_TRUE(popover());
        input.move(input.at(*header, 1, 1));
        clock->advance(std::chrono::seconds(1));
        EXPECT_FALSE(popover());

        input.click(input.at(*tag));
        pumpUntilIdle();
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(ticks, 0);
        // Held on the tag, the press keeps it lit: the message opens as it did under its own window.
        input.press(input.at(*tag));
        clock->advance(std::chrono::milliseconds(600));
        EXPECT_TRUE(popover());
        input.release(input.at(*tag));
        pumpUntilIdle();
        EXPECT_EQ(taps, 2);
        // Leaves the tag and lets the message close, so that no popover is open when the window is
        // replaced or torn down.
        input.move(input.at(*header, 1, 1));
        clock->advance(std::chrono::seconds(1));
    }
}

// The wide row paints its warning tag. It keeps what the widget gave: a Tab stop where
// the widget was in the order, keyboard focus and a resting pointer opening the message
// over its area, a press on it the row's, and its name and focus heard.
TEST_F(LineItemGroupHeaderTest, ThePaintedWarningTagKeepsItsFocusStopPointerAndName) {
    engine::ScopedVirtualClock clock;
    auto [a, b] = warnedLeaves();
    int taps = 0, ticks = 0;
    LineItemGroupHeaderInputs in = inputs(group("g1", {a, group("g2", {b})}));
    in.onTap = [&] { ++taps; };
    in.onSelectionChanged = [&](bool) { ++ticks; };
    show(in, 1280);
    auto* line = dynamic_cast<LineItemRowLine*>(header->activeLayout());
    ASSERT_TRUE(line);
    EXPECT_FALSE(shown("line_item_warning_tag")) << "no widget: the line paints it";
    const PillSpec* look = line->paintedPill("line_item_warning_tag");
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text(), "2");
    const std::optional<Gtk::Allocation> place = line->paintedPlace("line_item_warning_tag");
    ASSERT_TRUE(place);
    // The painted place is in the same coordinates as the line's allocation, while a popover
    // points to a rectangle relative to its own widget. Subtracting the line's origin makes the
    // two comparable: a tag at x 300 in a line at x 12 becomes 288.
    const Gtk::Allocation own = line->get_allocation();
    const Gdk::Rectangle area(place->get_x() - own.get_x(), place->get_y() - own.get_y(), place->get_width(),
                              place->get_height());
    auto input = testing_support::InputDriver::of(*line);
    const auto onTag = [&] {
        return input.at(*line, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0);
    };
    auto popover = [&]() -> Gtk::Popover* {
        pumpUntilIdle();
        auto* found = dynamic_cast<Gtk::Popover*>(findByName(*window, "line_item_warning_popover"));
        return found && found->get_visible() ? found : nullptr;
    };
    const auto away = [&] {
        input.move(input.at(*header, 1, 1));
        clock->advance(std::chrono::seconds(1));
    };

    // Heard among the line's children: by name, as a drawing, focusable.
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(line->gobj()));
    AtkObject* heard = nullptr;
    // Each child comes with a reference of its own. Those that don't match are released at once;
    // the match is kept for the state checks and released near the end of the test.
    for (int i = 0; i < atk_object_get_n_accessible_children(atk) && !heard; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(atk, i);
        if (child && std::string(atk_object_get_name(child) ? atk_object_get_name(child) : "") ==
                         "Warnings 2: Studs: Rate is old\n\nFixing: No crew") {
            heard = child;
        } else if (child) {
            g_object_unref(child);
        }
    }
    ASSERT_TRUE(heard);
    EXPECT_EQ(atk_object_get_role(heard), ATK_ROLE_DRAWING_AREA);
    const auto state = [&](AtkStateType type) {
        AtkStateSet* states = atk_object_ref_state_set(heard);
        const bool has = atk_state_set_contains_state(states, type);
        g_object_unref(states);
        return has;
    };
    EXPECT_TRUE(state(ATK_STATE_FOCUSABLE));
    EXPECT_FALSE(state(ATK_STATE_FOCUSED));

    // Tab goes as a box orders its children, by their middles down and then along the line: the check,
    // the menu, the chevron, the tag (where its widget was), round to the check; and back.
    const auto focusName = [&]() -> std::string {
        // A painted tag can't hold the window's focus itself. The line holds it on the tag's
        // behalf and tells which painted piece is meant; for other widgets the test key is used,
        // or else the widget name.
        Gtk::Widget* focus = window->get_focus();
        if (!focus) return "<none>";
        if (focus == line) return line->focusedPainted();
        const char* key = engine::ui::testKeyOf(*focus);
        return key ? key : std::string(focus->get_name());
    };
    // An active window, as a user's: a focused button then passes Tab on.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    // Freeing the event drops a reference to its window, so one is taken here first. Without it
    // the real window would lose a reference it still needs.
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window->gobj()), focusIn);
    gdk_event_free(focusIn);
    window->unset_focus();
    std::vector<std::string> forward, backward;
    // Five steps for four stops: the last one shows that the order wraps round to the checkbox.
    for (int i = 0; i < 5; ++i) {
        input.key(GDK_KEY_Tab);
        forward.push_back(focusName());
        if (forward.back() == "line_item_warning_tag") {
            // Keyboard focus opens the message over the tag's area.
            Gtk::Popover* open = popover();
            ASSERT_TRUE(open);
            EXPECT_EQ(open->get_relative_to(), line);
            Gdk::Rectangle pointing;
            ASSERT_TRUE(open->get_pointing_to(pointing));
            EXPECT_EQ(pointing, area);
            EXPECT_TRUE(state(ATK_STATE_FOCUSED));
        }
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"line_item_group_checkbox", "line_item_actions", "line_item_group_toggle",
                                                 "line_item_warning_tag", "line_item_group_checkbox"}));
    // Moved on, it closes after the grace period and is heard as not focused.
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(popover());
    EXPECT_FALSE(state(ATK_STATE_FOCUSED));
    // Starts on the checkbox, where the forward round ended, so the first step back wraps to the
    // tag.
    for (int i = 0; i < 4; ++i) {
        input.key(GDK_KEY_Tab, Gdk::SHIFT_MASK);
        backward.push_back(focusName());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"line_item_warning_tag", "line_item_group_toggle", "line_item_actions",
                                                  "line_item_group_checkbox"}));
    // The way back passed over the tag as well and may have opened its message. It gets time to
    // close, so that the pointer checks start with nothing open.
    window->unset_focus();
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(popover());

    // The pointer resting on it opens the message past the delay; away, it closes.
    input.move(onTag());
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(popover());
    clock->advance(std::chrono::milliseconds(300));
    Gtk::Popover* hovered = popover();
    ASSERT_TRUE(hovered);
    Gdk::Rectangle pointing;
    ASSERT_TRUE(hovered->get_pointing_to(pointing));
    EXPECT_EQ(pointing, area);
    away();
    EXPECT_FALSE(popover());

    // A press on it is the row's; held on it, it stays lit and opens.
    input.click(onTag());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ticks, 0);
    input.press(onTag());
    clock->advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(popover());
    input.release(onTag());
    EXPECT_EQ(taps, 2);
    away();
    EXPECT_FALSE(popover());

    // A press held from elsewhere in the row lights nothing it crosses.
    input.press(input.at(*header, 1, 1));
    input.move(onTag());
    clock->advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(popover());
    input.release(onTag());
    EXPECT_EQ(taps, 3);
    away();

    // The row rebuilt under the open message: the tag goes first, the message after it, calling nothing back.
    input.move(onTag());
    clock->advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(popover());
    // Gives back the test's own reference before the rebuild, so that it doesn't keep the old
    // tag's accessible object alive.
    g_object_unref(heard);
    header->setInputs(in);
    // Lets a full second pass after the rebuild, so that a timer left over from the old tag would
    // fire now, while the test is watching.
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(popover());
}

// Leaves without cost give a breakdown with nothing to show: the row keeps the
// room that empty breakdown took before the cost, and builds no widgets for it.
TEST_F(LineItemGroupHeaderTest, ABreakdownWithNothingToShowKeepsItsRoomBeforeTheCost) {
    auto line = group("g1", {leaf("a", "MATERIAL", 0), leaf("b", "LABOUR", 0)});
    line->name = std::string(200, 'W');
    // Leaves of zero cost still give entries, so the breakdown is not empty, just without an
    // amount to show. The test would prove nothing if this did not hold.
    ASSERT_FALSE(lineItemGroupCostBreakdown(*line).empty());
    for (int width : {900, 1280}) {
        SCOPED_TRACE(width);
        show(inputs(line), width);
        EXPECT_FALSE(shown("line_item_cost_breakdown"));
        EXPECT_FALSE(shown("line_item_group_figures"));
        // The long name leaves no room over: the name line ends with its last piece, the painted count.
        auto* line = dynamic_cast<LineItemRowLine*>(header->activeLayout());
        Gtk::Widget* cost = shown("line_item_group_cost");
        Gtk::Widget* menu = shown("line_item_actions");
        ASSERT_TRUE(line && cost && menu);
        const std::optional<Gtk::Allocation> count = line->paintedPlace("line_item_group_child_count");
        ASSERT_TRUE(count);
        Gtk::Widget& layout = *header->activeLayout();
        int costX = 0, menuX = 0, y = 0, costY = 0;
        // Positions are translated into the layout's coordinates, so they can be compared
        // whichever widget the menu and the cost sit in.
        menu->translate_coordinates(layout, 0, 0, menuX, y);
        cost->translate_coordinates(layout, 0, 0, costX, costY);
        // The row's spacing, and the wrap's spacing after the empty breakdown.
        EXPECT_EQ(costX - (count->get_x() - layout.get_allocation().get_x() + count->get_width()), 10 + 8);
        EXPECT_EQ(menuX - (costX + cost->get_allocated_width()), 10);
        // Centred in the row's height, as the wrap centred it.
        EXPECT_EQ(costY, (layout.get_allocated_height() - cost->get_allocated_height()) / 2);
    }
}

TEST_F(LineItemGroupHeaderTest, ASwitchOfThemeRepaintsTheSurfaceAndRebuildsTheRows) {
    const vondi::AppThemeData dark =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1);
    auto line = group("g1", {leaf("a", "MATERIAL", 10)});
    // A quantity on a group of leaves brings up the quantity chip, whose colour shows below
    // whether the row took on the new theme.
    line->quantity = 2;
    show(inputs(line), 700);
    const vondi::BoxDecoration light = header->surface();
    // The theme is provided on the header's parent, not on the header, and its inputs stay
    // untouched. The repaint therefore has to come from the change of theme alone.
    vondi::provideAppTheme(*header->get_parent(), dark);
    pumpUntilIdle();
    EXPECT_NE(header->surface(), light);
    EXPECT_EQ(header->surface(), LineItemsComponents::depthSurface(*header, 0));
    // Looked up after the switch, because the rebuilt row may hold a new chip. Its first text run
    // must use the tertiary colour of the dark scheme.
    auto* quantity = dynamic_cast<LineItemPill*>(shown("line_item_group_quantity_chip"));
    ASSERT_NE(quantity, nullptr);
    EXPECT_EQ(quantity->pillSpec().runs.at(0).color, dark.colorScheme.tertiary);
}

}  // namespace
}  // namespace quillory
