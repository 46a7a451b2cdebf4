/*
 * Both functions walk the ids in outline order and let each one that has been reached replace the
 * one before, so the result is the last reached in outline order. They differ in the measure: row
 * indexes for the grid, pixel offsets for the cards.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_outline.h"

#include <unordered_map>

namespace quillory {

std::optional<std::string> tableOutlineCandidate(const std::vector<std::string>& outlineIds,
                                                 const std::vector<std::optional<std::string>>& visibleRowIds,
                                                 int topRow) {
    if (outlineIds.empty()) return std::nullopt;
    std::unordered_map<std::string, long long> position;
    for (std::size_t i = 0; i < visibleRowIds.size(); ++i) {
        // An id shown twice keeps its first, topmost index, as try_emplace leaves an existing
        // entry alone.
        if (visibleRowIds[i]) position.try_emplace(*visibleRowIds[i], static_cast<long long>(i));
    }
    std::optional<std::string> candidate;
    for (const auto& id : outlineIds) {
        const auto at = position.find(id);
        // With ids A, B, C at rows 0, 4, 9 and topRow 6, B is the result.
        if (at != position.end() && topRow >= at->second) candidate = id;
    }
    return candidate ? candidate : outlineIds.front();
}

std::optional<std::string> resolveOutlineActiveId(const std::vector<std::string>& outlineIds,
                                                  const std::function<std::optional<double>(const std::string&)>& rowTop,
                                                  double viewportTop) {
    if (outlineIds.empty()) return std::nullopt;
    std::optional<std::string> candidate;
    for (const auto& id : outlineIds) {
        const auto y = rowTop(id);
        if (y && *y <= viewportTop + kOutlineReachedSlack) candidate = id;
    }
    return candidate ? candidate : outlineIds.front();
}

}  // namespace quillory
