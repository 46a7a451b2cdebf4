/*
 * Pins down how line item trees are sorted, turned into an outline of groups, searched for
 * warnings, filtered and opened level by level. The tests build trees with the fixture helpers,
 * run the functions over them and compare ids, texts, counts and, for the filter, object identity.
 * An outline from buildLineItemOutline is passed on to flattenLineItemOutline, outlineAncestorIds
 * and outlineTreeLevels, so its shape decides what those return. Items are held by shared
 * pointers, so a test that links items into a ring or a very long chain has to take the links
 * apart before it returns.
 */
#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using namespace line_item_fixtures;
using vondi::DateTime;
using vondi::LineItem;
using vondi::LineItemPtr;

// Changes the item it is given and returns the same pointer, so a warning can be added inside a
// nested tree literal.
LineItemPtr warned(LineItemPtr line, const std::string& warning) {
    line->warningMessage = warning;
    return line;
}

// The LL suffix makes the multiplication 64-bit. The result is a UTC time, which the ordering test
// turns to local time to get the same moment in another form.
DateTime at(int seconds) { return DateTime::fromMillisecondsSinceEpoch(seconds * 1000LL, true); }

// Each case lists its items in an order other than the expected one, so a sort that did nothing
// would fail. The keys are tried in turn: order key, creation time, then id.
TEST(LineItemOrderTest, SortsByOrderKeyThenCreationThenId) {
    struct Case {
        const char* what;
        std::vector<LineItemPtr> items;
        std::vector<std::string> expected;
    };
    // An absent key or time stays std::nullopt, which is not the same as zero: a missing value
    // sorts after any present one.
    const auto keyed = [](const std::string& id, std::optional<std::int64_t> key, std::optional<DateTime> created) {
        LineItemPtr line = item(id);
        line->orderKey = key;
        line->createdAt = created;
        return line;
    };
    // "\uFF21" (U+FF21) is one UTF-16 unit above every surrogate; "\U0001F600"
    // starts with a surrogate, so it comes first by UTF-16 though not by UTF-8 bytes.
    const Case cases[] = {
        {"keys before none, whatever the times",
         {keyed("none", std::nullopt, at(1)), keyed("two", 2, at(2)), keyed("one", 1, at(3))},
         {"one", "two", "none"}},
        {"equal keys: the earlier time, then a dated one before an undated one",
         {keyed("late", 5, at(9)), keyed("undated", 5, std::nullopt), keyed("early", 5, at(1))},
         {"early", "late", "undated"}},
        {"no keys and no times: by id", {keyed("b", {}, {}), keyed("a", {}, {}), keyed("c", {}, {})}, {"a", "b", "c"}},
        {"same moment read as UTC and local: by id",
         {keyed("y", 1, at(4)), keyed("x", 1, at(4).toLocal())},
         {"x", "y"}},
        {"ids by UTF-16 code unit", {keyed("\uFF21", {}, {}), keyed("\U0001F600", {}, {})}, {"\U0001F600", "\uFF21"}},
        {"a null entry last", {nullptr, keyed("a", {}, {})}, {"a", "<null>"}},
    };
    for (const Case& c : cases) {
        // Copies the pointers, not the items, so the later comparison catches a reordering of the
        // argument but not a changed field.
        const std::vector<LineItemPtr> before = c.items;
        EXPECT_EQ(idsOf(sortLineItemsForDisplay(c.items)), c.expected) << c.what;
        EXPECT_EQ(c.items, before) << c.what << ": the argument is left as it was";
    }
    // Two separate objects with equal key, time and id compare as 0, so the address of an item
    // plays no part in the order.
    EXPECT_EQ(compareLineItemsForDisplay(*keyed("a", 1, at(1)), *keyed("a", 1, at(1))), 0);
}

