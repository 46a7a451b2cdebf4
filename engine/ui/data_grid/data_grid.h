#pragma once

// An editable grid drawn with cairo on one drawing area: typed columns with
// renderers and validators, rows of cells keyed by row id, a cell cursor and
// selection, one text editor over the current cell, hot zones inside cells,
// and scroll bars over the whole content. Only visible rows are painted, so
// a frame costs the same at 10 rows or 10,000.

#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/data_grid/data_grid_cells.h"
#include "engine/ui/view.h"

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {

class DataGrid;

namespace detail {
// The grid's drawing area, a type of its own for its accessible object.
class DataGridBody : public Gtk::DrawingArea {
public:
    DataGridBody();
};
}  // namespace detail

struct DataGridPalette {
    std::uint32_t surface = 0xFFFFFFFFu;
    std::uint32_t onSurface = 0xFF1C1B1Fu;
    std::uint32_t header = 0xFFF3F1F4u;
    std::uint32_t onHeader = 0xFF49454Fu;
    std::uint32_t gridLine = 0xFFE0DEE3u;
    std::uint32_t selection = 0x336750A4u;
    std::uint32_t cursor = 0xFF6750A4u;
    std::uint32_t hover = 0x14000000u;
};

struct DataGridShortcut {
    unsigned keyval = 0;
    Gdk::ModifierType modifiers = Gdk::ModifierType(0);
    // True when it handled the key.
    std::function<bool()> action;
};

struct DataGridConfig {
    std::string name = "data_grid";
    std::vector<DataGridColumn> columns;
    double rowHeight = 44;
    double headerHeight = 42;
    DataGridPalette palette;
    // When given, read at every paint instead of palette (the theme may change under the grid).
    std::function<DataGridPalette()> paletteSource;
    // Whether a cell refuses editing beyond its column's read-only flag.
    std::function<bool(const DataGridRow&, const DataGridColumn&)> cellReadOnly;
    // A row's background; none gives the palette's surface.
    std::function<std::optional<std::uint32_t>(const DataGridRow&, int index)> rowColor;
    // Consulted before the grid's own keys.
    std::vector<DataGridShortcut> shortcuts;
    // Receives the copied cells (lines of tab-separated texts).
    std::function<void(std::string)> copyText;

    // Events.
    std::function<void(DataGrid&)> onLoaded;
    std::function<void(const DataGridCellChange&)> onCellChanged;
    std::function<void(const DataGridRow&, const std::string& field, const std::string& message)> onValidationFailed;
    std::function<void(std::optional<DataGridCellPosition> from, std::optional<DataGridCellPosition> to)>
        onBeforeCurrentCellChange;
    std::function<void(std::optional<DataGridCellPosition> cell)> onCurrentCellChanged;

    // Drag and drop of rows: whether a row may be dragged, where a dragged
    // row id may land, and the drop itself.
    std::function<bool(const DataGridRow&)> rowDragSource;
    std::function<bool(const std::string& draggedId, const DataGridRow& target, DataGridDropPosition)> rowDropAllowed;
    std::function<void(const std::string& draggedId, const DataGridRow& target, DataGridDropPosition)> onRowDrop;
};

// The grid's state manager: the current cell, editing, rows and cells,
// columns, the vertical scroll position and change notifications.
class DataGridStateManager {
public:
    explicit DataGridStateManager(DataGrid& grid) : grid_(grid) {}

    std::optional<DataGridCellPosition> currentCell() const;
    // Moves the cursor (before/after events fire); out-of-range positions are clamped.
    void setCurrentCell(int row, int column);
    bool isEditing() const;
    // Opens the editor on the current cell unless it is read-only; initial replaces the text.
    bool startEditing(std::optional<std::string> initial = std::nullopt);
    // Closes the editor, committing its text or restoring the old value.
    void stopEditing(bool commit);

    const std::vector<DataGridRowPtr>& rows() const;
    const std::vector<DataGridColumn>& columns() const;
    int rowIndexOf(const DataGridRow& row) const;
    // Replaces every row; notify false sends no change notification.
    void replaceAllRows(std::vector<DataGridRowPtr> rows, bool notify = false);
    // Writes a cell without change events or validation.
    void updateCellValue(int row, const std::string& field, DataGridValue value);
    // Widens or narrows a column, never below its minimum width.
    void resizeColumn(int column, double delta);
    // Writes texts at the current cell, rightwards and downwards; each
    // written cell arrives as an ordinary cell change.
    void pasteBlock(const std::vector<std::vector<std::string>>& texts);
    // Called after every change of cells, rows, columns, cursor or editing.
    Subscription addListener(std::function<void()> listener);
    void repaint();

    // The body's vertical scroll.
    double scrollOffset() const;
    double maxScrollExtent() const;
    void jumpTo(double offset);
    // Eases in and out to offset over duration, on the engine clock.
    void animateTo(double offset, std::chrono::milliseconds duration);
    Subscription addScrollListener(std::function<void(double offset)> listener);
    // One position exists once the grid has a body.
    int scrollPositionCount() const;

private:
    DataGrid& grid_;
};

class DataGrid : public View<Gtk::Overlay> {
public:
    DataGrid(Ref ref, DataGridConfig config, std::vector<DataGridRowPtr> rows = {});
    ~DataGrid() override;

    DataGridStateManager& stateManager() { return state_; }
    bool loaded() const { return loaded_; }
    const DataGridConfig& config() const { return config_; }
    std::vector<DataGridColumn>& columns() { return config_.columns; }
    void setColumnWidth(int column, double width);

    // --- what tests and accessibility read ---
    const DataGridValue& cellValue(int row, const std::string& field) const;
    // The texts a cell's renderer draws, joined by " ".
    std::string paintedText(int row, const std::string& field);
    // The zones of one cell, in body coordinates, as its renderer gives them.
    std::vector<DataGridZone> zonesOf(int row, const std::string& field);
    // The zone under a point of the body (the drawing area), if any.
    std::optional<DataGridZone> zoneAt(double x, double y);
    // The row a drop at body height y lands on, and whether above it (its top
    // quarter), below it (its bottom quarter) or inside it.
    std::optional<std::pair<int, DataGridDropPosition>> dropTargetAt(double y) const;
    // The selected block, as (first row, first column) to (last row, last column).
    std::pair<DataGridCellPosition, DataGridCellPosition> selection() const;
    bool cellReadOnly(int row, int column) const;
    Gtk::DrawingArea& body() { return area_; }
    Gtk::Entry& editor() { return editor_; }
    Gtk::Adjustment& verticalAdjustment() { return *vadj_.operator->(); }
    Gtk::Adjustment& horizontalAdjustment() { return *hadj_.operator->(); }
    // The cell's rectangle in body coordinates, scroll included.
    DataGridRect cellRect(int row, int column) const;
    double columnLeft(int column) const;
    // Paints the visible part as it would appear at width × height (the bench's and the pixel tests' path).
    void paintTo(cairo_t* cr, int width, int height);
    // Renderer calls in the frames painted so far.
    std::size_t rendererCalls() const { return rendererCalls_; }
    bool animationTicking() const { return static_cast<bool>(ticker_); }
    // The text the accessible object gives for the current cell.
    std::string currentCellDescription() const;

private:
    friend class DataGridStateManager;

    void onMount() override;
    void buildWidgets();
    void updateAdjustments();
    void setCurrent(std::optional<DataGridCellPosition> cell, bool extend);
    void moveBy(int rows, int columns, bool extend);
    void ensureVisible(const DataGridCellPosition& cell);
    bool commitText(int row, int column, const std::string& text);
    void notifyListeners();
    void openMenu(const DataGridZone& zone);
    void closeMenu();
    void runLater(std::function<void()> action);
    void announceCurrentCell();
    void updateTicker(bool wantTicks);
    std::string copySelection() const;
    int rowAtY(double y) const;
    int columnAtX(double x) const;
    int resizeEdgeAt(double x, double y) const;
    int pageRows() const;
    void paintCell(cairo_t* cr, int row, int column, const DataGridRect& rect, std::vector<DataGridZone>* zones,
                   std::string* text, double time);

    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onKey(GdkEventKey* event);
    bool onEditorKey(GdkEventKey* event);
    bool onButtonPress(GdkEventButton* event);
    bool onButtonRelease(GdkEventButton* event);
    bool onMotion(GdkEventMotion* event);
    bool onScroll(GdkEventScroll* event);
    bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    bool onChildPosition(Gtk::Widget* child, Gdk::Rectangle& place);

    DataGridConfig config_;
    std::vector<DataGridRowPtr> rows_;
    DataGridStateManager state_;
    Gtk::Grid layout_;
    detail::DataGridBody area_;
    Glib::RefPtr<Gtk::Adjustment> vadj_, hadj_;
    Gtk::Scrollbar vbar_, hbar_;
    Gtk::Entry editor_;
    GtkWidget* menu_ = nullptr;

    std::optional<DataGridCellPosition> current_;
    DataGridCellPosition anchor_, extent_;
    bool editing_ = false;
    bool loaded_ = false;
    bool committing_ = false;
    std::string hovered_;
    int resizing_ = -1;
    double resizeStartX_ = 0, resizeStartWidth_ = 0;
    std::optional<DataGridZone> pressedDrag_;
    double pressX_ = 0, pressY_ = 0;
    std::string draggedRowId_;
    std::size_t rendererCalls_ = 0;
    std::map<int, std::function<void()>> listeners_;
    std::map<int, std::function<void(double)>> scrollListeners_;
    int nextListener_ = 0;
    std::unique_ptr<PeriodicTimer> animation_;
    std::unique_ptr<PeriodicTimer> ticker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription activeChanged_;
};

}  // namespace engine::ui
