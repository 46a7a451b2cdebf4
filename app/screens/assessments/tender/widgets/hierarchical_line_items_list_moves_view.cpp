// The list's drops, moves and inserts: each save sequence runs outliving the
// list (what was sent stays sent, and what follows it is still sent), and the
// list reacts to its end while it is still there, also when hidden behind
// another tab: its host must still refetch.

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_items_api.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>

namespace quillory {

namespace {

using HttpClient = std::shared_ptr<vondi::HttpClientWrapper>;

engine::Future<LineItemEdits> editsOver(engine::Future<HttpClient> client) {
    co_return std::make_shared<LineItemEditService>(co_await client);
}

engine::Future<void> relativeDropSequence(engine::Future<LineItemEdits> edits, LineItems roots, LineItems group,
                                          vondi::LineItemPtr target, _LineItemDropPosition position,
                                          std::shared_ptr<bool> moved) {
    auto service = co_await edits;
    co_await dropGroupRelativeTo(std::move(service), std::move(roots), std::move(group), std::move(target), position,
                                 std::move(moved));
}

engine::Future<void> moveToParentSequence(engine::Future<LineItemEdits> edits, LineItems items,
                                          vondi::LineItemPtr target) {
    auto service = co_await edits;
    co_await _moveItemsToParent(std::move(service), std::move(items), std::move(target));
}

engine::Future<vondi::LineItemPtr> insertSequence(engine::Future<HttpClient> client, LineItems roots,
                                                  LineItemInsert insert) {
    auto http = co_await client;
    co_return co_await _insertTableItem(std::make_shared<LineItemEditService>(http),
                                        std::make_shared<LineItemsApi>(http), std::move(roots), std::move(insert));
}

std::optional<_LineItemDropIntent> intentOf(engine::ui::DataGridDropPosition position) {
    switch (position) {
        case engine::ui::DataGridDropPosition::above: return _LineItemDropIntent::above;
        case engine::ui::DataGridDropPosition::inside: return _LineItemDropIntent::makeChild;
        case engine::ui::DataGridDropPosition::below: return _LineItemDropIntent::below;
    }
    return std::nullopt;
}

// The tree's own object for an item a row or a drag holds: rows outlive a
// refetch that brings new objects under the same ids. None when it is gone.
vondi::LineItemPtr inTree(const LineItems& roots, const vondi::LineItemPtr& item) {
    return item ? LineItemsComponents::findLineItemByUid(roots, item->id) : nullptr;
}

}  // namespace

engine::Future<LineItemEdits> HierarchicalLineItemsList::lineItemEditService() {
    return editsOver(read(vondi::httpClientProvider.future()));
}

LineItemDropContext HierarchicalLineItemsList::dropContext() const {
    return {.roots = inputs_.items, .selectedIds = state_.selectedIds.ids(), .readOnly = inputs_.readOnly};
}

engine::Future<void> HierarchicalLineItemsList::dropRelativeTo(vondi::LineItemPtr dragged, vondi::LineItemPtr target,
                                                               _LineItemDropPosition position) {
    dragged = inTree(inputs_.items, dragged);
    target = inTree(inputs_.items, target);
    const auto context = dropContext();
    if (!dragged || !target || !_canDropRelativeTo(context, dragged, *target)) co_return;
    auto group = _dragGroupFor(context, dragged);
    auto moved = std::make_shared<bool>(false);
    const auto failure = co_await failureOfOutliving(
        relativeDropSequence(lineItemEditService(), inputs_.items, std::move(group), target, position, moved));
    if (scopes().ended()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to reorder line items: " + vondi::errorText(failure));
        co_return;
    }
    if (!*moved) co_return;
    rebuild();
    if (auto changed = inputs_.onLineItemsChanged) changed();
}

engine::Future<void> HierarchicalLineItemsList::dropOnParent(vondi::LineItemPtr dragged, vondi::LineItemPtr target) {
    dragged = inTree(inputs_.items, dragged);
    target = inTree(inputs_.items, target);
    const auto context = dropContext();
    if (!dragged || !target || !_canDropOnParent(context, dragged, *target)) co_return;
    auto group = _dragGroupFor(context, dragged);
    const auto failure = co_await failureOfOutliving(moveToParentSequence(lineItemEditService(), group, target));
    if (scopes().ended()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to move line item: " + vondi::errorText(failure));
        co_return;
    }
    for (const auto& item : group) state_.selectedIds.erase(item->id);
    state_.expandedParentIds.insert(target->id);
    rebuild();
    publishSelection();
    if (auto changed = inputs_.onLineItemsChanged) changed();
}

engine::Future<void> HierarchicalLineItemsList::dropForIntent(vondi::LineItemPtr dragged, vondi::LineItemPtr target,
                                                              _LineItemDropIntent intent) {
    if (!dragged || !target || !_canAcceptForIntent(dropContext(), dragged, *target, intent)) return engine::makeReadyFuture();
    switch (intent) {
        case _LineItemDropIntent::above: return dropRelativeTo(dragged, target, _LineItemDropPosition::above);
        case _LineItemDropIntent::makeChild: return dropOnParent(dragged, target);
        case _LineItemDropIntent::below: return dropRelativeTo(dragged, target, _LineItemDropPosition::below);
    }
    return engine::makeReadyFuture();
}

engine::Future<void> HierarchicalLineItemsList::moveTableItem(vondi::LineItemPtr item, bool down) {
    item = inTree(inputs_.items, item);
    if (!item) return engine::makeReadyFuture();
    const auto siblings = _siblingsForParent(inputs_.items, _parentIdOf(inputs_.items, item->id));
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    if (at == siblings.end()) return engine::makeReadyFuture();
    if (down ? at + 1 == siblings.end() : at == siblings.begin()) return engine::makeReadyFuture();
    const auto neighbour = down ? *(at + 1) : *(at - 1);
    return dropRelativeTo(item, neighbour, down ? _LineItemDropPosition::below : _LineItemDropPosition::above);
}

engine::Future<void> HierarchicalLineItemsList::moveTableItemToParent(vondi::LineItemPtr item) {
    item = inTree(inputs_.items, item);
    if (!item) co_return;
    auto targets = _availableMoveTargets(inputs_.items, {item->id});
    if (targets.empty()) {
        BuildContextExtensions::showWarningToast(*this, "No available parent line items");
        co_return;
    }
    const auto chosen = co_await _MoveLineItemsDialog::show(*this, std::move(targets), 1);
    if (!chosen || !*chosen) co_return;
    // The tree may have been refetched while the dialog was open.
    vondi::LineItemPtr parent = inTree(inputs_.items, *chosen);
    if (!parent) parent = *chosen;
    if (auto current = inTree(inputs_.items, item)) item = current;
    const auto failure = co_await failureOfOutliving(moveToParentSequence(lineItemEditService(), {item}, parent));
    if (scopes().ended()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to move line item: " + vondi::errorText(failure));
        co_return;
    }
    state_.expandedParentIds.insert(parent->id);
    rebuild();
    if (auto changed = inputs_.onLineItemsChanged) changed();
}

engine::Future<vondi::LineItemPtr> HierarchicalLineItemsList::insertTableItem(vondi::LineItemPtr anchor, bool below,
                                                                             bool child) {
    LineItemInsert insert{.assessmentId = inputs_.assessmentId,
                          .readOnly = inputs_.readOnly,
                          .anchor = anchor,
                          .below = below,
                          .child = child};
    auto created = co_await engine::outlivingTheCaller(
        insertSequence(read(vondi::httpClientProvider.future()), inputs_.items, std::move(insert)));
    if (child) state_.expandedParentIds.insert(anchor->id);
    co_await read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->refreshLineItems();
    notifyLineItemsVersionChangedFromWidget(ref());
    co_return created;
}

Gtk::Widget* HierarchicalLineItemsList::wrapDraggable(Gtk::Widget& card, const _VisibleRow& row) {
    if (inputs_.readOnly || row.isDependency || row.isDependencyBanner || !row.item) return &card;
    if (!drag_) drag_ = std::make_shared<_LineItemDragSession>(*this);
    const bool touchZones = _usesTouchDropZones(lineItemDragPlatform(), get_allocated_width());
    // A card's frame paints the grip and takes the drag itself: no box around the row.
    if (auto* frame = dynamic_cast<LineItemCardFrame*>(&card); frame && !_usesLongPressDrag(lineItemDragPlatform())) {
        _LineItemFrameDropRow::attach(drag_, row.item, *frame, touchZones);
        return &card;
    }
    return Gtk::manage(new _DraggableLineItemRow(drag_, row.item, card, touchZones));
}

void HierarchicalLineItemsList::fillTableMoves(LineItemGridTableSettings& settings) {
    if (inputs_.readOnly) return;
    settings.dragHandleFor = [](const LineItemTableRowData& row) {
        return !row.isDependency && !row.isDependencyHeader && row.item != nullptr;
    };
    const auto draggedItem = [this](const std::string& id) { return LineItemsComponents::findLineItemByUid(inputs_.items, id); };
    settings.rowDropAllowed = [this, draggedItem](const std::string& draggedId, const LineItemTableRowData& target,
                                                  engine::ui::DataGridDropPosition position) {
        const auto dragged = draggedItem(draggedId);
        const auto intent = intentOf(position);
        if (!dragged || !intent || !target.item || target.isDependency || target.isDependencyHeader) return false;
        return _canAcceptForIntent(dropContext(), dragged, *target.item, *intent);
    };
    settings.onRowDrop = [this, draggedItem](const std::string& draggedId, const LineItemTableRowData& target,
                                             engine::ui::DataGridDropPosition position) {
        const auto intent = intentOf(position);
        if (intent && target.item) engine::unawaited(dropForIntent(draggedItem(draggedId), target.item, *intent));
    };
    settings.onMove = [this](const vondi::LineItemPtr& item, bool down) { engine::unawaited(moveTableItem(item, down)); };
    settings.onMoveToParent = [this](const vondi::LineItemPtr& item) { engine::unawaited(moveTableItemToParent(item)); };
    settings.onInsert = [this](vondi::LineItemPtr anchor, bool below, bool child) {
        return insertTableItem(std::move(anchor), below, child);
    };
}

}  // namespace quillory
