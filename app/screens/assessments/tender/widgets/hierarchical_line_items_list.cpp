#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_layout.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/widget_signals.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <cstring>
#include <utility>

namespace quillory {

namespace {

bool isGroup(const vondi::LineItem& item) { return item.lineItemType == "GROUP"; }

// The walks over every shown row read a few fields of each item; items are large and scattered,
// so the rows a few steps ahead are fetched while the present one is looked at.
constexpr std::size_t kFetchAhead = 8;
template <typename Rows>
void fetchAhead(const Rows& rows, std::size_t at) {
    if (at >= rows.size()) return;
    if (const vondi::LineItem* item = rows[at].item.get()) {
        __builtin_prefetch(&item->id);
        __builtin_prefetch(&item->lineItemType);
        __builtin_prefetch(&item->status);
        __builtin_prefetch(&item->assessmentImage);
        __builtin_prefetch(&item->childLineItems);
        __builtin_prefetch(&item->dependencyLineItems);
    }
}

// The line of a record's count, which a copy of its pointer writes: a record made by make_shared
// keeps it just before itself, so it is on the record's first line or the one before.
void fetchCount(const vondi::LineItem* item) {
    const char* start = reinterpret_cast<const char*>(item);
    __builtin_prefetch(start - sizeof(long), 1);
    __builtin_prefetch(start, 1);
}

// A group's own row (not a dependency's) is a group header, which turns its chevron in place.
bool turnsInPlace(const LineItemTableRowData& row) {
    return !row.isDependencyHeader && !row.isDependency && row.item && row.item->isGroupItem();
}

bool expandable(const vondi::LineItem& item) {
    return !item.childLineItems.empty() || !item.dependencyLineItems.empty();
}

// Every item reached through children (not dependencies), with its own stack.
template <typename F>
void forEachTreeItem(const std::vector<vondi::LineItemPtr>& roots, F&& visit) {
    std::vector<const vondi::LineItem*> stack;
    for (const auto& item : roots) {
        if (item) stack.push_back(item.get());
    }
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        visit(*item);
        for (const auto& child : item->childLineItems) {
            if (!child) continue;
            // Met soon and far apart in memory: fetched while the others are pushed.
            __builtin_prefetch(&child->id);
            __builtin_prefetch(&child->childLineItems);
            __builtin_prefetch(&child->dependencyLineItems);
            stack.push_back(child.get());
        }
    }
}

// The first widget under root (itself included) with that name.
Gtk::Widget* findNamed(Gtk::Widget& root, const Glib::ustring& name) {
    std::vector<Gtk::Widget*> stack{&root};
    while (!stack.empty()) {
        Gtk::Widget* widget = stack.back();
        stack.pop_back();
        if (widget->get_name() == name) return widget;
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            const auto children = container->get_children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    return nullptr;
}

}  // namespace

LineItemTableRowData lineItemTableRow(const _VisibleRow& row, const HierarchicalLineItemsListState&) {
    return {.item = row.item,
            .depth = row.level,
            .isDependency = row.isDependency,
            .isDependencyHeader = row.isDependencyBanner,
            .isExpanded = row.isDependencyBanner || row.isExpanded};
}

std::vector<LineItemTableRowData> flattenVisibleLineItems(const std::vector<vondi::LineItemPtr>& roots,
                                                          const std::unordered_set<std::string>& expandedIds) {
    HierarchicalLineItemsListState state;
    state.expandedParentIds = expandedIds;
    state.expandedDependencyIds = expandedIds;
    std::vector<LineItemTableRowData> rows;
    for (const auto& row : state.visibleRows(sortLineItemsForDisplay(roots))) rows.push_back(lineItemTableRow(row, state));
    return rows;
}

std::unordered_set<std::string> expandableLineItemIds(const std::vector<vondi::LineItemPtr>& roots) {
    std::unordered_set<std::string> ids;
    forEachTreeItem(roots, [&ids](const vondi::LineItem& item) {
        if (expandable(item)) ids.insert(item.id);
    });
    return ids;
}

int countedLineItems(const std::vector<vondi::LineItemPtr>& roots) {
    int count = 0;
    forEachTreeItem(roots, [&count](const vondi::LineItem& item) { count += isGroup(item) ? 0 : 1; });
    return count;
}

HierarchicalLineItemsList::HierarchicalLineItemsList(engine::Ref ref, HierarchicalLineItemsListInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("hierarchical_line_items_list");
    state_.runInitialExpansion(inputs_.items);
    if (inputs_.selectedIds) {
        for (const auto& id : *inputs_.selectedIds) state_.expandAncestorsOf(id, inputs_.items);
    }

    bar_ = Gtk::manage(new LineItemControlsBar(this->ref(), {}));
    // Everything sits under an overlay: the embedded layout floats its bulk bar over the rows.
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->pack_start(*bar_, false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->pack_end(*content_, true, true);
    column->pack_start(*body_, true, true);
    overlay_ = Gtk::manage(new Gtk::Overlay());
    overlay_->set_name("line_items_overlay");
    overlay_->add(*column);
    pack_start(*overlay_, true, true);
    signal_size_allocate().connect([this](Gtk::Allocation& box) {
        if (box.get_width() == lastWidth_) return;
        lastWidth_ = box.get_width();
        // The rail and the insets follow the width.
        if (ready_) scheduleOutline();
    });
}

struct HierarchicalLineItemsList::SettleOnce {
    SettleOnce() = default;
    SettleOnce(const SettleOnce&) = delete;
    SettleOnce& operator=(const SettleOnce&) = delete;
    std::function<void()> callback;
    void fire() {
        if (auto run = std::exchange(callback, nullptr)) run();
    }
    // Dropped unrun (a retry replaced, an animation dropped with its list): still settled.
    ~SettleOnce() { fire(); }
};

HierarchicalLineItemsList::~HierarchicalLineItemsList() {
    stickyScroll_.disconnect();
    // While this object is whole: a callback run later from a member's teardown would find it gone.
    for (const auto& pending : pendingSettles_) {
        if (auto once = pending.lock()) once->fire();
    }
}

void HierarchicalLineItemsList::onMount() {
    ready_ = true;
    tablePreference_ = read(lineItemDisplayModeProvider) == LineItemDisplayMode::table;
    showMarkup_ = read(lineItemShowMarkupProvider);
    showPreMarginCost_ = read(lineItemShowPreMarginCostProvider);
    outlinePreference_ = read(lineItemOutlinePreferenceProvider);
    listen(lineItemDisplayModeProvider, [this](const LineItemDisplayMode& mode) {
        tablePreference_ = mode == LineItemDisplayMode::table;
        rebuild();
    });
    listen(lineItemShowMarkupProvider, [this](const bool& on) {
        showMarkup_ = on;
        totalsStale_ = true;
        rebuild();
    });
    listen(lineItemShowPreMarginCostProvider, [this](const bool& on) {
        showPreMarginCost_ = on;
        totalsStale_ = true;
        rebuild();
    });
    listen(lineItemOutlinePreferenceProvider, [this](const std::optional<bool>& shown) {
        outlinePreference_ = shown;
        scheduleOutline();
        refreshControls();
    });
    // Optimistic edits change the items in place and then bump the counter.
    listen(lineItemsVersionProvider, [this](const int&) {
        outlineItemsChanged_ = true;
        groupSubtreesStale_ = true;
        itemStepsStale_ = true;
        totalsStale_ = true;
        rebuild();
    });
    if (!inputs_.assessmentId.empty()) {
        const auto highlighted = tenderAssessmentControllerProvider(inputs_.assessmentId)
                                     .select([](const TenderAssessmentState& state) {
                                         return state.highlightedLineItemIds;
                                     });
        controllerHighlight_ = read(highlighted);
        listen(highlighted, [this](const std::set<std::string>& ids) {
            controllerHighlight_ = ids;
            rebuild();
        });
        const auto token = tenderAssessmentControllerProvider(inputs_.assessmentId)
                               .select([](const TenderAssessmentState& state) { return state.lineItemScrollToken; });
        listen(token, [this](const std::int64_t& value) { onScrollToken(value, controllerHighlight_); });
        // A token first seen with nothing held scrolls once the highlight arrives.
        listen(highlighted, [this](const std::set<std::string>& ids) {
            onScrollToken(read(tenderAssessmentControllerProvider(inputs_.assessmentId)).lineItemScrollToken, ids);
        });
        // The chat dropping a row unticks it here; the chat never adds one.
        const std::string key = inputs_.assessmentId;
        const auto chatSelection = vondi::floatingChatPanelControllerProvider.select(
            [key](const vondi::FloatingChatPanelState& state) { return state.selectedLineItemUidsFor(key); });
        listen(chatSelection, [this](const std::vector<std::string>& held) {
            if (state_.keepOnlySelected(held)) rebuild();
        });
    }
    listenReviewMode();
    rebuild();
    if (!inputs_.assessmentId.empty()) {
        onScrollToken(read(tenderAssessmentControllerProvider(inputs_.assessmentId)).lineItemScrollToken,
                      controllerHighlight_);
    }
    revealLit(inputs_.twinHighlightedIds);
}

void HierarchicalLineItemsList::onScrollToken(std::int64_t token, const std::set<std::string>& ids) {
    const auto target = state_.takeScrollToken(token, ids, inputs_.items);
    if (!target) return;
    rebuild();
    scrollAfterFrame_ = afterFrame([this, id = *target] {
        if (!scopes().ended()) scrollRowIntoView(id, std::chrono::milliseconds(400), 0.5);
    });
    queue_draw();
}

void HierarchicalLineItemsList::revealLit(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    for (const auto& id : ids) state_.expandAncestorsOf(id, inputs_.items);
    rebuild();
    scrollAfterFrame_ = afterFrame([this] {
        if (scopes().ended()) return;
        shownRowIds();
        if (auto first = state_.firstVisibleOf(inputs_.twinHighlightedIds)) {
            scrollRowIntoView(*first, std::chrono::milliseconds(400), 0.5);
        }
    });
    queue_draw();
}

void HierarchicalLineItemsList::setInputs(HierarchicalLineItemsListInputs inputs) {
    const std::set<std::string> highlightedBefore = inputs_.selectedIds.value_or(std::set<std::string>{});
    const std::set<std::string> litBefore = inputs_.twinHighlightedIds;
    inputs_ = std::move(inputs);
    outlineItemsChanged_ = true;
    groupSubtreesStale_ = true;
    itemStepsStale_ = true;
    totalsStale_ = true;
    controlsItemsStale_ = true;
    // Runs once, when a list that started empty first gets items.
    state_.runInitialExpansion(inputs_.items);
    // A new host highlight opens its ancestors without scrolling.
    for (const auto& id : newlyAddedIds(highlightedBefore, inputs_.selectedIds.value_or(std::set<std::string>{}))) {
        state_.expandAncestorsOf(id, inputs_.items);
    }
    const auto lit = newlyAddedIds(litBefore, inputs_.twinHighlightedIds);
    rebuild();
    if (ready_) revealLit(std::set<std::string>(lit.begin(), lit.end()));
}

const std::vector<std::optional<std::string>>& HierarchicalLineItemsList::shownRowIds() {
    if (rowIdsStale_) {
        rowIdsStale_ = false;
        auto& ids = state_.visibleRowIds;
        ids.clear();
        ids.reserve(visible_.size());
        for (const auto& row : visible_) {
            if (row.isDependencyBanner) ids.emplace_back();
            else ids.emplace_back(row.item->id);
        }
    }
    return state_.visibleRowIds;
}

bool HierarchicalLineItemsList::wantsTable() const { return inputs_.tableMode.value_or(tablePreference_); }

bool HierarchicalLineItemsList::editable() const { return !inputs_.readOnly && inputs_.onUpdate != nullptr; }

void HierarchicalLineItemsList::rebuild() {
    const auto& base = reviewBase();
    const HierarchicalLineItemsListState::Items displayed = state_.displayedTree(base);
    bodyKind_ = state_.bodyFor(base, displayed);
    state_.visibleRows(displayed, visible_);
    state_.selectionStates =
        state_.selectedIds.empty() ? decltype(state_.selectionStates){} : state_.computeSelectionStates(inputs_.items);
    // The ids are listed only when asked for: most rebuilds (an expansion, a tick) never read them.
    rowIdsStale_ = true;
    state_.visibleRowsHint = visible_.size();
    rows_.clear();
    rows_.reserve(visible_.size());
    const bool selectable = editable() && !base.empty();
    rowsSelectable_ = selectable;
    // Only the grid takes its rows' tick and review actions; a card makes its own when built.
    const bool tableRows = wantsTable();
    // Without ticks or the grid, a row reads nothing of its item but its count.
    const bool readsItems = selectable || tableRows;
    for (std::size_t i = 0; i < visible_.size(); ++i) {
        if (readsItems) fetchAhead(visible_, i + kFetchAhead);
        else if (i + kFetchAhead < visible_.size()) fetchCount(visible_[i + kFetchAhead].item.get());
        const _VisibleRow& row = visible_[i];
        // Made in place: no row is moved or dropped on the way.
        LineItemTableRowData& data = rows_.emplace_back();
        data.item = row.item;
        data.depth = row.level;
        data.isDependency = row.isDependency;
        data.isDependencyHeader = row.isDependencyBanner;
        data.isExpanded = row.isDependencyBanner || row.isExpanded;
        if (selectable && !row.isDependencyBanner) {
            const auto value = state_.selectionStateFor(*row.item);
            data.selection = selectionValue(value);
            data.selectionTristate = !row.item->childLineItems.empty();
            if (tableRows) {
                data.onSelectionChanged = [this, id = row.item->id](std::optional<bool> ticked) {
                    setChecked(id, ticked.value_or(false) ? LineItemSelectionState::ticked : LineItemSelectionState::unticked);
                };
            }
        }
        if (tableRows && !row.isDependencyBanner) data.reviewAction = tableReviewActionFor(row);
    }
    markedIds_ = controllerHighlight_;
    if (inputs_.selectedIds) markedIds_.insert(inputs_.selectedIds->begin(), inputs_.selectedIds->end());
    state_.highlightedIds = markedIds_;
    if (!ready_) return;
    placeMode();
    placeReviewHeader();
    scheduleStepReconciliation();
    refreshBulkBar();
    if (table_) refreshTable();
    else refreshCards();
    // The totals walk the whole tree: not again for an expansion, a filter or a tick.
    if (totalsStale_ || totalsFor_ != currentItems_ || totalsHostFigures_ == reviewing()) {
        totalsStale_ = false;
        refreshTotals();
    }
    // The outline follows the items, not the expansion or the selection.
    if (outlineItemsChanged_) {
        outlineItemsChanged_ = false;
        refreshOutline();
    }
    refreshControls();
}

namespace {

void appendNumber(std::string& text, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// An item met again (a dependency of two items) needs a key of its own: a key's
// k-th repeat in order gets "#k". Keys are compared by hash first, so only
// repeats cost more than a hash.
void numberRepeatedKeys(std::vector<engine::ui::RowKey>& keys) {
    std::vector<std::pair<std::size_t, std::size_t>> byHash;
    byHash.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) byHash.emplace_back(keys[i].hash(), i);
    std::sort(byHash.begin(), byHash.end());
    std::vector<std::pair<std::size_t, int>> repeats;
    for (std::size_t from = 0; from < byHash.size();) {
        std::size_t to = from + 1;
        while (to < byHash.size() && byHash[to].first == byHash[from].first) ++to;
        if (to - from > 1) {
            // In index order within the run: each text counts its own earlier rows.
            std::unordered_map<std::string_view, int> seen;
            for (std::size_t k = from; k < to; ++k) {
                if (const int earlier = seen[keys[byHash[k].second].text()]++; earlier > 0) {
                    repeats.emplace_back(byHash[k].second, earlier);
                }
            }
        }
        from = to;
    }
    for (const auto& [index, earlier] : repeats) {
        std::string text = keys[index].text();
        text += '#';
        appendNumber(text, static_cast<std::uint64_t>(earlier));
        keys[index] = engine::ui::RowKey(std::move(text));
    }
}

}  // namespace

std::vector<engine::ui::RowKey> HierarchicalLineItemsList::cardKeys() {
    // What a card shows of its state is in its key, so only changed rows are built again.
    // The cost settings change every card's figures, and a read-only list offers no ticks or actions.
    // One letter for the three, so most keys stay short enough to need no allocation.
    const int lookIndex = (showMarkup_ ? 1 : 0) + (showPreMarginCost_ ? 2 : 0) + (inputs_.readOnly ? 4 : 0);
    const char look[] = {'|', static_cast<char>('A' + lookIndex), '\0'};
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(visible_.size());
    ++keyPass_;
    bool repeated = false;
    // The visible rows are read rather than rows_: a sixth of the stride, and the same fields.
    const std::size_t count = visible_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) {
            const _VisibleRow& next = visible_[i + kFetchAhead];
            const vondi::LineItem* ahead = next.item.get();
            // Only the lines this row reads: more in flight than the core can hold only stalls it.
            __builtin_prefetch(&ahead->id);
            __builtin_prefetch(&ahead->status);
            __builtin_prefetch(&ahead->assessmentImage);
            if (next.isExpanded) __builtin_prefetch(&ahead->lineItemType);
            // The record's start up to its row key, which may span three lines.
            if (!keyedRecords_.empty()) {
                const KeyedRecord& record = keyedRecords_[keyedHomeOf(ahead)];
                __builtin_prefetch(&record);
                __builtin_prefetch(&record.rowKey);
                __builtin_prefetch(&record.rowKey.made);
            }
        }
        const _VisibleRow& row = visible_[i];
        const bool banner = row.isDependencyBanner;
        const std::string& id = row.item->id;
        // Everything the key's text says beside the record, as bits.
        // A banner always reads open; a group's own row turns its chevron in place instead.
        const bool open = banner || (row.isExpanded && (row.isDependency || !row.item->isGroupItem()));
        const bool marked = !markedIds_.empty() && markedIds_.contains(id);
        const bool lit = !inputs_.twinHighlightedIds.empty() && inputs_.twinHighlightedIds.contains(id);
        const std::optional<bool> ticked = rowsSelectable_ ? rows_[i].selection : std::optional<bool>(false);
        const std::uint32_t selection = ticked == std::optional<bool>(false) ? 0 : ticked ? 1 : 2;
        const std::uint32_t extras = rowKeyExtras(i);
        const std::uint32_t keyLook = (row.isDependency ? 1u : 0u) | (open ? 2u : 0u) | (marked ? 4u : 0u) |
                                      (lit ? 8u : 0u) | selection << 4 | static_cast<std::uint32_t>(lookIndex) << 6 |
                                      extras << 9;
        KeyedRecord& record = keyedRecordOf(row.item, banner, repeated, count - i);
        KeyedRecord::MadeKey& made = banner ? record.bannerKey : record.rowKey;
        // The text starts with the id: the same id, look and record give the same text.
        if (!made.made || made.look != keyLook || made.idLength != id.size() ||
            std::memcmp(made.key.text().data(), id.data(), id.size()) != 0) {
            // Most keys fit the string's own buffer: no reserve, so they take no allocation.
            std::string key = banner ? rows_[i].rowId() : id;
            if (row.isDependency) key += "|dependency";
            // A group header turns its chevron in place when kept (the updater tells it).
            if (open) key += "|open";
            if (marked) key += "|marked";
            if (lit) key += "|lit";
            if (selection != 0) key += selection == 1 ? "|ticked" : "|some";
            appendRowKeyExtras(key, extras);
            key += look;
            key += "|r";
            appendNumber(key, record.serial);
            made = {engine::ui::RowKey(std::move(key)), keyLook, static_cast<std::uint32_t>(id.size()), true};
        }
        keys.push_back(made.key);
    }
    // A key ends in its record's serial, so only a record met twice in rows of one kind (a
    // dependency of two items) can repeat a key: the keys' own walk is spared without one.
    if (repeated) numberRepeatedKeys(keys);
    return keys;
}

