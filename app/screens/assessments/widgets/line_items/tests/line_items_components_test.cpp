/*
 * Pins down how line item trees are searched and how costs, quantities, percentages and approvals
 * turn into display text. Small builders make the input: one creates items with children and
 * dependencies, another creates approval entries, and a third hangs those entries on an item. Many
 * tests loop over a table of inputs and exact expected strings, and several stream a value from
 * the row so that a failure names its case. The approval tests also share a process-wide time zone
 * setting, which their fixture sets before each test and resets afterwards.
 */
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::CostTextStyle;
using quillory::LineItemsComponents;
using vondi::DateTime;
using vondi::EditLog;
using vondi::EditLogPtr;
using vondi::LineItem;
using vondi::LineItemPtr;

// An item of the default type with children and dependencies.
LineItemPtr node(const std::string& id, std::vector<LineItemPtr> children = {}, std::vector<LineItemPtr> dependencies = {}) {
    return line_item_fixtures::item(id, "MATERIAL", std::move(children), std::move(dependencies));
}

// Children of every root are searched before any root's dependencies, so "x" resolves to the
// grandchild under "r2" although "r1", listed first, has a dependency with the same id. "deep" and
// "nested" show that the search also enters the children of a dependency and the dependencies of a
// dependency.
TEST(LineItemLookupTest, FindsChildrenBeforeDependencies) {
    // "x" is a dependency of the first root and a grandchild of the second.
    LineItemPtr asDependency = node("x");
    LineItemPtr asChild = node("x");
    LineItemPtr onlyDependency = node("deep");
    LineItemPtr nestedDependency = node("nested");
    const std::vector<LineItemPtr> roots = {
        node("r1", {}, {asDependency}),
        node("r2", {node("c", {asChild, node("gc", {}, {node("holder", {onlyDependency}, {node("far", {}, {nestedDependency})})})})}),
    };
    struct Case {
        std::string uid;
        LineItemPtr expected;
    };
    const Case cases[] = {
        {"x", asChild},
        {"deep", onlyDependency},
        {"nested", nestedDependency},
        {"gc", roots[1]->childLineItems[0]->childLineItems[1]},
        {"unknown", nullptr},
    };
    // Compares pointers rather than ids, which is what tells the two "x" items apart.
    for (const Case& c : cases) EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, c.uid), c.expected) << c.uid;
    EXPECT_EQ(LineItemsComponents::findLineItemByUid({}, "x"), nullptr);
    // Null entries are skipped both among the roots and in a child list.
    EXPECT_EQ(LineItemsComponents::findLineItemByUid({nullptr, node("n", {nullptr})}, "n")->id, "n");
}

TEST(LineItemLookupTest, EndsOnAnItemLinkedIntoItsOwnDependencies) {
    LineItemPtr self = node("self");
    LineItemPtr other = node("other", {node("kid")});
    // "self" depends on itself directly and also through "other", so a search that did not
    // remember visited items would never end. "kid" can be reached only through that loop.
    self->dependencyLineItems = {self, other};
    other->dependencyLineItems = {self};
    const std::vector<LineItemPtr> roots = {self};
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, "missing"), nullptr);
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, "kid"), other->childLineItems[0]);
    // Cut the links before the test ends: items that own each other in a cycle would otherwise
    // never be freed.
    self->dependencyLineItems.clear();
    other->dependencyLineItems.clear();
}

// Sixty levels, each listing the next item twice: 2^60 paths, one item each.
TEST(LineItemLookupTest, SharedListsAreSearchedOnce) {
    LineItemPtr bottom = node("bottom", {node("leaf")});
    for (int level = 0; level < 60; ++level) bottom = node("n" + std::to_string(level), {bottom, bottom});
    const std::vector<LineItemPtr> roots = {bottom};
    // A missing id is the demanding case, since no early hit can stop the walk; it finishes in
    // reasonable time only if each shared item is visited once.
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, "missing"), nullptr);
    EXPECT_EQ(LineItemsComponents::findLineItemByUid(roots, "leaf")->id, "leaf");
}

