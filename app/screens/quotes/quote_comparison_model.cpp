/*
 * Works out the whole comparison from one request, with no widgets involved. The compared quotes
 * fix the column order, and the lookup, the rows and the footer all refer to a quote by its
 * position there, so one column vector must feed them all. Amounts start at the leaves, which read
 * them from the lookup, and a second pass from the last row back adds them up into the groups.
 * Columns, lookup cells and rows point into the request, so it must stay in place and unchanged
 * while they are in use.
 */
#include "app/screens/quotes/quote_comparison_model.h"

#include "app/screens/quotes/quote_texts.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quillory {

namespace {

// Missing text and text of nothing but blanks both come back empty, so callers need one test. "
// two coats \n" gives "two coats"; blanks inside stay.
std::string trimmed(const std::optional<std::string>& text) {
    if (!text) return {};
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text->find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const auto last = text->find_last_not_of(blanks);
    return text->substr(first, last - first + 1);
}

bool hasChildren(const vondi::LineItem& item) { return !item.childLineItems.empty(); }

}  // namespace

std::vector<const vondi::ContractorQuote*> comparedQuotes(const vondi::QuoteRequest& request) {
    std::vector<const vondi::ContractorQuote*> compared;
    for (const auto& quote : request.contractorQuotes) {
        if (quote.status == vondi::ContractorQuoteStatus::submitted ||
            quote.status == vondi::ContractorQuoteStatus::applied) {
            // The address of the request's own element: adding to or replacing contractorQuotes
            // leaves these pointers dangling.
            compared.push_back(&quote);
        }
    }
    return compared;
}

QuoteLineLookup::QuoteLineLookup(const std::vector<const vondi::ContractorQuote*>& columns)
    : columnCount_(columns.size()) {
    std::size_t most = 0;
    for (const auto* quote : columns) most = std::max(most, quote->quoteLines.size());
    // A starting size, not a limit: quotes that price different items bring in more ids than the
    // longest quote has lines, and both containers then grow.
    ids_.reserve(most);
    table_.reserve(most * columnCount_);
    for (std::size_t c = 0; c < columnCount_; ++c) {
        for (const auto& line : columns[c]->quoteLines) {
            // A new id gets the number of table rows so far. With 3 columns and 3 cells in the
            // table, the next new id gets 3 / 3 = 1 and owns cells 3 to 5. With no columns the
            // loop never runs, so nothing divides by zero.
            auto [at, added] = ids_.try_emplace(std::string_view(line.sourceLineItemId), table_.size() / columnCount_);
            if (added) table_.resize(table_.size() + columnCount_, nullptr);
            // A repeated id in one quote: its last line counts.
            table_[at->second * columnCount_ + c] = &line;
        }
    }
}

// The result points at columnCount() neighbouring cells inside the table, which does not change
// after construction, so it holds as long as the lookup does.
const vondi::QuoteLine* const* QuoteLineLookup::lines(const std::string& lineItemId) const {
    auto found = ids_.find(std::string_view(lineItemId));
    return found == ids_.end() ? nullptr : table_.data() + found->second * columnCount_;
}

const vondi::QuoteLine* QuoteLineLookup::line(std::size_t column, const std::string& lineItemId) const {
    if (column >= columnCount_) return nullptr;
    const auto* cells = lines(lineItemId);
    return cells ? cells[column] : nullptr;
}