void HierarchicalLineItemsList::placeMode() {
    if (inputs_.headerBuilder && !header_) {
        header_ = inputs_.headerBuilder();
        if (header_) {
            content_->pack_start(*header_, false, false);
            header_->show_all();
        }
    }
    const bool table = wantsTable();
    const bool placed = table ? table_ != nullptr : inputs_.shrinkWrap ? cardColumn_ != nullptr : cardScroll_ != nullptr;
    if (placed) return;
    // A removed managed widget stays alive with its listeners: each goes on the idle turn.
    if (table_) {
        content_->remove(*table_);
        engine::ui::destroyOnIdle(*table_);
        table_ = nullptr;
    }
    if (cardScroll_) {
        // Its rows go with it without being dropped one by one.
        rowScopes_.clear();
        groupHeaders_.clear();
        content_->remove(*cardScroll_);
        engine::ui::destroyOnIdle(*cardScroll_);
        cardScroll_ = nullptr;
        cardList_ = nullptr;
    }
    if (cardColumn_) {
        rowScopes_.clear();
        content_->remove(*cardColumn_);
        engine::ui::destroyOnIdle(*cardColumn_);
        cardColumn_ = nullptr;
    }
    if (table) {
        table_ = Gtk::manage(new LineItemGridTable(ref(), LineItemGridTableSettings{}));
        table_->set_vexpand(true);
        content_->pack_start(*table_, true, true);
        table_->show_all();
        return;
    }
    if (inputs_.shrinkWrap) {
        // The host scrolls: every row at once.
        cardColumn_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        cardColumn_->set_name("line_item_cards");
        content_->pack_start(*cardColumn_, false, false);
        cardColumn_->show_all();
        return;
    }
    cardScroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    cardScroll_->set_name("line_item_cards_scroll");
    cardScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    cardScroll_->set_vexpand(true);
    // About the rows a tall screen builds with its margins are kept: after a collapse, "expand all"
    // or the way back takes them over instead of building rows.
    // A list taken out waits for the idle turn to go: rows it still asks for until then are
    // plain boxes, so none registers with the rows of the body that replaced it.
    auto owner = std::make_shared<engine::ui::VirtualList*>(nullptr);
    cardList_ = Gtk::manage(new engine::ui::VirtualList(
        ref(),
        [this, owner](std::size_t index) -> Gtk::Widget* {
            if (*owner != cardList_) return Gtk::manage(new Gtk::Box());
            return makeRow(index);
        },
        {.estimatedRowHeight = 72, .margin = 240, .keptRows = 40}));
    *owner = cardList_;
    cardList_->set_name("line_item_cards");
    cardList_->setUpdater([this, owner](Gtk::Widget& row, std::size_t index) {
        if (index >= rows_.size() || *owner != cardList_) return;
        placeRowSpacing(row, index);
        if (const auto header = groupHeaders_.find(&row); header != groupHeaders_.end()) {
            header->second->setExpanded(rows_[index].isExpanded);
        }
    });
    cardList_->setRecycler(
        [this, owner](Gtk::Widget& row, std::size_t index) { return *owner == cardList_ && recycleRow(row, index); });
    cardList_->onRowDropped([this](const engine::ui::RowKey&, Gtk::Widget& widget) {
        rowScopes_.erase(&widget);
        groupHeaders_.erase(&widget);
        // Kept for another row, it is no longer the drag's.
        if (auto* drop = drag_ ? _lineItemDropRowOf(widget) : nullptr) drag_->rowLeft(*drop);
    });
    cardList_->onScrolled([this] { scheduleOutlineSpy(); });
    cardScroll_->add(*cardList_);
    content_->pack_start(*cardScroll_, true, true);
    cardScroll_->show_all();
}

