#pragma once

// The "All quotes" view without widgets: an assessment's contractor quotes
// grouped by their request, the pick of each group and what the picks add up to.

#include "app/services/providers/quote_request_replies.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

// One request's quotes, as indices into the list they came from.
struct QuoteGroup {
    std::string quoteRequestId;
    std::string title;
    vondi::QuoteRequestStatus status = vondi::QuoteRequestStatus::open;
    std::vector<std::size_t> quotes;
};

// Groups in the order their request first occurs; quotes in list order. Nothing is sorted.
std::vector<QuoteGroup> groupQuotesByRequest(const std::vector<AssessmentContractorQuote>& quotes);

// Only a submitted or applied quote can be picked.
bool quoteSelectable(vondi::ContractorQuoteStatus status);

// What the user picked, per request, in the order first picked. Entries stay
// once made: a pick whose quote has left its group is simply not used.
class QuotePicks {
public:
    void pick(const std::string& quoteRequestId, const std::string& quoteId);
    const std::string* find(const std::string& quoteRequestId) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The stored pick when a quote of the group has that id; else the group's
// first applied quote; else none. An index into quotes.
std::optional<std::size_t> effectiveSelection(const QuoteGroup& group,
                                              const std::vector<AssessmentContractorQuote>& quotes,
                                              const QuotePicks& picks);

// Each group's effective selection, group by group; groups without one give nothing.
std::vector<std::size_t> pickedQuotes(const std::vector<QuoteGroup>& groups,
                                      const std::vector<AssessmentContractorQuote>& quotes, const QuotePicks& picks);

// The picks' totals added up, an absent total counting as zero.
double combinedTotal(const std::vector<std::size_t>& picked, const std::vector<AssessmentContractorQuote>& quotes);

// The group header's title: "Quote request" for an empty one.
std::string groupTitleText(const std::string& title);

}  // namespace quillory
