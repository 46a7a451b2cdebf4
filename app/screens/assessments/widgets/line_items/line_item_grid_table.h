#pragma once

// The estimate as a spreadsheet: one row per visible line item on the
// cairo grid, with its columns, cell renderers, validators and the
// synchronisation that keeps rows, the current cell, the editor and the
// scroll position alive across list updates.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/data_grid/data_grid.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillory {

// A compact review control at the end of a row's name cell.
struct LineItemReviewAction {
    std::string icon = "check_circle_outline";
    std::string tooltip;
    // "approved", "pending" or whatever the list shows; drawn as a filled icon when approved.
    std::string state;
    std::function<void()> action;
};

// One flattened row, built by the tree list.
struct LineItemTableRowData {
    vondi::LineItemPtr item;
    int depth = 0;
    bool isDependency = false;
    bool isDependencyHeader = false;
    bool isExpanded = false;
    std::optional<bool> selection = false;
    bool selectionTristate = false;
    std::function<void(std::optional<bool>)> onSelectionChanged;
    std::optional<LineItemReviewAction> reviewAction;

    // The item's id, or for a dependency header the id + ":dependencies".
    std::string rowId() const;
};

struct LineItemGridTableSettings {
    std::vector<LineItemTableRowData> rows;
    bool showMarkup = false;
    bool readOnly = false;
    bool fixedHeight = false;
    std::set<std::string> selectedIds;
    std::set<std::string> litIds;
    std::function<void(const vondi::LineItemPtr&)> onDetails;
    std::function<void(const vondi::LineItemPtr&)> onActiveItemChanged;
    std::function<void(const std::string& itemId)> onToggleExpanded;
    std::function<void(int firstVisibleRow)> onVisibleRowChanged;
    std::function<engine::Future<void>(vondi::LineItemPtr, std::map<std::string, vondi::Json>)> onUpdate;
    std::function<engine::Future<vondi::LineItemPtr>(vondi::LineItemPtr, bool below, bool child)> onInsert;
    std::function<void(const vondi::LineItemPtr&)> onDelete, onEdit;
    std::function<void(const vondi::LineItemPtr&, bool down)> onMove;
    std::function<void(const vondi::LineItemPtr&)> onMoveToParent;
    std::function<engine::Future<void>(vondi::LineItemPtr, std::vector<std::map<std::string, std::string>>)>
        onPasteRows;
    std::function<void(const vondi::LineItemCitation&)> onCitationSelected;
    // Drag and drop of rows, for the tree list to fill: whether a row gets a
    // drag handle, and where a dragged row id lands.
    std::function<bool(const LineItemTableRowData&)> dragHandleFor;
    std::function<bool(const std::string& draggedId, const LineItemTableRowData& target, engine::ui::DataGridDropPosition)>
        rowDropAllowed;
    std::function<void(const std::string& draggedId, const LineItemTableRowData& target, engine::ui::DataGridDropPosition)>
        onRowDrop;
    // Shown above the grid.
    Gtk::Widget* header = nullptr;
};

// What a grid row carries beside its cells.
struct LineItemGridRowData {
    LineItemTableRowData row;
};

// The grid's state: columns, grid rows and their index, the state manager
// once loaded, the render revision, and the edits held back per item.
class LineItemGridTableState {
public:
    using FieldValues = std::map<std::string, engine::ui::DataGridValue>;

    std::vector<engine::ui::DataGridColumn> columns;
    std::vector<engine::ui::DataGridRowPtr> gridRows;
    std::unordered_map<std::string, engine::ui::DataGridRowPtr> rowIndex;
    engine::ui::DataGrid* grid = nullptr;
    engine::ui::DataGridStateManager* stateManager = nullptr;
    int renderRevision = 0;
    // How many grids have loaded; a new grid comes with every change of showMarkup or readOnly.
    int loadCount = 0;
    std::optional<std::string> lastActiveRowId;
    std::optional<std::string> pendingFocusRowId;
    // Fields typed but not yet saved, being saved, or whose save failed, by item id.
    std::unordered_map<std::string, FieldValues> pendingEdits, inFlightEdits, failedEdits;
    // The one running timer per item that sends its pending edits.
    std::unordered_map<std::string, engine::Timer> debounceTimers;
    // Completes when the item's save in flight has ended, whatever its outcome.
    std::unordered_map<std::string, engine::Completer<void>> inFlightSaves;
    // The newest item object handed over for each item with edits, so that a
    // row that left the grid (collapsed, filtered) is still saved.
    std::unordered_map<std::string, vondi::LineItemPtr> newestItems;
    std::map<std::string, double> columnWidths;
    // Set once everything is saved, so that the route or window may close.
    bool allowPop = false;
    // A save-before-leaving run is under way.
    bool popInProgress = false;

    bool heldBack(const std::string& itemId, const std::string& field) const;
};

class LineItemGridTable : public engine::ui::View<Gtk::Box> {
public:
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 42;
    static constexpr double kIndent = 18;

    LineItemGridTable(engine::Ref ref, LineItemGridTableSettings settings);
    ~LineItemGridTable() override;

