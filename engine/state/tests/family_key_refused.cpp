// Compiled by the build's tests, once per key type: a family keyed by data it
// does not own must not compile, nor a struct key that does not say it owns
// its data; an owning key must.
#include "engine/state/providers.h"

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#ifndef KEY_TYPE
#define KEY_TYPE std::string
#endif

namespace {

// Declared owning, and it does.
struct OwningFilter {
    std::string query;
    int page = 0;
    using OwnsItsData = void;
    bool operator==(const OwningFilter&) const = default;
    std::size_t hash() const { return std::hash<std::string>{}(query) + static_cast<std::size_t>(page); }
};

// Declared owning, but a member borrows: the declaration does not hide it.
struct BorrowingFilter {
    std::string_view query;
    int page = 0;
    using OwnsItsData = void;
    bool operator==(const BorrowingFilter&) const = default;
    std::size_t hash() const { return std::hash<std::string_view>{}(query) + static_cast<std::size_t>(page); }
};

// Declared owning, but the tags it holds borrow: the check looks inside the set.
struct TaggedFilter {
    std::set<std::string_view> tags;
    using OwnsItsData = void;
    bool operator==(const TaggedFilter&) const = default;
    std::size_t hash() const { return tags.size(); }
};

// The same through a map's values, and an unordered set's elements.
struct LabelledFilter {
    std::map<std::string, std::string_view> labels;
    std::unordered_set<std::string> ids;
    using OwnsItsData = void;
    bool operator==(const LabelledFilter&) const = default;
    std::size_t hash() const { return labels.size() + ids.size(); }
};

// Sets and maps of owned text own their data.
struct OwningTaggedFilter {
    std::set<std::string> tags;
    std::unordered_map<std::string, std::vector<int>> ranges;
    using OwnsItsData = void;
    bool operator==(const OwningTaggedFilter&) const = default;
    std::size_t hash() const { return tags.size() + ranges.size(); }
};

// Owns its data, but has not said so.
struct UndeclaredFilter {
    std::string query;
    bool operator==(const UndeclaredFilter&) const = default;
    std::size_t hash() const { return std::hash<std::string>{}(query); }
};

}  // namespace

const auto family = engine::providerFamily<KEY_TYPE>("family", [](engine::Ref&, const KEY_TYPE&) { return 1; });

int main() { return 0; }