void HierarchicalLineItemsList::refreshTable() {
    LineItemGridTableSettings settings;
    settings.rows = rows_;
    settings.showMarkup = showMarkup_;
    settings.readOnly = !editable();
    settings.fixedHeight = inputs_.shrinkWrap;
    settings.selectedIds = markedIds_;
    settings.litIds = inputs_.twinHighlightedIds;
    settings.onDetails = [this](const vondi::LineItemPtr& item) {
        if (auto details = inputs_.onShowDetails) details(item);
    };
    settings.onActiveItemChanged = [this](const vondi::LineItemPtr& item) { tapRow(item); };
    settings.onToggleExpanded = [this](const std::string& id) { toggleExpansion(id); };
    settings.onVisibleRowChanged = [this](int first) { onTableVisibleRowChanged(first); };
    if (editable()) settings.onUpdate = inputs_.onUpdate;
    settings.onDelete = inputs_.onDelete;
    settings.onEdit = inputs_.onEdit;
    settings.onCitationSelected = inputs_.onJumpToCitation;
    fillTableMoves(settings);
    fillTableHookup(settings);
    table_->setSettings(std::move(settings));
}

std::size_t HierarchicalLineItemsList::builtCardCount() const {
    if (cardList_) return cardList_->builtCount();
    return cardColumn_ ? rowScopes_.size() : 0;
}