// std::sort has undefined behaviour when its comparison is inconsistent, so the order has to hold
// for ids that are not valid UTF-8 as well.
TEST(LineItemOrderTest, UnicodeIdsOrderAsAStrictWeakOrdering) {
    // Valid and broken UTF-8 alike: the order is total and consistent.
    const std::vector<std::string> ids = {"a", "ab", "\xC3", "\xC3\xA9", "\xE2\x82", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80",
                                          "\xED\xA0\x80", "z", "", "\xC3" "a", "\xFF"};
    // One id is written as two adjacent literals, "\xC3" "a", because a hex escape would otherwise
    // take the letter a as a further digit.
    for (const std::string& x : ids) {
        for (const std::string& y : ids) {
            const int xy = compareLineItemsForDisplay(LineItem(x), LineItem(y));
            const int yx = compareLineItemsForDisplay(LineItem(y), LineItem(x));
            EXPECT_EQ(xy < 0, yx > 0) << "'" << x << "' against '" << y << "'";
            // Only identical bytes may compare equal. Broken ids such as "\xC3" and "\xFF" must
            // therefore stay distinct, and not both be read as one replacement character.
            EXPECT_EQ(xy == 0, x == y);
            for (const std::string& z : ids) {
                // Transitivity: whenever x comes before y and y before z, x has to come before z.
                if (xy < 0 && compareLineItemsForDisplay(LineItem(y), LineItem(z)) < 0) {
                    EXPECT_LT(compareLineItemsForDisplay(LineItem(x), LineItem(z)), 0);
                }
            }
        }
    }
}

// The name is tried first, then the description, then the id. A single space counts as a text, so
// it is returned as it stands and the description is passed over.
TEST(LineItemDisplayNameTest, FallsBackOnlyForEmptyTexts) {
    LineItem described("id-1");
    described.name = "";
    described.description = "Skirting";
    LineItem bare("id-2");
    bare.name = "";
    bare.description = "";
    LineItem spaced("id-3");
    spaced.name = " ";
    spaced.description = "unused";
    EXPECT_EQ(lineItemDisplayName(described), "Skirting");
    EXPECT_EQ(lineItemDisplayName(bare), "id-2");
    EXPECT_EQ(lineItemDisplayName(spaced), " ");
}

TEST(LineItemOutlineTest, BuildsGroupsWithTheirItemsTotalsAndWarnings) {
    // G ⊃ M ⊃ H ⊃ L: H is lifted into G; G counts M and, through H, L.
    LineItemPtr labour = warned(item("L", "LABOUR"), "check rate");
    // This is the one cost the test sets, and it sits on the deepest item. The 40 expected as G's
    // total has to come up from there through H and M.
    labour->storedCost = 40;
    LineItemPtr h = group("H", {labour});
    LineItemPtr m = item("M", "MATERIAL", {h});
    LineItemPtr g = group("G", {m});
    const std::vector<LineItemOutlineNode> outline = buildLineItemOutline({g});
    ASSERT_EQ(outline.size(), 1u);
    const LineItemOutlineNode& top = outline[0];
    EXPECT_EQ(top.id(), "G");
    // The node gives access to the very item it was built from, not to a copy.
    EXPECT_EQ(&top.item(), g.get());
    // H is missing from this list because a group becomes a node of its own. Its item L is still
    // listed under G, after G's direct item M.
    EXPECT_EQ(idsOf(top.items()), (std::vector<std::string>{"M", "L"}));
    EXPECT_EQ(top.itemCount(), 2u);
    // The count is of items that have a warning on them or below them: L has its own, and M has
    // L's beneath it through H, which makes 2.
    EXPECT_EQ(top.warningCount(), 2u) << "M carries L's warning below it";
    EXPECT_DOUBLE_EQ(top.total(), 40);
    ASSERT_EQ(top.children().size(), 1u);
    // M is no group and gets no node, so H hangs from the nearest group above it, which is G.
    const LineItemOutlineNode& inner = top.children()[0];
    EXPECT_EQ(inner.id(), "H");
    EXPECT_EQ(idsOf(inner.items()), (std::vector<std::string>{"L"}));
    EXPECT_EQ(inner.warningCount(), 1u);
    EXPECT_FALSE(inner.hasChildren());

    // A top-level material lifts its group, and is counted nowhere.
    LineItemPtr costless = group("C", {item("x")});
    const std::vector<LineItemOutlineNode> lifted = buildLineItemOutline({item("top", "MATERIAL", {costless})});
    // The material at the top has no group above it, so the lifted group becomes a root of the
    // outline.
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_EQ(lifted[0].id(), "C");
    EXPECT_EQ(idsOf(lifted[0].items()), (std::vector<std::string>{"x"}));
    EXPECT_DOUBLE_EQ(lifted[0].total(), 0) << "a group without a cost";

    // No groups: nothing, and no levels.
    const std::vector<LineItemOutlineNode> none = buildLineItemOutline({item("a", "MATERIAL", {item("b")}), item("c")});
    EXPECT_TRUE(none.empty());
    // Level 0 stands both for an outline with no nodes and for a tree whose items have no
    // children, so maxLevel alone cannot tell the two apart.
    EXPECT_EQ(outlineTreeLevels(none).maxLevel(), 0);
    EXPECT_EQ(lineItemTreeLevels({item("a")}).maxLevel(), 0);
}

