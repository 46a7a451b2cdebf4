#pragma once

#include <any>
#include <map>
#include <string>

namespace quillory {

// The extra of a navigation that hands a page several values ("assessment",
// "isSnapshot", "summary", …). Routes read what they know and ignore the rest.
using RouteExtraMap = std::map<std::string, std::any>;

// The value under key when it holds a T, else null.
template <typename T>
const T* extraMapValue(const RouteExtraMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : std::any_cast<T>(&it->second);
}

}  // namespace quillory
