#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

bool OrderedIdSet::insert(const std::string& id) {
    if (!index_.insert(id).second) return false;
    order_.push_back(id);
    return true;
}

bool OrderedIdSet::erase(const std::string& id) {
    if (!index_.erase(id)) return false;
    order_.erase(std::find(order_.begin(), order_.end(), id));
    return true;
}

namespace {

bool hasUnseenChange(const vondi::LineItem& item) { return item.lastChange && !item.lastChange->seen; }

}  // namespace

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyWarningFilter(const Items& roots) const {
    if (!warningsOnly) return roots;
    Items kept;
    for (const auto& root : roots) {
        if (root && lineItemHasWarningRecursive(*root)) kept.push_back(root);
    }
    return kept;
}

bool HierarchicalLineItemsListState::itemMatchesTag(const vondi::LineItem& item) const {
    if (selectedTagKeys.empty()) return false;
    const auto tags = lineItemTags(item);
    return std::any_of(tags.begin(), tags.end(), [this](const LineItemTag& tag) { return selectedTagKeys.contains(tag.key); });
}

namespace {

// The tag test of a pass: estimates repeat the same few tag texts, so each is parsed once.
// The last few texts met are compared first, which is cheaper than hashing each one again.
auto tagTest(const HierarchicalLineItemsListState& state) {
    struct Answer {
        std::string_view text;
        bool matches;
    };
    return [&state, recent = std::vector<Answer>(), matches = std::unordered_map<std::string_view, bool>()](
               const vondi::LineItem& item) mutable {
        if (!item.tags) return false;
        const std::string_view text = *item.tags;
        for (const Answer& answer : recent) {
            if (answer.text == text) return answer.matches;
        }
        const auto [at, added] = matches.try_emplace(text, false);
        if (added) at->second = state.itemMatchesTag(item);
        constexpr std::size_t kRecent = 8;
        if (recent.size() < kRecent) recent.push_back({text, at->second});
        return at->second;
    };
}

}  // namespace

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyTagFilter(const Items& roots) const {
    if (selectedTagKeys.empty()) return roots;
    return filterLineItemTree(roots, tagTest(*this));
}

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyChangedFilter(const Items& roots) const {
    if (!changedOnly) return roots;
    return filterLineItemTree(roots, hasUnseenChange);
}

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::displayedTree(const Items& base) const {
    // Each step hands its list on: the changed filter prunes the tag filter's own copies in place.
    Items shown = applyWarningFilter(sortLineItemsForDisplay(base));
    if (!selectedTagKeys.empty()) shown = filterLineItemTree(std::move(shown), tagTest(*this));
    if (changedOnly) shown = filterLineItemTree(std::move(shown), hasUnseenChange);
    return shown;
}

LineItemListBody HierarchicalLineItemsListState::bodyFor(const Items& base, const Items& displayed) const {
    if (base.empty()) return LineItemListBody::empty;
    if (displayed.empty() && anyFilterOn()) return LineItemListBody::filteredEmpty;
    return LineItemListBody::rows;
}

bool anyLineItemHasWarning(const std::vector<vondi::LineItemPtr>& roots) {
    return std::any_of(roots.begin(), roots.end(),
                       [](const vondi::LineItemPtr& root) { return root && lineItemHasWarningRecursive(*root); });
}

bool anyLineItemHasUnseenChange(const std::vector<vondi::LineItemPtr>& roots) {
    std::vector<const vondi::LineItem*> stack;
    std::unordered_set<const vondi::LineItem*> seen;
    for (const auto& root : roots) {
        if (root) stack.push_back(root.get());
    }
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        if (!seen.insert(item).second) continue;
        if (hasUnseenChange(*item)) return true;
        for (const auto& child : item->childLineItems) {
            if (child) stack.push_back(child.get());
        }
    }
    return false;
}

int maxLineItemExpandLevel(const std::vector<vondi::LineItemPtr>& roots) {
    TreeExpandLevels<vondi::LineItemPtr> levels(
        roots, [](const vondi::LineItemPtr& item) -> const std::vector<vondi::LineItemPtr>& { return item->childLineItems; },
        [](const vondi::LineItemPtr& item) -> const std::string& { return item->id; });
    return levels.maxLevel();
}

std::vector<std::string> newlyAddedIds(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

}  // namespace quillory