// A lifted group takes the place of the item it was lifted out of, not a place worked out from its
// own key.
TEST(LineItemOutlineTest, SortsSiblingsAndLiftsGroupsInPlace) {
    const auto keyed = [](LineItemPtr line, std::int64_t key) {
        line->orderKey = key;
        return line;
    };
    // The children are given as 3, 2, 1. "lifted" has no key, but its parent m2 has key 2, so it
    // must come out between g1 and g3. Sorted by its own missing key it would come last.
    LineItemPtr root = group(
        "root", {keyed(group("g3"), 3), keyed(item("m2", "MATERIAL", {group("lifted")}), 2), keyed(group("g1"), 1)});
    // root has no key and is given first, yet "first" with key 0 goes ahead of it: the top level
    // is sorted by the same rule as children.
    const std::vector<LineItemOutlineNode> outline = buildLineItemOutline({root, keyed(group("first"), 0)});
    std::vector<std::string> order;
    // The flattened list holds pointers to the outline's nodes, each parent ahead of its children.
    for (const LineItemOutlineNode* node : flattenLineItemOutline(outline)) order.push_back(node->id());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "root", "g1", "lifted", "g3"}));
    EXPECT_EQ(idsOf(outline[1].items()), (std::vector<std::string>{"m2"}));

    // An empty set means the id was found at the top; std::nullopt means it was not found. Callers
    // have to keep the two apart.
    EXPECT_EQ(outlineAncestorIds(outline, "root"), std::unordered_set<std::string>{});
    // m2 holds the lifted group in the item tree but is no outline node, so it is not among the
    // ancestors.
    EXPECT_EQ(outlineAncestorIds(outline, "lifted"), (std::unordered_set<std::string>{"root"}));
    EXPECT_EQ(outlineAncestorIds(outline, "nobody"), std::nullopt);
}

TEST(LineItemOutlineTest, AncestorsOfTheFirstMatchInPreOrder) {
    // The same id twice: under A and at the top after it.
    const std::vector<LineItemOutlineNode> outline =
        buildLineItemOutline({group("A", {group("B", {group("dup")})}), group("dup")});
    ASSERT_EQ(outline.size(), 2u);
    // If the top-level "dup" were matched instead, the result would be an empty set.
    EXPECT_EQ(outlineAncestorIds(outline, "dup"), (std::unordered_set<std::string>{"A", "B"}));
}

TEST(LineItemWarningsTest, WalksChildrenThenDependenciesOncePerId) {
    struct Case {
        const char* what;
        LineItemPtr root;
        bool has;
        std::vector<std::string> messages;
    };
    // A warning made up of spaces and tabs counts as no warning.
    LineItemPtr blank = warned(item("blank"), " \t ");
    LineItemPtr trailing = warned(item("t"), "Check the quantity ");
    trailing->name = "Tiles";
    // The blank child adds nothing, so the one message expected here has to come from the
    // dependency list.
    LineItemPtr withDependency = item("d", "MATERIAL", {blank});
    withDependency->dependencyLineItems = {trailing};
    // Both the item and its child carry a warning, which shows that an item's own message precedes
    // those from below.
    LineItemPtr own = warned(item("own", "GROUP", {warned(item("kid"), "kid warning")}), "own warning");
    const Case cases[] = {
        {"blanks only", blank, false, {}},
        {"a trailing blank trimmed, after the name", withDependency, true, {"Tiles: Check the quantity"}},
        {"the item's own first", own, true, {"own: own warning", "kid: kid warning"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineItemHasWarningRecursive(*c.root), c.has) << c.what;
        EXPECT_EQ(lineItemWarningMessagesRecursive(*c.root), c.messages) << c.what;
    }

    // Two items that depend on each other: both walks end, each warning once.
    LineItemPtr a = item("a");
    LineItemPtr b = item("b");
    // A ring through the dependency lists: a walk that kept no record of visited ids would go
    // round for ever.
    a->dependencyLineItems = {b};
    b->dependencyLineItems = {a};
    // With no warning set yet there is nothing to stop at early, so the walk has to run out of
    // unvisited items by itself.
    EXPECT_FALSE(lineItemHasWarningRecursive(*a));
    a->warningMessage = "A";
    b->warningMessage = "B";
    EXPECT_EQ(lineItemWarningMessagesRecursive(*a), (std::vector<std::string>{"a: A", "b: B"}));
    // The two items own each other through shared pointers. Clearing one link breaks the ring so
    // that both can be freed.
    a->dependencyLineItems.clear();
}

// The type is compared exactly, case included: "PRODUCT" is left out while "product" stays. The
// remaining children keep their order.
TEST(LineItemCostableChildrenTest, LeavesOutProductsOnly) {
    LineItemPtr parent =
        item("p", "GROUP", {item("m"), item("prod", "PRODUCT"), item("lower", "product"), item("l", "LABOUR")});
    EXPECT_EQ(idsOf(lineItemCostableChildren(*parent)), (std::vector<std::string>{"m", "lower", "l"}));
}

// Every field of every item in the tree, written out, with the objects' addresses.
std::string snapshot(const std::vector<LineItemPtr>& roots) {
    std::string text;
    // The stack is filled in reverse so that the first root is popped first, which gives the text
    // in tree order. There is no record of visited items, so the tree must hold no ring.
    std::vector<LineItemPtr> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        LineItemPtr line = stack.back();
        stack.pop_back();
        // The address makes a replaced object show up even when its fields are equal to the old
        // ones.
        text += std::to_string(reinterpret_cast<std::uintptr_t>(line.get())) + line->toJsonText() + "\n";
        stack.insert(stack.end(), line->childLineItems.rbegin(), line->childLineItems.rend());
    }
    return text;
}

