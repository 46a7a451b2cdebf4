#include "app/screens/assessments/commercial/commercial_presentation.h"

#include "app/screens/quotes/quote_texts.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/money.h"

#include <glib.h>

namespace quillory {

// There is no default label, so a compiler that checks switches can point out a newly added kind.
// Unknown breaks out to the general name after the switch, as would a value outside the
// enumerators.
std::string_view commercialKindLabel(CommercialDocumentType type) {
    switch (type) {
        case CommercialDocumentType::quoteRequest: return "Quote request";
        case CommercialDocumentType::customerQuote: return "Customer quote";
        case CommercialDocumentType::invoice: return "Invoice";
        case CommercialDocumentType::unknown: break;
    }
    return "Document";
}

std::string_view commercialKindIcon(CommercialDocumentType type) {
    switch (type) {
        case CommercialDocumentType::quoteRequest: return "request_quote";
        case CommercialDocumentType::customerQuote: return "local_offer";
        case CommercialDocumentType::invoice: return "receipt_long";
        case CommercialDocumentType::unknown: break;
    }
    return "description";
}

// Lower-cases the text, splits it at underscores, raises the first character and joins the words
// with spaces. "NEEDS_REVIEW" becomes "needs_review", then "needs" and "review", then "Needs
// review".
std::string commercialPrettyLabel(std::string_view value) {
    if (value.empty()) return "";
    // Server text may not be valid UTF-8: lower-case only what is, keep the rest as sent.
    std::string lower;
    // The length is passed because a string_view need not end in a null byte. With an explicit
    // length, a null byte inside the text also fails validation and takes the ASCII path.
    if (g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
        gchar* down = g_utf8_strdown(value.data(), static_cast<gssize>(value.size()));
        lower = down;
        g_free(down);
    } else {
        lower.assign(value);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        // Splitting at this byte can't cut a UTF-8 character in two, since an underscore never
        // occurs inside a multi-byte sequence. Two underscores in a row give an empty word, so
        // "A__B" comes out with two spaces.
        const std::size_t at = lower.find('_', start);
        words.push_back(lower.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    std::string out;
    const std::string& first = words.front();
    if (!first.empty()) {
        const char* begin = first.c_str();
        const bool valid = g_utf8_validate(begin, static_cast<gssize>(first.size()), nullptr);
        if (valid) {
            // Only the first character is raised, and it may span several bytes: for "é" the
            // length is 2. The upper-case form can differ in length from its source, so it
            // replaces those bytes and the rest is appended.
            const char* next = g_utf8_next_char(begin);
            const auto length = static_cast<gssize>(next - begin);
            gchar* up = g_utf8_strup(begin, length);
            out = up;
            g_free(up);
            out.append(first, static_cast<std::size_t>(length), std::string::npos);
        } else {
            out = first;
            if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
        }
    }
    if (words.size() > 1) {
        std::string rest;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (i > 1) rest += ' ';
            rest += words[i];
        }
        out += ' ';
        out += rest;
    }
    return out;
}

std::string commercialDateFormat(const vondi::DateTime& time) { return dayMonthYearText(time); }

// Returns a reference into the document, so the result must not outlive it. It is empty when both
// title and reference are.
const std::string& commercialDisplayTitle(const CommercialDocument& document) {
    return document.title.empty() ? document.reference : document.title;
}

// A quote request always gives its bid count, with absent numbers read as 0: 2 bids from 5 invited
// gives "2 of 5 bid", and no numbers at all gives "0 of 0 bid". The other facts appear only when
// their field is set.
std::vector<std::string> commercialRowFacts(const CommercialDocument& document,
                                            const std::optional<std::string>& currency) {
    std::vector<std::string> facts;
    switch (document.documentType) {
        case CommercialDocumentType::quoteRequest:
            facts.push_back(std::to_string(document.bidCount.value_or(0)) + " of " +
                            std::to_string(document.invitedCount.value_or(0)) + " bid");
            if (document.lowestBidCents) facts.push_back("lowest " + vondi::Money::format(*document.lowestBidCents, currency));
            break;
        case CommercialDocumentType::customerQuote:
            if (document.revision) facts.push_back("rev " + std::to_string(*document.revision));
            if (document.superseded) facts.emplace_back("superseded");
            break;
        case CommercialDocumentType::invoice:
            if (document.purchaseOrderReference) facts.push_back("PO " + *document.purchaseOrderReference);
            if (document.dueDate) facts.push_back("due " + commercialDateFormat(*document.dueDate));
            break;
        case CommercialDocumentType::unknown: break;
    }
    return facts;
}

// The kind always comes first, so each later part can bring its own separator. An invoice with
// only an order reference and a due date reads "Invoice · PO 118 · due 7 Mar 2024".
std::string commercialRowSubtitle(const CommercialDocument& document, const std::optional<std::string>& currency) {
    std::string out(commercialKindLabel(document.documentType));
    auto add = [&out](const std::string& part) {
        out += " · ";
        out += part;
    };
    if (!document.contactName.empty()) add(document.contactName);
    if (document.createdAt) add(commercialDateFormat(*document.createdAt));
    for (const std::string& fact : commercialRowFacts(document, currency)) add(fact);
    return out;
}

// A total of zero is still a total and gets formatted; only an absent one gives none.
std::optional<std::string> commercialRowTotal(const CommercialDocument& document,
                                              const std::optional<std::string>& currency) {
    if (!document.totalCents) return std::nullopt;
    return vondi::Money::format(*document.totalCents, currency);
}

// A pending extraction review takes the place of the document's own status and sets the attention
// flag. An empty status gives empty text, which means no chip.
CommercialChip commercialStatusChip(const CommercialDocument& document) {
    if (document.needsExtractionReview())
        return {commercialPrettyLabel(document.extractionStatus.value_or("")), true};
    return {commercialPrettyLabel(document.status), false};
}

// Status and Total are present for every kind, so an unpriced document still says so. The
// remaining lines depend on the kind and on which fields are set.
std::vector<std::pair<std::string, std::string>> commercialInspectorFacts(const CommercialDocument& document,
                                                                          const std::optional<std::string>& currency) {
    std::vector<std::pair<std::string, std::string>> facts;
    facts.emplace_back("Status", commercialPrettyLabel(document.status));
    if (!document.contactName.empty()) facts.emplace_back("Contact", document.contactName);
    facts.emplace_back("Total", document.totalCents ? vondi::Money::format(*document.totalCents, currency) : "Not priced");
    if (document.createdAt) facts.emplace_back("Created", commercialDateFormat(*document.createdAt));
    if (document.documentType == CommercialDocumentType::quoteRequest) {
        facts.emplace_back("Invited", std::to_string(document.invitedCount.value_or(0)));
        facts.emplace_back("Bids in", std::to_string(document.bidCount.value_or(0)));
        if (document.lowestBidCents)
            facts.emplace_back("Lowest bid", vondi::Money::format(*document.lowestBidCents, currency));
    } else if (document.documentType == CommercialDocumentType::invoice) {
        if (document.extractionStatus) facts.emplace_back("Reading", commercialPrettyLabel(*document.extractionStatus));
        if (document.extractionError && !document.extractionError->empty())
            facts.emplace_back("Reading error", *document.extractionError);
        if (document.matchedAmountCents)
            facts.emplace_back("Matched", vondi::Money::format(*document.matchedAmountCents, currency));
        if (document.varianceAmountCents)
            facts.emplace_back("Variance", vondi::Money::format(*document.varianceAmountCents, currency));
    }
    return facts;
}

}  // namespace quillory
