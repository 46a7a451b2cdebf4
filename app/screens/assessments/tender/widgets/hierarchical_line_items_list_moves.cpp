#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/units.h"

#include <algorithm>
#include <unordered_map>

namespace quillory {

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

Json keyEdit(const vondi::LineItem& item) { return Json::object({{"uid", item.id}, {"orderKey", *item.orderKey}}); }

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
    const auto blocked = _blockedTargetIdsForGroup(_rootSelectedItems(roots, ids));
    std::vector<_MoveTargetOption> out;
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

engine::Future<void> _saveSiblingOrderKeys(LineItemEdits service, LineItems list) {
    std::vector<Json> edits;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->orderKey = static_cast<std::int64_t>(i + 1) * kKeyStep;
        edits.push_back(keyEdit(*list[i]));
    }
    if (!edits.empty()) co_await service->batchEditLineItems(std::move(edits));
}

engine::Future<void> _setParentForDrop(LineItemEdits service, LineItems roots, vondi::LineItemPtr item,
                                       std::optional<std::string> parentId) {
    if (parentId && parentId->empty()) parentId.reset();
    const auto current = item->parentLineItem ? std::optional(item->parentLineItem->id) : _parentIdOf(roots, item->id);
    if (current == parentId) co_return;
    if (parentId) {
        co_await service->batchEditLineItems(
            {Json::object({{"uid", item->id}, {"parentLineItem", Json::object({{"id", *parentId}})}})});
        auto parent = std::make_shared<vondi::LineItem>();
        parent->id = *parentId;
        item->parentLineItem = std::move(parent);
    } else {
        co_await service->batchEditLineItems({Json::object({{"uid", item->id}, {"parentLineItem", nullptr}})});
        item->parentLineItem.reset();
    }
}

engine::Future<void> _moveItemToSiblingPosition(LineItemEdits service, LineItems roots,
                                                std::optional<std::string> parentId, vondi::LineItemPtr item,
                                                LineItems siblings) {
    const bool othersKeyless = std::any_of(siblings.begin(), siblings.end(), [&](const auto& sibling) {
        return sibling != item && !sibling->orderKey;
    });
    const auto at = std::find(siblings.begin(), siblings.end(), item) - siblings.begin();
    std::optional<std::int64_t> key;
    if (!othersKeyless) {
        const auto before = at > 0 ? siblings[at - 1]->orderKey : std::nullopt;
        const auto after = at + 1 < static_cast<std::ptrdiff_t>(siblings.size()) ? siblings[at + 1]->orderKey
                                                                                 : std::nullopt;
        key = _orderKeyBetween(before, after);
    }
    if (key) {
        item->orderKey = *key;
        co_await service->batchEditLineItems({keyEdit(*item)});
    } else {
        co_await _saveSiblingOrderKeys(service, siblings);
    }
    co_await _setParentForDrop(service, std::move(roots), item, std::move(parentId));
}

engine::Future<void> _moveGroupToSiblingPositions(LineItemEdits service, LineItems roots,
                                                  std::optional<std::string> parentId, LineItems group,
                                                  LineItems siblings) {
    for (const auto& item : group) co_await _setParentForDrop(service, roots, item, parentId);
    co_await _saveSiblingOrderKeys(service, std::move(siblings));
}

engine::Future<bool> dropGroupRelativeTo(LineItemEdits service, LineItems roots, LineItems group,
                                         vondi::LineItemPtr target, _LineItemDropPosition position) {
    auto plan = planRelativeDrop(roots, group, *target, position);
    if (!plan || group.empty()) co_return false;
    if (group.size() == 1) {
        co_await _moveItemToSiblingPosition(service, std::move(roots), plan->parentId, group.front(),
                                            std::move(plan->siblings));
    } else {
        co_await _moveGroupToSiblingPositions(service, std::move(roots), plan->parentId, std::move(group),
                                              std::move(plan->siblings));
    }
    co_return true;
}

engine::Future<void> _moveItemsToParent(LineItemEdits service, LineItems items, vondi::LineItemPtr target) {
    LineItems running;
    for (const auto& child : sortLineItemsForDisplay(target->childLineItems)) {
        if (!containsItem(items, *child)) running.push_back(child);
    }
    for (const auto& item : items) {
        co_await service->batchEditLineItems(
            {Json::object({{"uid", item->id}, {"parentLineItem", Json::object({{"id", target->id}})}})});
        auto parent = std::make_shared<vondi::LineItem>();
        parent->id = target->id;
        item->parentLineItem = std::move(parent);
        const LineItems before = sortLineItemsForDisplay(running);
        running.push_back(item);
        const auto key = _hasNullOrderKeys(running) ? std::nullopt : _nextOrderKey(before);
        if (key) {
            item->orderKey = *key;
            co_await service->batchEditLineItems({keyEdit(*item)});
        } else {
            co_await _saveSiblingOrderKeys(service, running);
        }
    }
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

engine::Future<vondi::LineItemPtr> _insertTableItem(LineItemEdits service, std::shared_ptr<LineItemsApi> api,
                                                    LineItems roots, LineItemInsert insert) {
    if (insert.assessmentId.empty() || insert.readOnly || !insert.anchor) {
        throw vondi::StateError("Line items cannot be inserted here");
    }
    const auto parentId = insert.child ? std::optional(insert.anchor->id) : _parentIdOf(roots, insert.anchor->id);
    LineItems siblings = _siblingsForParent(roots, parentId);
    std::size_t index = siblings.size();
    if (!insert.child) {
        const auto at = std::find(siblings.begin(), siblings.end(), insert.anchor);
        if (at == siblings.end()) throw vondi::StateError("The selected line item is no longer in this group");
        index = static_cast<std::size_t>(at - siblings.begin()) + (insert.below ? 1 : 0);
    }
    const auto between = [&] {
        return _orderKeyBetween(index > 0 ? siblings[index - 1]->orderKey : std::nullopt,
                                index < siblings.size() ? siblings[index]->orderKey : std::nullopt);
    };
    if (_hasNullOrderKeys(siblings)) co_await _saveSiblingOrderKeys(service, siblings);
    auto key = between();
    if (!key) {
        co_await _saveSiblingOrderKeys(service, siblings);
        key = between();
    }
    if (!key) throw vondi::StateError("Could not allocate a line-item position");
    co_return co_await api->create(insertedLineItemBody(insert.assessmentId, parentId, *key));
}

}  // namespace quillory