// Three outcomes are checked: a match is returned as the same object with everything below it, an
// ancestor that loses a child is copied, and an item with no match on or below it is dropped.
TEST(LineItemFilterTest, KeepsMatchesAndCopiesTheirAncestors) {
    LineItemPtr grandchild = item("match-gc");
    LineItemPtr otherGrandchild = item("other-gc");
    LineItemPtr child = item("child", "GROUP", {otherGrandchild, grandchild});
    child->name = "Child";
    child->quantity = 3;
    LineItemPtr root = item("root", "GROUP", {child, item("sibling")});
    root->dependencyLineItems = {item("dep")};
    LineItemPtr matchingRoot = item("match-root", "GROUP", {item("a"), item("b")});
    const std::vector<LineItemPtr> roots = {root, item("dropped"), matchingRoot};
    const std::string before = snapshot(roots);

    std::vector<std::string> tested;
    // Recording the ids shows both the order of the walk and which items are tested at all.
    const std::vector<LineItemPtr> kept = filterLineItemTree(roots, [&](const LineItem& line) {
        tested.push_back(line.id);
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix "match".
        return line.id.rfind("match", 0) == 0;
    });

    ASSERT_EQ(kept.size(), 2u);
    const LineItemPtr& rootCopy = kept[0];
    EXPECT_NE(rootCopy, root);
    // The expected text comes from a plain copy of root that is given the filtered child list. Any
    // other field that the filter's copy lost, the dependency list included, would make the texts
    // differ.
    EXPECT_EQ(rootCopy->toJsonText(), [&] {
        LineItem expected = *root;
        expected.childLineItems = {rootCopy->childLineItems.at(0)};
        return expected.toJsonText();
    }()) << "the copy keeps every field";
    ASSERT_EQ(rootCopy->childLineItems.size(), 1u);
    const LineItemPtr& childCopy = rootCopy->childLineItems[0];
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(childCopy->name, "Child");
    EXPECT_EQ(childCopy->quantity, 3);
    ASSERT_EQ(childCopy->childLineItems.size(), 1u);
    EXPECT_EQ(childCopy->childLineItems[0], grandchild) << "the very matching object";
    // Neither "a" nor "b" matches, yet both stay, because a matching item is kept together with
    // its whole subtree.
    EXPECT_EQ(kept[1], matchingRoot);
    EXPECT_EQ(kept[1]->childLineItems.size(), 2u);
    EXPECT_EQ(snapshot(roots), before) << "the tree given is unchanged";
    EXPECT_EQ(tested, (std::vector<std::string>{"root", "child", "other-gc", "match-gc", "sibling", "dropped",
                                                "match-root"}))
        << "each item once, nothing below a match";
}

