/*
 * Narrows the register to the documents that match a kind, a status and a search text, and gathers
 * the statuses to offer as choices. Results are positions in the caller's document list, not
 * copies, so they hold only while that list is unchanged. Needle and fields go through the same
 * lower-casing, which makes the search ignore case.
 */
#include "app/screens/assessments/commercial/commercial_register_filters.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillory {

std::string commercialLowerCase(const std::string& text) {
    if (text.empty()) return text;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
        std::string out(down);
        g_free(down);
        return out;
    }
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

// The needle must already be lower-cased; only the field is lowered here.
bool containsLower(const std::string& field, const std::string& needle) {
    if (field.empty()) return false;
    return commercialLowerCase(field).find(needle) != std::string::npos;
}

}  // namespace

CommercialSearchIndex CommercialSearchIndex::of(const std::vector<CommercialDocument>& documents) {
    CommercialSearchIndex index;
    index.lowered.reserve(documents.size());
    for (const CommercialDocument& d : documents)
        index.lowered.push_back(
            {commercialLowerCase(d.title), commercialLowerCase(d.reference), commercialLowerCase(d.contactName)});
    return index;
}

std::vector<std::size_t> commercialApplyFilters(const std::vector<CommercialDocument>& documents,
                                                const CommercialRegisterFilters& filters,
                                                const CommercialSearchIndex* index) {
    // An index of another size can't line up with the documents, so the search falls back to
    // lower-casing the fields itself. Equal size is the only check: the caller must rebuild the
    // index when the documents change.
    if (index && index->lowered.size() != documents.size()) index = nullptr;
    // Trimming comes first, so a search of only spaces becomes empty and filters nothing out.
    const std::string needle = commercialLowerCase(std::string(vondi::trimAsciiWhitespace(filters.search)));
    std::vector<std::size_t> out;
    out.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const CommercialDocument& d = documents[i];
        // The conditions add up: a document must pass each filter that is set. The search passes
        // if any one of the three fields contains the needle.
        if (filters.type && d.documentType != *filters.type) continue;
        if (filters.status && d.status != *filters.status) continue;
        if (!needle.empty()) {
            bool found = false;
            if (index) {
                for (const std::string& field : index->lowered[i]) found = found || field.find(needle) != std::string::npos;
            } else {
                found = containsLower(d.title, needle) || containsLower(d.reference, needle) ||
                        containsLower(d.contactName, needle);
            }
            if (!found) continue;
        }
        out.push_back(i);
    }
    return out;
}

std::vector<std::string> commercialStatusOptions(const std::vector<CommercialDocument>& documents) {
    // Few distinct statuses among many documents: gather them once each, then sort.
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> out;
    for (const CommercialDocument& d : documents) {
        // The set's views point into the documents' own strings, not into the output, whose
        // strings can move as the vector grows.
        if (!d.status.empty() && seen.insert(d.status).second) out.push_back(d.status);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace quillory