    // A settings change from the list.
    void setSettings(LineItemGridTableSettings settings);
    const LineItemGridTableSettings& settings() const { return settings_; }
    // Scrolls so that the item's row is at the top.
    void scrollToItem(const std::string& itemId);
    // Brings the grid rows in line with settings().rows, keeping grid rows,
    // the current cell, the editor and the scroll (a settings change runs it
    // after the frame; a save runs it at once).
    void synchronizeRows();
    // Focuses and opens the name cell of this row once it is in the grid.
    void focusRowWhenPresent(const std::string& rowId);
    // Sends the item's failed and pending edits through onUpdate, unless a save
    // of it is in flight (that save's end sends them); completes when the save ends.
    engine::Future<void> sendItem(const std::string& itemId);
    // What the route's pop guard and the window's close guard ask: true when
    // nothing is left to save; otherwise starts the save-before-leaving run,
    // which calls leave once everything is saved.
    bool allowLeaving(std::function<void()> leave);

    LineItemGridTableState& state() { return state_; }
    engine::ui::DataGrid* grid() { return state_.grid; }
    // The column height for fixedHeight: clamp(rows × 44 + 42, 180, 600).
    static int fixedHeightFor(std::size_t rows);

    // The cell values of one row, numbers normalised.
    static engine::ui::DataGridRow::CellsMap cellsOf(const LineItemTableRowData& row, bool showMarkup);
    static double normalised(double value);
    // The display margin: m × 100, or in markup m ÷ (1 − m) × 100 (0 when 1 − m ≤ 0).
    static double displayMargin(std::optional<double> margin, bool showMarkup);
    static constexpr const char* kColumnWidthsKey = "line_item_table_column_widths_v1";
    // The stored margin fraction for a typed percentage: p ÷ 100, or in markup p′ ÷ (1 + p′).
    static double storedMargin(double percent, bool showMarkup);

private:
    void onMount() override;
    void initState();
    void buildColumns();
    void buildGrid();
    void rebuildRows();
    void runFocusStep();
    bool sameRowsInPlace() const;
    // Grid rows for these ids: the kept ones refreshed (held-back fields left alone), the others new.
    std::vector<engine::ui::DataGridRowPtr> carryRows(const std::vector<std::string>& ids);
    // New row data and cell values for a kept grid row, leaving out held-back fields.
    void refreshRow(engine::ui::DataGridRow& row, const LineItemTableRowData& data);
    void onLoaded(engine::ui::DataGrid& grid);
    void onCurrentCellChanged(std::optional<engine::ui::DataGridCellPosition> cell);
    void onCellChanged(const engine::ui::DataGridCellChange& change);
    void onBeforeCurrentCellChange(std::optional<engine::ui::DataGridCellPosition> from,
                                   std::optional<engine::ui::DataGridCellPosition> to);
    bool editable() const;
    vondi::LineItemPtr presentItem(const std::string& itemId) const;
    void rememberNewestItems();
    void forgetEdits(const std::string& itemId);
    engine::Future<void> saveBeforeLeaving(std::function<void()> leave);
    // The row menu's and the keys' actions.
    void insert(const vondi::LineItemPtr& item, bool below, bool child);
    void deleteItem(const vondi::LineItemPtr& item);
    // The current row's item when it may take an insert or delete by key.
    vondi::LineItemPtr currentKeyItem() const;
    std::vector<engine::ui::DataGridShortcut> shortcuts();
    void pasteFromKeyboard();
    void applyPaste(const std::string& text);
    std::vector<engine::ui::DataGridMenuEntry> rowMenu(const vondi::LineItemPtr& item);
    engine::Future<void> nextFrame();
    void installLeaveGuards();
    void loadColumnWidths();
    void applyColumnWidths();
    void captureColumnWidths();
    void later(std::function<void()> action);
    engine::ui::DataGridRowPtr makeGridRow(const LineItemTableRowData& row, const std::string& gridId);
    std::vector<std::string> gridIdsFor(const std::vector<LineItemTableRowData>& rows);
    std::optional<std::uint32_t> rowColor(const engine::ui::DataGridRow& row) const;

    void renderName(engine::ui::DataGridCellPaint& paint);
    void renderQuantity(engine::ui::DataGridCellPaint& paint);
    void renderSources(engine::ui::DataGridCellPaint& paint);
    void renderActions(engine::ui::DataGridCellPaint& paint);
    void renderPlain(engine::ui::DataGridCellPaint& paint);

    LineItemGridTableSettings settings_;
    LineItemGridTableState state_;
    Gtk::Box gridHolder_{Gtk::ORIENTATION_VERTICAL};
    // Apart, so that a settings change waiting for its frame never cancels a pending focus.
    engine::Subscription scrollListener_, changeListener_, frameWait_, focusWait_, leaveFrameWait_;
    engine::Subscription popGuard_, closeGuard_, widthListener_;
    engine::Timer widthSaveTimer_;
    std::unordered_map<std::string, engine::Subscription> leaveCellWaits_;
    // The owner's save in flight per item, for the edits that follow it once the grid has gone.
    std::unordered_map<std::string, engine::Future<void>> saveWork_;
    // Items deleted through the grid while their save was in flight.
    std::unordered_set<std::string> deletedWhileSaving_;
    // While the grid's own paste writes cells: the first refusal alone is shown.
    bool pasting_ = false, pasteRefused_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The row data a grid row carries.
const LineItemTableRowData& lineItemRowDataOf(const engine::ui::DataGridRow& row);

}  // namespace quillory
