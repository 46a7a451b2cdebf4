// The save sequences of drops, moves and inserts.
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "vondi_common/models/line_item.h"
#include "engine/async/task_scope.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::int64_t kRenumberStep = 1000;

Json keyEdit(const vondi::LineItem& item) { return Json::object({{"uid", item.id}, {"orderKey", *item.orderKey}}); }

bool heldIn(const LineItems& list, const vondi::LineItem& item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& other) { return other.get() == &item; });
}

}  // namespace

engine::Future<void> _saveSiblingOrderKeys(LineItemEdits service, LineItems list) {
    std::vector<Json> edits;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->orderKey = static_cast<std::int64_t>(i + 1) * kRenumberStep;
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

engine::Future<void> dropGroupRelativeTo(LineItemEdits service, LineItems roots, LineItems group,
                                         vondi::LineItemPtr target, _LineItemDropPosition position,
                                         std::shared_ptr<bool> moved) {
    auto plan = planRelativeDrop(roots, group, *target, position);
    if (!plan || group.empty()) co_return;
    *moved = true;
    if (group.size() == 1) {
        co_await _moveItemToSiblingPosition(service, std::move(roots), plan->parentId, group.front(),
                                            std::move(plan->siblings));
    } else {
        co_await _moveGroupToSiblingPositions(service, std::move(roots), plan->parentId, std::move(group),
                                              std::move(plan->siblings));
    }
}

engine::Future<void> _moveItemsToParent(LineItemEdits service, LineItems items, vondi::LineItemPtr target) {
    LineItems running;
    for (const auto& child : sortLineItemsForDisplay(target->childLineItems)) {
        if (!heldIn(items, *child)) running.push_back(child);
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

engine::Future<std::exception_ptr> failureOfOutliving(engine::Future<void> work) {
    std::exception_ptr failure;
    try {
        co_await engine::outlivingTheCaller(std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return failure;
}

}  // namespace quillory
