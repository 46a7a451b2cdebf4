#pragma once

// Which outline node the line-item tree marks active as it scrolls: from the
// grid's top row, or from where the card rows sit under the viewport's top.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A row this far below the viewport's top still counts as reached.
inline constexpr double kOutlineReachedSlack = 24;

// The last outline id whose row is at or above topRow; else the first id.
std::optional<std::string> tableOutlineCandidate(const std::vector<std::string>& outlineIds,
                                                 const std::vector<std::optional<std::string>>& visibleRowIds,
                                                 int topRow);

// The last outline id whose row top (none: not laid out) is at most
// viewportTop + kOutlineReachedSlack; else the first id.
std::optional<std::string> resolveOutlineActiveId(const std::vector<std::string>& outlineIds,
                                                  const std::function<std::optional<double>(const std::string&)>& rowTop,
                                                  double viewportTop);

}  // namespace quillory
