/*
 * Computes, without any widgets, what the line-item controls show and change: expand levels, tag
 * lists and counts, cost sums, menu rows and picker sizes. The tree questions go either to
 * TreeExpandLevels, which sees children only, or to one shared walk that can also follow
 * dependencies. Expansion lives in the caller's state as two id sets, one for parents and one for
 * dependencies, and the expand and collapse functions edit those in place. Menu row values are
 * plain strings that the bar's choose must recognise.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls_rules.h"

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>

namespace quillory {

namespace {

using Items = std::vector<vondi::LineItemPtr>;

// A null item counts as one without children. The empty list is static because a reference is
// returned and must stay valid after the call; idOf does the same for its string.
const Items& childrenOf(const vondi::LineItemPtr& item) {
    static const Items none;
    return item ? item->childLineItems : none;
}
const std::string& idOf(const vondi::LineItemPtr& item) {
    static const std::string none;
    return item ? item->id : none;
}

TreeExpandLevels<vondi::LineItemPtr> levelsOf(const Items& items) { return {items, childrenOf, idOf}; }

// Every item reached through children (and dependencies when asked), each object once:
// a tree from the server may repeat an item or hold a cycle. A visit that answers false
// ends the walk.
template <typename Visit>
void walkItems(const Items& roots, bool withDependencies, Visit&& visit) {
    // An explicit stack, so a deep tree cannot exhaust the call stack. Items are pushed in reverse
    // to come off in their listed order, and children are pushed after dependencies to be visited
    // first: for roots A and B, where A has child C and dependency D, the order is A, C, D, B.
    std::vector<const vondi::LineItem*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (*it) stack.push_back(it->get());
    }
    std::unordered_set<const vondi::LineItem*> seen;
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        // Identity is the object's address, not its id, so two separate objects with the same id
        // are both visited.
        if (!seen.insert(item).second) continue;
        // Only a visitor returning exactly bool can stop the walk; for the others there is no
        // answer to test.
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const vondi::LineItem&>, bool>) {
            if (!visit(*item)) return;
        } else {
            visit(*item);
        }
        if (withDependencies) {
            for (auto it = item->dependencyLineItems.rbegin(); it != item->dependencyLineItems.rend(); ++it) {
                if (*it) stack.push_back(it->get());
            }
        }
        for (auto it = item->childLineItems.rbegin(); it != item->childLineItems.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
}

}  // namespace

LineItemExpandLevels lineItemExpandLevels(const Items& items, const std::unordered_set<std::string>& expanded) {
    const auto levels = levelsOf(items);
    LineItemExpandLevels out;
    out.max = levels.maxLevel();
    out.current = levels.currentLevel(expanded);
    out.deepestExpanded = levels.deepestExpandedDepth(expanded);
    return out;
}

// Returns whether anything changed; on false the state is untouched. Only parent rows are opened,
// as the level scheme does not look at dependencies.
bool expandOneLineItemLevel(const Items& items, HierarchicalLineItemsListState& state) {
    const auto ids = levelsOf(items).idsToExpandOneLevel(state.expandedParentIds);
    if (ids.empty()) return false;
    state.expandedParentIds.insert(ids.begin(), ids.end());
    return true;
}

// The counterpart of expandOneLineItemLevel, with the same return rule. Opened dependencies stay
// as they are.
bool collapseOneLineItemLevel(const Items& items, HierarchicalLineItemsListState& state) {
    const auto ids = levelsOf(items).idsToCollapseOneLevel(state.expandedParentIds);
    if (ids.empty()) return false;
    for (const auto& id : ids) state.expandedParentIds.erase(id);
    return true;
}

// Adds to what is already expanded. An item with both children and dependencies gets its id in
// both sets, and an item with neither gets none, so leaf ids do not pile up in the state.
void expandAllLineItems(const Items& items, HierarchicalLineItemsListState& state) {
    walkItems(items, true, [&state](const vondi::LineItem& item) {
        if (!item.childLineItems.empty()) state.expandedParentIds.insert(item.id);
        if (!item.dependencyLineItems.empty()) state.expandedDependencyIds.insert(item.id);
    });
}

// Clears the sets outright, so it needs no items and also drops ids that are no longer in the
// tree.
void collapseAllLineItems(HierarchicalLineItemsListState& state) {
    state.expandedParentIds.clear();
    state.expandedDependencyIds.clear();
}

// Gives each tag key once, taken from the first item in walk order that carries it. Dependencies
// are left out, as in countLineItemTags, so every tag listed has a count.
std::vector<LineItemTag> presentLineItemTags(const Items& items) {
    std::vector<LineItemTag> tags;
    std::unordered_set<std::string> keys;
    walkItems(items, false, [&](const vondi::LineItem& item) {
        for (auto& tag : lineItemTags(item)) {
            if (keys.insert(tag.key).second) tags.push_back(std::move(tag));
        }
    });
    std::stable_sort(tags.begin(), tags.end(), [](const LineItemTag& a, const LineItemTag& b) {
        // Tags with a category come before those without. Past this line either both have one or
        // neither has, which is why testing a.category alone is enough before b.category is read.
        if ((a.category != nullptr) != (b.category != nullptr)) return a.category != nullptr;
        if (a.category && a.category->group != b.category->group) return a.category->group < b.category->group;
        return a.label < b.label;
    });
    return tags;
}

// Stops at the first tagged item, so it costs less than asking whether presentLineItemTags is
// empty, with the same answer.
bool anyLineItemTag(const Items& items) {
    bool found = false;
    walkItems(items, false, [&found](const vondi::LineItem& item) {
        found = !lineItemTags(item).empty();
        return !found;
    });
    return found;
}

std::map<std::string, int> countLineItemTags(const Items& items) {
    std::map<std::string, int> counts;
    walkItems(items, false, [&counts](const vondi::LineItem& item) {
        // An item's tags are distinct by key: two words of one category count once.
        for (const auto& tag : lineItemTags(item)) ++counts[tag.key];
    });
    return counts;
}

// Dependencies count here, unlike in the tag functions, and an object reachable by two paths
// counts once.
int countAllLineItems(const Items& items) {
    int count = 0;
    walkItems(items, true, [&count](const vondi::LineItem&) { ++count; });
    return count;
}

// Adds up just the items in the list, without going down to their children. A null item or a
// missing cost adds 0; lineItemsCostBeforeMargin follows the same rule.
double lineItemsTotalCost(const Items& items) {
    double sum = 0;
    for (const auto& item : items) {
        if (item) sum += item->cost().value_or(0);
    }
    return sum;
}

double lineItemsCostBeforeMargin(const Items& items) {
    double sum = 0;
    for (const auto& item : items) {
        if (item) sum += item->costBeforeMargin.value_or(0);
    }
    return sum;
}

// Counts settings, not tags: five chosen tags add 1. Pre-margin cost works the other way round
// from the rest and adds 1 when it is off, so warnings only, five tags and pre-margin cost off
// give 3.
int lineItemOptionsCount(const LineItemControlsBarInputs& in) {
    return int(in.warningsOnly) + int(in.changedOnly) + int(in.selectedTagCount > 0) + int(in.reviewOn) +
           int(in.showMarkup) + int(!in.showPreMarginCost);
}

std::string lineItemTagsLabel(std::size_t selected) {
    return selected == 0 ? "Tags" : "Tags (" + std::to_string(selected) + ")";
}

std::string lineItemPreMarginLabel(bool markup) { return markup ? "Pre-markup cost" : "Pre-margin cost"; }

std::vector<LineItemControlsMenuRow> lineItemControlsMenuRows(const LineItemControlsBarInputs& in) {
    std::vector<LineItemControlsMenuRow> rows;
    // A request for a divider, used up by the next row added and dropped if that row is the first.
    // With only Add Item and review offered the result is Add Item, divider, Review mode; with Add
    // Item alone the request is left unused and no divider trails.
    bool divide = false;
    const auto add = [&rows, &divide](LineItemControlsMenuRow row) {
        row.dividerBefore = divide && !rows.empty();
        divide = false;
        rows.push_back(std::move(row));
    };
    if (in.addItemOffered) {
        add({.value = "add_item", .label = "Add Item"});
        divide = true;
    }
    if (in.warningsOffered) add({.value = "warnings", .label = "Warnings only", .checked = in.warningsOnly});
    if (in.changedOffered) add({.value = "changed", .label = "Changed since you looked", .checked = in.changedOnly});
    if (in.tagsOffered) {
        add({.value = "tags", .label = lineItemTagsLabel(in.selectedTagCount), .checked = in.selectedTagCount > 0});
    }
    if (in.levelsOffered) {
        divide = true;
        const auto& l = in.levels;
        add({.value = "expand_level",
             .label = "Expand one level",
             .trailingText = std::to_string(l.current) + "/" + std::to_string(l.max),
             .enabled = l.canExpand()});
        add({.value = "collapse_level", .label = "Collapse one level", .enabled = l.canCollapse()});
        // Both expand rows share one condition and both collapse rows the other, so a fully open
        // tree disables the first pair and leaves the second usable.
        add({.value = "expand_all", .label = "Expand all", .enabled = l.canExpand()});
        add({.value = "collapse_all", .label = "Collapse all", .enabled = l.canCollapse()});
    }
    if (in.reviewOffered) {
        divide = true;
        add({.value = "review", .label = "Review mode", .checked = in.reviewOn});
    }
    if (in.displayModeOffered) {
        divide = true;
        add({.value = "cards", .label = "Cards", .checked = !in.tableMode});
        add({.value = "table", .label = "Table", .checked = in.tableMode});
    }
    if (in.moneyOffered) {
        divide = true;
        add({.value = "markup", .label = "Show markup", .checked = in.showMarkup});
        add({.value = "pre_margin", .label = lineItemPreMarginLabel(in.showMarkup), .checked = in.showPreMarginCost});
    }
    return rows;
}


// ---- the tag picker ----

double lineItemTagPickerMaxWidth(double windowWidth) {
    const bool compact = windowWidth < 600;
    // A 500 wide window gives 476, a 700 one 636, and from 744 on the 680 cap holds. The floor of
    // 0 keeps a window narrower than its margins from giving a negative width.
    return std::max(0.0, std::min(680.0, windowWidth - (compact ? 24 : 64)));
}

// The margin follows the width, not the height: 800 high gives 776 in a window 500 wide and 720 in
// one 1000 wide.
double lineItemTagPickerMaxHeight(double windowWidth, double windowHeight) {
    const bool compact = windowWidth < 600;
    return std::max(0.0, windowHeight - (compact ? 24 : 80));
}


}  // namespace quillory