Gtk::Widget* HierarchicalLineItemsList::makeRow(std::size_t index) {
    if (index >= rows_.size()) return nullptr;
    const LineItemTableRowData& data = rows_[index];
    const _VisibleRow& row = visible_[index];
    ++rowBuilds_;
    Gtk::Widget* made = makeCard(index);
    auto* header = turnsInPlace(data) ? dynamic_cast<LineItemGroupHeader*>(made) : nullptr;
    Gtk::Widget* card = withRulerButton(*wrapDraggable(*made, row), row);
    if (row.isDependencyBanner) {
        card->set_margin_start(lineItemBannerMargin(row.level));
        card->set_margin_top(4);
    }
    // The row holds the list's insets and the gap after a root's block. A drop target takes them
    // itself (one widget less a row); anything else goes in a plain box.
    Gtk::Widget* rowWidget = _lineItemDropRowOf(*card) ? card : nullptr;
    if (!rowWidget) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->pack_start(*card, false, false);
        rowWidget = box;
    }
    rowWidget->set_margin_start(8);
    rowWidget->set_margin_end(8);
    placeRowSpacing(*rowWidget, index);
    if (!row.isDependencyBanner) {
        const std::string name = "line_item_row_" + data.item->id;
        // The draggable row keeps its own name and key; tests find it by the row's name as one more key.
        if (rowWidget == card) engine::ui::addTestKey(*rowWidget, name);
        else rowWidget->set_name(name);
        rowScopes_[rowWidget] = std::make_unique<_RowContextScope>(rowContexts_, data.item->id, rowWidget);
    }
    if (header) groupHeaders_[rowWidget] = header;
    return rowWidget;
}

