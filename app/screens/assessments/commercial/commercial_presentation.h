#pragma once

// How one entry of an assessment's commercial register reads: its kind's
// label and icon, the sentence-case status, the row's facts and the
// inspector's lines. Plain text only; the views draw it.

#include "app/services/providers/commercial_document_replies.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {
class DateTime;
}

namespace quillory {

// "Quote request", "Customer quote", "Invoice", "Document".
std::string_view commercialKindLabel(CommercialDocumentType type);
// The material icon of the kind, the same wherever the kind is shown.
std::string_view commercialKindIcon(CommercialDocumentType type);

// "NEEDS_REVIEW" → "Needs review"; "" → "". Whole UTF-8 characters.
std::string commercialPrettyLabel(std::string_view value);

// "d MMM yyyy" of the local time: "7 Mar 2024".
std::string commercialDateFormat(const vondi::DateTime& time);

// The title, else the reference.
const std::string& commercialDisplayTitle(const CommercialDocument& document);

// The kind's own short facts, in order.
std::vector<std::string> commercialRowFacts(const CommercialDocument& document,
                                            const std::optional<std::string>& currency);

// The row's subtitle: kind, contact, created date, then the row facts, joined with " · ".
std::string commercialRowSubtitle(const CommercialDocument& document, const std::optional<std::string>& currency);
// The formatted total, or none.
std::optional<std::string> commercialRowTotal(const CommercialDocument& document,
                                              const std::optional<std::string>& currency);

struct CommercialChip {
    // Empty: no chip.
    std::string text;
    // Drawn in the attention colour.
    bool attention = false;
};
CommercialChip commercialStatusChip(const CommercialDocument& document);

// The inspector's label and value lines, in order.
std::vector<std::pair<std::string, std::string>> commercialInspectorFacts(const CommercialDocument& document,
                                                                          const std::optional<std::string>& currency);

}  // namespace quillory
