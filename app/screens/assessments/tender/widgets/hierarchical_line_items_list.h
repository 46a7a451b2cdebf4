#pragma once

// The tree and table view of an assessment's line items: the visible tree
// flattened in display order and shown as the spreadsheet grid or as cards
// and group headers, with the outline rail, a small controls bar and the
// totals section. Field edits go to the owner's update callback; drags,
// moves, inserts and the bulk actions on ticked rows save themselves.

#include "app/models/quantity_source.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list_key.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Overlay;
class ScrolledWindow;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {
struct MeasurementRef;
class HttpClientWrapper;
}  // namespace vondi

namespace quillory {

class LineItemGroupHeader;
struct LineItemGroupHeaderInputs;
struct LineItemCardInputs;
struct LineItemGroupSubtree;
class LineItemOutlineRail;
class LineItemTotalBar;
class LineItemControlsBar;
class _LineItemBulkActionBar;
struct LineItemBulkBarInputs;
class _LineItemDragSession;
class ReviewModeController;
struct ReviewStep;
using ReviewSteps = std::shared_ptr<const std::vector<ReviewStep>>;

using LineItemAction = std::function<void(const vondi::LineItemPtr&)>;
using LineItemUpdate = std::function<engine::Future<void>(vondi::LineItemPtr, std::map<std::string, vondi::Json>)>;
using LineItemRefresh = std::function<engine::Future<void>()>;

struct HierarchicalLineItemsListInputs {
    std::vector<vondi::LineItemPtr> items;
    std::string assessmentId;
    // Body tap, selection and the information action.
    LineItemAction onItemTap;
    LineItemAction onSelect;
    LineItemAction onShowDetails;
    LineItemAction onEdit, onDelete, onAddChild;
    // Inline save; without it the rows are read-only.
    LineItemUpdate onUpdate;
    std::function<void()> onAddLineItem;
    // Bulk actions on selected items; kept for the full list, not offered here.
    std::function<void()> onRequestQuote, onSendToCustomer;
    std::function<void(const std::string& measurementId)> onOpenMeasurement;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    // A header drawn inside the list, above the rows.
    std::function<Gtk::Widget*()> headerBuilder;
    std::optional<std::string> unitSystem;
    // None follows the display-mode preference.
    std::optional<bool> tableMode;
    bool showTotals = true;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    // Marked as selected, with the tender controller's highlighted items merged in.
    std::optional<std::set<std::string>> selectedIds;
    std::optional<vondi::Argb> selectedColor;
    // Lit by the 3D model's selection.
    std::set<std::string> twinHighlightedIds;
    std::shared_ptr<const std::map<std::string, QuantitySource>> quantitySources;
    // By assessment-image id: a row shows its photo's while the item has none of its own.
    std::map<std::string, vondi::ProcessingStatus> processingStatuses;
    // The ruler button's jump: the first measured source with the item's marks on its page.
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>& annotationIds)> onJumpToMeasurement;
    bool readOnly = false;
    bool shrinkWrap = false;
    // Offers the warnings filter when some item carries a warning.
    bool enableWarningFilter = false;
    // The empty state's texts; none keeps the defaults.
    std::optional<std::string> emptyTitle, emptyMessage;
    // False for a tree the host scrolls in a capped pane: the outline never takes a rail there.
    bool outlineRailAllowed = true;
    LineItemRefresh onRefresh;
    LineItemRefresh onRefreshPreservingTree;
    // Shown by the totals section instead of sums over the items.
    std::optional<double> total;
    std::optional<double> costBeforeMargin;
    std::function<void()> onLineItemsChanged, onLineItemsAndAssessmentListChanged;
    // Bulk actions: without onItemsDeleted the menu offers no delete.
    std::function<void()> onItemsDeleted, onQuoteRequestCreated, onCustomerQuoteCreated;
    // Opens the measurement links of one item (the host wires the dialog).
    std::function<void(Gtk::Widget& context, const vondi::LineItemPtr&, const std::string& assessmentId)>
        onShowMeasurementLinks;
};

// The rows of the visible tree, with expandedIds opening both an item's
// children and its dependencies: siblings in display order; under an open
// item its children, then the dependencies' banner and one row each.
std::vector<LineItemTableRowData> flattenVisibleLineItems(const std::vector<vondi::LineItemPtr>& roots,
                                                          const std::unordered_set<std::string>& expandedIds);
