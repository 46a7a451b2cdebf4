// The line-item tree's rules without widgets: visible rows, first expansion,
// toggling, the three filters, tri-state selection, the chat's selection, the
// scroll token, the row registry and the layouts by width.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_layout.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Items = std::vector<vondi::LineItemPtr>;

// Parameter bag for make(). Tests fill it with designated initializers, so a call must list its
// fields in declaration order: children before dependencies, tags before warning. The defaults let
// a test name just the fields its case turns on.
struct Node {
    std::string id;
    std::string type = "MATERIAL";
    Items children = {};
    Items dependencies = {};
    std::optional<std::string> tags = std::nullopt;
    std::optional<std::string> warning = std::nullopt;
    // Three cases: nullopt leaves the item with no last change at all, false gives it a change
    // still unseen, true a change already seen.
    std::optional<bool> changeSeen = std::nullopt;
};

// Shared by the whole test program, so order keys follow creation order, not position in a
// children vector. Arguments are built first, which gives a nested child a lower key than its
// parent.
int nextOrder = 0;

// Builds one record from the bag. The name is set equal to the id, which shapeOf later relies on
// to check that copies carry their name.
vondi::LineItemPtr make(Node n) {
    auto item = std::make_shared<vondi::LineItem>(n.id);
    item->name = n.id;
    item->lineItemType = n.type;
    item->orderKey = nextOrder++;
    item->childLineItems = std::move(n.children);
    item->dependencyLineItems = std::move(n.dependencies);
    item->tags = n.tags;
    // Without a warning the record keeps its default message, so "no warning" and the blank
    // warning used in the filter test remain separate cases.
    if (n.warning) item->warningMessage = *n.warning;
    if (n.changeSeen) {
        vondi::LineItemLastChange change;
        change.seen = *n.changeSeen;
        item->lastChange = change;
    }
    return item;
}

vondi::LineItemPtr leaf(const std::string& id) { return make({.id = id}); }
// Type GROUP is what makes the rows of its children report parentIsGroup; a plain make() node with
// children does not.
vondi::LineItemPtr groupNode(const std::string& id, Items children) {
    return make({.id = id, .type = "GROUP", .children = std::move(children)});
}

// "id@level" with flags: d dependency, g parent is a group, B banner, E ends its root block.
std::vector<std::string> describe(const std::vector<_VisibleRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string s = row.item->id + "@" + std::to_string(row.level);
        // Flags are appended in a fixed order (d, g, B, E), and the expected strings must use the
        // same order because they are compared as whole text.
        if (row.isDependency) s += " d";
        if (row.parentIsGroup) s += " g";
        if (row.isDependencyBanner) s += " B";
        if (row.endsRootBlock) s += " E";
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> ids(const Items& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->id);
    return out;
}