bool HierarchicalLineItemsList::recycleRow(Gtk::Widget& widget, std::size_t index) {
    if (index >= rows_.size()) return false;
    const LineItemTableRowData& data = rows_[index];
    const _VisibleRow& row = visible_[index];
    // Only a decorated frame, the widget makeRow makes for an item's own row, is taken over:
    // banners, dependency rows and rows in boxes or with a ruler button are built afresh.
    if (row.isDependencyBanner || row.isDependency || !row.item || inputs_.readOnly) return false;
    auto* frame = dynamic_cast<LineItemCardFrame*>(&widget);
    auto* drop = frame ? dynamic_cast<_LineItemFrameDropRow*>(frame->decoration()) : nullptr;
    // A drag follows its rows by widget: none changes its item while one is pressed.
    if (!drop || !drag_ || drag_->pressed() || _usesLongPressDrag(lineItemDragPlatform())) return false;
    if (drop->touchZones() != _usesTouchDropZones(lineItemDragPlatform(), get_allocated_width())) return false;
    if (hasRulerButton(row)) return false;
    // The keyboard stays with its own row.
    if (auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel())) {
        if (Gtk::Widget* focus = window->get_focus(); focus && (focus == &widget || focus->is_ancestor(widget))) {
            return false;
        }
    }
    // Review mode's rows hold the review button, which a row only takes in a new build.
    if (reviewSteps_) return false;
    auto* header = dynamic_cast<LineItemGroupHeader*>(frame);
    auto* card = dynamic_cast<LineItemCard*>(frame);
    if (turnsInPlace(data) ? !header : !card) return false;
    // Each try makes the row's inputs and compares the pieces: a row that spares of its kind
    // keep refusing is built after a few, not offered every spare.
    if (index != recycleTries_.first) recycleTries_ = {index, 0};
    if (++recycleTries_.second > kRecycleTries) return false;
    const std::string& id = data.item->id;
    const std::string oldId = drop->item() ? drop->item()->id : std::string();
    // Taken only where the built row shows the new one in place: a new build costs less than
    // letting go of the old layout in this frame and building another.
    if (header) {
        LineItemGroupHeaderInputs in = groupHeaderInputs(index);
        if (!header->takeInputsInPlace(in)) return false;
        header->rename("line_item_group_" + id);
        groupHeaders_[&widget] = header;
    } else {
        LineItemCardInputs in = cardInputs(index);
        if (!card->takeInputsInPlace(in)) return false;
        card->rename("line_item_card_" + id);
    }
    recycleTries_ = {static_cast<std::size_t>(-1), 0};
    drop->rebind(data.item);
    engine::ui::replaceTestKey(widget, "line_item_row_" + oldId, "line_item_row_" + id);
    placeRowSpacing(widget, index);
    rowScopes_[&widget] = std::make_unique<_RowContextScope>(rowContexts_, id, &widget);
    ++rowBuilds_;
    ++rowRecycles_;
    return true;
}

std::shared_ptr<const LineItemGroupSubtree> HierarchicalLineItemsList::groupSubtreeOf(const vondi::LineItemPtr& item) {
    if (groupSubtreesStale_) {
        groupSubtreesStale_ = false;
        groupSubtrees_.clear();
        groupSubtreesFor_ = nullptr;
    }
    const auto known = [&]() -> std::shared_ptr<const LineItemGroupSubtree> {
        const auto at = groupSubtrees_.find(item.get());
        return at == groupSubtrees_.end() || at->second.alive.expired() ? nullptr : at->second.subtree;
    };
    if (auto subtree = known()) return subtree;
    if (groupSubtreesFor_ != currentItems_) {
        groupSubtreesFor_ = currentItems_;
        if (auto all = lineItemGroupSubtrees(*currentItems_)) {
            for (auto& [group, subtree] : *all) {
                groupSubtrees_[group.get()] = {group, std::make_shared<const LineItemGroupSubtree>(std::move(subtree))};
            }
            groupSubtreesSweepAt_ = 2 * groupSubtrees_.size() + 256;
            if (auto subtree = known()) return subtree;
        }
    }
    // Outside the tree, or in one that meets an item twice: its own walk.
    if (groupSubtrees_.size() >= groupSubtreesSweepAt_) {
        std::erase_if(groupSubtrees_, [](const auto& entry) { return entry.second.alive.expired(); });
        groupSubtreesSweepAt_ = 2 * groupSubtrees_.size() + 256;
    }
    auto made = std::make_shared<const LineItemGroupSubtree>(lineItemGroupSubtree(*item));
    groupSubtrees_[item.get()] = {item, made};
    return made;
}