TEST(LineItemFilterTest, AFailedGroupWhoseChildrenAllPassIsKeptAsTheVeryObject) {
    // "whole" and its sub-group fail, but everything below them passes: nothing is left out
    // under them, so they come back as they were. "part" loses a child and is copied.
    const auto leaf = [](const LineItem& line) { return line.lineItemType != "GROUP"; };
    LineItemPtr sub = item("sub", "GROUP", {item("s1"), item("s2")});
    LineItemPtr whole = item("whole", "GROUP", {sub, item("w1")});
    // "p-group" fails and has nothing below it that passes, so it is dropped. That loss is what
    // forces a copy of "part".
    LineItemPtr part = item("part", "GROUP", {item("p1"), item("p-group", "GROUP", {})});
    const std::vector<LineItemPtr> roots = {whole, part};
    const std::string before = snapshot(roots);

    const std::vector<LineItemPtr> kept = filterLineItemTree(roots, leaf);
    ASSERT_EQ(idsOf(kept), (std::vector<std::string>{"whole", "part"}));
    EXPECT_EQ(kept[0], whole);
    EXPECT_EQ(kept[0]->childLineItems.at(0), sub);
    EXPECT_NE(kept[1], part);
    EXPECT_EQ(idsOf(kept[1]->childLineItems), (std::vector<std::string>{"p1"}));
    EXPECT_EQ(snapshot(roots), before) << "the tree given is unchanged";
    // Given away, the same: an item kept whole is neither copied nor emptied.
    std::vector<LineItemPtr> given = {item("g", "GROUP", {item("g1"), item("g2")})};
    // A raw address is kept on purpose: a second shared pointer would make the item count as held
    // elsewhere, and the test would no longer cover an item held by the given list alone.
    const LineItem* address = given[0].get();
    const std::vector<LineItemPtr> taken = filterLineItemTree(std::move(given), leaf);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].get(), address);
    EXPECT_EQ(idsOf(taken[0]->childLineItems), (std::vector<std::string>{"g1", "g2"}));
}

TEST(LineItemFilterTest, AChainGivenAwayPrunesItsOwnCopiesInPlaceAndNothingElse) {
    // x and y carry the tag, x and shared are unseen; shared is also held outside the tree.
    const auto tagged = [](const LineItem& line) { return line.tags == std::optional<std::string>("t"); };
    // An item with no recorded change is not unseen; it takes a change whose seen flag is false.
    const auto unseen = [](const LineItem& line) { return line.lastChange && !line.lastChange->seen; };
    // A null seen leaves the item with no change at all, which is different from a change marked
    // as seen.
    const auto mark = [](LineItemPtr line, bool tag, std::optional<bool> seen) {
        if (tag) line->tags = "t";
        if (seen) {
            vondi::LineItemLastChange change;
            change.seen = *seen;
            line->lastChange = change;
        }
        return line;
    };
    LineItemPtr shared = mark(item("shared"), true, false);
    // The tag pass drops "none", copies r and a (which loses z), and returns "whole" as it is,
    // since it has the tag itself. The unseen pass then drops y and w2 and has to copy "whole",
    // which fails as seen but has w1 below it.
    const std::vector<LineItemPtr> roots = {
        group("r", {group("a", {mark(item("x"), true, false), mark(item("y"), true, true), item("z")}), shared}),
        group("none", {item("q")}),
        mark(group("whole", {mark(item("w1"), false, false), item("w2")}), true, true),
    };
    const std::string before = snapshot(roots);
    // The first result kept and pruned from where it stands, copy by copy.
    const std::vector<LineItemPtr> held = filterLineItemTree(roots, tagged);
    const std::string heldBefore = snapshot(held);
    // held is passed as an lvalue and stays alive, so nothing in it may be altered. Its result is
    // the reference for the chained call below.
    const std::string expected = LineItem::toJsonText(filterLineItemTree(held, unseen));

    // The inner result is a temporary, so the copies it made are held by nobody else and may be
    // pruned where they stand.
    const std::vector<LineItemPtr> chained = filterLineItemTree(filterLineItemTree(roots, tagged), unseen);
    EXPECT_EQ(LineItem::toJsonText(chained), expected);
    ASSERT_EQ(idsOf(chained), (std::vector<std::string>{"r", "whole"}));
    EXPECT_EQ(idsOf(chained[0]->childLineItems), (std::vector<std::string>{"a", "shared"}));
    EXPECT_EQ(idsOf(chained[0]->childLineItems[0]->childLineItems), (std::vector<std::string>{"x"}));
    EXPECT_EQ(chained[0]->childLineItems[1], shared) << "a match stays the very object";
    // w1 has no tag. It got through the first pass because its parent matched, and passes the
    // second by itself.
    EXPECT_EQ(idsOf(chained[1]->childLineItems), (std::vector<std::string>{"w1"}));
    EXPECT_NE(chained[1], roots[2]) << "a kept original is copied, never pruned in place";
    EXPECT_EQ(snapshot(roots), before) << "the tree given is unchanged";

    // A first result still held elsewhere is copied, not pruned.
    std::vector<LineItemPtr> givenAway = held;
    // The vector is given away, but held still points to the same items. Owning the list is thus
    // not enough to prune an item in place; the item itself must have no other holder.
    EXPECT_EQ(LineItem::toJsonText(filterLineItemTree(std::move(givenAway), unseen)), expected);
    EXPECT_EQ(snapshot(held), heldBefore);
}

