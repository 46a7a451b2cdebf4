/*
 * Sorts an assessment's quotes into groups by request, then works out which quote counts for each
 * group and what those quotes add up to. Groups and selections hold indexes into the caller's
 * quotes vector, so the same vector, in the same order, must be passed to every step. QuotePicks
 * holds the user's choices by request id, and effectiveSelection weighs them against the applied
 * status.
 */
#include "app/screens/quotes/quote_groups.h"

namespace quillory {

std::vector<QuoteGroup> groupQuotesByRequest(const std::vector<AssessmentContractorQuote>& quotes) {
    std::vector<QuoteGroup> groups;
    std::unordered_map<std::string, std::size_t> byRequest;
    byRequest.reserve(quotes.size());
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        const AssessmentContractorQuote& quote = quotes[i];
        // The new group's position is taken before it is pushed. Groups keep first-seen order,
        // with title and status from their first quote: requests A, B, A give A with quotes 0 and
        // 2, then B with 1.
        auto [it, added] = byRequest.try_emplace(quote.quoteRequestId, groups.size());
        if (added) {
            groups.push_back(QuoteGroup{.quoteRequestId = quote.quoteRequestId,
                                        .title = quote.quoteRequestTitle,
                                        .status = quote.quoteRequestStatus,
                                        .quotes = {}});
        }
        groups[it->second].quotes.push_back(i);
    }
    return groups;
}

bool quoteSelectable(vondi::ContractorQuoteStatus status) { return status != vondi::ContractorQuoteStatus::open; }

void QuotePicks::pick(const std::string& quoteRequestId, const std::string& quoteId) {
    auto [it, added] = index_.try_emplace(quoteRequestId, entries_.size());
    if (added) {
        entries_.emplace_back(quoteRequestId, quoteId);
    } else {
        // A repeated pick replaces the quote but keeps the request's place in entries_.
        entries_[it->second].second = quoteId;
    }
}

const std::string* QuotePicks::find(const std::string& quoteRequestId) const {
    auto it = index_.find(quoteRequestId);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

std::optional<std::size_t> effectiveSelection(const QuoteGroup& group,
                                              const std::vector<AssessmentContractorQuote>& quotes,
                                              const QuotePicks& picks) {
    // A pick whose quote is no longer in the group is ignored, and the first applied quote is used
    // instead.
    if (const std::string* picked = picks.find(group.quoteRequestId)) {
        for (std::size_t index : group.quotes) {
            if (quotes[index].id == *picked) return index;
        }
    }
    for (std::size_t index : group.quotes) {
        if (quotes[index].status == vondi::ContractorQuoteStatus::applied) return index;
    }
    return std::nullopt;
}

std::vector<std::size_t> pickedQuotes(const std::vector<QuoteGroup>& groups,
                                      const std::vector<AssessmentContractorQuote>& quotes, const QuotePicks& picks) {
    std::vector<std::size_t> picked;
    for (const QuoteGroup& group : groups) {
        if (auto index = effectiveSelection(group, quotes, picks)) picked.push_back(*index);
    }
    return picked;
}

double combinedTotal(const std::vector<std::size_t>& picked, const std::vector<AssessmentContractorQuote>& quotes) {
    double sum = 0;
    // A quote without a total adds nothing: 100, none and 50 give 150.
    for (std::size_t index : picked) sum += quotes[index].totalAmount.value_or(0);
    return sum;
}

std::string groupTitleText(const std::string& title) { return title.empty() ? "Quote request" : title; }

}  // namespace quillory