// The minus sign belongs to the number, so it follows the currency symbol: -12 gives "$-12.00".
TEST(LineItemMoneyTextsTest, GroupsTwoDecimalsAndSplitsTheCost) {
    EXPECT_EQ(LineItemsComponents::formatCost(0), "0.00");
    EXPECT_EQ(LineItemsComponents::formatCost(1234567.891), "1,234,567.89");
    EXPECT_EQ(LineItemsComponents::formatCost(-1234.5), "-1,234.50");
    EXPECT_EQ(LineItemsComponents::formatMoney("$", -12), "$-12.00");
    EXPECT_EQ(LineItemsComponents::formatMoney("NZ$", 1234.5), "NZ$1,234.50");

    struct Case {
        std::optional<CostTextStyle> style;
        std::optional<double> decimalSize;
    };
    // The size applies to the decimals alone: a style of 20 gives 15, three quarters of it. A
    // style with no size given still yields 10.5, while no style leaves the decimals without a
    // size too.
    const Case cases[] = {{CostTextStyle{20.0}, 15.0}, {CostTextStyle{}, 10.5}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        const quillory::CostText text = LineItemsComponents::costText("$", c.style, 1234.5, 1, true);
        // Must be an ASSERT, because the checks below index three spans.
        ASSERT_EQ(text.spans.size(), 3u);
        EXPECT_EQ(text.spans[0].text, "$");
        EXPECT_EQ(text.spans[1].text, "1,234");
        EXPECT_EQ(text.spans[2].text, ".50");
        EXPECT_EQ(text.spans[0].fontSize, std::nullopt);
        EXPECT_EQ(text.spans[1].fontSize, std::nullopt);
        EXPECT_EQ(text.spans[2].fontSize, c.decimalSize);
        EXPECT_EQ(text.maxLines, 1);
        EXPECT_TRUE(text.ellipsize);
    }
    // Only the joined text is checked, so the test does not fix which span carries "NaN".
    const quillory::CostText nan = LineItemsComponents::costText("$", std::nullopt, std::nan(""));
    EXPECT_EQ(nan.spans[1].text + nan.spans[2].text, "NaN");
}

