/*
 * Turns a contractor's quote into display data: the scope as rows with a depth, the ad hoc lines
 * as rows of their own, and the button labels for the contractor's card. Callers index the quote
 * with quoteLinesBySource first, then pass that index to the total and row builders, which look up
 * scope leaves by item id. Group totals are summed from the leaves below them, never read from a
 * quote line. The index and the line lists borrow pointers into the quote, so its lines must stay
 * in place while they are used.
 */
#include "app/screens/quotes/quote_submission_model.h"

#include "app/screens/quotes/quote_comparison_model.h"
#include "app/screens/quotes/quote_texts.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace quillory {

namespace {

bool blankText(const std::optional<std::string>& text) {
    return !text || vondi::trimAsciiWhitespace(*text).empty();
}

const vondi::QuoteLine* lineFor(const vondi::LineItem& item, const QuoteLinesBySource& lines) {
    const auto found = lines.find(item.id);
    return found == lines.end() ? nullptr : found->second;
}

// An item with no quote line, or a line with no total, counts as 0 so that a partly priced group
// still gets a sum.
double leafTotal(const vondi::LineItem& item, const QuoteLinesBySource& lines) {
    const vondi::QuoteLine* line = lineFor(item, lines);
    return line ? quoteLineTotal(*line).value_or(0) : 0;
}

// Every group's total in one walk, children before their parents.
std::unordered_map<const vondi::LineItem*, double> groupTotals(const std::vector<const vondi::LineItem*>& roots,
                                                               const QuoteLinesBySource& lines) {
    // Keyed by address, so a lookup must use the same item objects that were walked, not copies of
    // them.
    std::unordered_map<const vondi::LineItem*, double> totals;
    struct Frame {
        const vondi::LineItem* item;
        bool childrenDone;
    };
    std::vector<Frame> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (*it && !(*it)->childLineItems.empty()) stack.push_back({*it, false});
    }
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        if (!frame.childrenDone) {
            // The group goes back below its child groups, so it is popped again only once their
            // totals are in the map. An explicit stack keeps deep nesting off the call stack.
            stack.push_back({frame.item, true});
            for (const auto& child : frame.item->childLineItems) {
                if (child && !child->childLineItems.empty()) stack.push_back({child.get(), false});
            }
            continue;
        }
        double sum = 0;
        for (const auto& child : frame.item->childLineItems) {
            if (!child) continue;
            // With leaves of 100 and 50 and a child group already totalled at 25, the sum is 175.
            sum += child->childLineItems.empty() ? leafTotal(*child, lines) : totals[child.get()];
        }
        totals[frame.item] = sum;
    }
    return totals;
}

}  // namespace

QuoteLinesBySource quoteLinesBySource(const vondi::ContractorQuote& quote) {
    QuoteLinesBySource lines;
    lines.reserve(quote.quoteLines.size());
    for (const vondi::QuoteLine& line : quote.quoteLines) {
        if (line.sourceLineItemId.empty()) continue;
        // When two lines name the same source item, the later one replaces the earlier.
        lines[line.sourceLineItemId] = &line;
    }
    return lines;
}

std::vector<const vondi::QuoteLine*> additionalQuoteLines(const vondi::ContractorQuote& quote) {
    std::vector<const vondi::QuoteLine*> out;
    for (const vondi::QuoteLine& line : quote.quoteLines) {
        if (isAdHocLine(line)) out.push_back(&line);
    }
    return out;
}

bool hasSubmission(const vondi::ContractorQuote& quote) {
    return quote.status == vondi::ContractorQuoteStatus::submitted ||
           quote.status == vondi::ContractorQuoteStatus::applied;
}

double scopeItemTotal(const vondi::LineItem& item, const QuoteLinesBySource& lines) {
    if (item.childLineItems.empty()) return leafTotal(item, lines);
    // Walks the whole subtree on each call; submissionRows instead totals all groups once for the
    // full scope.
    return groupTotals({&item}, lines)[&item];
}

