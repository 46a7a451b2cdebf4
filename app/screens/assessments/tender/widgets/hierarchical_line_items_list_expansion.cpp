/*
 * Decides which rows of the line-item tree stand open by adding ids to and erasing them from the
 * list state's expansion sets. The tree walks use an explicit stack and track ids, so a repeated
 * id cannot loop them. The one-time initial expansion, a user's toggle and a scroll request all
 * end in those same sets.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"

#include <unordered_set>

namespace quillory {

// Opens the ancestors but not the item itself, so a match at the root adds nothing and still
// returns true. Without a match the sets stay untouched.
bool HierarchicalLineItemsListState::expandAncestorsOf(const std::string& id, const Items& items) {
    struct Step {
        const vondi::LineItem* item;
        std::size_t depth;
    };
    std::vector<Step> stack;
    // Pushed in reverse so that items pop in list order and the first match in display order wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (*it) stack.push_back({it->get(), 0});
    }
    std::vector<std::string> path;
    std::unordered_set<std::string> onPath;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        // Drops the branches already left: with path A, B, a step of depth 1 removes B and keeps
        // A, its parent.
        while (path.size() > step.depth) {
            onPath.erase(path.back());
            path.pop_back();
        }
        if (step.item->id == id) {
            expandedParentIds.insert(path.begin(), path.end());
            return true;
        }
        // An id already among its own ancestors is a cycle; its subtree is skipped.
        if (!onPath.insert(step.item->id).second) continue;
        path.push_back(step.item->id);
        const auto& children = step.item->childLineItems;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) stack.push_back({it->get(), step.depth + 1});
        }
    }
    return false;
}

void HierarchicalLineItemsListState::expandGroupLayersRecursive(const vondi::LineItemPtr& item) {
    if (!item) return;
    std::unordered_set<std::string> seen;
    std::vector<const vondi::LineItem*> stack{item.get()};
    while (!stack.empty()) {
        const vondi::LineItem* next = stack.back();
        stack.pop_back();
        if (!seen.insert(next->id).second) continue;
        bool opens = false;
        for (const auto& child : next->childLineItems) {
            if (!child) continue;
            // Only a grandchild layer opens an item: a group holding just leaves stays closed,
            // while its parent opens.
            opens = opens || !child->childLineItems.empty();
            stack.push_back(child.get());
        }
        if (opens) expandedParentIds.insert(next->id);
    }
}

bool HierarchicalLineItemsListState::runInitialExpansion(const Items& items) {
    // An empty list does not use up the single run, so items arriving later still get it.
    if (initialExpansionDone || items.empty()) return false;
    initialExpansionDone = true;
    for (const auto& root : items) expandGroupLayersRecursive(root);
    return true;
}

bool HierarchicalLineItemsListState::toggleParentExpansion(const Items& items, const std::string& id) {
    const vondi::LineItemPtr item = LineItemsComponents::findLineItemByUid(items, id);
    if (!item) return false;
    toggleParentExpansion(*item);
    return true;
}

void HierarchicalLineItemsListState::toggleParentExpansion(const vondi::LineItem& item) {
    const std::string& id = item.id;
    if (isExpanded(id)) {
        expandedParentIds.erase(id);
        expandedDependencyIds.erase(id);
        return;
    }
    if (!item.childLineItems.empty()) expandedParentIds.insert(id);
    if (!item.dependencyLineItems.empty()) expandedDependencyIds.insert(id);
}

std::optional<std::string> HierarchicalLineItemsListState::takeScrollToken(std::int64_t token,
                                                                           const std::set<std::string>& controllerIds,
                                                                           const Items& items) {
    // Not recorded while nothing is held, so a later highlight under it still scrolls.
    if (token == lastScrollToken || controllerIds.empty()) return std::nullopt;
    lastScrollToken = token;
    const std::string& first = *controllerIds.begin();
    // The id is returned even when no item matches it.
    expandAncestorsOf(first, items);
    return first;
}

}  // namespace quillory
