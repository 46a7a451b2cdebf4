// The display-free rules of the quick edit row, the lock badge's texts, the
// totals texts and the outline's start-up, update and subtitle rules.

#include "app/screens/assessments/widgets/line_items/edited_lock_badge_texts.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_rules.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_texts.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using line_item_fixtures::group;
using line_item_fixtures::item;

TEST(QuickEditRules, QuantityText) {
    const struct {
        std::optional<double> quantity;
        const char* text;
    } cases[] = {{12.0, "12"}, {2.5, "2.5"}, {std::nullopt, ""}, {0.1, "0.1"}, {-3.0, "-3"},
                 {1.0 / 3, "0.3333333333333333"}, {0.0, "0"}, {1e20, "100000000000000000000"}};
    for (const auto& c : cases) EXPECT_EQ(quickEditQuantityText(c.quantity), c.text) << c.text;
}

TEST(QuickEditRules, CommitSendsOnlyAValidChangedNumber) {
    const std::string groupMessage = "Group quantity must be greater than 0";
    const std::string invalid = "Enter a valid quantity";
    const struct {
        const char* what;
        const char* text;
        bool isGroup;
        std::optional<double> last;
        std::optional<std::string> error;
        std::optional<double> send;
    } cases[] = {
        {"cleared", "", false, 5.0, std::nullopt, std::nullopt},
        {"blank", "   ", true, 5.0, std::nullopt, std::nullopt},
        {"the same number", "5", false, 5.0, std::nullopt, std::nullopt},
        {"the same number written otherwise", " 5.00 ", false, 5.0, std::nullopt, std::nullopt},
        {"group zero", "0", true, 5.0, groupMessage, std::nullopt},
        {"group negative", "-1", true, 5.0, groupMessage, std::nullopt},
        {"non-group zero", "0", false, 5.0, std::nullopt, 0.0},
        {"non-group zero when already zero", "0", false, 0.0, std::nullopt, std::nullopt},
        {"letters", "abc", false, 5.0, invalid, std::nullopt},
        {"not finite", "1e400", false, 5.0, invalid, std::nullopt},
        {"a new number", "7.25", false, 5.0, std::nullopt, 7.25},
        {"first quantity", "3", true, std::nullopt, std::nullopt, 3.0},
    };
    for (const auto& c : cases) {
        const QuickEditCommit decision = quickEditCommit(c.text, c.isGroup, c.last);
        EXPECT_EQ(decision.error, c.error) << c.what;
        EXPECT_EQ(decision.send, c.send) << c.what;
    }
}

