#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "vondi_common/models/line_item.h"

#include <string_view>
#include <unordered_map>

namespace quillory {

namespace {

bool isGroup(const vondi::LineItem& item) { return item.lineItemType == "GROUP"; }

}  // namespace

std::vector<_VisibleRow> HierarchicalLineItemsListState::visibleRows(const Items& roots) const {
    // A row, a banner, or the end of an item's rows (it leaves the path).
    enum class Kind { row, banner, leave };
    struct Step {
        Kind kind;
        vondi::LineItemPtr item;
        int level;
        bool isDependency;
        bool parentIsGroup;
    };
    std::vector<_VisibleRow> rows;
    std::vector<Step> stack;
    // Ids open along the present path: an item inside itself is shown but not opened again.
    // Views of ids held by the tree, which outlives the walk.
    std::unordered_map<std::string_view, int> path;
    const auto pushAll = [&stack](const Items& items, int level, bool isDependency, bool parentIsGroup) {
        Items ordered = sortLineItemsForDisplay(items);
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            if (*it) stack.push_back({Kind::row, std::move(*it), level, isDependency, parentIsGroup});
        }
    };
    for (const auto& root : roots) {
        if (!root) continue;
        stack.push_back({Kind::row, root, 0, false, true});
        while (!stack.empty()) {
            Step step = std::move(stack.back());
            stack.pop_back();
            const vondi::LineItem& item = *step.item;
            if (step.kind == Kind::leave) {
                const auto at = path.find(item.id);
                if (--at->second == 0) path.erase(at);
                continue;
            }
            // The item goes to its row; it stays alive there, so item stays valid.
            rows.push_back({.item = std::move(step.item),
                            .level = step.level,
                            .isDependency = step.kind == Kind::row && step.isDependency,
                            .parentIsGroup = step.parentIsGroup,
                            .isDependencyBanner = step.kind == Kind::banner});
            if (step.kind == Kind::banner || path.contains(item.id)) continue;
            const bool openChildren = !item.childLineItems.empty() && expandedParentIds.contains(item.id);
            const bool openDependencies = !item.dependencyLineItems.empty() && expandedDependencyIds.contains(item.id);
            if (!openChildren && !openDependencies) continue;
            ++path[item.id];
            const vondi::LineItemPtr self = rows.back().item;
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
    return rows;
}

std::optional<std::string> HierarchicalLineItemsListState::firstVisibleOf(const std::set<std::string>& ids) const {
    for (const auto& id : visibleRowIds) {
        if (id && ids.contains(*id)) return id;
    }
    return std::nullopt;
}

}  // namespace quillory