TEST(LineItemTreeRows, VisibleRowsFollowTheExpansionSets) {
    // A group holding an item with two children and two dependencies; the
    // second dependency has a child of its own.
    const auto tree = [] {
        // c1 is created before c2 and dep1 before dep2, so their order keys ascend in that order.
        auto c1 = leaf("c1"), c2 = leaf("c2"), dep1 = leaf("dep1");
        auto dep2 = make({.id = "dep2", .children = {leaf("dep2-child")}});
        // Both lists are handed over in reverse. The expected rows still read c1, c2 and dep1,
        // dep2, so this fixture also pins the sorting of siblings.
        auto item = make({.id = "item", .children = {c2, c1}, .dependencies = {dep2, dep1}});
        return Items{groupNode("root", {item}), leaf("loose")};
    }();
    // Root rows and dependency rows carry "g" like children of a group, while c1 and c2, under the
    // MATERIAL "item", do not. With "item" in both sets its children come at level 2, then "item"
    // repeats at level 1 as the banner, then the dependencies at level 2. "E" sits on the last row
    // of each root's block, so it moves from root to dep2 to dep2-child as more opens.
    const struct {
        const char* what;
        std::unordered_set<std::string> parents, dependencies;
        std::vector<std::string> rows;
    } cases[] = {
        {"nothing open", {}, {}, {"root@0 g E", "loose@0 g E"}},
        {"children and both dependencies",
         {"root", "item"},
         {"item"},
         {"root@0 g", "item@1 g", "c1@2", "c2@2", "item@1 g B", "dep1@2 d g", "dep2@2 d g E", "loose@0 g E"}},
        {"a dependency's children are not dependencies",
         {"root", "dep2"},
         {"item"},
         {"root@0 g", "item@1 g", "item@1 g B", "dep1@2 d g", "dep2@2 d g", "dep2-child@3 E", "loose@0 g E"}},
        {"a closed group hides what is open inside", {"item"}, {"item"}, {"root@0 g E", "loose@0 g E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state per case, so the expansion sets of one case cannot leak into the next.
        HierarchicalLineItemsListState state;
        state.expandedParentIds = c.parents;
        state.expandedDependencyIds = c.dependencies;
        const auto rows = state.visibleRows(tree);
        EXPECT_EQ(describe(rows), c.rows);
        for (const auto& row : rows) {
            if (row.isDependencyBanner) {
                // The banner row holds the item that owns the dependencies, not a dependency, so a
                // count can be read from it.
                EXPECT_EQ(row.item->dependencyLineItems.size(), 2u);
                // The banner in these cases is at level 1, which gives (1 + 1) x 16 = 32.
                EXPECT_EQ(lineItemBannerMargin(row.level), 32) << "(level + 1) x 16";
            }
        }
    }
    EXPECT_EQ(kLineItemRootBlockGap, 8);
}

TEST(LineItemTreeRows, AnItemInsideItselfIsShownButNotOpenedAgain) {
    auto loop = make({.id = "loop", .children = {leaf("a")}});
    // The item now holds a shared_ptr to itself, so its reference count cannot reach zero until
    // the link is cut at the end of the test.
    loop->dependencyLineItems = {loop};  // the server sent a cycle
    HierarchicalLineItemsListState state;
    state.expandedParentIds = {"loop"};
    state.expandedDependencyIds = {"loop"};
    // The inner "loop" row has its id in both expansion sets, yet nothing follows it: an item
    // already open on the path above is listed once more and not entered. Without that rule the
    // walk would not end.
    EXPECT_EQ(describe(state.visibleRows({loop})), (std::vector<std::string>{"loop@0 g", "a@1", "loop@0 g B", "loop@1 d g E"}));
    EXPECT_TRUE(state.expandAncestorsOf("a", {loop}));
    state.selectedIds.insert("loop");
    // The item itself is selected but its child "a" is not, and that mix makes it indeterminate.
    // The computation must also finish despite the cycle.
    EXPECT_EQ(state.computeSelectionStates({loop}).at("loop"), LineItemSelectionState::indeterminate);
    // Cuts the self-reference so that the record can be freed.
    loop->dependencyLineItems.clear();
}

// An item opens when one of its children is itself a group. In the third case r opens for g and g
// opens for gg, but gg holds just a leaf and stays closed: the last layer of groups is visible and
// its leaves are not.
TEST(LineItemTreeExpansion, TheFirstExpansionOpensDownToTheLastLayerOfGroups) {
    const struct {
        const char* what;
        Items roots;
        std::unordered_set<std::string> opened;
    } cases[] = {
        {"children all leaves", {groupNode("r", {leaf("a"), leaf("b")})}, {}},
        {"a child group of leaves", {groupNode("r", {groupNode("g", {leaf("a")}), leaf("b")})}, {"r"}},
        {"a child group with grandchildren",
         {groupNode("r", {groupNode("g", {groupNode("gg", {leaf("a")})})})},
         {"r", "g"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HierarchicalLineItemsListState state;
        // True means that the rule ran, not that something opened; the first case opens nothing
        // and still returns true.
        EXPECT_TRUE(state.runInitialExpansion(c.roots));
        EXPECT_EQ(state.expandedParentIds, c.opened);
    }

    // An empty first tree waits for items, and the rule then never runs again.
    HierarchicalLineItemsListState state;
    EXPECT_FALSE(state.runInitialExpansion({}));
    // The done flag must stay clear here, otherwise a tree that arrives after an empty first load
    // would remain fully closed.
    EXPECT_FALSE(state.initialExpansionDone);
    const Items tree{groupNode("r", {groupNode("g", {leaf("a")})})};
    EXPECT_TRUE(state.runInitialExpansion(tree));
    // Plays the user closing "r", the one id the rule had opened, which leaves the set empty.
    state.expandedParentIds.erase("r");
    // The new tree would qualify for opening "r" again, so an empty set afterwards shows that the
    // done flag, not the tree's shape, stopped the rule.
    const Items refetched{groupNode("r", {groupNode("g", {leaf("a")}), groupNode("h", {leaf("b")})})};
    EXPECT_FALSE(state.runInitialExpansion(refetched));
    EXPECT_TRUE(state.expandedParentIds.empty()) << "a new tree keeps the user's expansion";
}

TEST(LineItemTreeExpansion, ToggleOpensAndClosesChildrenAndDependenciesTogether) {
    const Items tree{make({.id = "both", .children = {leaf("c")}, .dependencies = {leaf("d")}}), leaf("plain")};
    HierarchicalLineItemsListState state;
    ASSERT_TRUE(state.toggleParentExpansion(tree, "both"));
    EXPECT_TRUE(state.expandedParentIds.contains("both"));
    EXPECT_TRUE(state.expandedDependencyIds.contains("both"));
    ASSERT_TRUE(state.toggleParentExpansion(tree, "both"));
    EXPECT_FALSE(state.isExpanded("both"));

    // isExpanded() counts an id found in either set, so an item held by one set is open and the
    // toggle closes it instead of adding the id to the other set.
    state.expandedDependencyIds = {"both"};  // only one set holds it
    state.toggleParentExpansion(tree, "both");
    EXPECT_FALSE(state.isExpanded("both"));
    // An id not in the tree returns false and must not be added to either set.
    EXPECT_FALSE(state.toggleParentExpansion(tree, "missing"));
    EXPECT_FALSE(state.isExpanded("missing"));
}

TEST(LineItemTreeExpansion, AncestorsOpenThroughChildrenOnly) {
    const Items tree{groupNode("r", {groupNode("g", {leaf("a")})}), make({.id = "x", .dependencies = {leaf("dep")}})};
    HierarchicalLineItemsListState state;
    EXPECT_TRUE(state.expandAncestorsOf("a", tree));
    // The ancestors are opened but the target is not: "a" itself is absent from the set.
    EXPECT_EQ(state.expandedParentIds, (std::unordered_set<std::string>{"r", "g"}));
    EXPECT_FALSE(state.expandAncestorsOf("dep", tree)) << "dependencies are not searched";
    // The result tells whether the id was found, so a root gives true although nothing is opened
    // for it. The set still holds r and g from the first call.
    EXPECT_TRUE(state.expandAncestorsOf("r", tree));
    EXPECT_EQ(state.expandedParentIds.size(), 2u) << "a root has no ancestors to open";
}

TEST(LineItemTreeFilters, WarningsTagsAndChangedInThatOrder) {
    const auto tree = [] {
        auto warned = groupNode("warned", {groupNode("mid", {make({.id = "w", .warning = "check this"}), leaf("quiet")})});
        // Whitespace alone does not count as a warning, so this root must drop out under the
        // warnings filter.
        auto blank = groupNode("blank", {make({.id = "b", .warning = "   "})});
        // The tag text is a comma-separated list with mixed case. The key "decking" must match "
        // Decking", so the text is split, trimmed and compared without regard to case.
        auto tagged = groupNode("tagged", {make({.id = "t", .tags = "roof, Decking"}), make({.id = "u", .tags = "wall"})});
        auto changed = groupNode("changed", {make({.id = "new", .changeSeen = false}), make({.id = "old", .changeSeen = true})});
        return Items{warned, blank, tagged, changed};
    }();
    // Each filter is tried alone, then two are combined. In the last case the warnings filter
    // leaves just "warned", which has no "decking" tag anywhere, so the tag filter then leaves
    // nothing.
    const struct {
        const char* what;
        bool warnings = false;
        std::set<std::string> tags = {};
        bool changed = false;
        std::vector<std::string> roots;
        // Children of the first root kept.
        std::vector<std::string> firstChildren;
    } cases[] = {
        {"no filter", false, {}, false, {"warned", "blank", "tagged", "changed"}, {"mid"}},
        {"warnings keep a root whole", true, {}, false, {"warned"}, {"mid"}},
        {"a tag keeps a copy of its parent", false, {"decking"}, false, {"tagged"}, {"t"}},
        {"unseen changes only", false, {}, true, {"changed"}, {"new"}},
        {"warnings, then tags: nothing", true, {"decking"}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HierarchicalLineItemsListState state;
        state.warningsOnly = c.warnings;
        state.selectedTagKeys = c.tags;
        state.changedOnly = c.changed;
        const Items shown = state.displayedTree(tree);
        EXPECT_EQ(ids(shown), c.roots);
        // front() on an empty vector is undefined, so the children are checked only when a root
        // survived.
        if (!shown.empty()) EXPECT_EQ(ids(shown.front()->childLineItems), c.firstChildren);
        // bodyFor() needs both lists: a base list with items and an empty shown list means that
        // the filters hid everything.
        EXPECT_EQ(state.bodyFor(tree, shown), shown.empty() ? LineItemListBody::filteredEmpty : LineItemListBody::rows);
    }
    HierarchicalLineItemsListState state;
    state.selectedTagKeys = {"decking"};
    const Items pruned = state.applyTagFilter(tree);
    // Compares pointers, not contents. Pruning in place would remove "u" from the caller's tree,
    // and clearing the filter could not bring it back.
    EXPECT_NE(pruned.front(), tree[2]) << "the parent is a copy";
    EXPECT_EQ(tree[2]->childLineItems.size(), 2u) << "the tree given is untouched";
    // Vector equality over shared_ptr compares addresses, so this requires the very same records
    // and not equal copies.
    EXPECT_EQ(state.applyWarningFilter(tree), tree) << "a clear flag passes the list";
    state.warningsOnly = true;
    state.changedOnly = true;
    // Two filters are on, yet the result is not filteredEmpty: the base list is checked first.
    EXPECT_EQ(state.bodyFor({}, {}), LineItemListBody::empty) << "an empty base list is the plain empty state";

    EXPECT_TRUE(anyLineItemHasWarning(tree));
    EXPECT_FALSE(anyLineItemHasWarning({tree[1]})) << "a blank warning is none";
    EXPECT_TRUE(anyLineItemHasUnseenChange(tree));
    EXPECT_FALSE(anyLineItemHasUnseenChange({tree[0]}));
    // Levels count from 0 at the roots, and the deepest item is "w": warned 0, mid 1, w 2.
    EXPECT_EQ(maxLineItemExpandLevel(tree), 2);
}

// The tree as far as depth levels: each item's id, "=" for an item of the given tree itself or "~"
// for a copy of one (same name), then its children.
std::string shapeOf(const Items& items, const std::set<const vondi::LineItem*>& originals, int depth = 8) {
    std::string out;
    for (const auto& item : items) {
        // Identity is decided by address, so a filter that copies an item it should have kept, or
        // the reverse, changes the text even when the ids agree.
        out += item->id + (originals.contains(item.get()) ? "=" : "~");
        if (item->name != std::optional<std::string>(item->id)) out += "!name";
        // The depth limit ends the recursion on cyclic trees. Starting at 8 and going down to 0,
        // it prints at most nine levels.
        if (depth > 0 && !item->childLineItems.empty()) out += "[" + shapeOf(item->childLineItems, originals, depth - 1) + "]";
        out += " ";
    }
    return out;
}

// Tags and changed together take one walk; what it gives is what the tag filter and then the
// changed filter give, copies and kept records alike, on trees that meet every case (cycles too).
TEST(LineItemTreeFilters, TagsAndChangedTogetherGiveWhatTheTwoPassesGive) {
    const auto tagged = [](const std::string& id, bool seen) {
        return make({.id = id, .tags = "decking", .changeSeen = seen});
    };
    std::vector<std::pair<std::string, Items>> trees;
    {
        // Passes both filters on its own.
        auto keptWhole = make({.id = "both", .tags = "decking", .changeSeen = false});
        // Passes the tag filter and is then dropped, because its change was already seen.
        auto tagOnly = tagged("tagOnly", true);
        // The group's own tag keeps it whole, so the untagged "x" and "y" reach the changed
        // filter, where the unseen "x" matters.
        auto taggedGroup = make({.id = "taggedGroup", .type = "GROUP", .children = {make({.id = "x", .changeSeen = false}), leaf("y")}, .tags = "decking"});
        // The group has an unseen change but no tag, so the tag filter has already replaced it
        // with a copy without "t2" when the changed filter meets it. A single walk has to
        // reproduce that order.
        auto changedGroup = make({.id = "changedGroup", .type = "GROUP", .children = {tagged("t1", true), leaf("t2"), groupNode("inner", {tagged("t3", true)})}, .changeSeen = false});
        // The match lies two untagged groups down, so its ancestors survive for its sake alone.
        auto deep = groupNode("outer", {groupNode("mid", {make({.id = "deepTagged", .type = "GROUP", .children = {make({.id = "z", .changeSeen = false})}, .tags = "decking"})})});
        // "n2" has an unseen change, but nothing here carries the tag, so the whole root must go.
        auto none = groupNode("none", {leaf("n1"), make({.id = "n2", .changeSeen = false})});
        trees.push_back({"every case", {groupNode("root", {keptWhole, tagOnly, taggedGroup, changedGroup, deep}), none,
                                        tagged("rootTagged", false), tagged("rootSeen", true)}});
    }
    {
        Items roots;
        int n = 0;
        for (int a = 0; a < 3; ++a) {
            Items mids;
            for (int b = 0; b < 3; ++b) {
                Items leaves;
                for (int c = 0; c < 4; ++c, ++n) {
                    // The remainders by 3 and by 2 give all four mixes of tag and change. For
                    // example 0 is tagged and seen, 1 is untagged and unseen, 2 is untagged and
                    // seen, 3 is tagged and unseen.
                    leaves.push_back(make({.id = "l" + std::to_string(n), .tags = n % 3 == 0 ? "decking" : "wall", .changeSeen = n % 2 == 0}));
                }
                // The middle groups cover the same four mixes: m00 has neither, m01 just the tag,
                // m10 just the unseen change, m11 both.
                mids.push_back(make({.id = "m" + std::to_string(a) + std::to_string(b), .type = "GROUP", .children = std::move(leaves),
                                     .tags = b == 1 ? std::optional<std::string>("decking") : std::nullopt,
                                     .changeSeen = a == 1 ? std::optional<bool>(false) : std::nullopt}));
            }
            roots.push_back(groupNode("r" + std::to_string(a), std::move(mids)));
        }
        trees.push_back({"generated", roots});
    }
    // Cycles: an item inside itself, and one inside an item the tags keep whole.
    auto loop = groupNode("loop", {make({.id = "changedLeaf", .changeSeen = false})});
    auto keeper = make({.id = "keeper", .type = "GROUP", .children = {loop, tagged("tagSeen", true)}, .tags = "decking"});
    // These links are added after construction because each needs a record that already exists.
    loop->childLineItems.push_back(loop);
    loop->childLineItems.push_back(keeper);
    trees.push_back({"cycles", {loop, groupNode("plain", {keeper})}});

    for (const auto& [what, tree] : trees) {
        SCOPED_TRACE(what);
        std::set<const vondi::LineItem*> originals;
        std::vector<const vondi::LineItem*> walk;
        for (const auto& root : tree) walk.push_back(root.get());
        while (!walk.empty()) {
            const vondi::LineItem* item = walk.back();
            walk.pop_back();
            // A record already collected is not entered again, which is what ends this walk on the
            // cyclic trees.
            if (!originals.insert(item).second) continue;
            for (const auto& child : item->childLineItems) walk.push_back(child.get());
        }
        HierarchicalLineItemsListState state;
        state.selectedTagKeys = {"decking"};
        state.changedOnly = true;
        // The reference result: the separate passes in their fixed order, tags first.
        // displayedTree() with both filters set must match it.
        const Items twoPasses = state.applyChangedFilter(state.applyTagFilter(tree));
        const Items oneWalk = state.displayedTree(tree);
        EXPECT_EQ(shapeOf(oneWalk, originals), shapeOf(twoPasses, originals));
        // Rules out a comparison that would succeed just because both results were empty.
        EXPECT_FALSE(oneWalk.empty());
    }
    // The cycles are broken, so the records go.
    loop->childLineItems.clear();
    keeper->childLineItems.clear();
}

TEST(LineItemTreeSelection, TriStateOverItemsAndTheirDescendants) {
    const Items tree{groupNode("p", {leaf("a"), leaf("b")}), leaf("solo")};
    HierarchicalLineItemsListState state;
    // selectionStateFor() reads the stored map for items with children, so the map must be
    // recomputed after each change to selectedIds before a parent is checked.
    const auto refresh = [&] { state.selectionStates = state.computeSelectionStates(tree); };
    EXPECT_EQ(state.selectionStateFor(*tree[0]), LineItemSelectionState::unticked) << "nothing selected";

    ASSERT_TRUE(state.onCheckboxChanged(tree, "p", LineItemSelectionState::ticked));
    refresh();
    // Ticking a parent selects it and its descendants, parent first, and the ids keep the order in
    // which they were added.
    EXPECT_EQ(state.selectedIds.ids(), (std::vector<std::string>{"p", "a", "b"}));
    EXPECT_EQ(state.selectionStateFor(*tree[0]), LineItemSelectionState::ticked);

    state.onCheckboxChanged(tree, "a", LineItemSelectionState::unticked);
    refresh();
    EXPECT_EQ(state.selectionStateFor(*tree[0]), LineItemSelectionState::indeterminate);
    EXPECT_EQ(state.selectionStateFor(*tree[0]->childLineItems[1]), LineItemSelectionState::ticked);
    EXPECT_EQ(state.selectionStateFor(*tree[0]->childLineItems[0]), LineItemSelectionState::unticked);

    // The indeterminate value unticks like unticking does.
    state.onCheckboxChanged(tree, "p", LineItemSelectionState::indeterminate);
    EXPECT_TRUE(state.selectedIds.empty());

    EXPECT_FALSE(state.onCheckboxChanged(tree, "gone", LineItemSelectionState::ticked));
    EXPECT_TRUE(state.selectedIds.empty()) << "an id no longer in the tree changes nothing";

    // A leaf is never indeterminate, whatever the map says.
    state.selectedIds.insert("solo");
    // Forces an entry that disagrees with selectedIds. For an item without children the selected
    // ids decide, not the map.
    state.selectionStates["solo"] = LineItemSelectionState::indeterminate;
    EXPECT_EQ(state.selectionStateFor(*tree[1]), LineItemSelectionState::ticked);

    // Published: only ids still in the tree, in selection order.
    state.selectedIds.insert("stale");
    state.selectedIds.insert("b");
    EXPECT_EQ(state.selectedIdsIn(tree), (std::vector<std::string>{"solo", "b"}));
}

TEST(LineItemTreeSelection, TheChatDropsIdsButNeverAddsThem) {
    HierarchicalLineItemsListState state;
    for (const char* id : {"a", "b", "c"}) state.selectedIds.insert(id);
    // The result reports whether something was dropped, so a superset of the selection returns
    // false.
    EXPECT_FALSE(state.keepOnlySelected({"a", "b", "c", "z"})) << "an id added in the chat changes nothing";
    EXPECT_FALSE(state.selectedIds.contains("z"));
    EXPECT_TRUE(state.keepOnlySelected({"a", "c"}));
    EXPECT_EQ(state.selectedIds.ids(), (std::vector<std::string>{"a", "c"}));
    // A row tap publishes only that row: the others go, and it stays only if it was ticked.
    state.keepOnlySelected({"c"});
    EXPECT_EQ(state.selectedIds.ids(), (std::vector<std::string>{"c"}));
    // The selection holds just "c" here. It is dropped, and "b" is not put back because it was no
    // longer selected.
    state.keepOnlySelected({"b"});
    EXPECT_TRUE(state.selectedIds.empty());
}

TEST(LineItemTreeReveal, TheScrollTokenScrollsOncePerTokenWithHighlights) {
    const Items tree{groupNode("r", {groupNode("g", {leaf("a")})}), leaf("b")};
    HierarchicalLineItemsListState state;
    // The recorded token starts at 0, so passing 0 is no change and the highlight alone does not
    // scroll.
    EXPECT_FALSE(state.takeScrollToken(0, {"a"}, tree)) << "a highlight without a token change";
    // Leaving the token unrecorded lets the same token 1 still scroll when its highlights arrive
    // later, as the call after next shows.
    EXPECT_FALSE(state.takeScrollToken(1, {}, tree)) << "an empty set does not record the token";
    EXPECT_EQ(state.lastScrollToken, 0);
    EXPECT_EQ(state.takeScrollToken(1, {"a", "b"}, tree), std::optional<std::string>("a"));
    EXPECT_TRUE(state.expandedParentIds.contains("g"));
    EXPECT_FALSE(state.takeScrollToken(1, {"b"}, tree)) << "once per token";

    // The list follows the rows on display, and an entry may be nullopt for a row without an item
    // id, which the search has to skip.
    state.visibleRowIds = {"r", std::nullopt, "b", "a"};
    EXPECT_EQ(state.firstVisibleOf({"a", "b"}), std::optional<std::string>("b")) << "display order";
    EXPECT_FALSE(state.firstVisibleOf({"filtered-out"}));
    EXPECT_EQ(newlyAddedIds({"a"}, {"a", "b"}), (std::vector<std::string>{"b"}));
}

TEST(LineItemTreeRows, RowContextsKeepTheNewestRegistration) {
    RowContextRegistry registry;
    // Made-up distinct addresses with no widget behind them. They serve as identities to compare,
    // and dereferencing them would be undefined.
    auto* first = reinterpret_cast<Gtk::Widget*>(0x10);
    auto* second = reinterpret_cast<Gtk::Widget*>(0x20);
    {
        // The scopes are destroyed in reverse order, "rebuilt" first. Neither may fail when its
        // entry has already been replaced or moved, and the registry must end up empty.
        _RowContextScope old(registry, "a", first);
        _RowContextScope rebuilt(registry, "a", second);
        EXPECT_EQ(registry.find("a"), second) << "a rebuild replaces the entry";
        // Removal needs both the id and the widget to match. A row torn down late would otherwise
        // erase the entry of the row that replaced it.
        registry.unregisterRow("a", first);
        EXPECT_EQ(registry.find("a"), second) << "the replaced context leaves the newer one";
        rebuilt.setId("b");
        EXPECT_EQ(registry.find("a"), nullptr);
        EXPECT_EQ(registry.find("b"), second) << "a new id moves the registration";
    }
    EXPECT_EQ(registry.size(), 0u);
}

TEST(LineItemTreeLayout, InsetsRailAndScrollArithmeticByWidth) {
    EXPECT_EQ(lineItemCardListInset(359), 8);
    EXPECT_EQ(lineItemCardListInset(360), 16);
    // With a header above the rows, item 0 sits at list position 1.
    EXPECT_EQ(lineItemListPosition(0, true), 1);
    EXPECT_EQ(lineItemListPosition(0, false), 0);

    // Without a preference the rail fits at 1000 but shows by itself at 1200. A preference of true
    // shows it from 900 and cannot force it at 899, false hides it even at 1600, and an embedded
    // list gets none at any of these settings.
    const struct {
        double width;
        std::optional<bool> preference;
        bool embedded;
        bool canFit, visible;
    } rails[] = {
        {1000, std::nullopt, false, true, false}, {1200, std::nullopt, false, true, true},
        {900, true, false, true, true},           {899, true, false, false, false},
        {1600, false, false, true, false},        {1600, true, true, false, false},
    };
    for (const auto& r : rails) {
        const auto layout = lineItemOutlineLayout(r.width, true, r.preference, r.embedded);
        EXPECT_EQ(layout.canFit, r.canFit) << r.width;
        EXPECT_EQ(layout.visible, r.visible) << r.width;
    }
    EXPECT_FALSE(lineItemOutlineLayout(1600, false, true, false).visible) << "no outline, no rail";

    const double inf = std::numeric_limits<double>::infinity();
    // The jump is a proportional guess: 1000 x 9 / 10 = 900.
    EXPECT_EQ(lineItemEstimateJump(1000, 0, 9, 10, false), std::optional<double>(900));
    // The header shifts both numbers, index 8 to 9 and count 9 to 10, so the guess is again 900.
    EXPECT_EQ(lineItemEstimateJump(1000, 0, 8, 9, true), std::optional<double>(900)) << "the header counts as a row";
    // A range that is infinite, not a number or zero gives no basis for a guess, so no jump is
    // returned.
    EXPECT_FALSE(lineItemEstimateJump(inf, 0, 5, 10, false));
    EXPECT_FALSE(lineItemEstimateJump(std::nan(""), 0, 5, 10, false));
    EXPECT_FALSE(lineItemEstimateJump(0, 0, 5, 10, false));
    // The target is 1000 x 5 / 10 = 500 and the list already stands at 500.2, a difference of 0.2.
    EXPECT_FALSE(lineItemEstimateJump(1000, 500.2, 5, 10, false)) << "under half a pixel";
    // Valid rows among ten are 0 to 9, so index 10 is refused.
    EXPECT_FALSE(lineItemEstimateJump(1000, 0, 10, 10, false)) << "not a row";

    // The numbers come to 700 - 0.5 x 400 = 500, inside the range 0 to 2000.
    EXPECT_EQ(lineItemAlignedOffset(100, 700, 100, 400, 0.5, 0, 2000), 500);
    // Here 120 - 0.5 x 400 = -80, which is raised to the lower bound 0.
    EXPECT_EQ(lineItemAlignedOffset(100, 120, 100, 400, 0.5, 0, 2000), 0) << "clamped";
}

TEST(LineItemTreeRows, ATreeAHundredThousandLevelsDeepGoesThroughEveryWalk) {
    constexpr int kDepth = 100000;
    // The one leaf satisfies all three filters, so the whole chain above it must survive each of
    // them.
    auto bottom = make({.id = "n" + std::to_string(kDepth), .tags = "deep", .warning = "w", .changeSeen = false});
    vondi::LineItemPtr top = bottom;
    HierarchicalLineItemsListState state;
    // Built from the bottom up, which needs no recursion: n99999 wraps the leaf and n0 ends as the
    // root. Each group's id goes into the expanded set so that every row is visible.
    for (int i = kDepth - 1; i >= 0; --i) {
        top = groupNode("n" + std::to_string(i), {top});
        state.expandedParentIds.insert(top->id);
    }
    const Items tree{top};
    state.warningsOnly = state.changedOnly = true;
    state.selectedTagKeys = {"deep"};
    // A walk that recursed once per level could exhaust the call stack at this depth, so each call
    // from here on has to keep its own stack or queue.
    const Items shown = state.displayedTree(tree);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(state.visibleRows(shown).size(), static_cast<std::size_t>(kDepth + 1));
    state.onCheckboxChanged(tree, "n0", LineItemSelectionState::ticked);
    EXPECT_EQ(state.selectedIds.size(), static_cast<std::size_t>(kDepth + 1));
    EXPECT_EQ(state.computeSelectionStates(tree).size(), static_cast<std::size_t>(kDepth + 1));
    HierarchicalLineItemsListState fresh;
    EXPECT_TRUE(fresh.runInitialExpansion(tree));
    EXPECT_TRUE(fresh.expandAncestorsOf(bottom->id, tree));
    // The first expansion opens n0 to n99998, since n99999 has just a leaf below it. Opening the
    // ancestors of the leaf adds n99999, which makes 100000.
    EXPECT_EQ(fresh.expandedParentIds.size(), static_cast<std::size_t>(kDepth));
    EXPECT_EQ(maxLineItemExpandLevel(tree), kDepth);
    // Unlinked a level at a time, so releasing the chains cannot overflow either.
    for (vondi::LineItemPtr chain : {top, shown.front()}) {
        while (chain && !chain->childLineItems.empty()) {
            // The child must be held before the list is cleared. Otherwise clearing could release
            // the last reference to the rest of the chain and start one nested destructor per
            // level.
            vondi::LineItemPtr next = chain->childLineItems.front();
            chain->childLineItems.clear();
            chain = next;
        }
    }
}

}  // namespace
}  // namespace quillory