std::size_t HierarchicalLineItemsList::keyedHomeOf(const vondi::LineItem* address) const {
    const std::uint64_t mixed = (reinterpret_cast<std::uintptr_t>(address) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 24) & (keyedRecords_.size() - 1);
}

std::size_t HierarchicalLineItemsList::keyedSlotOf(const vondi::LineItem* address) const {
    const std::size_t mask = keyedRecords_.size() - 1;
    std::size_t slot = keyedHomeOf(address);
    while (keyedRecords_[slot].address && keyedRecords_[slot].address != address) slot = (slot + 1) & mask;
    return slot;
}

void HierarchicalLineItemsList::growKeyedRecords(std::size_t coming) {
    std::vector<KeyedRecord> old = std::move(keyedRecords_);
    std::size_t live = 0;
    for (const KeyedRecord& record : old) live += record.address && !record.alive.expired() ? 1 : 0;
    std::size_t size = 1024;
    while (size < 2 * (live + 1) || 4 * (live + coming + 1) > 3 * size) size *= 2;
    // Made empty in place: no slot is copied from a blank one.
    keyedRecords_ = std::vector<KeyedRecord>(size);
    keyedCount_ = 0;
    for (KeyedRecord& record : old) {
        if (!record.address || record.alive.expired()) continue;
        keyedRecords_[keyedSlotOf(record.address)] = std::move(record);
        ++keyedCount_;
    }
}

HierarchicalLineItemsList::KeyedRecord& HierarchicalLineItemsList::keyedRecordOf(const vondi::LineItemPtr& item,
                                                                                 bool banner, bool& repeated,
                                                                                 std::size_t coming) {
    // Full: made again with room for the rest of the pass, so a pass grows it once, not step by step.
    if (4 * (keyedCount_ + 1) > 3 * keyedRecords_.size()) growKeyedRecords(coming);
    KeyedRecord& keyed = keyedRecords_[keyedSlotOf(item.get())];
    // The record still alive at the same address is the same record: no address reuse can fool it.
    if (!keyed.address || keyed.alive.expired()) {
        if (!keyed.address) ++keyedCount_;
        keyed = KeyedRecord{};
        keyed.address = item.get();
        keyed.alive = item;
        keyed.serial = ++recordSerial_;
    }
    std::uint64_t& pass = banner ? keyed.bannerPass : keyed.rowPass;
    if (pass == keyPass_) repeated = true;
    pass = keyPass_;
    return keyed;
}

void HierarchicalLineItemsList::placeRowSpacing(Gtk::Widget& row, std::size_t index) {
    // The list's insets go on its first and last rows, which change as rows come and go.
    const int inset = lineItemCardListInset(get_allocated_width());
    row.set_margin_top(index == 0 ? inset : 0);
    int bottom = visible_[index].endsRootBlock ? kLineItemRootBlockGap : 4;
    if (index + 1 == rows_.size()) bottom += inset;
    row.set_margin_bottom(bottom);
}

std::optional<HierarchicalLineItemsList::RowFocus> HierarchicalLineItemsList::focusedRow() const {
    auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    for (const Gtk::Widget* widget = focus; widget; widget = widget->get_parent()) {
        const auto at = rowScopes_.find(const_cast<Gtk::Widget*>(widget));
        if (at != rowScopes_.end()) return RowFocus{at->second->id(), focus->get_name(), at->first};
    }
    return std::nullopt;
}

void HierarchicalLineItemsList::restoreFocus(const std::optional<RowFocus>& focus) {
    // A row rebuilt under the keyboard gives the focus to the same control of its new widget.
    if (!focus) return;
    Gtk::Widget* row = rowContexts_.find(focus->id);
    if (!row || row == focus->row) return;
    if (Gtk::Widget* control = findNamed(*row, focus->name); control && control->get_can_focus()) control->grab_focus();
}

void HierarchicalLineItemsList::refreshCards() {
    refreshBody();
    if (bodyKind_ != LineItemListBody::rows) return;
    const auto focus = focusedRow();
    if (cardList_) {
        cardList_->setRows(cardKeys());
        restoreFocus(focus);
        return;
    }
    if (!cardColumn_) return;
    rowScopes_.clear();
    groupHeaders_.clear();
    for (Gtk::Widget* child : cardColumn_->get_children()) engine::ui::detail::destroyWhenBackAtTheLoop(*child, [] {});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (Gtk::Widget* row = makeRow(i)) cardColumn_->pack_start(*row, false, false);
    }
    cardColumn_->show_all();
    restoreFocus(focus);
}

void HierarchicalLineItemsList::refreshBody() {
    const bool rows = bodyKind_ == LineItemListBody::rows;
    if (cardScroll_) cardScroll_->set_visible(rows);
    if (cardColumn_) cardColumn_->set_visible(rows);
    if (rows) {
        if (emptyState_) emptyState_->hide();
        if (filteredEmptyState_) filteredEmptyState_->hide();
        return;
    }
    const bool filtered = bodyKind_ == LineItemListBody::filteredEmpty;
    if (!emptyState_) {
        emptyState_ = lineItemsEmptyState(inputs_.emptyTitle, inputs_.emptyMessage);
        content_->pack_start(*emptyState_, true, true);
        filteredEmptyState_ = lineItemsFilteredEmptyState();
        content_->pack_start(*filteredEmptyState_, true, true);
    }
    emptyState_->set_visible(!filtered);
    filteredEmptyState_->set_visible(filtered);
    if (!filtered) emptyState_->show_all();
    else filteredEmptyState_->show_all();
}

void HierarchicalLineItemsList::refreshTotals() {
    if (!ready_) return;
    // The figures are the current set's: in review mode the step's own, never the host's.
    const auto& current = *currentItems_;
    const bool hostTotals = !reviewing();
    totalsFor_ = &current;
    totalsHostFigures_ = hostTotals;
    if (!inputs_.showTotals || current.empty()) {
        if (totalBar_) {
            remove(*totalBar_);
            totalBar_ = nullptr;
        }
        return;
    }
    LineItemTotalBarInputs totals;
    totals.itemCount = countAllLineItems(current);
    totals.total = hostTotals && inputs_.total ? *inputs_.total : lineItemsTotalCost(current);
    totals.taxRate = inputs_.taxRate;
    totals.taxName = inputs_.taxName.value_or("TAX");
    if (hostTotals && inputs_.costBeforeMargin) {
        totals.costBeforeMargin = inputs_.costBeforeMargin;
    } else if (const double sum = lineItemsCostBeforeMargin(current); sum > 0) {
        totals.costBeforeMargin = sum;
    }
    totals.showPreMarginCost = showPreMarginCost_;
    totals.showMarkup = showMarkup_;
    totals.style = LineItemTotalBarStyle::full;
    if (totalBar_) {
        totalBar_->setInputs(std::move(totals));
        return;
    }
    totalBar_ = Gtk::manage(new LineItemTotalBar(ref(), std::move(totals)));
    totalBar_->set_name("line_items_totals");
    pack_end(*totalBar_, false, false);
    totalBar_->show_all();
}

