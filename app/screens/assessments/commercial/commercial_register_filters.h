#pragma once

// The register tab's filters and its status list, as plain functions the tab,
// the bench and the fuzz target share.

#include "app/services/providers/commercial_document_replies.h"

#include <array>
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

// The searched fields of each document lower-cased once, for a register
// searched at every keystroke.
struct CommercialSearchIndex {
    // Title, reference and contact name of each document, in register order.
    std::vector<std::array<std::string, 3>> lowered;

    static CommercialSearchIndex of(const std::vector<CommercialDocument>& documents);
};

// The indexes of the documents that pass, in register order. With an index
// (made of the same documents) the search reads it instead of lower-casing.
std::vector<std::size_t> commercialApplyFilters(const std::vector<CommercialDocument>& documents,
                                                const CommercialRegisterFilters& filters,
                                                const CommercialSearchIndex* index = nullptr);

// Each distinct non-empty status once, in ascending code-unit order.
std::vector<std::string> commercialStatusOptions(const std::vector<CommercialDocument>& documents);

// g_utf8_strdown of the text, or the text with ASCII lower-cased when it is not UTF-8.
std::string commercialLowerCase(const std::string& text);

}  // namespace quillory
