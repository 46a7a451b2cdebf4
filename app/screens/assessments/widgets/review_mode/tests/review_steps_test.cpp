#include "app/screens/assessments/widgets/review_mode/review_outline.h"
#include "app/screens/assessments/widgets/review_mode/review_steps.h"
#include "app/screens/assessments/widgets/review_mode/tests/review_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quillory;
using namespace review_fixtures;
using vondi::LineItemPtr;

std::vector<std::string> stepIds(const ReviewStepsResult& result) {
    std::vector<std::string> ids;
    for (const ReviewStep& step : *result.steps) ids.push_back(step.id);
    return ids;
}

std::vector<std::string> nodeIds(const OutlineNodes& nodes) {
    std::vector<std::string> ids;
    for (const LineItemOutlineNode& node : nodes) ids.push_back(node.id());
    return ids;
}

const ReviewStep& stepNamed(const ReviewStepsResult& result, const std::string& id) {
    for (const ReviewStep& step : *result.steps) {
        if (step.id == id) return step;
    }
    throw std::runtime_error("no step " + id);
}

TEST(ReviewableItemsTest, TakesOrdinaryChildrenAndNestedGroupsOnly) {
    struct Case {
        const char* what;
        LineItemPtr group;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ordinary children and a sub-group, in stored order",
         group("A", {item("a1"), group("B", {item("b1"), item("b2")}), item("a2")}),
         {"a1", "b1", "b2", "a2"}},
        {"a group inside an ordinary item: its items, never the item's other children",
         group("A", {item("a1", "MATERIAL", {item("hidden"), group("C", {item("c1")}), item("hidden2")})}),
         {"a1", "c1"}},
        {"children of an ordinary item are not reviewable",
         group("A", {item("a1", "MATERIAL", {item("x", "MATERIAL", {item("y")})})}),
         {"a1"}},
        {"a group deep below ordinary items", group("A", {item("a1", "LABOR", {item("x", "LABOR", {group("D", {item("d1")})})})}),
         {"a1", "d1"}},
        {"null children skipped", group("A", {nullptr, item("a1")}), {"a1"}},
        {"empty group", group("A"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(reviewableItemsInGroup(*c.group)), c.expected) << c.what;
}

// Frees a chain link by link, so that its destructors stay shallow too.
void unlink(const std::vector<LineItemPtr>& chain) {
    for (const LineItemPtr& line : chain) line->childLineItems.clear();
}

TEST(ReviewableItemsTest, WalksVeryDeepChainsWithoutOverflow) {
    constexpr int depth = 20000;
    // Groups and ordinary items alternating.
    std::vector<LineItemPtr> alternating{item("leaf")};
    for (int level = 0; level < depth; ++level) {
        const std::string id = std::to_string(level);
        alternating.push_back(level % 2 == 0 ? group("g" + id, {alternating.back()})
                                             : item("i" + id, "MATERIAL", {alternating.back()}));
    }
    alternating.push_back(group("top", {alternating.back()}));
    // Ordinary items all the way down to one group.
    std::vector<LineItemPtr> plain{group("bottom", {item("last")})};
    for (int level = 0; level < depth; ++level) plain.push_back(item("p" + std::to_string(level), "MATERIAL", {plain.back()}));
    plain.push_back(group("head", {plain.back()}));
    {
        const std::vector<LineItemPtr> items = reviewableItemsInGroup(*alternating.back());
        ASSERT_EQ(items.size(), static_cast<std::size_t>(depth / 2 + 1));  // each ordinary item sits in a group
        EXPECT_EQ(items.back()->id, "leaf");
        EXPECT_EQ(idsOf(reviewableItemsInGroup(*plain.back())), (std::vector<std::string>{"p19999", "last"}));

        const ReviewStepsResult result = computeReviewSteps({plain.back()});
        EXPECT_EQ(stepIds(result), (std::vector<std::string>{"head", "bottom"}));
        EXPECT_EQ(idsOf(result.steps->front().items), (std::vector<std::string>{"p19999", "last"}));
    }
    unlink(alternating);
    unlink(plain);
}

TEST(ReviewStepsTest, CutsTheTreeIntoSteps) {
    struct Case {
        const char* what;
        std::vector<LineItemPtr> roots;
        std::vector<std::string> steps;
        std::vector<std::string> outline;
    };
    const Case cases[] = {
        {"no items", {}, {}, {}},
        {"only ordinary items: one ungrouped step",
         {item("x", "MATERIAL", {item("child")}), item("y")},
         {"__ungrouped__"},
         {"__ungrouped__"}},
        {"A containing B", {group("A", {item("a1"), group("B", {item("b1")})})}, {"A", "B"}, {"A"}},
        {"a group inside an ordinary item of A: its own step after A",
         {group("A", {item("a1", "MATERIAL", {group("C", {item("c1")})})}), group("Z", {item("z1")})},
         {"A", "C", "Z"},
         {"A", "Z"}},
        {"a group inside a top-level ordinary item: top level, the item ungrouped",
         {item("x", "MATERIAL", {group("G", {item("g1")})})},
         {"G", "__ungrouped__"},
         {"G", "__ungrouped__"}},
        {"ungrouped last even when its items sort first",
         {keyed(group("A", {item("a1")}), 5), keyed(item("x"), 1)},
         {"A", "__ungrouped__"},
         {"A", "__ungrouped__"}},
        {"display order: order key, then creation, then id",
         {group("b"), group("a"), keyed(group("z"), 1)},
         {"z", "a", "b"},
         {"z", "a", "b"}},
    };
    for (const Case& c : cases) {
        const ReviewStepsResult result = computeReviewSteps(c.roots);
        EXPECT_EQ(stepIds(result), c.steps) << c.what;
        EXPECT_EQ(nodeIds(*result.outline), c.outline) << c.what;
    }
}

TEST(ReviewStepsTest, FillsEachStep) {
    const LineItemPtr b1 = approved(item("b1"));
    const LineItemPtr a1 = item("a1");
    a1->warningMessage = "check";
    const std::vector<LineItemPtr> roots{
        named(group("A", {a1, named(group("b", {b1}), "Bee")}), "Aye"),
        group("E"),
        costing(item("x", "MATERIAL", {item("x_child")}), 12.5),
        costing(item("y"), std::nullopt),
    };
    const ReviewStepsResult result = computeReviewSteps(roots);
    ASSERT_EQ(stepIds(result), (std::vector<std::string>{"A", "b", "E", "__ungrouped__"}));

    const ReviewStep& a = stepNamed(result, "A");
    EXPECT_EQ(a.label, "Aye");
    EXPECT_TRUE(a.path.empty());
    EXPECT_EQ(idsOf(a.rootItems), (std::vector<std::string>{"a1", "b"}));
    EXPECT_EQ(idsOf(a.items), (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(a.reviewedCount(), 1u);
    EXPECT_FALSE(a.isReviewed());
    EXPECT_EQ(a.warningCount, 1u);

    const ReviewStep& b = stepNamed(result, "b");
    EXPECT_EQ(b.path, (std::vector<std::string>{"Aye"}));
    EXPECT_EQ(b.label, "Bee");
    EXPECT_TRUE(b.isReviewed());

    const ReviewStep& e = stepNamed(result, "E");
    EXPECT_TRUE(e.items.empty());
    EXPECT_TRUE(e.isReviewed());
    EXPECT_EQ(e.reviewedCount(), 0u);
    EXPECT_FALSE(reviewStepDone(&e));

    const ReviewStep& ungrouped = stepNamed(result, kUngroupedStepId);
    EXPECT_EQ(ungrouped.label, "Ungrouped");
    EXPECT_TRUE(ungrouped.path.empty());
    EXPECT_EQ(idsOf(ungrouped.items), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(idsOf(ungrouped.rootItems), (std::vector<std::string>{"x", "y"}));
    EXPECT_DOUBLE_EQ(ungrouped.total, 12.5);
    EXPECT_EQ(ungrouped.warningCount, 0u);

    const LineItemOutlineNode& node = result.outline->back();
    EXPECT_FALSE(node.hasItem());
    EXPECT_EQ(node.label(), "Ungrouped");
    EXPECT_EQ(node.itemCount(), 2u);
    EXPECT_DOUBLE_EQ(node.total(), 12.5);
}

TEST(ReviewStepsTest, LeavesTheBuiltOutlineUnchangedAndMakesNewLists) {
    const std::vector<LineItemPtr> roots{group("A", {item("a1")}), item("x")};
    const ReviewStepsResult first = computeReviewSteps(roots);
    const ReviewStepsResult second = computeReviewSteps(roots);
    EXPECT_NE(first.steps, second.steps);
    EXPECT_EQ(nodeIds(*first.outline), (std::vector<std::string>{"A", "__ungrouped__"}));
    EXPECT_EQ(nodeIds(buildLineItemOutline(roots)), (std::vector<std::string>{"A"}));
}

TEST(ReviewStepsTest, ResolvesTheCurrentIndex) {
    const ReviewStepsResult result = computeReviewSteps({group("A"), group("B"), item("x")});
    struct Case {
        std::optional<std::string> id;
        std::size_t expected;
    };
    const Case cases[] = {{"B", 1}, {"__ungrouped__", 2}, {"gone", 0}, {std::nullopt, 0}};
    for (const Case& c : cases) EXPECT_EQ(resolveCurrentStepIndex(*result.steps, c.id), c.expected) << c.id.value_or("none");
}

TEST(ReviewOutlineTest, FillsTheSpec) {
    const ReviewStepsResult result =
        computeReviewSteps({named(group("A", {named(group("B", {group("C", {item("c1")})}), "Bee")}), "Aye"),
                            group("D"), costing(item("x"), 3)});
    std::vector<std::string> selected;
    struct Case {
        std::optional<std::string> current;
        std::string buttonLabel;
        std::unordered_set<std::string> expanded;
    };
    const Case cases[] = {
        {"C", "C", {"A", "B"}},
        {"B", "Bee", {"A"}},
        {"__ungrouped__", "Ungrouped", {}},
        {"gone", "Select step", {}},
        {std::nullopt, "Select step", {}},
    };
    for (const Case& c : cases) {
        const LineItemOutlineSpec outlineSpec =
            reviewOutlineSpec(c.current, [&](const std::string& id) { selected.push_back(id); }, result.outline,
                              result.steps);
        EXPECT_EQ(outlineSpec.title, "Review outline");
        EXPECT_EQ(outlineSpec.buttonLabel, c.buttonLabel) << c.current.value_or("none");
        EXPECT_EQ(outlineSpec.buttonIcon, kReviewModeIcon);
        EXPECT_EQ(outlineSpec.activeId, c.current);
        EXPECT_EQ(outlineSpec.nodeKey("A"), "review_outline_step_A");
        EXPECT_EQ(outlineSpec.nodes, result.outline);
        const ExpandedIds expanded = outlineStartExpanded(outlineSpec.roots(), outlineSpec.activeId, outlineSpec.expandAllInitially);
        EXPECT_EQ(std::unordered_set<std::string>(expanded.begin(), expanded.end()), c.expanded)
            << c.current.value_or("none");
        outlineSpec.onSelect("B");
    }
    EXPECT_EQ(selected, std::vector<std::string>(5, "B"));
}

TEST(ReviewOutlineTest, SubtitlesAndCheckMarks) {
    const ReviewStepsResult result = computeReviewSteps(
        {costing(group("A", {approved(item("a1")), item("a2")}), 10), group("E"), approved(costing(item("x"), 4))});
    const OutlineNodes& nodes = *result.outline;
    ASSERT_EQ(nodeIds(nodes), (std::vector<std::string>{"A", "E", "__ungrouped__"}));
    const std::vector<ReviewStep>& steps = *result.steps;
    EXPECT_EQ(reviewOutlineSubtitle(nodes[0], &steps[0], "$"), "1/2 reviewed · $10.00");
    EXPECT_EQ(reviewOutlineSubtitle(nodes[1], &steps[1], "$"), "0/0 reviewed · $0.00");
    EXPECT_EQ(reviewOutlineSubtitle(nodes[2], &steps[2], "€"), "1/1 reviewed · €4.00");
    EXPECT_EQ(reviewOutlineSubtitle(nodes[0], nullptr, "$"), "$10.00");
    EXPECT_FALSE(reviewStepDone(&steps[0]));
    EXPECT_FALSE(reviewStepDone(&steps[1]));  // nothing to review: the default icon
    EXPECT_TRUE(reviewStepDone(&steps[2]));
    EXPECT_FALSE(reviewStepDone(nullptr));
}

}  // namespace
