#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/units.h"

#include <algorithm>

namespace quillory {

using vondi::Json;

namespace {

constexpr std::int64_t kKeyStep = 1000;

// Every item of the tree through children, depth-first in tree order, with
// its parent and depth; an item met again along its own path is not opened again.
struct TreeVisit {
    const vondi::LineItemPtr& item;
    const vondi::LineItem* parent;
    int depth;
};
template <typename F>
void walkTree(const LineItems& roots, F&& visit) {
    struct Frame {
        const vondi::LineItemPtr* item;
        const vondi::LineItem* parent;
        int depth;
    };
    std::vector<Frame> stack;
    std::unordered_set<const vondi::LineItem*> open;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (*it) stack.push_back({&*it, nullptr, 0});
    }
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const vondi::LineItem* node = frame.item->get();
        // Cycles in server data: each object is opened once.
        if (!open.insert(node).second) continue;
        // false: do not go below this item.
        if (!visit(TreeVisit{*frame.item, frame.parent, frame.depth})) continue;
        const auto& children = node->childLineItems;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) stack.push_back({&*it, node, frame.depth + 1});
        }
    }
}

vondi::LineItemPtr findInTree(const LineItems& roots, const std::string& id) {
    vondi::LineItemPtr found;
    walkTree(roots, [&](const TreeVisit& at) {
        if (!found && at.item->id == id) found = at.item;
        return !found;
    });
    return found;
}

bool containsItem(const LineItems& list, const vondi::LineItem& item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& other) { return other.get() == &item; });
}

}  // namespace

std::optional<std::int64_t> _orderKeyBetween(std::optional<std::int64_t> previous, std::optional<std::int64_t> next) {
    std::int64_t out = 0;
    if (!previous && !next) return kKeyStep;
    if (!previous) return __builtin_sub_overflow(*next, kKeyStep, &out) ? std::nullopt : std::optional(out);
    if (!next) return __builtin_add_overflow(*previous, kKeyStep, &out) ? std::nullopt : std::optional(out);
    if (*next <= *previous) return std::nullopt;
    // The gap of two 64-bit keys fits in 64 unsigned bits; half of it added to
    // the smaller key stays between the two.
    const std::uint64_t gap = static_cast<std::uint64_t>(*next) - static_cast<std::uint64_t>(*previous);
    if (gap <= 1) return std::nullopt;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(*previous) + gap / 2);
}

std::optional<std::int64_t> _nextOrderKey(const LineItems& siblings) {
    if (siblings.empty()) return kKeyStep;
    const auto& last = siblings.back();
    return _orderKeyBetween(last->orderKey.value_or(0), std::nullopt);
}

bool _hasNullOrderKeys(const LineItems& items) {
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return !item->orderKey; });
}

std::optional<std::string> _parentIdOf(const LineItems& roots, const std::string& id) {
    std::optional<std::string> parent;
    bool found = false;
    walkTree(roots, [&](const TreeVisit& at) {
        if (!found && at.item->id == id) {
            found = true;
            if (at.parent) parent = at.parent->id;
        }
        return !found;
    });
    return parent;
}

LineItems _siblingsForParent(const LineItems& roots, const std::optional<std::string>& parentId) {
    if (!parentId || parentId->empty()) return sortLineItemsForDisplay(roots);
    const auto parent = findInTree(roots, *parentId);
    return parent ? sortLineItemsForDisplay(parent->childLineItems) : LineItems{};
}

LineItems _rootSelectedItems(const LineItems& roots, const std::unordered_set<std::string>& ids) {
    LineItems out;
    if (ids.empty()) return out;
    walkTree(roots, [&](const TreeVisit& at) {
        if (!ids.contains(at.item->id)) return true;
        out.push_back(at.item);
        return false;
    });
    return out;
}

void _collectSelfAndDescendantIds(const vondi::LineItem& item, std::unordered_set<std::string>& into) {
    std::vector<const vondi::LineItem*> stack{&item};
    std::unordered_set<const vondi::LineItem*> seen;
    while (!stack.empty()) {
        const vondi::LineItem* node = stack.back();
        stack.pop_back();
        if (!seen.insert(node).second) continue;
        into.insert(node->id);
        for (const auto& child : node->childLineItems) {
            if (child) stack.push_back(child.get());
        }
    }
}

