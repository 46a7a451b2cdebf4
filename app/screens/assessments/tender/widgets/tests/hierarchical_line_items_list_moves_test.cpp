// The tree's move rules without widgets: order keys near both ends of the
// type, selection roots, blocked targets, candidate parents and drop rules.
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"

#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillory;

namespace {

using Key = std::optional<std::int64_t>;
// The two ends of the key type, so that cases can sit exactly at or one step past the point where
// adding or taking away 1000 stops fitting.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The children are stored in the order given, not sorted by key, so a tree can be held out of key
// order on purpose.
vondi::LineItemPtr node(const std::string& id, Key key, std::vector<vondi::LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>();
    item->id = id;
    item->name = id;
    item->orderKey = key;
    item->childLineItems = std::move(children);
    return item;
}

std::vector<std::string> ids(const LineItems& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->id);
    return out;
}

// With one neighbour the new key lies 1000 away from it; with none it is 1000. Between two it is
// the lower key plus half the gap, the half rounded down: -3 and 0 are 3 apart, half gives 1, so
// -2. No value comes back when no whole number lies strictly between them or the step would leave
// the type.
TEST(LineItemOrderKeys, BetweenNeighboursIncludingBothEndsOfTheType) {
    struct Case {
        Key previous, next, expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1000},
        {std::nullopt, 500, -500},
        {7000, std::nullopt, 8000},
        {1000, 2000, 1500},
        {1000, 1003, 1001},
        {-3, 0, -2},  // toward zero
        {1000, 1001, std::nullopt},
        {1000, 1000, std::nullopt},
        {2000, 1000, std::nullopt},  // out of order: no room
        {std::nullopt, kMin + 999, std::nullopt},
        {std::nullopt, kMin + 1000, kMin},
        {kMax - 999, std::nullopt, std::nullopt},
        {kMax - 1000, std::nullopt, kMax},
        {kMin, kMax, -1},  // the gap does not fit in the type, the midpoint does
        {kMin, kMin + 2, kMin + 1},
        {kMax - 1, kMax, std::nullopt},
        {kMin, kMin + 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_orderKeyBetween(c.previous, c.next), c.expected)
            << (c.previous ? std::to_string(*c.previous) : "-") << " .. " << (c.next ? std::to_string(*c.next) : "-");
    }
    // An empty sibling list starts at 1000. After kMax - 10 another 1000 does not fit, so there is
    // no key rather than a wrapped one.
    EXPECT_EQ(_nextOrderKey({}), 1000);
    EXPECT_EQ(_nextOrderKey({node("a", kMax - 10)}), std::nullopt);
}

// r1 (a (a1, a2), b), r2 (c), r3
struct Tree {
    // Members are initialised in the order they are declared, so children must stand before the
    // parents that take them. Siblings are held against their key order (a2 before a1, b before a,
    // r2 before r1), which lets a result show whether it was sorted.
    vondi::LineItemPtr a1 = node("a1", 1000), a2 = node("a2", 2000);
    vondi::LineItemPtr a = node("a", 1000, {a2, a1}), b = node("b", 2000);
    vondi::LineItemPtr r1 = node("r1", 1000, {b, a});
    vondi::LineItemPtr c = node("c", 1000);
    vondi::LineItemPtr r2 = node("r2", 2000, {c});
    vondi::LineItemPtr r3 = node("r3", 3000);
    LineItems roots{r2, r1, r3};
};