void HierarchicalLineItemsList::refreshOutline() {
    outlineStale_ = true;
    scheduleOutline();
}

void HierarchicalLineItemsList::scheduleOutline() {
    if (!ready_) return;
    // The rail is secondary: the rows and totals paint first, the outline follows in the next frame.
    outlineAfterFrame_ = afterFrame([this] { applyOutline(); });
    queue_draw();
}

void HierarchicalLineItemsList::applyOutline() {
    if (outlineStale_) {
        outlineNodes_ = shareLineItemOutline(inputs_.items);
        outlineIds_.clear();
        for (const auto* node : flattenLineItemOutline(*outlineNodes_)) outlineIds_.push_back(node->id());
        outlineGroupCount_ = outlineIds_.size();
        outlineStale_ = false;
    }
    const bool offered = !inputs_.shrinkWrap && outlineGroupCount_ >= 2 && !reviewing();
    if (!offered) {
        outline_.reset();
    } else {
        LineItemOutlineSpec next;
        next.nodes = outlineNodes_;
        next.activeId = activeGroup_;
        next.onSelect = [this](const std::string& id) { jumpToOutlineNode(id); };
        next.title = "Outline";
        next.buttonLabel = "Outline";
        next.keyPrefix = "line_item_outline_node_";
        next.expandAllInitially = true;
        outline_ = std::move(next);
    }
    const bool railAllowed = !inputs_.shrinkWrap && inputs_.outlineRailAllowed;
    // The toggle opens the rail: without room for one there is nothing for it to open.
    const auto layout = lineItemOutlineLayout(get_allocated_width(), offered, outlinePreference_, !railAllowed);
    railFits_ = railAllowed && layout.canFit;
    const bool shown = layout.visible;
    if (!shown) {
        if (rail_) {
            body_->remove(*rail_);
            rail_ = nullptr;
        }
        refreshControls();
        return;
    }
    if (rail_) {
        rail_->setSpec(*outline_);
        refreshControls();
        return;
    }
    rail_ = Gtk::manage(new LineItemOutlineRail(ref(), *outline_, [this] {
        read(lineItemOutlinePreferenceProvider.notifier())->setState(false);
    }));
    body_->pack_start(*rail_, false, false);
    rail_->show_all();
    refreshControls();
}

void HierarchicalLineItemsList::toggleExpansion(const std::string& itemId) {
    // A toggle comes from a row shown: its item is found among the rows, not by a walk of the
    // whole tree. Rows of the items themselves only (review mode shows a step's own records).
    if (currentItems_ == &inputs_.items) {
        for (std::size_t i = 0; i < visible_.size(); ++i) {
            fetchAhead(visible_, i + kFetchAhead);
            const _VisibleRow& row = visible_[i];
            if (row.isDependencyBanner || row.item->id != itemId) continue;
            state_.toggleParentExpansion(*row.item);
            rebuild();
            return;
        }
    }
    if (state_.toggleParentExpansion(inputs_.items, itemId)) rebuild();
}

void HierarchicalLineItemsList::expandAll() {
    expandAllLineItems(inputs_.items, state_);
    rebuild();
}

void HierarchicalLineItemsList::collapseAll() {
    collapseAllLineItems(state_);
    rebuild();
}

void HierarchicalLineItemsList::expandOneLevel() {
    if (expandOneLineItemLevel(inputs_.items, state_)) rebuild();
}

void HierarchicalLineItemsList::collapseOneLevel() {
    if (collapseOneLineItemLevel(inputs_.items, state_)) rebuild();
}

int HierarchicalLineItemsList::currentExpandLevel() const {
    return lineItemExpandLevels(inputs_.items, state_.expandedParentIds).current;
}

int HierarchicalLineItemsList::maxExpandLevel() const {
    return lineItemExpandLevels(inputs_.items, state_.expandedParentIds).max;
}

engine::Future<void> HierarchicalLineItemsList::showTagPicker() {
    // The bar's tags, counted once per change of the items.
    readItemsForControls();
    if (!presentTags_) presentTags_ = presentLineItemTags(inputs_.items);
    if (!tagCounts_) tagCounts_ = countLineItemTags(inputs_.items);
    const auto chosen = co_await showLineItemTagPicker(*this, *presentTags_, *tagCounts_, state_.selectedTagKeys);
    if (!chosen || scopes().ended()) co_return;
    setTagFilter(*chosen);
}

void HierarchicalLineItemsList::readItemsForControls() {
    const auto& base = *currentItems_;
    if (!controlsItemsStale_ && controlsFor_ == &base) return;
    controlsItemsStale_ = false;
    controlsFor_ = &base;
    anyWarning_ = anyLineItemHasWarning(base);
    anyUnseenChange_ = anyLineItemHasUnseenChange(base);
    anyTag_ = anyLineItemTag(inputs_.items);
    presentTags_.reset();
    tagCounts_.reset();
}

