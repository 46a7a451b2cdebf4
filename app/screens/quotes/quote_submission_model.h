#pragma once

// What a contractor card shows of a submission, worked out without widgets:
// the lines by scope item, the lines the contractor added, the rows of the
// scope with their totals and unit price texts, and the buttons a status
// offers. Walks of the scope keep their own stack, so a tree as deep as a
// reply may nest does not exhaust the thread's.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vondi {
class ContractorQuote;
class LineItem;
class QuoteLine;
}  // namespace vondi

namespace quillory {

// By source line item id; lines without one are skipped and the later of two wins.
// Keys view the lines' own ids: the quote outlives its map.
using QuoteLinesBySource = std::unordered_map<std::string_view, const vondi::QuoteLine*>;
QuoteLinesBySource quoteLinesBySource(const vondi::ContractorQuote& quote);

// The lines the contractor added (flagged, or without a source line item), in order.
std::vector<const vondi::QuoteLine*> additionalQuoteLines(const vondi::ContractorQuote& quote);

// Submitted or applied.
bool hasSubmission(const vondi::ContractorQuote& quote);

// A leaf's line total, or 0 when it has no line or no total; a group the sum of its children.
double scopeItemTotal(const vondi::LineItem& item, const QuoteLinesBySource& lines);

// The money text of the unit price, then " × " and the quantity text when a
// quantity is given; "—" without a line or a unit price.
std::string unitPriceText(const vondi::QuoteLine* line, std::optional<double> quantity, std::string_view symbol);

struct SubmissionRow {
    std::size_t depth = 0;
    bool group = false;
    std::string name;   // "Unnamed group" / "Unnamed item" when it has none
    std::string notes;  // a leaf's line notes; empty when none
    std::string unitPrice;  // leaves only
    std::string total;
};

// Depth first, every group followed by its children one level deeper. Each
// group's total is worked out once, from its children's.
std::vector<SubmissionRow> submissionRows(const std::vector<std::shared_ptr<vondi::LineItem>>& scope,
                                          const QuoteLinesBySource& lines, std::string_view symbol);

struct AdditionalRow {
    std::string name;         // "Additional item" when none or blank
    std::string description;  // empty when none or blank
    std::string unitPrice;
    std::string total;
};
std::vector<AdditionalRow> additionalRows(const std::vector<const vondi::QuoteLine*>& lines, std::string_view symbol);

// The card's buttons, left to right, by label ("Apply Quote" or "Reapply" for the apply button).
std::vector<std::string> contractorCardButtons(const vondi::ContractorQuote& quote);

}  // namespace quillory
