// The whole tree's group subtrees from one walk: each group's as its own walk gives it, to the
// last bit of every sum, or none for a tree whose groups' walks would skip repeats of their own.

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory::group_subtrees_test {

using vondi::LineItemPtr;

// A null type, warning or grounding leaves that field unset. The name is made from the id, which
// is where texts such as "name a: low stock" in the checks come from.
LineItemPtr line(const std::string& id, const char* type, double cost, std::vector<LineItemPtr> children = {},
                 const char* warning = nullptr, const char* grounding = nullptr) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->name = "name " + id;
    if (type) item->lineItemType = std::string(type);
    item->storedCost = cost;
    item->childLineItems = std::move(children);
    if (warning) item->warningMessage = std::string(warning);
    if (grounding) item->costGrounding = std::string(grounding);
    return item;
}

// A group's own stored cost is 0, so amounts in a breakdown have to come from the lines below it.
LineItemPtr group(const std::string& id, std::vector<LineItemPtr> children, const char* warning = nullptr,
                  const char* grounding = nullptr) {
    return line(id, "GROUP", 0, std::move(children), warning, grounding);
}

// Turns the map into a list of pairs, so that comparing two of them checks the order of the types
// as well as exact equality of the amounts.
std::vector<std::pair<std::string, double>> breakdownEntries(const vondi::OrderedMap<vondi::LineItemType, double>& breakdown) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [type, amount] : breakdown) out.emplace_back(std::string(type.label()), amount);
    return out;
}

// Every group item reached through children and dependencies, each once (the trees cycle).
std::vector<const vondi::LineItem*> groupItemsOf(const std::vector<LineItemPtr>& roots) {
    // Plain pointers: they are good only while the roots passed in are held.
    std::vector<const vondi::LineItem*> found;
    std::set<const vondi::LineItem*> seen;
    std::vector<const vondi::LineItem*> stack;
    for (const auto& root : roots) {
        if (root) stack.push_back(root.get());
    }
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        // Marked when taken off the stack, not when put on it. An item may wait there several
        // times, but only its first visit counts, which is what ends the walk in a cycle.
        if (!seen.insert(item).second) continue;
        if (item->isGroupItem()) found.push_back(item);
        for (const auto* list : {&item->childLineItems, &item->dependencyLineItems}) {
            for (const auto& next : *list) {
                if (next) stack.push_back(next.get());
            }
        }
    }
    return found;
}