std::vector<ComparisonRow> comparisonRows(const vondi::QuoteRequest& request, const QuoteLineLookup& lookup,
                                          std::size_t columnCount) {
    std::vector<ComparisonRow> rows;
    std::size_t maxDepth = 0;
    // Depth first, children in order: pushed in reverse.
    std::vector<std::pair<const vondi::LineItem*, std::size_t>> stack;
    for (auto it = request.lineItems.rbegin(); it != request.lineItems.rend(); ++it) {
        if (*it) stack.emplace_back(it->get(), 0);
    }
    while (!stack.empty()) {
        // Copied out of the stack, because the pop destroys the entry and the pushes below may
        // move the storage.
        auto [item, depth] = stack.back();
        stack.pop_back();
        ComparisonRow row;
        row.item = item;
        row.depth = depth;
        row.group = hasChildren(*item);
        row.totals.resize(columnCount);
        if (depth > maxDepth) maxDepth = depth;
        // A quote line that names a group is not read here: a group's totals come from its leaves
        // alone.
        if (row.group) {
            const auto& children = item->childLineItems;
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                if (*child) stack.emplace_back(child->get(), depth + 1);
            }
        } else {
            const vondi::QuoteLine* const* cells = lookup.lines(item->id);
            // The smaller count guards the read below: columns beyond those the lookup was built
            // with stay without a total.
            const std::size_t priced = cells ? std::min(columnCount, lookup.columnCount()) : 0;
            for (std::size_t c = 0; c < columnCount; ++c) {
                const vondi::QuoteLine* line = c < priced ? cells[c] : nullptr;
                if (line) row.totals[c] = quoteLineTotal(*line);
                // Among equal totals the first stays; every cell equal to it is marked alike.
                if (row.totals[c] && (!row.lowest || *row.totals[c] < *row.lowest)) row.lowest = row.totals[c];
            }
        }
        rows.push_back(std::move(row));
    }
    // Group sums, from the last row back: what a depth's rows contribute waits
    // in that depth's slot until their group (the row above them one level up) takes it.
    std::vector<std::vector<std::optional<double>>> pending(maxDepth + 2,
                                                            std::vector<std::optional<double>>(columnCount));
    auto add = [columnCount](std::vector<std::optional<double>>& into, const std::vector<std::optional<double>>& from) {
        for (std::size_t c = 0; c < columnCount; ++c) {
            // A column without an amount adds nothing, so a group with no priced leaf keeps no
            // total and does not turn into 0.
            if (from[c]) into[c] = into[c].value_or(0) + *from[c];
        }
    };
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->group) {
            // A group at the greatest depth is possible when all its children are null; pending
            // has one slot past that depth for this read.
            auto& children = pending[row->depth + 1];
            row->totals = children;
            // Emptied for the next group further up. Take group A with leaves 100 and 50, then
            // group B with leaf 30: going back, B takes 30 and clears the slot, then 50 and 100
            // gather and A takes 150.
            for (auto& slot : children) slot.reset();
        }
        // A group passes its own sum on to its depth's slot as well, which is how nested groups
        // reach the group above them.
        add(pending[row->depth], row->totals);
    }
    return rows;
}

bool isAdHocLine(const vondi::QuoteLine& line) { return line.isAdHoc || line.sourceLineItemId.empty(); }

std::optional<std::vector<FooterCell>> comparisonFooter(const std::vector<const vondi::ContractorQuote*>& columns) {
    std::vector<FooterCell> cells;
    bool any = false;
    for (const auto* quote : columns) {
        FooterCell cell;
        for (const auto& line : quote->quoteLines) {
            if (!isAdHocLine(line)) continue;
            // Trimming only decides whether the name is blank; a name with text in it is kept as
            // written.
            std::string name = trimmed(line.name).empty() ? "Additional item" : *line.name;
            cell.adHoc.push_back({std::move(name), quoteLineTotal(line)});
        }
        cell.inclusions = trimmed(quote->inclusions);
        cell.exclusions = trimmed(quote->exclusions);
        any = any || !cell.empty();
        // Empty cells are kept too, so a cell's position still matches its column.
        cells.push_back(std::move(cell));
    }
    if (!any) return std::nullopt;
    return cells;
}

ApplyQuestion applyQuestion(const vondi::QuoteRequest& request, const vondi::ContractorQuote& quote) {
    const std::string& name = quote.contractorName;
    ApplyQuestion question;
    question.reapply = quote.status == vondi::ContractorQuoteStatus::applied;
    if (question.reapply) {
        question.title = "Reapply quote?";
        question.message = "This will re-write the parent assessment's line item prices with " + name + "'s submitted prices.";
        question.confirmLabel = "Reapply";
        return question;
    }
    const vondi::ContractorQuote* previous = nullptr;
    for (const auto& other : request.contractorQuotes) {
        if (other.status == vondi::ContractorQuoteStatus::applied && other.id != quote.id) {
            previous = &other;
            break;
        }
    }
    question.title = "Apply quote?";
    // Ends in a space because one of the two closing sentences follows.
    question.message = "This will update the parent assessment's line item prices with " + name + "'s submitted prices. ";
    question.message += previous ? previous->contractorName + " will no longer be marked as applied." : "This cannot be undone.";
    question.confirmLabel = "Apply";
    return question;
}

}  // namespace quillory