TEST(QuickEditRules, AHostQuantityIsAdoptedOnlyWithoutAnythingPending) {
    const struct {
        const char* what;
        QuickEditFieldState field;
        bool adopts;
    } cases[] = {
        {"idle", {false, false, false, "5", 5.0}, true},
        {"idle and empty", {false, false, false, "", std::nullopt}, true},
        {"focused", {true, false, false, "5", 5.0}, false},
        {"saving", {false, true, false, "5", 5.0}, false},
        {"an error shown", {false, false, true, "5", 5.0}, false},
        {"a pending edit", {false, false, false, "6", 5.0}, false},
        {"cleared by the user", {false, false, false, "", 5.0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(quickEditAdoptsHostQuantity(c.field), c.adopts) << c.what;
}

TEST(EditedLockBadgeTexts, AgoTruncatesToWholeUnits) {
    using namespace std::chrono;
    const struct {
        engine::Duration elapsed;
        const char* text;
    } cases[] = {{seconds(30), "just now"},          {minutes(1), "1 min ago"},
                 {minutes(59) + seconds(59), "59 min ago"}, {minutes(60), "1 h ago"},
                 {hours(23) + minutes(59), "23 h ago"}, {hours(24), "1 d ago"},
                 {hours(71), "2 d ago"},             {-minutes(5), "just now"}};
    for (const auto& c : cases) EXPECT_EQ(EditedLockBadgeTexts::ago(c.elapsed), c.text) << c.text;
}

TEST(EditedLockBadgeTexts, MessageSaysWhoAndWhen) {
    const vondi::DateTime now = vondi::DateTime::utc(2026, 12, 19, 12, 0);
    const auto fiveAgo = now.subtract(std::chrono::minutes(5));
    const struct {
        std::optional<vondi::DateTime> at;
        std::optional<std::string> byName;
        std::optional<std::string> source;
        const char* text;
    } cases[] = {
        {fiveAgo, "   ", "agent", "Set by an agent · 5 min ago — automation won't overwrite"},
        {fiveAgo, std::nullopt, "system", "Set by the system · 5 min ago — automation won't overwrite"},
        {fiveAgo, std::nullopt, "user", "Set by a person · 5 min ago — automation won't overwrite"},
        {std::nullopt, std::nullopt, std::nullopt, "Set by a person — automation won't overwrite"},
        {fiveAgo, "  Ann Lee ", "agent", "Set by Ann Lee · 5 min ago — automation won't overwrite"},
        {now.add(std::chrono::hours(1)), "Bo", "system", "Set by Bo · just now — automation won't overwrite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditedLockBadgeTexts::message(c.at, c.byName, now, c.source), c.text) << c.text;
    }
}

// One table for both forms: the full form reads caption, the compact one count and marginLabel.
TEST(LineItemTotalTexts, TheBarsCases) {
    const struct {
        const char* what;
        LineItemTotalBarInputs in;
        const char* caption;
        std::optional<std::string> margin;
        std::optional<std::string> exTax;
        std::optional<std::string> second;
    } cases[] = {
        {"no tax, no pre-margin part", {.itemCount = 3, .total = 100}, "3 items", std::nullopt, std::nullopt,
         std::nullopt},
        {"tax", {.itemCount = 3, .total = 100, .taxRate = 0.15, .taxName = "TAX"}, "3 items", std::nullopt,
         "ex. TAX", "inc. TAX $115.00"},
        {"pre-margin on without a cost", {.itemCount = 3, .total = 100, .showPreMarginCost = true}, "3 items",
         std::nullopt, std::nullopt, std::nullopt},
        {"pre-margin on with a zero cost",
         {.itemCount = 3, .total = 100, .costBeforeMargin = 0, .showPreMarginCost = true}, "3 items", std::nullopt,
         std::nullopt, std::nullopt},
        {"margin", {.itemCount = 3, .total = 100, .costBeforeMargin = 80}, "3 items · Margin 20%", "Margin 20%",
         std::nullopt, std::nullopt},
        {"markup", {.itemCount = 3, .total = 100, .costBeforeMargin = 80, .showMarkup = true},
         "3 items · Markup 25%", "Markup 25%", std::nullopt, std::nullopt},
        {"cost equal to the total", {.itemCount = 3, .total = 100, .costBeforeMargin = 100}, "3 items",
         std::nullopt, std::nullopt, std::nullopt},
        {"one item", {.itemCount = 1, .total = 10}, "1 items", std::nullopt, std::nullopt, std::nullopt},
        {"tax and pre-margin",
         {.itemCount = 2, .total = 100, .taxRate = 0.1, .taxName = "GST", .costBeforeMargin = 80,
          .showPreMarginCost = true, .showMarkup = true},
         "2 items · Markup 25%", "Markup 25%", "ex. GST", "inc. GST $110.00 · Before markup $80.00"},
        {"pre-margin only",
         {.itemCount = 2, .total = 100, .costBeforeMargin = 80, .showPreMarginCost = true},
         "2 items · Margin 20%", "Margin 20%", std::nullopt, "Before margin $80.00"},
    };
    for (const auto& c : cases) {
        const LineItemTotalTexts texts = lineItemTotalTexts(c.in, "$");
        EXPECT_EQ(texts.caption, c.caption) << c.what;
        EXPECT_EQ(texts.count, std::to_string(c.in.itemCount) + " items") << c.what;
        EXPECT_EQ(texts.marginLabel, c.margin) << c.what;
        EXPECT_EQ(texts.exTax, c.exTax) << c.what;
        EXPECT_EQ(texts.secondLine, c.second) << c.what;
    }
}

// g1 > g2 > g3 > leaf, and g4 with one priced item.
std::vector<vondi::LineItemPtr> nested() {
    auto leaf = item("leaf");
    auto priced = item("priced");
    priced->storedCost = 12;
    return {group("g1", {group("g2", {group("g3", {leaf})})}), group("g4", {priced})};
}

ExpandedIds ids(std::initializer_list<const char*> list) { return ExpandedIds(list.begin(), list.end()); }

TEST(OutlineRules, StartUp) {
    const OutlineNodesPtr nodes = shareLineItemOutline(nested());
    EXPECT_EQ(outlineStartExpanded(*nodes, std::nullopt, true), ids({"g1", "g2"}));
    // The active node three levels deep: its two ancestors.
    EXPECT_EQ(outlineStartExpanded(*nodes, "g3", false), ids({"g1", "g2"}));
    EXPECT_EQ(outlineStartExpanded(*nodes, std::nullopt, false), ids({}));
    EXPECT_EQ(outlineStartExpanded(*nodes, "nowhere", false), ids({}));
}

TEST(OutlineRules, UpdatesOpenAncestorsAndNewParentsButCollapseNothing) {
    LineItemOutlineSpec before{.nodes = shareLineItemOutline(nested()), .expandAllInitially = true};
    ExpandedIds expanded = ids({"g2"});  // the user collapsed g1

    // A refresh that adds a group with a child: only that new parent opens.
    auto roots = nested();
    roots.push_back(group("g5", {group("g6")}));
    LineItemOutlineSpec after = before;
    after.nodes = shareLineItemOutline(roots);
    EXPECT_FALSE(outlineUpdateExpanded(expanded, before, after));
    EXPECT_EQ(expanded, ids({"g2", "g5"}));

    // The same list with a new active id inside the collapsed g1.
    LineItemOutlineSpec moved = after;
    moved.activeId = "g3";
    EXPECT_TRUE(outlineUpdateExpanded(expanded, after, moved));
    EXPECT_EQ(expanded, ids({"g1", "g2", "g5"}));

    // Without expandAllInitially a refresh opens no new parents.
    ExpandedIds quiet;
    LineItemOutlineSpec plain{.nodes = before.nodes};
    LineItemOutlineSpec refreshed{.nodes = after.nodes};
    EXPECT_FALSE(outlineUpdateExpanded(quiet, plain, refreshed));
    EXPECT_TRUE(quiet.empty());
}

TEST(OutlineRules, DefaultSubtitles) {
    auto single = item("one");
    single->storedCost = 12;
    const OutlineNodesPtr nodes =
        shareLineItemOutline({group("counted", {single}), group("empty", {group("inner")})});
    ASSERT_EQ(nodes->size(), 2u);
    EXPECT_EQ(defaultOutlineSubtitle((*nodes)[0], "$"), "1 item · $12.00");
    EXPECT_EQ(defaultOutlineSubtitle((*nodes)[1], "$"), "$0.00");
    EXPECT_EQ(outlineLevelText(1, 3), "1/3");
}

}  // namespace
}  // namespace quillory
