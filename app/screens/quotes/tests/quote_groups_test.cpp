/*
 * Groups a flat list of contractor quotes by their request, then checks which quote counts as
 * chosen in each group and what the chosen ones add up to. A group holds indices into the quote
 * vector, not quotes, so the same vector has to go to the later calls. Picks lie over a default:
 * an applied quote stands until a pick naming a submitted or applied quote of that group replaces
 * it.
 */
#include "app/screens/quotes/quote_groups.h"

#include <gtest/gtest.h>

namespace quillory::quote_groups_cases {
namespace {

using Status = vondi::ContractorQuoteStatus;

// The title is derived from the request id, so "A" gives "Title A". A total left out stays empty,
// which is not the same as zero.
AssessmentContractorQuote quote(std::string id, std::string request, Status status,
                                std::optional<double> total = std::nullopt) {
    AssessmentContractorQuote q;
    q.id = std::move(id);
    q.quoteRequestId = std::move(request);
    q.quoteRequestTitle = "Title " + q.quoteRequestId;
    q.status = status;
    q.totalAmount = total;
    return q;
}

TEST(QuoteGroups, GroupsKeepFirstOccurrenceAndListOrder) {
    const std::vector<AssessmentContractorQuote> quotes{quote("a1", "A", Status::open), quote("b1", "B", Status::open),
                                                        quote("a2", "A", Status::submitted)};
    const auto groups = groupQuotesByRequest(quotes);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].quoteRequestId, "A");
    EXPECT_EQ(groups[0].title, "Title A");
    // The quotes of one request need not be adjacent: b1 sits at index 1, between the two of A.
    EXPECT_EQ(groups[0].quotes, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(groups[1].quoteRequestId, "B");
    EXPECT_EQ(groups[1].quotes, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(groupQuotesByRequest({}).empty());
}

TEST(QuoteGroups, EffectiveSelectionAndPicks) {
    // A: submitted then applied; B: all open; C: submitted without a total.
    const std::vector<AssessmentContractorQuote> quotes{
        quote("a1", "A", Status::submitted, 100), quote("a2", "A", Status::applied, 250.5),
        quote("b1", "B", Status::open, 40),       quote("b2", "B", Status::open),
        quote("c1", "C", Status::submitted),
    };
    const auto groups = groupQuotesByRequest(quotes);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> picks;
        std::vector<std::string> picked;
        double total;
    };
    // With "a1" picked, group A counts 100 instead of 250.5. Picking c1 lists it but leaves the
    // sum at 250.5, as it has no total.
    const std::vector<Case> cases{
        {"untouched: the applied quote only", {}, {"a2"}, 250.5},
        {"a submitted pick replaces the default in its group only", {{"A", "a1"}}, {"a1"}, 100},
        {"a stale pick falls back to the applied quote", {{"A", "gone"}}, {"a2"}, 250.5},
        {"a pick without a total adds nothing", {{"C", "c1"}}, {"a2", "c1"}, 250.5},
        {"a later pick replaces the earlier", {{"A", "a1"}, {"A", "a2"}, {"C", "c1"}}, {"a2", "c1"}, 250.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuotePicks picks;
        for (const auto& [request, id] : c.picks) picks.pick(request, id);
        // Group B holds open quotes only and no case picks in it, so it has no selection in any
        // round.
        EXPECT_FALSE(effectiveSelection(groups[1], quotes, picks).has_value());
        std::vector<std::string> ids;
        const auto picked = pickedQuotes(groups, quotes, picks);
        for (std::size_t index : picked) ids.push_back(quotes[index].id);
        EXPECT_EQ(ids, c.picked);
        EXPECT_DOUBLE_EQ(combinedTotal(picked, quotes), c.total);
    }
}

TEST(QuoteGroups, OnlySubmittedOrAppliedCanBePickedAndEmptyTitlesAreNamed) {
    EXPECT_FALSE(quoteSelectable(Status::open));
    EXPECT_TRUE(quoteSelectable(Status::submitted));
    EXPECT_TRUE(quoteSelectable(Status::applied));
    EXPECT_EQ(groupTitleText(""), "Quote request");
    EXPECT_EQ(groupTitleText("Roof"), "Roof");
}

}  // namespace
}  // namespace quillory::quote_groups_cases