TEST(LineItemFilterTest, PruningInPlaceKeepsEveryTestedItemAliveUntilThePassEnds) {
    // Copies only the given list holds: "drop" fails with nothing below it
    // that passes, "keep" fails with one child that does. A test that keeps
    // what it saw of the items it met (as the tag test keeps their texts)
    // must find each of them alive until the pass is over.
    std::vector<LineItemPtr> given = {
        item("drop", "GROUP", {item("drop-a"), item("drop-b", "GROUP", {item("drop-b1")})}),
        item("keep", "GROUP", {item("keep-a"), item("match"), item("keep-b")}),
        item("after"),
    };
    // Weak pointers show whether an item is still alive without keeping it alive, which strong
    // ones would do.
    std::map<const LineItem*, std::weak_ptr<LineItem>> everyItem;
    // The stack holds strong pointers, but it is empty by the time the filter runs, so it does not
    // affect who owns the items.
    std::vector<LineItemPtr> stack(given.begin(), given.end());
    while (!stack.empty()) {
        const LineItemPtr at = stack.back();
        stack.pop_back();
        everyItem[at.get()] = at;
        stack.insert(stack.end(), at->childLineItems.begin(), at->childLineItems.end());
    }
    std::vector<const LineItem*> met;
    int freedWhileMet = 0;
    const std::vector<LineItemPtr> kept = filterLineItemTree(std::move(given), [&](const LineItem& line) {
        // Runs at every test, over everything met so far, so an item freed too early is noticed at
        // the next item tested.
        for (const LineItem* earlier : met) freedWhileMet += everyItem.at(earlier).expired() ? 1 : 0;
        met.push_back(&line);
        return line.id == "match";
    });
    EXPECT_EQ(freedWhileMet, 0);
    // The one match has no children, so no item is skipped and all nine are tested.
    EXPECT_EQ(met.size(), everyItem.size());
    ASSERT_EQ(idsOf(kept), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(idsOf(kept[0]->childLineItems), (std::vector<std::string>{"match"}));
    // The map is keyed by the original addresses, so at() throws if the kept item is a new object.
    EXPECT_TRUE(everyItem.at(kept[0].get()).lock() == kept[0]) << "pruned in place, not copied";
    std::size_t alive = 0;
    for (const auto& [address, weak] : everyItem) alive += weak.expired() ? 0 : 1;
    // Only "keep" and "match" remain; the other seven are gone.
    EXPECT_EQ(alive, 2u) << "the rest is freed once the pass is over";
}

TEST(TreeExpandLevelsTest, OpensAndClosesOneLevelAtATime) {
    // A (A1 ⊃ A1a) and B.
    const std::vector<LineItemPtr> roots = {item("A", "GROUP", {item("A1", "GROUP", {item("A1a")})}), item("B")};
    const TreeExpandLevels<LineItemPtr> levels = lineItemTreeLevels(roots);
    // Depth counts from 0: A is at 0, A1 at 1 and A1a at 2, so the deepest level is 2.
    EXPECT_EQ(levels.maxLevel(), 2);
    // B is also at depth 0 but has no children, so it does not count as a parent.
    EXPECT_EQ(levels.parentIdsAtDepth(0), (std::vector<std::string>{"A"}));
    EXPECT_EQ(levels.allParentIds(), (std::vector<std::string>{"A", "A1"}));
    struct Case {
        ExpandedIds expanded;
        int current;
        int deepest;
        std::vector<std::string> expand;
        std::vector<std::string> collapse;
    };
    // current is how many levels are open without a gap from the top; deepest is the lowest depth
    // with an open parent, or -1. With only A1 open, current is 0 because A is closed, while
    // deepest is 1. Expanding then opens A and collapsing closes A1. Ids without children and
    // unknown ids change nothing.
    const Case cases[] = {
        {{}, 0, -1, {"A"}, {}},
        {{"A"}, 1, 0, {"A1"}, {"A"}},
        {{"A1"}, 0, 1, {"A"}, {"A1"}},
        {{"A", "A1"}, 2, 1, {}, {"A1"}},
        {{"B", "A1a", "unknown"}, 0, -1, {"A"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levels.currentLevel(c.expanded), c.current);
        EXPECT_EQ(levels.deepestExpandedDepth(c.expanded), c.deepest);
        EXPECT_EQ(levels.idsToExpandOneLevel(c.expanded), c.expand);
        EXPECT_EQ(levels.idsToCollapseOneLevel(c.expanded), c.collapse);
    }

    // The same over an outline, by breadth of depth first.
    const std::vector<LineItemOutlineNode> outline =
        buildLineItemOutline({group("G1", {group("G1a", {group("G1a1")})}), group("G2", {group("G2a")})});
    // G1a comes after G2 because all parents at one depth precede those of the next. G1a1 and G2a
    // have no children and are left out.
    EXPECT_EQ(outlineTreeLevels(outline).allParentIds(), (std::vector<std::string>{"G1", "G2", "G1a"}));
    EXPECT_EQ(outlineTreeLevels(outline).maxLevel(), 2);
}

// Releases a chain one link at a time, so its destruction does not recurse.
void unlink(std::vector<LineItemPtr>& chain) {
    // The vector still owns every link while the lists are cleared, so no item is destroyed inside
    // the destructor of another. That holds only if the chain passed in contains each item that
    // has a further link.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->childLineItems.clear();
        (*it)->dependencyLineItems.clear();
    }
    chain.clear();
}

TEST(LineItemWalksTest, DeepTreesAreWalkedWithoutRecursion) {
    // Far deeper than any reply can be: every walk keeps its own stack.
    constexpr int depth = 20000;
    std::vector<LineItemPtr> chain;
    chain.push_back(item("n0"));
    for (int i = 1; i < depth; ++i) {
        // Only the last item is a group, so the outline has to lift it through 19999 materials to
        // the top.
        chain.push_back(item("n" + std::to_string(i), i == depth - 1 ? "GROUP" : "MATERIAL"));
        // The next item is both child and dependency, so each step offers two ways down. A walk
        // that did not remember where it had been would double its work at every level.
        chain[i - 1]->childLineItems = {chain[i]};
        chain[i - 1]->dependencyLineItems = {chain[i]};
    }
    chain.back()->warningMessage = "deep";
    const std::vector<LineItemPtr> roots = {chain.front()};
    const std::string last = chain.back()->id;

    EXPECT_TRUE(lineItemHasWarningRecursive(*roots[0]));
    // The last item can be reached by both kinds of link, yet its warning is listed once.
    EXPECT_EQ(lineItemWarningMessagesRecursive(*roots[0]).size(), 1u);
    const std::vector<LineItemOutlineNode> outline = buildLineItemOutline(roots);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].id(), last);
    EXPECT_EQ(flattenLineItemOutline(outline).size(), 1u);
    EXPECT_EQ(outlineAncestorIds(outline, last), std::unordered_set<std::string>{});
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, last), chain.back());
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, "absent"), nullptr);
    const TreeExpandLevels<LineItemPtr> levels = lineItemTreeLevels(roots);
    EXPECT_EQ(levels.maxLevel(), depth - 1);
    // Only the first of the nested parents is open, so one level is open.
    EXPECT_EQ(levels.currentLevel({"n0"}), 1);
    // One item left out at the foot: every item above it loses a child and is copied.
    chain[depth - 2]->childLineItems.push_back(item("left-out"));
    // Without "left-out" no item would lose a child, and the filter would return the original
    // root. With it, the change at the foot makes a copy of every ancestor necessary.
    std::vector<LineItemPtr> pruned = filterLineItemTree(roots, [&](const LineItem& line) { return line.id == last; });
    ASSERT_EQ(pruned.size(), 1u);
    EXPECT_NE(pruned[0], roots[0]);
    // The copies form a chain of their own down to the very last item.
    std::vector<LineItemPtr> copies;
    for (LineItemPtr at = pruned[0]; at; at = at->childLineItems.empty() ? nullptr : at->childLineItems[0]) {
        copies.push_back(at);
    }
    EXPECT_EQ(copies.size(), static_cast<std::size_t>(depth));
    // The match at the foot is the original object, so 19999 of the entries are copies.
    EXPECT_EQ(copies.back(), chain.back());
    // The last entry belongs to the original chain and is left for that chain's own unlinking.
    copies.pop_back();
    pruned.clear();
    unlink(copies);
    unlink(chain);
}