TEST(LineItemTreeRules, RootsBlockedTargetsAndCandidates) {
    Tree t;
    // a1 and a2 fold into their selected ancestor a, and the unknown zz is dropped. The result
    // follows the held tree, where r2 comes before r1, not the order of the selected ids.
    EXPECT_EQ(ids(_rootSelectedItems(t.roots, {"a", "a1", "a2", "c", "zz"})), (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(_rootSelectedItems(t.roots, {}).empty());
    const auto blocked = _blockedTargetIdsForGroup({t.a, t.c});
    EXPECT_EQ(blocked, (std::unordered_set<std::string>{"a", "a1", "a2", "c"}));
    std::vector<std::string> options;
    // a2 is missing although it was not selected, since it moves along with a. The number after
    // each id is the depth, 0 for a root.
    for (const auto& option : _availableMoveTargets(t.roots, {"a", "a1"})) {
        options.push_back(option.item->id + ":" + std::to_string(option.depth));
    }
    // Tree order as held, dependencies never, the current parent offered.
    EXPECT_EQ(options, (std::vector<std::string>{"r2:0", "c:1", "r1:0", "b:1", "r3:0"}));
    EXPECT_TRUE(_availableMoveTargets(t.roots, {"r1", "r2", "r3"}).empty());
    EXPECT_EQ(_parentIdOf(t.roots, "a2"), std::optional<std::string>("a"));
    EXPECT_EQ(_parentIdOf(t.roots, "r3"), std::nullopt);
    // Siblings come back sorted by key, unlike the held order {a2, a1} that the target list above
    // keeps.
    EXPECT_EQ(ids(_siblingsForParent(t.roots, "a")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(ids(_siblingsForParent(t.roots, std::nullopt)), (std::vector<std::string>{"r1", "r2", "r3"}));
    // An unknown parent gives no siblings and does not fall back to the roots.
    EXPECT_TRUE(_siblingsForParent(t.roots, "gone").empty());
}

TEST(LineItemTreeRules, ACycleInServerDataEndsTheWalks) {
    Tree t;
    // This closes the loop r1, a, a1, r1, so a walk that did not remember visited ids would never
    // end.
    t.a1->childLineItems.push_back(t.r1);
    // The tree has eight items, and each but the selected c is offered once in spite of the loop.
    EXPECT_EQ(_availableMoveTargets(t.roots, {"c"}).size(), 7u);
    EXPECT_EQ(_blockedTargetIdsForGroup({t.r1}).size(), 5u);
    // Taking the link out again also breaks the ring of shared pointers, which would otherwise
    // keep these items alive after the test.
    t.a1->childLineItems.clear();
    // An id hung in two places: blocked in both, with what is below it.
    t.r3->childLineItems = {node("a2", 1000, {node("below", 1000)})};
    std::vector<std::string> options;
    for (const auto& option : _availableMoveTargets(t.roots, {"a"})) options.push_back(option.item->id);
    EXPECT_EQ(options, (std::vector<std::string>{"r2", "c", "r1", "b", "r3"}));
}

// A dragged item outside the selection moves alone; one inside it brings the selection's roots.
// Making a child is refused when every member already sits under the target: a1 and a2 are both in
// a, but with a1 and c the drop still changes something.
TEST(LineItemTreeRules, DropRulesByDraggedTargetAndSelection) {
    Tree t;
    using I = _LineItemDropIntent;
    struct Case {
        const char* label;
        vondi::LineItemPtr dragged;
        vondi::LineItemPtr target;
        std::vector<std::string> selected;
        bool readOnly;
        std::vector<I> accepted;
    };
    const std::vector<Case> cases = {
        {"onto itself", t.a, t.a, {}, false, {}},
        {"onto a descendant", t.a, t.a2, {}, false, {}},
        {"onto a sibling", t.a, t.b, {}, false, {I::above, I::makeChild, I::below}},
        {"into the parent they all share", t.a1, t.a, {"a1", "a2"}, false, {I::above, I::below}},
        {"into a parent with one member elsewhere", t.a1, t.a, {"a1", "c"}, false, {I::above, I::below, I::makeChild}},
        {"onto a member of the group", t.a1, t.c, {"a1", "c"}, false, {}},
        {"one selection root drags alone", t.a, t.b, {"a", "a1", "a2"}, false, {I::above, I::makeChild, I::below}},
        {"read-only", t.a, t.b, {}, true, {}},
    };
    for (const auto& c : cases) {
        const LineItemDropContext context{.roots = t.roots, .selectedIds = c.selected, .readOnly = c.readOnly};
        std::vector<I> accepted;
        for (const I intent : {I::above, I::makeChild, I::below}) {
            if (_canAcceptForIntent(context, c.dragged, *c.target, intent)) accepted.push_back(intent);
        }
        // The accepted intents are gathered in loop order while the cases list them freely, so
        // both sides are sorted before they are compared.
        std::sort(accepted.begin(), accepted.end());
        auto expected = c.accepted;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(accepted, expected) << c.label;
    }
    const std::vector<std::string> two{"c", "a", "a1"};
    // Dragging a, which is selected, takes c along, and a1 folds into a. Dragging the unselected b
    // leaves the selection behind, and so does read-only mode.
    EXPECT_EQ(ids(_dragGroupFor({.roots = t.roots, .selectedIds = two}, t.a)), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(ids(_dragGroupFor({.roots = t.roots, .selectedIds = two}, t.b)), (std::vector<std::string>{"b"}));
    EXPECT_EQ(ids(_dragGroupFor({.roots = t.roots, .selectedIds = two, .readOnly = true}, t.a)),
              (std::vector<std::string>{"a"}));
}

TEST(LineItemTreeRules, RelativeDropPlans) {
    Tree t;
    // The moving items are taken out of the sorted roots and put back after the target: r1, r2, r3
    // without r3 is r1, r2, and c, r3 go in behind r1. An empty parentId inside a plan means the
    // top level, which differs from having no plan.
    const auto plan = planRelativeDrop(t.roots, {t.c, t.r3}, *t.r1, _LineItemDropPosition::below);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->parentId, std::nullopt);
    EXPECT_EQ(ids(plan->siblings), (std::vector<std::string>{"r1", "c", "r3", "r2"}));
    const auto above = planRelativeDrop(t.roots, {t.b}, *t.a2, _LineItemDropPosition::above);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->parentId, std::optional<std::string>("a"));
    EXPECT_EQ(ids(above->siblings), (std::vector<std::string>{"a1", "b", "a2"}));
    // The target is a member of the group: nowhere to go.
    EXPECT_FALSE(planRelativeDrop(t.roots, {t.b}, *t.b, _LineItemDropPosition::above));
}

// The expected names are not alphabetical, so the test also relies on vondi::Json keeping keys in
// the order they were inserted.
TEST(LineItemInsertBody, TheTenKeysInOrderWithoutAParentForARoot) {
    const auto child = insertedLineItemBody("a1", std::string("p"), 1000);
    std::vector<std::string> keys;
    for (const auto& member : child.items()) keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"assessment", "parentLineItem", "name", "lineItemType", "quantity", "unit",
                                              "unitPrice", "margin", "isChecked", "orderKey"}));
    EXPECT_EQ(child["parentLineItem"], vondi::Json::object({{"id", "p"}}));
    // For a root the key is left out altogether, not sent as null.
    EXPECT_FALSE(insertedLineItemBody("a1", std::nullopt, 0).contains("parentLineItem"));
}

}  // namespace
