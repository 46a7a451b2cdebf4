#pragma once

// What the quote comparison shows, worked out from one quote request: the
// compared quotes (one column each), each column's lines by scope item, the
// rows of the scope tree with their bids, the lowest bid of every leaf, the
// group sums, the footer and the question before an apply. Every walk of the
// scope tree keeps its own stack, so a tree as deep as a reply may nest does
// not exhaust the thread's.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vondi {
class ContractorQuote;
class LineItem;
class QuoteLine;
class QuoteRequest;
}  // namespace vondi

namespace quillory {

// SUBMITTED and APPLIED quotes, in the request's order.
std::vector<const vondi::ContractorQuote*> comparedQuotes(const vondi::QuoteRequest& request);

// Each column's lines by source line item id; of several lines for one item
// the last counts. Keyed by column, so two quotes sharing an id keep their own.
class QuoteLineLookup {
public:
    explicit QuoteLineLookup(const std::vector<const vondi::ContractorQuote*>& columns);
    const vondi::QuoteLine* line(std::size_t column, const std::string& lineItemId) const;
    // Every column's line for one line item (null where a column has none), or null when no column prices it.
    const vondi::QuoteLine* const* lines(const std::string& lineItemId) const;
    std::size_t columnCount() const { return columnCount_; }

private:
    // One id table for all columns: a row's cells cost one lookup, not one per column.
    // Keys view the lines' own ids: the request outlives its lookup.
    std::size_t columnCount_ = 0;
    std::unordered_map<std::string_view, std::size_t> ids_;
    std::vector<const vondi::QuoteLine*> table_;  // an id's columns side by side
};

struct ComparisonRow {
    const vondi::LineItem* item = nullptr;
    std::size_t depth = 0;
    bool group = false;
    // One per column: a leaf's line total, a group's sum of what its subtree prices.
    std::vector<std::optional<double>> totals;
    // Leaves only: the lowest present total.
    std::optional<double> lowest;

    bool isLowest(std::size_t column) const {
        return !group && lowest && totals[column] && *totals[column] == *lowest;
    }
};

// Depth first, every group expanded.
std::vector<ComparisonRow> comparisonRows(const vondi::QuoteRequest& request, const QuoteLineLookup& lookup,
                                          std::size_t columnCount);

// A line the contractor added (flagged, or without a source line item).
bool isAdHocLine(const vondi::QuoteLine& line);

struct FooterAdHocLine {
    std::string name;  // "Additional item" for none or blank
    std::optional<double> total;
};
struct FooterCell {
    std::vector<FooterAdHocLine> adHoc;
    std::string inclusions;  // trimmed
    std::string exclusions;  // trimmed
    bool empty() const { return adHoc.empty() && inclusions.empty() && exclusions.empty(); }
};
// One cell per column, or none when no column has anything for the footer.
std::optional<std::vector<FooterCell>> comparisonFooter(const std::vector<const vondi::ContractorQuote*>& columns);

// The question asked before applying quote.
struct ApplyQuestion {
    bool reapply = false;
    std::string title;
    std::string message;
    std::string confirmLabel;
};
ApplyQuestion applyQuestion(const vondi::QuoteRequest& request, const vondi::ContractorQuote& quote);

}  // namespace quillory
