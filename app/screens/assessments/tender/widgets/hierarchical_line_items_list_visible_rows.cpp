#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillory {

namespace {

bool isGroup(const vondi::LineItem& item) { return item.lineItemType == "GROUP"; }

}  // namespace

std::vector<_VisibleRow> HierarchicalLineItemsListState::visibleRows(const Items& roots) const {
    std::vector<_VisibleRow> rows;
    visibleRows(roots, rows);
    return rows;
}

void HierarchicalLineItemsListState::visibleRows(const Items& roots, std::vector<_VisibleRow>& rows) const {
    // A row, a banner, or the end of an item's rows (it leaves the path).
    enum class Kind { row, banner, leave };
    // The item as the tree holds it, which outlives the walk: no count is touched until its row.
    struct Step {
        Kind kind;
        const vondi::LineItemPtr* item;
        int level;
        bool isDependency;
        bool parentIsGroup;
    };
    rows.clear();
    // About as many as the last build showed.
    rows.reserve(std::max(visibleRowIds.size(), visibleRowsHint));
    std::vector<Step> stack;
    // Ids open along the present path: an item inside itself is shown but not opened again.
    // Views of ids held by the tree, which outlives the walk. A shallow path is searched
    // along the list; only the ids below the first kScanned go into a set, so a deep chain stays linear.
    constexpr std::size_t kScanned = 32;
    std::vector<std::string_view> path;
    std::unordered_set<std::string_view> deep;
    const auto onPath = [&](std::string_view id) {
        const std::size_t scanned = std::min(path.size(), kScanned);
        for (std::size_t i = 0; i < scanned; ++i) {
            if (path[i] == id) return true;
        }
        return path.size() > kScanned && deep.contains(id);
    };
    LineItemDisplayOrder order;
    const auto pushAll = [&stack, &order](const Items& items, int level, bool isDependency, bool parentIsGroup) {
        // Each item is far from the last in memory: ask at once for what the order and the rows read of them.
        for (const auto& child : items) {
            if (const vondi::LineItem* next = child.get()) {
                __builtin_prefetch(&next->id);
                __builtin_prefetch(&next->createdAt);
                __builtin_prefetch(&next->orderKey);
                __builtin_prefetch(&next->childLineItems);
                __builtin_prefetch(&next->dependencyLineItems);
            }
        }
        const auto& ordered = order.of(items);
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            if (**it) stack.push_back({Kind::row, *it, level, isDependency, parentIsGroup});
        }
    };
    for (const auto& root : roots) {
        if (!root) continue;
        stack.push_back({Kind::row, &root, 0, false, true});
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const vondi::LineItem& item = **step.item;
            if (step.kind == Kind::leave) {
                if (path.size() > kScanned) deep.erase(path.back());
                path.pop_back();
                continue;
            }
            const bool banner = step.kind == Kind::banner;
            const bool hasChildren = !banner && !item.childLineItems.empty();
            const bool hasDependencies = !banner && !item.dependencyLineItems.empty();
            // Each set is asked once a row: for opening, and for the open look when not open as a parent.
            bool inParents = false;
            bool inDependencies = false;
            if (hasChildren || hasDependencies) {
                inParents = expandedParentIds.contains(item.id);
                if (hasDependencies || !inParents) inDependencies = expandedDependencyIds.contains(item.id);
            }
            rows.push_back({.item = *step.item,
                            .level = step.level,
                            .isDependency = !banner && step.isDependency,
                            .parentIsGroup = step.parentIsGroup,
                            .isDependencyBanner = banner,
                            .isExpanded = inParents || inDependencies});
            const bool openChildren = hasChildren && inParents;
            const bool openDependencies = hasDependencies && inDependencies;
            // The path is searched only for a row that would open (most rows are leaves).
            if ((!openChildren && !openDependencies) || onPath(item.id)) continue;
            if (path.size() >= kScanned) deep.insert(item.id);
            path.push_back(item.id);
            const vondi::LineItemPtr* self = step.item;
            stack.push_back({Kind::leave, self, step.level, false, false});
            // Popped in reverse: the children, then the banner, then the dependencies.
            if (openDependencies) {
                pushAll(item.dependencyLineItems, step.level + 1, true, true);
                stack.push_back({Kind::banner, self, step.level, false, step.parentIsGroup});
            }
            if (openChildren) pushAll(item.childLineItems, step.level + 1, false, isGroup(item));
        }
        if (!rows.empty()) rows.back().endsRootBlock = true;
    }
}

std::optional<std::string> HierarchicalLineItemsListState::firstVisibleOf(const std::set<std::string>& ids) const {
    for (const auto& id : visibleRowIds) {
        if (id && ids.contains(*id)) return id;
    }
    return std::nullopt;
}

}  // namespace quillory