TEST(LineItemWalksTest, WalksEndWhenAnItemIsListedBelowItself) {
    // A ⊃ B ⊃ (A again, C): only C passes, and A failing below itself once more
    // must not be pruned again.
    const LineItemPtr c = item("C");
    // B is first made with C alone, because A needs B to exist; the ring is closed afterwards by
    // giving B a new child list.
    const LineItemPtr b = item("B", "GROUP", {c});
    const LineItemPtr a = item("A", "GROUP", {b});
    b->childLineItems = {a, c};
    // A and B keep each other alive through shared pointers, so both are listed here to be
    // unlinked at the end.
    std::vector<LineItemPtr> chain = {a, b};
    const std::vector<LineItemPtr> pruned = filterLineItemTree({a}, [](const LineItem& line) { return line.id == "C"; });
    ASSERT_EQ(pruned.size(), 1u);
    EXPECT_EQ(pruned[0]->id, "A");
    ASSERT_EQ(pruned[0]->childLineItems.size(), 1u);
    EXPECT_EQ(pruned[0]->childLineItems[0]->id, "B");
    // A does not appear again under B's copy: B keeps C alone, and C is the original object.
    EXPECT_EQ(pruned[0]->childLineItems[0]->childLineItems, (std::vector<LineItemPtr>{c}));
    // Lookup and the levels walk end too, counting A once.
    EXPECT_EQ(LineItemsComponents::findLineItemByUid({a}, "C"), c);
    EXPECT_EQ(LineItemsComponents::findLineItemByUid({a}, "absent"), nullptr);
    const std::vector<LineItemPtr> roots = {a};
    const TreeExpandLevels<LineItemPtr> levels = lineItemTreeLevels(roots);
    // A is at 0, B at 1 and C at 2. The second listing of A adds neither a level nor a parent id.
    EXPECT_EQ(levels.maxLevel(), 2);
    EXPECT_EQ(levels.allParentIds(), (std::vector<std::string>{"A", "B"}));
    unlink(chain);
}

