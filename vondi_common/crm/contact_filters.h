#pragma once

// The query of a contact list request, which is also the key the contact
// list is cached under: equality and hash take every field, lists in order.

#include "vondi_common/api/api_url.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct ContactsFilters {
    // Wire values in any letter case.
    std::optional<std::string> stage;
    std::optional<std::string> status;
    std::optional<std::string> search;
    std::vector<std::string> tags;
    // Category wire values in any letter case.
    std::vector<std::string> categories;
    std::int64_t offset = 0;
    std::int64_t limit = 100;

    // "stage", "status", "q", "tags", "category", "offset", "limit", in that
    // order; an unknown stage, status or category raises ArgumentError naming it.
    QueryParameters toQueryParams() const;

    using OwnsItsData = void;  // a family key
    bool operator==(const ContactsFilters&) const = default;
    std::size_t hash() const;
    // For diagnostics: "ContactsFilters(stage: LEAD, …)".
    std::string toString() const;
};

struct ContactsFiltersHash {
    std::size_t operator()(const ContactsFilters& filters) const { return filters.hash(); }
};

// The text upper-cased if, trimmed, it is one of the contact enumeration's wire
// values in any letter case; none for blank; ArgumentError (named `argument`,
// holding `given`) otherwise. Shared by queries and the write normalisation.
std::optional<std::string> canonicalContactStage(const std::string& text, const char* argument);
std::optional<std::string> canonicalContactStatus(const std::string& text, const char* argument);
std::optional<std::string> canonicalContactCategory(const std::string& text, const char* argument);

}  // namespace vondi