// Without a unit price the quantity is dropped too; with a price but no quantity, the price stands
// alone.
std::string unitPriceText(const vondi::QuoteLine* line, std::optional<double> quantity, std::string_view symbol) {
    if (!line || !line->unitPrice) return std::string(kNoAmountText);
    std::string text = quoteMoneyText(line->unitPrice, symbol);
    if (quantity) text += " × " + quoteQuantityText(*quantity);
    return text;
}

std::vector<SubmissionRow> submissionRows(const std::vector<vondi::LineItemPtr>& scope, const QuoteLinesBySource& lines,
                                          std::string_view symbol) {
    std::vector<const vondi::LineItem*> roots;
    roots.reserve(scope.size());
    // Null entries are kept here because groupTotals skips them.
    for (const auto& item : scope) roots.push_back(item.get());
    const auto totals = groupTotals(roots, lines);
    std::vector<SubmissionRow> rows;
    struct Pending {
        const vondi::LineItem* item;
        std::size_t depth;
    };
    std::vector<Pending> stack;
    // Pushed in reverse so that rows pop in scope order, each parent directly ahead of its
    // descendants.
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
        if (*it) stack.push_back({it->get(), 0});
    }
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const vondi::LineItem& item = *next.item;
        SubmissionRow row;
        row.depth = next.depth;
        if (!item.childLineItems.empty()) {
            row.group = true;
            // A group row leaves notes and unit price unset, and a quote line carrying the group's
            // own id is not looked up.
            row.name = item.name.value_or("Unnamed group");
            // Nothing priced reads 0, not "—"; only a sum past the range of a double has no text.
            row.total = quoteMoneyText(totals.at(&item), symbol);
            rows.push_back(std::move(row));
            for (auto it = item.childLineItems.rbegin(); it != item.childLineItems.rend(); ++it) {
                if (*it) stack.push_back({it->get(), next.depth + 1});
            }
            continue;
        }
        const vondi::QuoteLine* line = lineFor(item, lines);
        row.name = item.name.value_or("Unnamed item");
        if (line && line->notes) row.notes = *line->notes;
        // The contractor's quantity wins over the scope's: 3 on the line and 5 on the item shows
        // 3, while a line without one shows 5.
        row.unitPrice = unitPriceText(line, line && line->quantity ? line->quantity : item.quantity, symbol);
        // An unpriced leaf passes no value here, although it adds 0 to its group's total.
        row.total = quoteMoneyText(line ? quoteLineTotal(*line) : std::nullopt, symbol);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Expects non-null pointers, as additionalQuoteLines returns. These lines have no scope item to
// borrow a quantity from, so only their own is shown.
std::vector<AdditionalRow> additionalRows(const std::vector<const vondi::QuoteLine*>& lines, std::string_view symbol) {
    std::vector<AdditionalRow> rows;
    rows.reserve(lines.size());
    for (const vondi::QuoteLine* line : lines) {
        AdditionalRow row;
        row.name = blankText(line->name) ? "Additional item" : *line->name;
        if (!blankText(line->description)) row.description = *line->description;
        row.unitPrice = unitPriceText(line, line->quantity, symbol);
        row.total = quoteMoneyText(quoteLineTotal(*line), symbol);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Labels come in display order. A submitted quote with an email address gets all six; once
// applied, it keeps only Copy link, Send email and Reapply.
std::vector<std::string> contractorCardButtons(const vondi::ContractorQuote& quote) {
    const bool applied = quote.status == vondi::ContractorQuoteStatus::applied;
    const bool email = quote.contractorEmail && !quote.contractorEmail->empty();
    std::vector<std::string> buttons{"Copy link"};
    if (email && !applied) buttons.emplace_back("Resend invite");
    buttons.emplace_back("Send email");
    if (hasSubmission(quote)) buttons.emplace_back(applied ? "Reapply" : "Apply Quote");
    if (!applied) {
        buttons.emplace_back("Edit contractor");
        buttons.emplace_back("Remove contractor");
    }
    return buttons;
}

}  // namespace quillory