TEST(LineItemWalksTest, TheDeepestTreeARecordReplyCanHold) {
    // Records nest at most ReadDepthGuard::maxDepth deep: one item per level.
    const auto nested = [](int levels) {
        // Writes the JSON by hand. nested(2) gives d0 with d1 as its only child and an empty list
        // inside d1.
        std::string text;
        for (int i = 0; i < levels; ++i) {
            text += "{\"id\":\"d" + std::to_string(i) + "\",\"lineItemType\":\"GROUP\",\"warningMessage\":\"w\"," +
                    "\"dependencyLineItems\":[],\"childLineItems\":[";
        }
        // Each level opened one object and one array, so each is closed by one "]}".
        for (int i = 0; i < levels; ++i) text += "]}";
        return vondi::Json::parse(text);
    };
    // The innermost object has an empty child list, which closes the text as written.
    const int limit = vondi::ReadDepthGuard::maxDepth;
    // Tests both sides of the limit: one level more must throw, while exactly the limit must be
    // read.
    EXPECT_THROW(LineItem::fromJson(nested(limit + 1)), vondi::FormatException);
    const LineItemPtr root = LineItem::fromJson(nested(limit));
    const std::vector<LineItemPtr> roots = {root};
    const std::string last = "d" + std::to_string(limit - 1);
    // Every level has its own id and a warning, so there is one message for each level.
    EXPECT_EQ(lineItemWarningMessagesRecursive(*root).size(), static_cast<std::size_t>(limit));
    const std::vector<LineItemOutlineNode> outline = buildLineItemOutline(roots);
    EXPECT_EQ(flattenLineItemOutline(outline).size(), static_cast<std::size_t>(limit));
    // All levels above the last are its ancestors. The optional is dereferenced directly, which
    // relies on the id being found.
    EXPECT_EQ(outlineAncestorIds(outline, last)->size(), static_cast<std::size_t>(limit - 1));
    ASSERT_NE(LineItemsComponents::findLineItemByUid(roots, last), nullptr);
    EXPECT_EQ(filterLineItemTree(roots, [&](const LineItem& line) { return line.id == last; }).size(), 1u);
    EXPECT_EQ(outlineTreeLevels(outline).maxLevel(), limit - 1);
    EXPECT_EQ(lineItemTreeLevels(roots).maxLevel(), limit - 1);
}

}  // namespace