// Every item with children or dependencies, the way the list starts.
std::unordered_set<std::string> expandableLineItemIds(const std::vector<vondi::LineItemPtr>& roots);
// The items the totals count: every item that is not a group, through children.
int countedLineItems(const std::vector<vondi::LineItemPtr>& roots);

class HierarchicalLineItemsList : public engine::ui::View<Gtk::Box> {
public:
    HierarchicalLineItemsList(engine::Ref ref, HierarchicalLineItemsListInputs inputs);
    ~HierarchicalLineItemsList() override;

    void setInputs(HierarchicalLineItemsListInputs inputs);
    const HierarchicalLineItemsListInputs& inputs() const { return inputs_; }

    const std::vector<LineItemTableRowData>& rows() const { return rows_; }
    bool isTableMode() const { return table_ != nullptr; }
    LineItemGridTable* grid() { return table_; }
    LineItemTotalBar* totalBar() { return totalBar_; }
    LineItemOutlineRail* rail() { return rail_; }
    const std::optional<LineItemOutlineSpec>& outline() const { return outline_; }
    const std::unordered_set<std::string>& expandedIds() const { return state_.expandedParentIds; }
    const HierarchicalLineItemsListState& state() const { return state_; }
    const std::vector<_VisibleRow>& visibleRows() const { return visible_; }
    // Card rows built now (cards mode): in the scrolling list only those in view.
    std::size_t builtCardCount() const;
    const RowContextRegistry& rowContexts() const { return rowContexts_; }
    // Rows given a widget since the list was made, built or recycled (a kept row is given none again).
    int rowBuilds() const { return rowBuilds_; }
    // Of those, the rows given the widget of a row that left the view.
    int rowRecycles() const { return rowRecycles_; }
    engine::ui::VirtualList* cardList() { return cardList_; }
    // The selected ids as the rows mark them.
    const std::set<std::string>& markedIds() const { return markedIds_; }

    void toggleExpansion(const std::string& itemId);
    // Opens every parent and every dependency list, in one rebuild.
    void expandAll();
    void collapseAll();
    void expandOneLevel();
    void collapseOneLevel();
    int currentExpandLevel() const;
    int maxExpandLevel() const;
    LineItemControlsBar* controlsBar() { return bar_; }
    // Opens the tag picker with the tags of the tree and applies what it returns.
    engine::Future<void> showTagPicker();
    // Ticks, unticks (or, indeterminate, unticks) the item with its descendants.
    void setChecked(const std::string& itemId, LineItemSelectionState value);
    void setWarningsOnly(bool on);
    void setChangedOnly(bool on);
    void setTagFilter(std::set<std::string> keys);
    // Brings the item's row into view: 400 ms, its top at the middle.
    void scrollToItem(const std::string& itemId);
    // Scrolls one row into view and calls onSettled once done or given up.
    // A row not built yet is aimed at by the estimate and looked for again after the frame, attemptsLeft times.
    void scrollRowIntoView(const std::string& itemId, std::chrono::milliseconds duration, double alignment,
                           std::function<void()> onSettled = {}, int attemptsLeft = 3);
    // Estimate jumps made by scrolls to rows that were not built.
    int estimateJumps() const { return estimateJumps_; }
    // Expands the ancestors of the ids and, after the frame, scrolls to the first visible.
    void revealLit(const std::set<std::string>& ids);

    // Drops, moves and inserts; each saves in a sequence that outlives the list.
    LineItemDropContext dropContext() const;
    engine::Future<void> dropRelativeTo(vondi::LineItemPtr dragged, vondi::LineItemPtr target,
                                        _LineItemDropPosition position);
    engine::Future<void> dropOnParent(vondi::LineItemPtr dragged, vondi::LineItemPtr target);
    engine::Future<void> dropForIntent(vondi::LineItemPtr dragged, vondi::LineItemPtr target, _LineItemDropIntent intent);
    engine::Future<void> moveTableItem(vondi::LineItemPtr item, bool down);
    engine::Future<void> moveTableItemToParent(vondi::LineItemPtr item);
    engine::Future<vondi::LineItemPtr> insertTableItem(vondi::LineItemPtr anchor, bool below, bool child);
    _LineItemDragSession* dragSession() { return drag_.get(); }

