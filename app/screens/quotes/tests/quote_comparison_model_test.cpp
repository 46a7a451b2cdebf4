/*
 * Checks the calculations behind the quote comparison without any widgets: line totals and their
 * text, the choice of columns, the flattened scope tree, the footer and the wording of the apply
 * question. Requests are parsed from small JSON trees, then build() runs the steps in their
 * required order, from request to compared columns to line lookup to rows. A missing amount and an
 * amount of zero are kept apart throughout, the first shown as a dash and the second as a price.
 * The last test runs the same steps on a tree 20000 levels deep.
 */
#include "app/screens/quotes/quote_comparison_model.h"
#include "app/screens/quotes/quote_texts.h"

#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/error_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory::quote_comparison_model_cases {
namespace {

using vondi::Json;

// std::nullopt leaves a field unset, which is not the same as 0: an unset total falls back to the
// unit price, a total of 0 is shown as "$0.00".
vondi::QuoteLine line(std::optional<double> total, std::optional<double> unit, std::optional<double> quantity) {
    vondi::QuoteLine l;
    l.totalPrice = total;
    l.unitPrice = unit;
    l.quantity = quantity;
    return l;
}

TEST(QuoteTexts, LineTotalsAndTheirMoneyText) {
    struct Case {
        const char* name;
        vondi::QuoteLine line;
        std::string text;
    };
    // The first case has a total of 100 against 40 × 2 = 80, so the stated total must win over the
    // product. A unit price without a quantity counts once, while a quantity without a price gives
    // no total. 1e300 × 1e300 exceeds the range of double and becomes infinity, which must read as
    // no total.
    const std::vector<Case> cases{
        {"total wins", line(100, 40, 2), "$100.00"},
        {"unit × own quantity", line(std::nullopt, 2.5, 3), "$7.50"},
        {"unit alone", line(std::nullopt, 12.5, std::nullopt), "$12.50"},
        {"quantity alone", line(std::nullopt, std::nullopt, 4), "—"},
        {"nothing", line(std::nullopt, std::nullopt, std::nullopt), "—"},
        {"zero total", line(0, std::nullopt, std::nullopt), "$0.00"},
        {"overflowing product", line(std::nullopt, 1e300, 1e300), "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteMoneyText(quoteLineTotal(c.line), "$"), c.text);
    }
    // Checks the value as well as the text, because sums and lowest marks work on the number and
    // an infinity would spoil both.
    EXPECT_FALSE(quoteLineTotal(line(std::nullopt, 1e300, 1e300)).has_value());
}

TEST(QuoteTexts, QuantitiesAndMoneyRoundAsWritten) {
    EXPECT_EQ(quoteQuantityText(3.0), "3");
    EXPECT_EQ(quoteQuantityText(2.5), "2.50");
    EXPECT_EQ(quoteQuantityText(0.333), "0.33");
    // 2.125 is exact in binary and lies right between two cents. It must round up to 2.13, where
    // formatting that rounds ties to even would print 2.12.
    EXPECT_EQ(quoteQuantityText(2.125), "2.13");
    EXPECT_EQ(quoteMoneyText(2.125, "$"), "$2.13");
    // The double nearest to 1.005 is slightly below it, so plain two-digit formatting prints 1.00.
    // The expected $1.01 follows the decimal as written.
    EXPECT_EQ(quoteMoneyText(1.005, "$"), "$1.01");
    EXPECT_EQ(quoteMoneyText(12.5, "NZ$"), "NZ$12.50");
    // No thousands separators are inserted.
    EXPECT_EQ(quoteMoneyText(1234567.5, "$"), "$1234567.50");
    EXPECT_EQ(quoteMoneyText(std::nullopt, "$"), "—");
}

// Without children the key is left out, whereas an empty array is written as it is. Both forms
// must end up as a leaf.
Json item(const std::string& id, std::optional<Json> children = std::nullopt) {
    Json j = Json::object({{"id", id}, {"name", "Item " + id}});
    if (children) j["childLineItems"] = *children;
    return j;
}

// The contractor's name is derived from the id, so "q2" becomes "C q2" in the apply question.
// Fields in extra are written last and replace the defaults of the same name.
Json quote(const std::string& id, const std::string& status, Json lines, Json extra = Json::object()) {
    Json q = Json::object({{"uid", id}, {"contractorName", "C " + id}, {"status", status}, {"quoteLines", lines}});
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return q;
}

// The source id ties a quote line to the scope item whose row it prices.
Json priced(const std::string& source, double total) {
    return Json::object({{"sourceLineItemUID", source}, {"totalPrice", total}});
}

vondi::QuoteRequest request(Json scope, Json quotes) {
    return vondi::QuoteRequest::fromJson(
        Json::object({{"uid", "qr"}, {"title", "Roof"}, {"scopeLineItems", scope}, {"contractorQuotes", quotes}}));
}

// The columns are pointers to quotes held by request, and the rows point to its items, so request
// must stay in place for as long as either is read.
struct Built {
    vondi::QuoteRequest request;
    std::vector<const vondi::ContractorQuote*> columns;
    std::unique_ptr<QuoteLineLookup> lookup;
    std::vector<ComparisonRow> rows;
};

// The struct is on the heap so that returning it moves a pointer and leaves the request where the
// columns and rows point. Each step reads what the one before stored, so the order can't be
// changed.
std::unique_ptr<Built> build(Json scope, Json quotes) {
    auto b = std::make_unique<Built>();
    b->request = request(std::move(scope), std::move(quotes));
    b->columns = comparedQuotes(b->request);
    b->lookup = std::make_unique<QuoteLineLookup>(b->columns);
    b->rows = comparisonRows(b->request, *b->lookup, b->columns.size());
    return b;
}

std::vector<std::string> texts(const ComparisonRow& row) {
    std::vector<std::string> out;
    for (const auto& total : row.totals) out.push_back(quoteMoneyText(total, "$"));
    return out;
}
// One flag per column, in column order, so a whole row of marks can be compared at once.
std::vector<bool> marks(const ComparisonRow& row) {
    std::vector<bool> out;
    for (std::size_t c = 0; c < row.totals.size(); ++c) out.push_back(row.isLowest(c));
    return out;
}

TEST(QuoteComparisonModel, ComparesSubmittedAndAppliedInOrderAndMarksTheLowest) {
    auto b = build(Json::array({item("tie"), item("one"), item("none"), item("zero")}),
                   Json::array({quote("q1", "SUBMITTED", Json::array({priced("tie", 5), priced("zero", 5)})),
                                quote("q2", "OPEN", Json::array({priced("tie", 1)})),
                                quote("q3", "APPLIED", Json::array({priced("tie", 5), priced("one", 9),
                                                                    priced("zero", 0)})),
                                quote("q4", "SUBMITTED", Json::array({priced("tie", 7)}))}));
    // The OPEN quote q2 gets no column. Its price of 1 for "tie" would otherwise have been the
    // lowest and taken the marks from q1 and q3.
    ASSERT_EQ(b->columns.size(), 3u);
    EXPECT_EQ(b->columns[0]->id, "q1");
    EXPECT_EQ(b->columns[1]->id, "q3");
    EXPECT_EQ(b->columns[2]->id, "q4");
    ASSERT_EQ(b->rows.size(), 4u);
    // The amounts are 5, 5 and 7, and a tie marks both of the lowest.
    EXPECT_EQ(marks(b->rows[0]), (std::vector<bool>{true, true, false}));
    // A single bid in a row counts as the lowest.
    EXPECT_EQ(marks(b->rows[1]), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(marks(b->rows[2]), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(texts(b->rows[2]), (std::vector<std::string>{"—", "—", "—"}));
    // The zero is a real bid and beats 5, while the missing amount in the third column is left out
    // of the comparison.
    EXPECT_EQ(marks(b->rows[3]), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(texts(b->rows[3]), (std::vector<std::string>{"$5.00", "$0.00", "—"}));
}

TEST(QuoteComparisonModel, GroupsSumWhatTheirLeavesPrice) {
    // g1 { a, b, g2 { c, d } }, e; with an empty child list e is a leaf.
    auto b = build(
        Json::array({item("g1", Json::array({item("a"), item("b"), item("g2", Json::array({item("c"), item("d")}))})),
                     item("e", Json::array())}),
        Json::array({quote("q1", "SUBMITTED", Json::array({priced("a", 10)})),
                     quote("q2", "SUBMITTED", Json::array({priced("c", 1.25), priced("d", 2), priced("b", 3)})),
                     quote("q3", "SUBMITTED", Json::array({priced("e", 4)}))}));
    ASSERT_EQ(b->rows.size(), 7u);
    std::vector<std::string> order;
    std::vector<std::size_t> depths;
    for (const auto& row : b->rows) {
        order.push_back(row.item->id);
        depths.push_back(row.depth);
    }
    // A parent comes right before its children, and a nested group is finished before the next
    // sibling starts.
    EXPECT_EQ(order, (std::vector<std::string>{"g1", "a", "b", "g2", "c", "d", "e"}));
    EXPECT_EQ(depths, (std::vector<std::size_t>{0, 1, 1, 1, 2, 2, 0}));
    EXPECT_TRUE(b->rows[0].group);
    EXPECT_FALSE(b->rows[6].group);
    // The second quote prices b, c and d, so g1 is 3 + 1.25 + 2 = 6.25, with c and d counted once
    // although g2 shows its own sum. The third quote prices nothing under g1 and gets a dash, not
    // $0.00.
    EXPECT_EQ(texts(b->rows[0]), (std::vector<std::string>{"$10.00", "$6.25", "—"}));
    EXPECT_EQ(texts(b->rows[3]), (std::vector<std::string>{"—", "$3.25", "—"}));
    // 6.25 is below 10, yet a group row gets no mark.
    EXPECT_EQ(marks(b->rows[0]), (std::vector<bool>{false, false, false}));
}

TEST(QuoteComparisonModel, LookupKeepsTheLastLineAndEachColumnItsOwn) {
    // Both quotes share the id "same", so a lookup by quote id would mix up their prices; it has
    // to go by column. Within the first quote the later line replaces the earlier, giving 8,
    // neither 3 nor the sum 11.
    auto b = build(Json::array({item("a")}),
                   Json::array({quote("same", "SUBMITTED", Json::array({priced("a", 3), priced("a", 8)})),
                                quote("same", "SUBMITTED", Json::array({priced("a", 2)}))}));
    EXPECT_EQ(texts(b->rows[0]), (std::vector<std::string>{"$8.00", "$2.00"}));
}

TEST(QuoteComparisonModel, FooterShowsAdditionsAndInclusionsOnly) {
    // Three kinds of line: one flagged as ad hoc with a blank name, one whose source id isn't in
    // the scope, and one with neither flag nor source. The first and third are listed as
    // additions, the second is not.
    const Json adHoc = Json::object({{"name", "  "}, {"totalPrice", 12}, {"isAdHoc", true}});
    const Json unknownSource = Json::object({{"sourceLineItemUID", "gone"}, {"totalPrice", 99}, {"name", "Gone"}});
    const Json named = Json::object({{"name", "Skip bin"}});
    auto b = build(Json::array({item("a")}),
                   Json::array({quote("q1", "SUBMITTED", Json::array({unknownSource}),
                                      Json::object({{"inclusions", "  "}, {"exclusions", "\n"}})),
                                quote("q2", "SUBMITTED", Json::array({adHoc, named}),
                                      Json::object({{"inclusions", " Scaffold "}, {"exclusions", "Asbestos"}}))}));
    auto footer = comparisonFooter(b->columns);
    ASSERT_TRUE(footer);
    // There is one entry per column even when a quote has nothing to add, so footer entries can be
    // matched to columns by index.
    ASSERT_EQ(footer->size(), 2u);
    // Inclusions of two spaces and exclusions of a line break count as no text at all.
    EXPECT_TRUE((*footer)[0].empty());
    ASSERT_EQ((*footer)[1].adHoc.size(), 2u);
    EXPECT_EQ((*footer)[1].adHoc[0].name, "Additional item");
    EXPECT_EQ(quoteMoneyText((*footer)[1].adHoc[0].total, "$"), "$12.00");
    EXPECT_EQ((*footer)[1].adHoc[1].name, "Skip bin");
    // An addition without a price is still listed, with its total left unset.
    EXPECT_FALSE((*footer)[1].adHoc[1].total);
    EXPECT_EQ((*footer)[1].inclusions, "Scaffold");
    EXPECT_EQ((*footer)[1].exclusions, "Asbestos");
    // The line with an unknown source is in no row either.
    EXPECT_EQ(texts(b->rows[0]), (std::vector<std::string>{"—", "—"}));

    auto none = build(Json::array({item("a")}),
                      Json::array({quote("q1", "SUBMITTED", Json::array({priced("a", 1)}),
                                         Json::object({{"inclusions", " "}}))}));
    // When no column has anything to show there is no footer at all, as opposed to a list of empty
    // entries.
    EXPECT_FALSE(comparisonFooter(none->columns));
}

TEST(QuoteComparisonModel, ApplyQuestionNamesThePreviouslyAppliedQuote) {
    // The wording depends on the state of the whole request. The applied quote itself gets the
    // reapply text, another quote names the one it replaces, and with none applied the message
    // ends by saying it can't be undone.
    auto r = request(Json::array(), Json::array({quote("q1", "SUBMITTED", Json::array()),
                                                 quote("q2", "APPLIED", Json::array()),
                                                 quote("q3", "SUBMITTED", Json::array())}));
    const auto reapply = applyQuestion(r, r.contractorQuotes[1]);
    EXPECT_EQ(reapply.title, "Reapply quote?");
    EXPECT_EQ(reapply.message, "This will re-write the parent assessment's line item prices with C q2's submitted prices.");
    EXPECT_EQ(reapply.confirmLabel, "Reapply");
    const auto over = applyQuestion(r, r.contractorQuotes[0]);
    EXPECT_EQ(over.title, "Apply quote?");
    EXPECT_EQ(over.message, "This will update the parent assessment's line item prices with C q1's submitted prices. "
                            "C q2 will no longer be marked as applied.");
    EXPECT_EQ(over.confirmLabel, "Apply");
    auto fresh = request(Json::array(), Json::array({quote("q1", "SUBMITTED", Json::array())}));
    EXPECT_EQ(applyQuestion(fresh, fresh.contractorQuotes[0]).message,
              "This will update the parent assessment's line item prices with C q1's submitted prices. "
              "This cannot be undone.");
    // Only the leading prefix is removed; the same words later in the text stay.
    EXPECT_EQ(vondi::withoutExceptionPrefix("Exception: boom (Exception: again)"), "boom (Exception: again)");
}

TEST(QuoteComparisonModel, SurvivesTheDeepestScopeAReplyHolds) {
    // Deeper than any reply may nest, built without recursion.
    constexpr int kDepth = 20000;
    auto leaf = std::make_shared<vondi::LineItem>();
    leaf->id = "leaf";
    vondi::LineItemPtr top = leaf;
    // Works from the leaf outwards, each pass wrapping the tree so far in one more group. That
    // gives 20000 groups and one leaf, hence 20001 rows.
    for (int i = 0; i < kDepth; ++i) {
        auto group = std::make_shared<vondi::LineItem>();
        group->id = "g" + std::to_string(i);
        group->childLineItems.push_back(top);
        top = group;
    }
    vondi::QuoteRequest r = request(Json::array(), Json::array({quote("q1", "SUBMITTED", Json::array({priced("leaf", 4)}))}));
    // The tree is added to the parsed request directly, so its depth doesn't pass through JSON.
    // top remains a second owner, which keeps the tree alive when r.lineItems is cleared below.
    r.lineItems.push_back(top);
    auto columns = comparedQuotes(r);
    QuoteLineLookup lookup(columns);
    auto rows = comparisonRows(r, lookup, columns.size());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kDepth + 1));
    // The leaf's 4 has to be carried up through every group to reach the outermost row.
    EXPECT_EQ(quoteMoneyText(rows.front().totals[0], "$"), "$4.00");
    EXPECT_EQ(rows.back().depth, static_cast<std::size_t>(kDepth));
    // Unlinked one by one, so tearing down the tree does not recurse either.
    r.lineItems.clear();
    while (top && !top->childLineItems.empty()) top = std::exchange(top->childLineItems.front(), nullptr);
}

}  // namespace
}  // namespace quillory::quote_comparison_model_cases
