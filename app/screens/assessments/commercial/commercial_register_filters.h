#pragma once

// The register tab's filters and its status list, as plain functions the tab,
// the bench and the fuzz target share.

#include "app/services/providers/commercial_document_replies.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct CommercialRegisterFilters {
    std::optional<CommercialDocumentType> type;
    std::optional<std::string> status;
    // As typed: trimmed and lower-cased here.
    std::string search;
};

// The indexes of the documents that pass, in register order.
std::vector<std::size_t> commercialApplyFilters(const std::vector<CommercialDocument>& documents,
                                                const CommercialRegisterFilters& filters);

// Each distinct non-empty status once, in ascending code-unit order.
std::vector<std::string> commercialStatusOptions(const std::vector<CommercialDocument>& documents);

// g_utf8_strdown of the text, or the text with ASCII lower-cased when it is not UTF-8.
std::string commercialLowerCase(const std::string& text);

}  // namespace quillory
