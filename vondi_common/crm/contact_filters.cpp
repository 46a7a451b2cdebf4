/*
 * Turns the contact list filters into query parameters and supplies the hash and diagnostic text
 * for the same filters. Stage, status and category texts go through one template that trims,
 * upper-cases and matches them against the enumeration, and the contact write normalisation shares
 * it through the three public wrappers. Normalising happens only while the query is built: the
 * filter fields stay as given, and hash and toString read them in that raw form.
 */
#include "vondi_common/crm/contact_filters.h"

#include "vondi_common/models/contact.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <functional>
#include <string_view>

namespace vondi {

namespace {

// The values named in these messages are written out by hand, while matching uses Enum::values();
// a change to an enumeration needs the same change here.
constexpr const char* kStageMessage =
    "invalid contact stage: must be one of LEAD, MARKETING_QUALIFIED, SALES_QUALIFIED, OPPORTUNITY, CUSTOMER, "
    "EVANGELIST, OTHER";
constexpr const char* kStatusMessage =
    "invalid contact status: must be one of NEW, OPEN, IN_PROGRESS, OPEN_DEAL, UNQUALIFIED, ATTEMPTED_TO_CONTACT, "
    "CONNECTED, BAD_TIMING";
constexpr const char* kCategoryMessage = "invalid contact category: must be one of SUPPLIER, SUBCONTRACTOR, CLIENT";

template <typename Enum>
std::optional<std::string> canonical(const std::string& text, const char* argument, const char* message) {
    const std::string_view trimmed = trimWhitespace(text);
    // Blank means "no filter" and is not an error, so the exception below is reached only by text
    // that has content. It carries the text as given, before trimming.
    if (trimmed.empty()) return std::nullopt;
    std::string upper = upperCaseForMatching(trimmed);
    for (const auto value : Enum::values()) {
        if (value.wireText() == upper) return upper;
    }
    throw ArgumentError(message, argument, text);
}

// Mixing the shifted seed back in makes the result depend on the order of the calls.
void combine(std::size_t& seed, std::size_t hash) { seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashOf(const std::optional<std::string>& text) {
    // An absent text hashes to 0, while a present one is scaled and offset to keep the two cases
    // apart. Collisions remain possible, and equality settles them.
    return text ? std::hash<std::string>{}(*text) * 31 + 1 : 0;
}

std::size_t hashOf(const std::vector<std::string>& texts) {
    std::size_t seed = texts.size();
    for (const auto& text : texts) combine(seed, std::hash<std::string>{}(text));
    return seed;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) {
        if (!out.empty()) out += ", ";
        out += text;
    }
    return "[" + out + "]";
}

}  // namespace

std::optional<std::string> canonicalContactStage(const std::string& text, const char* argument) {
    return canonical<ContactStage>(text, argument, kStageMessage);
}

std::optional<std::string> canonicalContactStatus(const std::string& text, const char* argument) {
    return canonical<ContactStatus>(text, argument, kStatusMessage);
}

std::optional<std::string> canonicalContactCategory(const std::string& text, const char* argument) {
    return canonical<ContactCategory>(text, argument, kCategoryMessage);
}

QueryParameters ContactsFilters::toQueryParams() const {
    QueryParameters out;
    if (stage) {
        if (auto value = canonicalContactStage(*stage, "stage")) out.emplace_back("stage", std::move(*value));
    }
    if (status) {
        if (auto value = canonicalContactStatus(*status, "status")) out.emplace_back("status", std::move(*value));
    }
    if (search) {
        // A search made up only of spaces adds no parameter.
        const std::string_view q = trimWhitespace(*search);
        if (!q.empty()) out.emplace_back("q", std::string(q));
    }
    std::string tagList;
    for (const auto& tag : tags) {
        const std::string_view trimmed = trimWhitespace(tag);
        if (trimmed.empty()) continue;
        // Blank tags are skipped before this test, so no stray commas appear: {" a ", "", "b"}
        // gives "a,b".
        if (!tagList.empty()) tagList += ',';
        tagList += trimmed;
    }
    if (!tagList.empty()) out.emplace_back("tags", std::move(tagList));
    std::string categoryList;
    for (const auto& category : categories) {
        // One unknown category raises ArgumentError and abandons the whole query; a blank one is
        // just skipped.
        const auto value = canonicalContactCategory(category, "categories");
        if (!value) continue;
        if (!categoryList.empty()) categoryList += ',';
        categoryList += *value;
    }
    if (!categoryList.empty()) out.emplace_back("category", std::move(categoryList));
    out.emplace_back("offset", std::to_string(offset));
    // Zero and negative limits become 25 and anything above 100 becomes 100, so 0 gives 25, 40
    // stays 40 and 250 gives 100. The offset is sent unchanged.
    const std::int64_t pageSize = limit <= 0 ? 25 : limit > 100 ? 100 : limit;
    out.emplace_back("limit", std::to_string(pageSize));
    return out;
}

// Hashes the raw fields to agree with the defaulted equality. Filters with "lead" and "LEAD" are
// therefore different keys, although they produce the same query.
std::size_t ContactsFilters::hash() const {
    std::size_t seed = 0;
    combine(seed, hashOf(stage));
    combine(seed, hashOf(status));
    combine(seed, hashOf(search));
    combine(seed, hashOf(tags));
    combine(seed, hashOf(categories));
    combine(seed, std::hash<std::int64_t>{}(offset));
    combine(seed, std::hash<std::int64_t>{}(limit));
    return seed;
}

std::string ContactsFilters::toString() const {
    // Shows the limit as stored, not the clamped value that is sent.
    return "ContactsFilters(stage: " + stage.value_or("null") + ", status: " + status.value_or("null") +
           ", search: " + search.value_or("null") + ", tags: " + joined(tags) + ", categories: " +
           joined(categories) + ", offset: " + std::to_string(offset) + ", limit: " + std::to_string(limit) + ")";
}

}  // namespace vondi