    // The bulk actions on the ticked rows; in the embedded layout an overlay child.
    _LineItemBulkActionBar* bulkBar();
    Gtk::Overlay* overlay() { return overlay_; }
    void clearSelection();
    engine::Future<void> handleRequestQuote();
    engine::Future<void> handleSendToCustomer();
    engine::Future<void> handleMoveSelectedToParent();
    void handleMeasurementsOfSelected();
    engine::Future<void> handleDeleteSelected();

    // Rows pasted beyond the grid's end, created after the anchor.
    engine::Future<std::vector<vondi::LineItemPtr>> pasteTableRows(vondi::LineItemPtr anchor,
                                                                   std::vector<std::map<std::string, std::string>> rows);
    // Expands the way to the node, marks it active and scrolls its row near the top.
    void jumpToOutlineNode(const std::string& id);
    const std::optional<std::string>& activeOutlineId() const { return activeGroup_; }
    bool outlineJumpInFlight() const { return outlineJumpInFlight_; }
    // Passes of the outline spy run since the list was made.
    int outlineSpyPasses() const { return outlineSpyPasses_; }
    // Review mode's steps of the last build; none outside review mode.
    const ReviewSteps& reviewSteps() const { return reviewSteps_; }
    // Review can be switched on: an assessment, not read-only, and at least one step.
    bool reviewAvailable() const;
    // What the rows are made from: the current step's items in review mode, else the items.
    const std::vector<vondi::LineItemPtr>& currentItems() const { return *currentItems_; }

private:
    void onMount() override;
    void rebuild();
    void placeMode();
    void refreshTable();
    void refreshCards();
    Gtk::Widget* makeCard(std::size_t index);
    Gtk::Widget* makeRow(std::size_t index);
    // What the row's group header or card is given.
    LineItemGroupHeaderInputs groupHeaderInputs(std::size_t index);
    LineItemCardInputs cardInputs(std::size_t index);
    // What the header and the card are given alike.
    template <typename Inputs>
    void fillRowInputs(Inputs& in, std::size_t index);
    // Makes the widget of a row that left the view show the row at index, when it is the widget
    // makeRow would build for it; false leaves it to be dropped.
    bool recycleRow(Gtk::Widget& widget, std::size_t index);
    void placeRowSpacing(Gtk::Widget& row, std::size_t index);
    // The row holding the keyboard focus, by item id, and the focused control's name.
    struct RowFocus {
        std::string id;
        Glib::ustring name;
        const Gtk::Widget* row;
    };
    std::optional<RowFocus> focusedRow() const;
    void restoreFocus(const std::optional<RowFocus>& focus);
    void refreshBody();
    void publishSelection();
    void refreshBulkBar();
    // The embedded layout's bulk bar floats over the rows, at the top of the host's scroll view.
    void syncStickyBulkBar(bool wanted);
    LineItemBulkBarInputs bulkBarInputs();
    void placeStickyBulkBar();
    Gtk::Widget* wrapDraggable(Gtk::Widget& card, const _VisibleRow& row);
    void fillTableMoves(LineItemGridTableSettings& settings);
    engine::Future<LineItemEdits> lineItemEditService();
    void onScrollToken(std::int64_t token, const std::set<std::string>& ids);
    void refreshTotals();
    void refreshOutline();
    void scheduleOutline();
    void applyOutline();
    void tapRow(const vondi::LineItemPtr& item);
    bool wantsTable() const;
    bool editable() const;