TEST(LineItemGroupSubtrees, EachGroupAsItsOwnWalkGivesItOrNoneWhenTheTreeRepeats) {
    std::vector<LineItemPtr> made;  // the roots of every tree, to break the cycles at the end
    struct Tree {
        const char* name;
        std::vector<LineItemPtr> roots;
        // Whether the single walk is expected to give a result for this tree; false stands for
        // nullopt.
        bool walkedAtOnce;
    };
    std::vector<Tree> trees;
    // Sums whose order shows in the last bit: 0.1 + 0.2 + 0.3 is not 0.1 + (0.2 + 0.3).
    trees.push_back({"nested sums and types",
                     {group("g", {line("a", "MATERIAL", 0.1, {}, " low stock ", "assumed"),
                                  group("h", {line("b", "MATERIAL", 0.2), line("c", " labour ", 3, {}, "crew"),
                                              group("i", {line("d", "MATERIAL", 0.3, {}, nullptr, "allowed")})},
                                        "h warns", "inferred"),
                                  line("e", nullptr, 5), line("f", "SITESERVICE", 1e-17)},
                            "g warns"),
                      line("loose", "MATERIAL", 9, {}, "a root leaf")},
                     true});
    {
        // Puts a group below a dependency of a dependency, and null entries in both kinds of list.
        // Three groups must be found: g, later and dep-group, the last one only by following
        // dependencies.
        auto dependency = line("dep", "MATERIAL", 8, {}, "dependency", "allowed");
        dependency->dependencyLineItems = {group("dep-group", {line("dg-leaf", "LABOUR", 2, {}, "inside", "assumed")})};
        auto child = line("child", "MATERIAL", 2, {}, "child", "inferred");
        child->dependencyLineItems = {dependency, nullptr};
        auto root = group("g", {child, nullptr, group("later", {line("l", "LABOUR", 4, {}, "later")})}, "root warns");
        root->dependencyLineItems = {line("rd", "MATERIAL", 6, {}, "root dependency")};
        trees.push_back({"dependencies", {root}, true});
    }
    {
        // Two products in one group, one with a line beneath it and one without, each with a
        // warning and evidence of its own.
        auto parentProduct = line("pp", "PRODUCT", 50, {line("under", "MATERIAL", 2, {}, "under", "allowed")}, "pp");
        trees.push_back({"products",
                         {group("g", {line("p", "PRODUCT", 30, {}, "product", "allowed"), parentProduct,
                                      line("m", "MATERIAL", 1, {}, nullptr, "inferred")},
                                nullptr, "grounded")},
                         true});
    }
    // Two leaves of equal cost and equal evidence compete, one directly in g and one a group
    // deeper. Groups without any leaf need an entry too, which makes six here: g, one, own, empty,
    // nested-empty and inner-empty.
    trees.push_back({"a tie, own grounding only, empty groups",
                     {group("g", {group("one", {line("l1", "MATERIAL", 1, {}, nullptr, "assumed")}),
                                  line("l2", "MATERIAL", 1, {}, nullptr, "assumed")}),
                      group("own", {line("l3", "MATERIAL", 1)}, nullptr, "inferred"), group("empty", {}),
                      group("nested-empty", {group("inner-empty", {})})},
                     true});
    {
        // One object sits both directly in g and in h below it, so a walk from g reaches it twice.
        auto shared = line("s", "MATERIAL", 7, {}, "shared");
        trees.push_back({"the same object twice", {group("g", {shared, group("h", {shared})})}, false});
    }
    // Neither group meets x twice in its own walk, yet the tree as a whole gives none: here a
    // repeat is a matter of the id, not of the object.
    trees.push_back({"one id on two objects", {group("g", {line("x", "MATERIAL", 4)}), group("h", {line("x", "LABOUR", 1)})}, false});
    {
        auto a = line("a", "MATERIAL", 1);
        auto root = group("g", {a});
        // Can only be set once the group exists. It closes the ring g, a, g, which shared pointers
        // cannot free by themselves.
        a->dependencyLineItems = {root};
        trees.push_back({"a dependency back up the tree", {root}, false});
    }
    {
        auto looped = group("loop", {line("a", "MATERIAL", 3)});
        looped->childLineItems.push_back(looped);
        trees.push_back({"a cycle", {looped}, false});
    }
    {
        std::vector<LineItemPtr> chain{line("bottom", "MATERIAL", 2, {}, "deep")};
        // Each step wraps the previous group, so c0 holds the bottom line and c199 is the root.
        // Nothing repeats in this tree; it is refused for its depth alone.
        for (int i = 0; i < 200; ++i) chain.push_back(group("c" + std::to_string(i), {chain.back()}));
        trees.push_back({"groups nested deeper than any estimate", {chain.back()}, false});
    }

    for (const Tree& tree : trees) {
        SCOPED_TRACE(tree.name);
        made.insert(made.end(), tree.roots.begin(), tree.roots.end());
        const auto all = lineItemGroupSubtrees(tree.roots);
        // Checked in both directions, so a tree that should be refused but gets a result fails
        // too.
        ASSERT_EQ(all.has_value(), tree.walkedAtOnce);
        if (!all) continue;
        const auto groups = groupItemsOf(tree.roots);
        // Together with the loop below this leaves no gap: the loop checks only the entries that
        // are there, and the count shows that no group was left out.
        ASSERT_EQ(all->size(), groups.size());
        for (const auto& [item, subtree] : *all) {
            SCOPED_TRACE(item->id);
            const LineItemGroupSubtree own = lineItemGroupSubtree(*item);
            // The amounts are compared exactly and not within a tolerance, so adding in another
            // order shows up as a failure.
            EXPECT_EQ(breakdownEntries(subtree.costBreakdown), breakdownEntries(own.costBreakdown));
            EXPECT_EQ(subtree.grounding, own.grounding);
            EXPECT_EQ(subtree.warningMessages, own.warningMessages);
        }
    }
    // The first tree tells the walks apart: its sums and names differ by group.
    const auto first = lineItemGroupSubtrees(trees[0].roots);
    ASSERT_TRUE(first);
    // The first entry is the outer group. Its own warning comes first, then those below it in tree
    // order, each with the blanks around it trimmed. The loose root leaf's warning is missing
    // because that leaf lies outside the group.
    EXPECT_EQ(first->front().second.warningMessages,
              (std::vector<std::string>{"name g: g warns", "name a: low stock", "name h: h warns", "name c: crew"}));
    // The item named is d, which is allowed and sits in the innermost group, while a, directly in
    // g, is assumed.
    EXPECT_EQ((*first)[1].second.grounding->attributedItem, "name d");

    // Everything is collected before anything is cleared, as emptying a list during the walk would
    // hide the items behind it. Holding them here also keeps each one alive while the others let
    // go of it.
    std::vector<LineItemPtr> everything;
    for (const auto& root : made) {
        std::vector<LineItemPtr> stack{root};
        // Starts afresh for each root, so an item reachable from two roots is listed twice;
        // clearing it a second time does nothing.
        std::set<const vondi::LineItem*> seen;
        while (!stack.empty()) {
            // Copied, not referenced, since pop_back destroys the entry on the stack.
            LineItemPtr item = stack.back();
            stack.pop_back();
            if (!item || !seen.insert(item.get()).second) continue;
            everything.push_back(item);
            for (const auto& next : item->childLineItems) stack.push_back(next);
            for (const auto& next : item->dependencyLineItems) stack.push_back(next);
        }
    }
    // Without this the looped trees would never be freed: the group that is its own child holds a
    // reference to itself, so its count cannot reach zero.
    for (const auto& item : everything) {
        item->childLineItems.clear();
        item->dependencyLineItems.clear();
    }
}

}  // namespace quillory::group_subtrees_test