std::unordered_set<std::string> _blockedTargetIdsForGroup(const LineItems& group) {
    std::unordered_set<std::string> blocked;
    for (const auto& item : group) {
        if (item) _collectSelfAndDescendantIds(*item, blocked);
    }
    return blocked;
}

std::vector<_MoveTargetOption> _availableMoveTargets(const LineItems& roots,
                                                     const std::unordered_set<std::string>& ids) {
    // One walk: a moved item is a selection root where the walk first meets
    // it, and blocks its subtree. Blocked ids also block the same id hung elsewhere.
    std::unordered_set<std::string> blocked;
    std::vector<_MoveTargetOption> out;
    walkTree(roots, [&](const TreeVisit& at) {
        if (ids.contains(at.item->id)) {
            _collectSelfAndDescendantIds(*at.item, blocked);
            return false;
        }
        out.push_back({at.item, at.depth});
        return true;
    });
    if (std::none_of(out.begin(), out.end(), [&](const auto& option) { return blocked.contains(option.item->id); })) {
        return out;
    }
    // A blocked id hung somewhere else too: walk again, skipping below it there as well.
    out.clear();
    walkTree(roots, [&](const TreeVisit& at) {
        if (blocked.contains(at.item->id)) return false;
        out.push_back({at.item, at.depth});
        return true;
    });
    return out;
}

LineItems _dragGroupFor(const LineItemDropContext& context, const vondi::LineItemPtr& item) {
    const auto& selected = context.selectedIds;
    if (!context.readOnly && std::find(selected.begin(), selected.end(), item->id) != selected.end()) {
        auto roots = _rootSelectedItems(context.roots, {selected.begin(), selected.end()});
        if (roots.size() >= 2) return roots;
    }
    return {item};
}

bool _canDropRelativeTo(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                        const vondi::LineItem& target) {
    if (context.readOnly) return false;
    return !_blockedTargetIdsForGroup(_dragGroupFor(context, dragged)).contains(target.id);
}

bool _canDropOnParent(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                      const vondi::LineItem& target) {
    if (context.readOnly) return false;
    const auto group = _dragGroupFor(context, dragged);
    if (_blockedTargetIdsForGroup(group).contains(target.id)) return false;
    return std::any_of(group.begin(), group.end(), [&](const auto& item) {
        return _parentIdOf(context.roots, item->id) != std::optional<std::string>(target.id);
    });
}

bool _canAcceptForIntent(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                         const vondi::LineItem& target, _LineItemDropIntent intent) {
    return intent == _LineItemDropIntent::makeChild ? _canDropOnParent(context, dragged, target)
                                                    : _canDropRelativeTo(context, dragged, target);
}

std::optional<RelativeDropPlan> planRelativeDrop(const LineItems& roots, const LineItems& group,
                                                 const vondi::LineItem& target, _LineItemDropPosition position) {
    RelativeDropPlan plan;
    plan.parentId = _parentIdOf(roots, target.id);
    LineItems rest;
    for (const auto& sibling : _siblingsForParent(roots, plan.parentId)) {
        if (!containsItem(group, *sibling)) rest.push_back(sibling);
    }
    const auto at = std::find_if(rest.begin(), rest.end(), [&](const auto& item) { return item.get() == &target; });
    if (at == rest.end()) return std::nullopt;
    auto index = static_cast<std::size_t>(at - rest.begin()) + (position == _LineItemDropPosition::below ? 1 : 0);
    plan.siblings.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(index));
    plan.siblings.insert(plan.siblings.end(), group.begin(), group.end());
    plan.siblings.insert(plan.siblings.end(), rest.begin() + static_cast<std::ptrdiff_t>(index), rest.end());
    return plan;
}

Json insertedLineItemBody(const std::string& assessmentId, const std::optional<std::string>& parentId,
                          std::int64_t key) {
    Json body = Json::object();
    body["assessment"] = Json::object({{"id", assessmentId}});
    if (parentId) body["parentLineItem"] = Json::object({{"id", *parentId}});
    body["name"] = "";
    body["lineItemType"] = "MATERIAL";
    body["quantity"] = 1.0;
    body["unit"] = vondi::defaultLineItemUnitForType(std::string("MATERIAL"));
    body["unitPrice"] = 0.0;
    body["margin"] = 0.0;
    body["isChecked"] = true;
    body["orderKey"] = key;
    return body;
}


}  // namespace quillory