    // Rows: the card content, the ruler button, taps and the details dialog.
    void decorateRowInputs(const _VisibleRow& row, std::function<void(bool)>& onSelectionChanged,
                           std::optional<bool>& selectionState, bool& selectsChildren, Gtk::Widget*& reviewButton);
    Gtk::Widget* withRulerButton(Gtk::Widget& row, const _VisibleRow& visible);
    bool hasRulerButton(const _VisibleRow& visible) const;
    void showItemInfo(const vondi::LineItemPtr& item);
    void showReadOnlyDetails(const vondi::LineItemPtr& item);
    void setChatSelectedLineItem(const vondi::LineItemPtr& item);
    // What else a card shows of its row, as bits of its key's look, and as the key's text.
    std::uint32_t rowKeyExtras(std::size_t index) const;
    static void appendRowKeyExtras(std::string& key, std::uint32_t extras);
    // The card list's key of each row: its id with what its card shows.
    std::vector<engine::ui::RowKey> cardKeys();
    // The visible rows' ids (none for a banner), listed from the rows when first asked for after a rebuild.
    const std::vector<std::optional<std::string>>& shownRowIds();
    bool rowIdsStale_ = true;
    // Whether the last build's rows carry ticks: without, every row's tick reads unticked.
    bool rowsSelectable_ = false;
    // Review mode: the base list, the buttons and header, and the actions.
    void listenReviewMode();
    bool reviewing() const;
    const std::vector<vondi::LineItemPtr>& reviewBase();
    struct ReviewChoice;
    std::optional<ReviewChoice> reviewChoiceFor(const _VisibleRow& row);
    Gtk::Widget* reviewButtonFor(const _VisibleRow& row);
    std::optional<LineItemReviewAction> tableReviewActionFor(const _VisibleRow& row);
    void runReviewAction(
        std::function<engine::Future<void>(const std::shared_ptr<ReviewModeController>&,
                                           std::shared_ptr<vondi::HttpClientWrapper>)> action);
    void placeReviewHeader();
    void scheduleStepReconciliation();
    // The grid hook-up and the outline tracking.
    void fillTableHookup(LineItemGridTableSettings& settings);
    void onTableVisibleRowChanged(int topRow);
    void scheduleOutlineSpy();
    void runOutlineSpy();
    // The card list's jump to where the row's estimate puts it; whether it moved.
    bool aimAtRow(const std::string& itemId);

    HierarchicalLineItemsListInputs inputs_;
    std::vector<LineItemTableRowData> rows_;
    HierarchicalLineItemsListState state_;
    std::vector<_VisibleRow> visible_;
    LineItemListBody bodyKind_ = LineItemListBody::rows;
    std::set<std::string> markedIds_;
    std::set<std::string> controllerHighlight_;
    bool ready_ = false;
    bool showMarkup_ = false;
    bool showPreMarginCost_ = true;
    bool tablePreference_ = false;
    std::optional<bool> outlinePreference_;
    std::optional<LineItemOutlineSpec> outline_;
    OutlineNodesPtr outlineNodes_;
    std::size_t outlineGroupCount_ = 0;
    bool outlineStale_ = true;
    bool outlineItemsChanged_ = true;
    bool totalsStale_ = true;
    std::optional<std::string> activeGroup_;