TEST(LineItemQuantityTextTest, ShowsPackageSizesWithATimesSign) {
    struct Case {
        std::optional<std::string> unit;
        double quantity;
        std::string expected;
    };
    // The times sign appears when the trimmed unit is a number followed by letters, with a point
    // or comma as decimal mark and an optional gap, as in "2,5 l". "m2", a bare "20", "10 m2",
    // text after a line break and a malformed byte fall back to quantity, space, unit. A blank
    // unit is dropped. Whole quantities show no decimals and no grouping; others show two, with
    // the tie 0.125 rounding up to 0.13.
    const Case cases[] = {
        {" 20kg ", 3, "3 x 20kg"},     {"m2", 2.5, "2.50 m2"},      {std::nullopt, 3, "3"},
        {"m", 1000, "1000 m"},         {"2,5 l", 2, "2 x 2,5 l"},   {"2.5 L", 1, "1 x 2.5 L"},
        {"   ", 1.5, "1.50"},          {"ea", 1.0 / 3, "0.33 ea"},  {"20", 1, "1 20"},
        {"10\u00A0m", 1, "1 x 10\u00A0m"}, {"10 m2", 1, "1 10 m2"}, {"20kg\n5", 1, "1 20kg\n5"},
        {"\xFF" "kg", 1, "1 \xFF" "kg"}, {"m", 0.125, "0.13 m"},     {"m", -2, "-2 m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineItemsComponents::formatQuantityWithUnit(c.unit, c.quantity), c.expected)
            << "'" << c.unit.value_or("<none>") << "'";
    }
}

TEST(LineItemPercentTextTest, RatesMarginsAndMarkups) {
    EXPECT_EQ(LineItemsComponents::formatRatePercentage(std::nullopt), "0.0%");
    EXPECT_EQ(LineItemsComponents::formatRatePercentage(0.2), "20.0%");
    EXPECT_EQ(LineItemsComponents::formatRatePercentage(0.12345), "12.3%");
    struct Case {
        bool markup;
        double margin;
        std::string value;
        std::string label;
    };
    // Markup is margin / (1 - margin): 0.2 / 0.8 gives 25%. At a margin of 1 the divisor is zero
    // and above it negative, hence "N/A". A trailing ".0" is dropped after rounding: 0.19996
    // becomes 20.0, then "20%". Rates above keep theirs.
    const Case cases[] = {
        {false, 0.2, "20%", "Margin 20%"},      {false, 0.125, "12.5%", "Margin 12.5%"},
        {false, 0.3333, "33.3%", "Margin 33.3%"}, {false, 0.19996, "20%", "Margin 20%"},
        {true, 0.2, "25%", "Markup 25%"},       {true, 1.0, "N/A", "Markup N/A"},
        {true, 1.5, "N/A", "Markup N/A"},       {false, -0.05, "-5%", "Margin -5%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineItemsComponents::compactMarginValue(c.markup, c.margin), c.value) << c.margin;
        EXPECT_EQ(LineItemsComponents::marginLabel(c.markup, c.margin), c.label) << c.margin;
    }
}

EditLogPtr approval(std::optional<std::string> first, std::optional<std::string> last,
                    std::optional<DateTime> when = std::nullopt) {
    auto entry = std::make_shared<EditLog>("log");
    // The entry gets a user if either name is present, even an empty one; with both absent the
    // user stays null, which is the anonymous approval.
    if (first || last) {
        entry->user = std::make_shared<vondi::User>();
        entry->user->firstName = std::move(first);
        entry->user->lastName = std::move(last);
    }
    entry->createdAt = when;
    return entry;
}

// Every item built here has the id "a", so the group tests also show that approvals are not merged
// by item id.
LineItemPtr approvedBy(std::vector<EditLogPtr> entries) {
    LineItemPtr line = node("a");
    line->approvedBy = std::move(entries);
    return line;
}

class LineItemApprovalTest : public ::testing::Test {
protected:
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("Pacific/Auckland"); }
    // The override is static and would otherwise carry over into later tests in the same process.
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(LineItemApprovalTest, SummarisesTheLastApprovalOfAnItem) {
    // 2025-03-05 02:07 UTC is 3:07 PM in Auckland (UTC+13 in March).
    const DateTime when = DateTime::parse("2025-03-05T02:07:00Z");
    // 23:30 UTC is already the next day there; midnight and noon show as 12.
    const DateTime lateUtc = DateTime::parse("2025-06-30T23:30:00Z");
    // Auckland is at UTC+12 in June, so noon UTC is midnight on July 1.
    const DateTime midnight = DateTime::parse("2025-06-30T12:00:00Z");
    struct Case {
        std::vector<EditLogPtr> entries;
        std::optional<std::string> expected;
    };
    // Only the last entry counts, and it borrows nothing from earlier ones: "Bo Chen" shows no
    // date although the entry before has one. An empty name part is dropped with its separator,
    // but a single space is kept, leaving two spaces after "by". A null entry still counts as an
    // approval.
    const Case cases[] = {
        {{}, std::nullopt},
        {{approval(std::nullopt, std::nullopt)}, "Approved"},
        {{approval(std::nullopt, std::nullopt, when)}, "Approved \u00B7 Mar 5, 2025 3:07 PM"},
        {{approval("Ann", "Lee")}, "Approved by Ann Lee"},
        {{approval("Ann", "Lee", when)}, "Approved by Ann Lee \u00B7 Mar 5, 2025 3:07 PM"},
        {{approval("Ann", "")}, "Approved by Ann"},
        {{approval("", "Lee")}, "Approved by Lee"},
        {{approval(" ", std::nullopt)}, "Approved by  "},
        {{approval("Old", "Approver", when), approval("Bo", "Chen")}, "Approved by Bo Chen"},
        {{approval("Bo", std::nullopt, lateUtc)}, "Approved by Bo \u00B7 Jul 1, 2025 11:30 AM"},
        {{approval(std::nullopt, std::nullopt, midnight)}, "Approved \u00B7 Jul 1, 2025 12:00 AM"},
        {{nullptr}, "Approved"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineItemsComponents::approvalSummary(*approvedBy(c.entries)), c.expected)
            << c.expected.value_or("<none>");
    }
}

TEST_F(LineItemApprovalTest, WritesTheYearWithAtLeastFourDigits) {
    // Replaces the fixture's zone so that the expected clock times match the parsed ones.
    DateTime::setLocalTimeZoneForTesting("UTC");
    // Four digits is a minimum width: year 1 is padded to "0001", while 12025 keeps its five
    // digits.
    const struct {
        const char* when;
        const char* expected;
    } cases[] = {
        {"0999-03-05T14:07:00Z", "Approved \u00B7 Mar 5, 0999 2:07 PM"},
        {"0001-01-01T00:00:00Z", "Approved \u00B7 Jan 1, 0001 12:00 AM"},
        {"12025-03-05T14:07:00Z", "Approved \u00B7 Mar 5, 12025 2:07 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineItemsComponents::approvalSummary(
                      *approvedBy({approval(std::nullopt, std::nullopt, DateTime::parse(c.when))})),
                  c.expected)
            << c.when;
    }
}

TEST_F(LineItemApprovalTest, NamesAGroupsApproversOnceInFirstSeenOrder) {
    LineItemPtr approvedChild = approvedBy({approval("Deep", "Child")});
    // The approval sits on the child only; a group looks at the items it is given, not at their
    // children, so this yields no summary.
    LineItemPtr unapprovedParent = node("p", {approvedChild});
    struct Case {
        std::vector<LineItemPtr> items;
        std::optional<std::string> expected;
    };
    // Names are merged by their text and dates are left out, which is why the current time is
    // harmless here. Each item contributes its last approval: the unnamed entry after "Ann Lee"
    // hides her, leaving "Bo Chen". Plain "Approved" remains when approvals exist but none has a
    // name.
    const Case cases[] = {
        {{approvedBy({approval("Ann", "Lee")}), approvedBy({approval("Bo", "Chen")}),
          approvedBy({approval("Ann", "Lee")})},
         "Approved by Ann Lee, Bo Chen"},
        {{approvedBy({approval("Ann", "Lee")}), approvedBy({approval("Ann", "Lee", DateTime::nowUtc())})},
         "Approved by Ann Lee"},
        {{approvedBy({approval(std::nullopt, std::nullopt)}), node("none")}, "Approved"},
        {{approvedBy({approval("Ann", "Lee"), approval(std::nullopt, std::nullopt)}),
          approvedBy({approval("Bo", "Chen")})},
         "Approved by Bo Chen"},
        {{unapprovedParent, node("other")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineItemsComponents::groupApprovalSummary(c.items), c.expected) << c.expected.value_or("<none>");
    }
}

}  // namespace
