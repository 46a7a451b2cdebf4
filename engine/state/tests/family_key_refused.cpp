// Compiled by the build's tests, once per key type: a family keyed by data it
// does not own must not compile, nor a struct key that does not say it owns
// its data; an owning key must.
#include "engine/state/providers.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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

// Owns its data, but has not said so.
struct UndeclaredFilter {
    std::string query;
    bool operator==(const UndeclaredFilter&) const = default;
    std::size_t hash() const { return std::hash<std::string>{}(query); }
};

}  // namespace

const auto family = engine::providerFamily<KEY_TYPE>("family", [](engine::Ref&, const KEY_TYPE&) { return 1; });

int main() { return 0; }
