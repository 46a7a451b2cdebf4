#pragma once

// What the import dialogs filter their lists by. Immutable values: equal when
// every field is equal (the status sets compared as sets), with copies that
// replace one field. The sets keep the order they were chosen in, which is
// the order they go out in.

#include "vondi_common/api/api_url.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// Texts kept unique in insertion order; equal to another holding the same texts in any order.
class ImportTextSet {
public:
    ImportTextSet() = default;
    ImportTextSet(std::initializer_list<std::string> texts);
    explicit ImportTextSet(const std::vector<std::string>& texts);

    const std::vector<std::string>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    bool contains(const std::string& text) const;
    // A copy with text added at the end (unchanged when it is there already) or removed.
    ImportTextSet with(const std::string& text) const;
    ImportTextSet without(const std::string& text) const;

    bool operator==(const ImportTextSet& other) const;
    // The same for every order of the same texts.
    std::size_t hash() const;
    // The texts joined with ",".
    std::string joined() const;
    Json toJson() const;

private:
    std::vector<std::string> items_;
};

class FergusImportFilter {
public:
    std::string search;
    std::optional<std::string> status;
    bool includeOnHold = false;
    bool includeArchived = false;

    FergusImportFilter withSearch(std::string value) const;
    // None puts the status back to any.
    FergusImportFilter withStatus(std::optional<std::string> value) const;
    FergusImportFilter withIncludeOnHold(bool value) const;
    FergusImportFilter withIncludeArchived(bool value) const;

    bool operator==(const FergusImportFilter&) const = default;
    std::size_t hash() const;
    // "search" (trimmed, when not empty), "status", and the two flags as "true" when set.
    QueryParameters query() const;
    // The same as the object an all-matching selection sends.
    Json toJson() const;
};

class DizaredezedImportFilter {
public:
    std::string search;
    ImportTextSet statuses;

    DizaredezedImportFilter withSearch(std::string value) const;
    DizaredezedImportFilter withStatuses(ImportTextSet value) const;

    bool operator==(const DizaredezedImportFilter&) const = default;
    std::size_t hash() const;
    // "search" (trimmed, when not empty) and "statuses" (joined with ",", when any).
    QueryParameters query() const;
    Json toJson() const;
};

class PrimeEcoImportFilter {
public:
    std::string search;
    ImportTextSet statusIds;

    PrimeEcoImportFilter withSearch(std::string value) const;
    PrimeEcoImportFilter withStatusIds(ImportTextSet value) const;

    bool operator==(const PrimeEcoImportFilter&) const = default;
    std::size_t hash() const;
    QueryParameters query() const;
    Json toJson() const;
};

}  // namespace vondi