    LineItemControlsBar* bar_ = nullptr;
    void refreshControls();
    // What the bar reads of the items, walked again only when they change.
    void readItemsForControls();
    bool controlsItemsStale_ = true;
    const std::vector<vondi::LineItemPtr>* controlsFor_ = nullptr;
    bool anyWarning_ = false;
    bool anyUnseenChange_ = false;
    bool anyTag_ = false;
    // The tags and each one's item count, gathered when the picker first opens over these items.
    std::optional<std::vector<LineItemTag>> presentTags_;
    std::optional<std::map<std::string, int>> tagCounts_;
    bool railFits_ = false;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* content_ = nullptr;
    Gtk::Widget* header_ = nullptr;
    LineItemOutlineRail* rail_ = nullptr;
    LineItemGridTable* table_ = nullptr;
    Gtk::ScrolledWindow* cardScroll_ = nullptr;
    engine::ui::VirtualList* cardList_ = nullptr;
    // The embedded layout: every row at once.
    Gtk::Box* cardColumn_ = nullptr;
    Gtk::Widget* emptyState_ = nullptr;
    Gtk::Widget* filteredEmptyState_ = nullptr;
    RowContextRegistry rowContexts_;
    std::map<Gtk::Widget*, std::unique_ptr<_RowContextScope>> rowScopes_;
    // The group header inside each built row of a group: a toggle turns its chevron in place.
    std::unordered_map<Gtk::Widget*, LineItemGroupHeader*> groupHeaders_;
    // Each record as last keyed, and its serial: a new record (a refetched item) gets a new one,
    // so its row is built again with its new figures. Keyed by address, checked by the weak pointer.
    struct KeyedRecord {
        const vondi::LineItem* address = nullptr;
        std::weak_ptr<const vondi::LineItem> alive;
        std::uint64_t serial = 0;
        // The last keying pass that met the record as a row, and as a dependency banner.
        std::uint64_t rowPass = 0;
        std::uint64_t bannerPass = 0;
        // The record's last key as a row and as a dependency banner, with the look it was made
        // for: a row whose look stands takes it again, neither made nor hashed anew.
        struct MadeKey {
            engine::ui::RowKey key;
            std::uint32_t look = 0;
            std::uint32_t idLength = 0;
            bool made = false;
        };
        MadeKey rowKey, bannerKey;
    };
    // By address, probed in place (one slot read a row rather than a bucket and a node); a
    // power of two long, at most three quarters full. Records gone are dropped as it grows.
    std::vector<KeyedRecord> keyedRecords_;
    std::size_t keyedCount_ = 0;
    std::uint64_t recordSerial_ = 0;
    std::uint64_t keyPass_ = 0;
    std::size_t keyedHomeOf(const vondi::LineItem* address) const;
    std::size_t keyedSlotOf(const vondi::LineItem* address) const;
    // Made again without the records gone, with room for coming more.
    void growKeyedRecords(std::size_t coming = 0);
    // The record's entry; met already in this keying pass in a row of the same kind sets repeated.
    // Coming: the rows still to key in this pass, this one included.
    KeyedRecord& keyedRecordOf(const vondi::LineItemPtr& item, bool banner, bool& repeated, std::size_t coming);
    // What each group row shows of its subtree: worked out for the whole tree at the first group row
    // built after the items change, and taken by the rows built until they change again. By address,
    // checked by the weak pointer; a record outside the tree (a filter's copy) is walked alone, once.
    struct GroupSubtree {
        std::weak_ptr<const vondi::LineItem> alive;
        std::shared_ptr<const LineItemGroupSubtree> subtree;
    };
    std::unordered_map<const vondi::LineItem*, GroupSubtree> groupSubtrees_;
    bool groupSubtreesStale_ = true;
    const std::vector<vondi::LineItemPtr>* groupSubtreesFor_ = nullptr;
    std::size_t groupSubtreesSweepAt_ = 0;
    std::shared_ptr<const LineItemGroupSubtree> groupSubtreeOf(const vondi::LineItemPtr& item);
    int rowBuilds_ = 0;
    int rowRecycles_ = 0;
    // The row last offered a spare, and how many spares tried to take it.
    std::pair<std::size_t, int> recycleTries_{static_cast<std::size_t>(-1), 0};
    static constexpr int kRecycleTries = 3;
    int lastWidth_ = 0;
    LineItemTotalBar* totalBar_ = nullptr;
    engine::Subscription outlineAfterFrame_, scrollAfterFrame_;
    _LineItemBulkActionBar* bulkBar_ = nullptr;
    Gtk::Overlay* overlay_ = nullptr;
    engine::Subscription stickyBarAfterFrame_;
    sigc::connection stickyScroll_;
    std::shared_ptr<_LineItemDragSession> drag_;

    std::shared_ptr<ReviewModeController> reviewController_;
    bool reviewEnabled_ = false;
    std::optional<std::string> reviewStepId_;
    ReviewSteps reviewSteps_, lastReviewSteps_;
    // The steps of the present items, made again only when the items change.
    ReviewSteps itemSteps_;
    bool itemStepsStale_ = true;
    const std::vector<vondi::LineItemPtr>* currentItems_ = &inputs_.items;
    // What the totals were last made from: a new review step or mode makes them again.
    const std::vector<vondi::LineItemPtr>* totalsFor_ = nullptr;
    bool totalsHostFigures_ = true;
    std::size_t reviewStepIndex_ = 0;
    Gtk::Widget* reviewHeader_ = nullptr;
    engine::Subscription reconcileAfterFrame_, spyAfterFrame_, tableSyncAfterFrame_, jumpAfterFrame_;
    std::vector<std::string> outlineIds_;
    bool outlineJumpInFlight_ = false;
    bool outlineSpyScheduled_ = false;
    bool tableRowSyncScheduled_ = false;
    int tableTopRow_ = 0;
    int outlineSpyPasses_ = 0;
    int estimateJumps_ = 0;
    engine::Subscription retryAfterFrame_;
    // A scroll's settle callback, run once: when it ends, is replaced, or the list goes.
    struct SettleOnce;
    std::vector<std::weak_ptr<SettleOnce>> pendingSettles_;
};

}  // namespace quillory