void HierarchicalLineItemsList::refreshControls() {
    if (!ready_ || !bar_) return;
    readItemsForControls();
    const auto& base = *currentItems_;
    LineItemControlsBarInputs in;
    const bool hasItems = !base.empty();
    in.levels = lineItemExpandLevels(inputs_.items, state_.expandedParentIds);
    in.warningsOffered = inputs_.enableWarningFilter && hasItems && anyWarning_;
    in.changedOffered = state_.changedOnly || anyUnseenChange_;
    in.levelsOffered = hasItems && in.levels.max > 0;
    in.reviewOffered = reviewAvailable();
    in.outlineOffered = outline_.has_value();
    in.moneyOffered = hasItems;
    in.displayModeOffered = hasItems && editable();
    in.addItemOffered = inputs_.onAddLineItem != nullptr && !inputs_.readOnly;
    in.tagsOffered = anyTag_;
    in.railFits = railFits_;
    in.railVisible = rail_ != nullptr;
    in.outline = outline_;
    in.warningsOnly = state_.warningsOnly;
    in.changedOnly = state_.changedOnly;
    in.selectedTagCount = state_.selectedTagKeys.size();
    in.reviewOn = reviewEnabled_;
    in.tableMode = tablePreference_;
    in.showMarkup = showMarkup_;
    in.showPreMarginCost = showPreMarginCost_;
    in.onWarnings = [this](bool on) { setWarningsOnly(on); };
    in.onChanged = [this](bool on) { setChangedOnly(on); };
    in.onTags = [this] { spawn(showTagPicker()); };
    in.onExpandOne = [this] { expandOneLevel(); };
    in.onCollapseOne = [this] { collapseOneLevel(); };
    in.onExpandAll = [this] { expandAll(); };
    in.onCollapseAll = [this] { collapseAll(); };
    in.onOutline = [this](bool on) { read(lineItemOutlinePreferenceProvider.notifier())->setState(on); };
    in.onReview = [this] {
        if (reviewController_) reviewController_->toggle();
    };
    in.onDisplayMode = [this](bool table) {
        read(lineItemDisplayModeProvider.notifier())
            ->setState(table ? LineItemDisplayMode::table : LineItemDisplayMode::cards);
    };
    in.onMarkup = [this](bool on) { read(lineItemShowMarkupProvider.notifier())->setState(on); };
    in.onPreMargin = [this](bool on) { read(lineItemShowPreMarginCostProvider.notifier())->setState(on); };
    in.onAddItem = [this] {
        if (auto add = inputs_.onAddLineItem) add();
    };
    bar_->setInputs(std::move(in));
}

void HierarchicalLineItemsList::setChecked(const std::string& itemId, LineItemSelectionState value) {
    if (!state_.onCheckboxChanged(inputs_.items, itemId, value)) return;
    rebuild();
    publishSelection();
}

void HierarchicalLineItemsList::publishSelection() {
    if (inputs_.assessmentId.empty() || !ready_) return;
    read(vondi::floatingChatPanelControllerProvider.notifier())
        ->setSelectedLineItemUidsForChat(inputs_.assessmentId, state_.selectedIdsIn(inputs_.items));
}

void HierarchicalLineItemsList::setWarningsOnly(bool on) {
    state_.warningsOnly = on;
    rebuild();
}

void HierarchicalLineItemsList::setChangedOnly(bool on) {
    state_.changedOnly = on;
    rebuild();
}

void HierarchicalLineItemsList::setTagFilter(std::set<std::string> keys) {
    state_.selectedTagKeys = std::move(keys);
    rebuild();
}

void HierarchicalLineItemsList::scrollToItem(const std::string& itemId) {
    scrollRowIntoView(itemId, std::chrono::milliseconds(400), 0.5);
}

void HierarchicalLineItemsList::scrollRowIntoView(const std::string& itemId, std::chrono::milliseconds duration,
                                                  double alignment, std::function<void()> onSettled, int attemptsLeft) {
    // The latest request wins: an earlier one still looking for its row is dropped (and settled).
    retryAfterFrame_ = {};
    if (onSettled) {
        auto once = std::make_shared<SettleOnce>();
        once->callback = std::move(onSettled);
        std::erase_if(pendingSettles_, [](const auto& pending) { return pending.expired(); });
        pendingSettles_.push_back(once);
        onSettled = [once] { once->fire(); };
    }
    const auto settle = [&onSettled] {
        if (onSettled) onSettled();
    };
    if (table_) {
        table_->scrollToItem(itemId);
        settle();
        return;
    }
    // A row just out of view may be waiting to be built at an idle turn.
    if (cardList_) cardList_->fillMargin();
    Gtk::Widget* row = rowContexts_.find(itemId);
    // Built, placed and laid out: a row put in this turn has no allocation yet.
    const bool laidOut = row && row->get_mapped() && row->get_allocation().get_y() >= 0;
    if (!cardList_) {
        // The embedded column: every row is built, and the host's scroll view moves it.
        if (row) {
            if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(row->get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
                int x = 0;
                int y = 0;
                if (row->translate_coordinates(*scroll, 0, 0, x, y)) {
                    auto adjustment = scroll->get_vadjustment();
                    adjustment->set_value(lineItemAlignedOffset(adjustment->get_value(), y, 0,
                                                                adjustment->get_page_size(), alignment,
                                                                adjustment->get_lower(),
                                                                adjustment->get_upper() - adjustment->get_page_size()));
                }
            }
        }
        settle();
        return;
    }
    if (laidOut) {
        const auto& keys = cardList_->keys();
        for (std::size_t i = 0; i < rows_.size() && i < keys.size(); ++i) {
            if (!rows_[i].isDependencyHeader && rows_[i].item->id == itemId) {
                cardList_->scrollToKey(keys[i], alignment, duration, std::move(onSettled));
                return;
            }
        }
    }
    // A row built this turn is laid out by the next frame even when no jump is needed to reach it.
    if (attemptsLeft > 0 && (aimAtRow(itemId) || row)) {
        // The jump builds the rows there; the next frame lays them out.
        retryAfterFrame_ = afterFrame(
            [this, itemId, duration, alignment, attemptsLeft, onSettled = std::move(onSettled)]() mutable {
                if (scopes().ended()) {
                    if (onSettled) onSettled();
                    return;
                }
                scrollRowIntoView(itemId, duration, alignment, std::move(onSettled), attemptsLeft - 1);
            });
        queue_draw();
        return;
    }
    settle();
}

bool HierarchicalLineItemsList::aimAtRow(const std::string& itemId) {
    if (!cardList_) return false;
    const auto& ids = shownRowIds();
    const auto at = std::find(ids.begin(), ids.end(), std::optional(itemId));
    if (at == ids.end()) return false;
    const auto target = lineItemEstimateJump(cardList_->maxOffset(), cardList_->offset(),
                                             static_cast<int>(at - ids.begin()), static_cast<int>(ids.size()), false);
    if (!target) return false;
    ++estimateJumps_;
    cardList_->scrollToOffset(*target);
    return true;
}

}  // namespace quillory
