#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"

#include "app/core/build_context_extensions.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_texts.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "engine/async/task_scope.h"
#include "engine/embedding/method_channel.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/close_guard.h"
#include "plugins/clipboard/client/clipboard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/theme/theme_scope.h"

#include <glib.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <unordered_set>

namespace quillory {

using engine::ui::DataGridCellPaint;
using engine::ui::DataGridColumn;
using engine::ui::DataGridColumnKind;
using engine::ui::DataGridRect;
using engine::ui::DataGridRow;
using engine::ui::DataGridRowPtr;
using engine::ui::DataGridValue;
using engine::ui::DataGridZone;

namespace {

constexpr const char* kQuantityPattern = "#,##0.####";

const std::string& dependencyHeaderSuffix() {
    static const std::string suffix = ":dependencies";
    return suffix;
}

// Read as it will be stored, rounded to the columns' four decimals: a group
// quantity of 0.00001 is a quantity of 0, a margin of 99.99999 one of 100.
std::optional<double> readNumber(const DataGridValue& value, bool removeCommas) {
    std::optional<double> number;
    if (const double* given = std::get_if<double>(&value)) {
        number = *given;
    } else {
        std::string text = engine::ui::dataGridValueText(value);
        if (removeCommas) std::erase(text, ',');
        number = engine::ui::parseDataGridNumber(text);
    }
    if (number) number = engine::ui::roundDataGridNumber(*number, engine::ui::dataGridPatternDecimals(kQuantityPattern));
    return number;
}

std::optional<std::string> numberValidator(const std::string& field, const DataGridRow& row, const DataGridValue& value) {
    const std::optional<double> number = readNumber(value, true);
    if (!number || !std::isfinite(*number)) return "Enter a valid number";
    if (field == "cost" && *number < 0) return "Cost cannot be negative";
    const LineItemTableRowData& data = lineItemRowDataOf(row);
    if (data.item && !lineItemCostableChildren(*data.item).empty()) {
        if (field == "quantity" && *number <= 0) return "Quantity must be greater than 0";
        if (field == "unitPrice" && *number < 0) return "Unit price cannot be negative";
        const auto unit = row.cells.find("unit");
        const bool blankUnit = unit == row.cells.end() || engine::ui::trimDataGridText(engine::ui::dataGridValueText(unit->second)).empty();
        if ((field == "quantity" || field == "unitPrice") && blankUnit) return "Set a unit before pricing this group";
    }
    return std::nullopt;
}

std::optional<std::string> unitValidator(const DataGridRow&, const DataGridValue& value) {
    if (engine::ui::trimDataGridText(engine::ui::dataGridValueText(value)).empty()) return "Unit is required";
    return std::nullopt;
}

std::optional<std::string> marginValidator(bool showMarkup, const DataGridValue& value) {
    const std::optional<double> number = readNumber(value, false);
    if (!number || !std::isfinite(*number) || *number < 0) return "Enter a valid percentage";
    if (!showMarkup && *number >= 100) return "Margin must be below 100%";
    // A markup so large that its margin would round to the whole price.
    if (showMarkup && *number / 100 / (1 + *number / 100) >= 1) return "Enter a valid percentage";
    return std::nullopt;
}

// An icon glyph centred in a square, drawn through the shared pill painter.
void paintIcon(cairo_t* cr, const std::string& icon, double size, vondi::Argb color, const DataGridRect& box) {
    if (!cr) return;
    PillSpec pill;
    pill.icon = icon;
    pill.iconSize = size;
    pill.iconColor = color;
    pill.square = std::min(box.width, box.height);
    pill.paddingX = pill.paddingY = 0;
    paintPill(cr, pill, box.x + (box.width - *pill.square) / 2, box.y + (box.height - *pill.square) / 2);
}

bool hasChildrenOrDependencies(const vondi::LineItem& item) {
    return !item.childLineItems.empty() || !item.dependencyLineItems.empty();
}

}  // namespace

std::string LineItemTableRowData::rowId() const {
    const std::string id = item ? item->id : "";
    return isDependencyHeader ? id + dependencyHeaderSuffix() : id;
}

const LineItemTableRowData& lineItemRowDataOf(const DataGridRow& row) {
    static const LineItemTableRowData none;
    const auto* data = std::any_cast<LineItemGridRowData>(&row.data);
    return data ? data->row : none;
}

bool LineItemGridTableState::heldBack(const std::string& itemId, const std::string& field) const {
    for (const auto* edits : {&pendingEdits, &inFlightEdits, &failedEdits}) {
        const auto found = edits->find(itemId);
        if (found != edits->end() && found->second.contains(field)) return true;
    }
    return false;
}

double LineItemGridTable::normalised(double value) { return engine::ui::roundDataGridNumber(value, 4); }

double LineItemGridTable::displayMargin(std::optional<double> margin, bool showMarkup) {
    const double m = margin.value_or(0);
    if (!showMarkup) return m * 100;
    return 1 - m > 0 ? m / (1 - m) * 100 : 0;
}

int LineItemGridTable::fixedHeightFor(std::size_t rows) {
    return static_cast<int>(std::clamp(rows * kRowHeight + kHeaderHeight, 180.0, 600.0));
}

namespace {

// The number of display citations, without the walk when no measurement can add one.
double citationCount(const vondi::LineItem& item) {
    if (item.measurements.empty()) return static_cast<double>(item.citations.size());
    return static_cast<double>(lineItemCitationsForDisplay(item).size());
}

// Writes a row's cell values into cells, reusing its entries, leaving out fields skip() holds back.
template <typename Skip>
void writeCells(const LineItemTableRowData& row, bool showMarkup, DataGridRow::CellsMap& cells, Skip skip) {
    static const vondi::LineItem empty;
    static const std::string kName = "name", kQuantity = "quantity", kUnit = "unit", kUnitPrice = "unitPrice",
                             kSources = "sources", kMargin = "margin", kCost = "cost", kActions = "actions";
    const vondi::LineItem& item = row.item ? *row.item : empty;
    // Numbers too are written in place, without building a cell value.
    auto put = [&](const std::string& field, double value) {
        if (skip(field)) return;
        DataGridValue& cell = cells[field];
        if (auto* held = std::get_if<double>(&cell)) *held = value;
        else cell = value;
    };
    // Texts are reused in place: most refreshes leave them as they were.
    auto putText = [&](const std::string& field, const std::string& text) {
        if (skip(field)) return;
        DataGridValue& cell = cells[field];
        if (auto* held = std::get_if<std::string>(&cell)) {
            if (*held != text) *held = text;
        } else {
            cell = text;
        }
    };
    static const std::string none;
    if (row.isDependencyHeader) putText(kName, "Dependencies (" + std::to_string(item.dependencyLineItems.size()) + ")");
    else putText(kName, item.name ? *item.name : none);
    put(kQuantity, LineItemGridTable::normalised(item.quantity.value_or(1)));
    putText(kUnit, item.unit ? *item.unit : none);
    put(kUnitPrice, LineItemGridTable::normalised(item.unitPrice.value_or(0)));
    put(kSources, row.item ? citationCount(item) : 0.0);
    put(kMargin, LineItemGridTable::normalised(LineItemGridTable::displayMargin(item.margin, showMarkup)));
    put(kCost, LineItemGridTable::normalised(item.cost().value_or(0)));
    if (!cells.contains(kActions)) cells[kActions] = std::string();
}

}  // namespace

DataGridRow::CellsMap LineItemGridTable::cellsOf(const LineItemTableRowData& row, bool showMarkup) {
    DataGridRow::CellsMap cells;
    writeCells(row, showMarkup, cells, [](const std::string&) { return false; });
    return cells;
}

LineItemGridTable::LineItemGridTable(engine::Ref ref, LineItemGridTableSettings settings)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), settings_(std::move(settings)) {
    set_name("line_item_grid_table");
    if (settings_.header) pack_start(*settings_.header, false, false);
    pack_start(gridHolder_, !settings_.fixedHeight, !settings_.fixedHeight);
    initState();
    buildGrid();
}

LineItemGridTable::~LineItemGridTable() {
    *alive_ = false;
    alive_.reset();
    widthListener_ = {};
    widthSaveTimer_.cancel();
    popGuard_ = {};
    closeGuard_ = {};
    state_.debounceTimers.clear();
    // Typed values still go out; their saves run on without the grid.
    std::vector<std::string> ids;
    for (const auto& [id, edits] : state_.pendingEdits) ids.push_back(id);
    for (const std::string& id : ids) engine::unawaited(sendItem(id));
}

void LineItemGridTable::initState() {
    buildColumns();
    rebuildRows();
    loadColumnWidths();
}

void LineItemGridTable::onMount() { installLeaveGuards(); }

void LineItemGridTable::later(std::function<void()> action) {
    if (!action) return;
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([alive, action = std::move(action)] {
        if (!alive.expired()) action();
    });
}

void LineItemGridTable::buildColumns() {
    using R = engine::ui::DataGridRenderer;
    auto render = [this](void (LineItemGridTable::*method)(DataGridCellPaint&)) -> R {
        return [this, method](DataGridCellPaint& paint) { (this->*method)(paint); };
    };
    auto number = [](const std::string& field) {
        return [field](const DataGridRow& row, const DataGridValue& value) { return numberValidator(field, row, value); };
    };
    const bool markup = settings_.showMarkup;
    state_.columns = {
        {.title = "Name", .field = "name", .width = 360, .minWidth = 180, .renderer = render(&LineItemGridTable::renderName)},
        {.title = "Qty", .field = "quantity", .kind = DataGridColumnKind::number, .pattern = kQuantityPattern,
         .width = 100, .renderer = render(&LineItemGridTable::renderQuantity), .validator = number("quantity")},
        {.title = "Unit", .field = "unit", .width = 110, .renderer = render(&LineItemGridTable::renderPlain),
         .validator = unitValidator},
        {.title = "Unit price", .field = "unitPrice", .kind = DataGridColumnKind::number, .pattern = kQuantityPattern,
         .width = 125, .renderer = render(&LineItemGridTable::renderPlain), .validator = number("unitPrice")},
        {.title = "Sources", .field = "sources", .kind = DataGridColumnKind::number, .width = 90, .readOnly = true,
         .renderer = render(&LineItemGridTable::renderSources)},
        {.title = markup ? "Markup %" : "Margin %", .field = "margin", .kind = DataGridColumnKind::number,
         .pattern = kQuantityPattern, .width = 110, .renderer = render(&LineItemGridTable::renderPlain),
         .validator = [markup](const DataGridRow&, const DataGridValue& value) { return marginValidator(markup, value); }},
        {.title = "Cost", .field = "cost", .kind = DataGridColumnKind::number, .pattern = kQuantityPattern, .width = 130,
         .renderer = render(&LineItemGridTable::renderPlain), .validator = number("cost")},
        {.title = "", .field = "actions", .width = 110, .readOnly = true, .renderer = render(&LineItemGridTable::renderActions)},
    };
    for (DataGridColumn& column : state_.columns) {
        const auto width = state_.columnWidths.find(column.field);
        if (width != state_.columnWidths.end() && std::isfinite(width->second) && width->second >= column.minWidth)
            column.width = width->second;
    }
}

std::vector<std::string> LineItemGridTable::gridIdsFor(const std::vector<LineItemTableRowData>& rows) {
    // A repeated row id (an item in its place and as a dependency elsewhere)
    // gets a suffix inside the grid, so neither row takes the other's place.
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    std::unordered_set<std::string> taken;
    taken.reserve(rows.size());
    bool warned = false;
    for (const LineItemTableRowData& row : rows) {
        std::string id = row.rowId();
        if (!taken.insert(id).second) {
            if (!warned) g_warning("line-item grid: repeated row id %s; the rows are kept apart", id.c_str());
            warned = true;
            // The suffixed id may itself be another row's: the next free one is taken.
            std::string suffixed;
            for (int n = 2; !taken.insert(suffixed = id + "#" + std::to_string(n)).second; ++n) {}
            id = std::move(suffixed);
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

DataGridRowPtr LineItemGridTable::makeGridRow(const LineItemTableRowData& row, const std::string& gridId) {
    auto gridRow = std::make_shared<DataGridRow>();
    gridRow->id = gridId;
    gridRow->data = LineItemGridRowData{row};
    gridRow->cells = cellsOf(row, settings_.showMarkup);
    return gridRow;
}

void LineItemGridTable::rebuildRows() {
    const std::vector<std::string> ids = gridIdsFor(settings_.rows);
    state_.gridRows.clear();
    state_.rowIndex.clear();
    state_.gridRows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        DataGridRowPtr row = makeGridRow(settings_.rows[i], ids[i]);
        state_.rowIndex[ids[i]] = row;
        state_.gridRows.push_back(std::move(row));
    }
}

void LineItemGridTable::buildGrid() {
    if (state_.grid) {
        scrollListener_ = {};
        changeListener_ = {};
        widthListener_ = {};
        engine::ui::DataGrid* old = state_.grid;
        state_.grid = nullptr;
        state_.stateManager = nullptr;
        // A removed view goes by itself on the idle turn, so this may run inside one of its handlers.
        gridHolder_.remove(*old);
    }
    engine::ui::DataGridConfig config;
    config.name = "line_item_grid";
    config.columns = state_.columns;
    config.rowHeight = kRowHeight;
    config.headerHeight = kHeaderHeight;
    config.paletteSource = [this] {
        const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
        return engine::ui::DataGridPalette{.surface = scheme.surface,
                                           .onSurface = scheme.onSurface,
                                           .header = scheme.surfaceContainer,
                                           .onHeader = scheme.onSurfaceVariant,
                                           .gridLine = scheme.outlineVariant,
                                           .selection = vondi::withOpacity(scheme.primary, 0.16),
                                           .cursor = scheme.primary,
                                           .hover = vondi::withOpacity(scheme.onSurface, 0.08)};
    };
    const bool readOnly = settings_.readOnly;
    config.cellReadOnly = [readOnly](const DataGridRow& row, const DataGridColumn&) {
        return readOnly || lineItemRowDataOf(row).isDependencyHeader;
    };
    config.rowColor = [this](const DataGridRow& row, int) { return rowColor(row); };
    config.copyText = [](std::string text) { engine::unawaited(clipboard::setText(std::move(text))); };
    config.onLoaded = [this](engine::ui::DataGrid& grid) { onLoaded(grid); };
    config.onValidationFailed = [this](const DataGridRow&, const std::string&, const std::string& message) {
        if (pasting_ && std::exchange(pasteRefused_, true)) return;
        BuildContextExtensions::showErrorToast(*this, message);
    };
    config.shortcuts = shortcuts();
    config.onCellChanged = [this](const engine::ui::DataGridCellChange& change) { onCellChanged(change); };
    config.onBeforeCurrentCellChange = [this](std::optional<engine::ui::DataGridCellPosition> from,
                                              std::optional<engine::ui::DataGridCellPosition> to) {
        onBeforeCurrentCellChange(from, to);
    };
    config.onCurrentCellChanged = [this](std::optional<engine::ui::DataGridCellPosition> cell) {
        onCurrentCellChanged(cell);
    };
    if (!readOnly && (settings_.dragHandleFor || settings_.onRowDrop)) {
        config.rowDragSource = [this](const DataGridRow& row) {
            return settings_.dragHandleFor && settings_.dragHandleFor(lineItemRowDataOf(row));
        };
        config.rowDropAllowed = [this](const std::string& id, const DataGridRow& target, engine::ui::DataGridDropPosition at) {
            return !settings_.rowDropAllowed || settings_.rowDropAllowed(id, lineItemRowDataOf(target), at);
        };
        config.onRowDrop = [this](const std::string& id, const DataGridRow& target, engine::ui::DataGridDropPosition at) {
            if (auto callback = settings_.onRowDrop) callback(id, lineItemRowDataOf(target), at);
        };
    }
    auto* grid = Gtk::manage(new engine::ui::DataGrid(ref(), std::move(config), state_.gridRows));
    state_.grid = grid;
    ++state_.renderRevision;
    if (settings_.fixedHeight) {
        grid->set_size_request(-1, fixedHeightFor(settings_.rows.size()));
        grid->set_vexpand(false);
    } else {
        grid->set_vexpand(true);
    }
    gridHolder_.pack_start(*grid, !settings_.fixedHeight, !settings_.fixedHeight);
    grid->show();
}

void LineItemGridTable::onLoaded(engine::ui::DataGrid& grid) {
    scrollListener_ = {};
    changeListener_ = {};
    widthListener_ = {};
    state_.stateManager = &grid.stateManager();
    ++state_.loadCount;
    scrollListener_ = grid.stateManager().addScrollListener([this](double offset) {
        if (!state_.stateManager || state_.stateManager->scrollPositionCount() != 1) return;
        if (auto callback = settings_.onVisibleRowChanged) callback(static_cast<int>(std::floor(offset / kRowHeight)));
    });
    widthListener_ = grid.stateManager().addListener([this] { captureColumnWidths(); });
    applyColumnWidths();
    runFocusStep();
}

void LineItemGridTable::onCurrentCellChanged(std::optional<engine::ui::DataGridCellPosition> cell) {
    if (!cell || !state_.stateManager) return;
    const auto& rows = state_.stateManager->rows();
    if (cell->row < 0 || cell->row >= static_cast<int>(rows.size())) return;
    const DataGridRowPtr& row = rows[cell->row];
    if (state_.lastActiveRowId == row->id) return;
    state_.lastActiveRowId = row->id;
    const LineItemTableRowData& data = lineItemRowDataOf(*row);
    if (data.isDependencyHeader || !data.item || !settings_.onActiveItemChanged) return;
    // The list may rebuild or drop this grid in answer: after the event.
    later([this, item = data.item] {
        // A copy: the callback may destroy this table, and with it the setting.
        if (auto callback = settings_.onActiveItemChanged) callback(item);
    });
}

void LineItemGridTable::setSettings(LineItemGridTableSettings settings) {
    const bool rebuild = settings.showMarkup != settings_.showMarkup || settings.readOnly != settings_.readOnly;
    const bool colours = settings.selectedIds != settings_.selectedIds || settings.litIds != settings_.litIds;
    const bool heightChanged = settings.fixedHeight != settings_.fixedHeight ||
                               (settings.fixedHeight && settings.rows.size() != settings_.rows.size());
    settings_ = std::move(settings);
    rememberNewestItems();
    if (rebuild) {
        buildColumns();
        // The new grid takes the same grid rows: values typed and not yet saved stay on screen.
        state_.gridRows = carryRows(gridIdsFor(settings_.rows));
        buildGrid();
        return;
    }
    if (heightChanged && state_.grid) {
        state_.grid->set_size_request(-1, settings_.fixedHeight ? fixedHeightFor(settings_.rows.size()) : -1);
        state_.grid->set_vexpand(!settings_.fixedHeight);
    }
    if (!state_.stateManager) {
        synchronizeRows();
        return;
    }
    frameWait_ = afterFrame([this, colours] {
        if (!get_mapped() || !state_.stateManager) return;
        synchronizeRows();
        if (colours) state_.stateManager->repaint();
    });
    if (state_.grid) state_.grid->body().queue_draw();
}

void LineItemGridTable::synchronizeRows() {
    if (!state_.stateManager) {
        rebuildRows();
        if (state_.grid) state_.grid->stateManager().replaceAllRows(state_.gridRows, false);
        return;
    }
    engine::ui::DataGridStateManager& manager = *state_.stateManager;
    if (sameRowsInPlace()) {
        // The same ids in the same order: every grid row stays where it is, the index with it.
        const auto& kept = manager.rows();
        for (std::size_t i = 0; i < kept.size(); ++i) refreshRow(*kept[i], settings_.rows[i]);
        ++state_.renderRevision;
        manager.repaint();
        runFocusStep();
        return;
    }
    const std::vector<std::string> ids = gridIdsFor(settings_.rows);
    const auto& oldRows = manager.rows();
    bool orderChanged = oldRows.size() != ids.size();
    for (std::size_t i = 0; !orderChanged && i < ids.size(); ++i) orderChanged = oldRows[i]->id != ids[i];
    std::vector<DataGridRowPtr> rows = carryRows(ids);
    if (!orderChanged) state_.gridRows = std::move(rows);  // the grid holds these very rows, in this order
    else state_.gridRows = rows;
    if (orderChanged) {
        const auto current = manager.currentCell();
        const bool editing = manager.isEditing();
        std::string currentId;
        if (current && current->row < static_cast<int>(oldRows.size())) currentId = oldRows[current->row]->id;
        const auto at = currentId.empty() ? ids.end() : std::find(ids.begin(), ids.end(), currentId);
        // The editor reopens on the same cell with the text as typed: committing it here
        // would save, or refuse with a toast, a value the user has not finished.
        std::optional<std::string> typed;
        if (editing && at != ids.end()) typed = std::string(state_.grid->editor().get_text());
        if (editing) manager.stopEditing(!typed);
        manager.replaceAllRows(std::move(rows), false);
        if (at != ids.end()) {
            manager.setCurrentCell(static_cast<int>(at - ids.begin()), current->column);
            if (typed) manager.startEditing(typed);
        }
    }
    ++state_.renderRevision;
    manager.repaint();
    runFocusStep();
}

std::vector<DataGridRowPtr> LineItemGridTable::carryRows(const std::vector<std::string>& ids) {
    std::vector<DataGridRowPtr> rows;
    rows.reserve(ids.size());
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const LineItemTableRowData& data = settings_.rows[i];
        const auto kept = state_.rowIndex.find(ids[i]);
        if (kept == state_.rowIndex.end()) {
            rows.push_back(makeGridRow(data, ids[i]));
        } else {
            ++keptCount;
            DataGridRowPtr row = kept->second;
            refreshRow(*row, data);
            rows.push_back(std::move(row));
        }
    }
    // The ids are unique: when every one was kept and none went, the index already says it all.
    if (keptCount == ids.size() && keptCount == state_.rowIndex.size()) return rows;
    state_.rowIndex.clear();
    state_.rowIndex.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) state_.rowIndex.emplace(ids[i], rows[i]);
    return rows;
}

bool LineItemGridTable::sameRowsInPlace() const {
    const auto& kept = state_.stateManager->rows();
    if (kept.size() != settings_.rows.size()) return false;
    const std::string& suffix = dependencyHeaderSuffix();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const LineItemTableRowData& data = settings_.rows[i];
        const std::string& old = kept[i]->id;
        if (!data.item) return false;
        const std::string& id = data.item->id;
        // Compared without building the new id; a row id with a repeat's suffix never matches here.
        if (data.isDependencyHeader) {
            if (old.size() != id.size() + suffix.size() || old.compare(0, id.size(), id) != 0 ||
                old.compare(id.size(), suffix.size(), suffix) != 0)
                return false;
        } else if (old != id) {
            return false;
        }
    }
    return true;
}

void LineItemGridTable::refreshRow(DataGridRow& row, const LineItemTableRowData& data) {
    if (auto* carried = std::any_cast<LineItemGridRowData>(&row.data)) carried->row = data;
    else row.data = LineItemGridRowData{data};
    static const std::string noId;
    const std::string& itemId = data.item ? data.item->id : noId;
    auto holds = [&itemId](const auto& edits) { return !edits.empty() && edits.contains(itemId); };
    const bool held = holds(state_.pendingEdits) || holds(state_.inFlightEdits) || holds(state_.failedEdits);
    // Written in place, without change events or validation; one repaint follows.
    writeCells(data, settings_.showMarkup, row.cells,
               [&](const std::string& field) { return held && state_.heldBack(itemId, field); });
}

void LineItemGridTable::focusRowWhenPresent(const std::string& rowId) {
    state_.pendingFocusRowId = rowId;
    runFocusStep();
}

void LineItemGridTable::runFocusStep() {
    if (!state_.pendingFocusRowId || !state_.stateManager) return;
    const auto found = state_.rowIndex.find(*state_.pendingFocusRowId);
    if (found == state_.rowIndex.end()) return;
    const int index = state_.stateManager->rowIndexOf(*found->second);
    if (index < 0) return;
    state_.pendingFocusRowId.reset();
    engine::ui::DataGridStateManager* manager = state_.stateManager;
    focusWait_ = afterFrame([this, manager, row = found->second] {
        if (state_.stateManager != manager || !get_mapped()) return;
        const int now = manager->rowIndexOf(*row);
        if (now < 0) return;
        manager->setCurrentCell(now, 0);
        manager->startEditing();
    });
    if (state_.grid) state_.grid->body().queue_draw();
}

void LineItemGridTable::scrollToItem(const std::string& itemId) {
    if (!state_.stateManager || state_.stateManager->scrollPositionCount() == 0) return;
    const auto& rows = state_.stateManager->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LineItemTableRowData& data = lineItemRowDataOf(*rows[i]);
        if (data.isDependencyHeader || !data.item || data.item->id != itemId) continue;
        const double target = std::clamp(i * kRowHeight, 0.0, state_.stateManager->maxScrollExtent());
        state_.stateManager->animateTo(target, std::chrono::milliseconds(250));
        return;
    }
}

std::optional<std::uint32_t> LineItemGridTable::rowColor(const DataGridRow& row) const {
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    const LineItemTableRowData& data = lineItemRowDataOf(row);
    if (data.isDependencyHeader) return scheme.surfaceContainerHighest;
    const std::string id = data.item ? data.item->id : "";
    if (settings_.selectedIds.contains(id)) return scheme.primaryContainer;
    if (settings_.litIds.contains(id)) return vondi::alphaBlend(twinLitTint(scheme), scheme.surface);
    return scheme.surface;
}

// --- saving ---

namespace {

const std::set<std::string>& pricingFields() {
    static const std::set<std::string> fields = {"unit", "quantity", "unitPrice"};
    return fields;
}

bool pricedGroup(const vondi::LineItemPtr& item) { return item && !lineItemCostableChildren(*item).empty(); }

vondi::Json jsonOf(const DataGridValue& value) {
    if (const double* number = std::get_if<double>(&value)) return vondi::Json(*number);
    if (const std::string* text = std::get_if<std::string>(&value)) return vondi::Json(*text);
    return vondi::Json();
}

}  // namespace

double LineItemGridTable::storedMargin(double percent, bool showMarkup) {
    const double p = percent / 100;
    return showMarkup ? p / (1 + p) : p;
}

bool LineItemGridTable::editable() const { return !settings_.readOnly && settings_.onUpdate; }

void LineItemGridTable::onCellChanged(const engine::ui::DataGridCellChange& change) {
    const LineItemTableRowData& data = lineItemRowDataOf(*change.row);
    if (!data.item || data.isDependencyHeader || !editable()) return;
    const std::string& id = data.item->id;
    DataGridValue value = change.newValue;
    if (change.field != "name" && change.field != "unit") {
        const std::optional<double> number = readNumber(change.newValue, change.field != "margin");
        if (!number) return;
        value = change.field == "margin" ? storedMargin(*number, settings_.showMarkup) : *number;
    }
    // Held back until saved, so a list update does not overwrite what was typed.
    state_.pendingEdits[id][change.field] = std::move(value);
    state_.newestItems[id] = data.item;
    // A new edit takes the place of the retry: the failed values are not sent again.
    if (state_.failedEdits.erase(id)) ++state_.renderRevision;
    const bool slow = pricedGroup(data.item) && pricingFields().contains(change.field);
    state_.debounceTimers[id].start(slow ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(180),
                                    [this, id] { engine::unawaited(sendItem(id)); });
}

void LineItemGridTable::onBeforeCurrentCellChange(std::optional<engine::ui::DataGridCellPosition> from,
                                                  std::optional<engine::ui::DataGridCellPosition> to) {
    if (!from || !state_.stateManager) return;
    const auto& rows = state_.stateManager->rows();
    if (from->row < 0 || from->row >= static_cast<int>(rows.size())) return;
    const LineItemTableRowData& data = lineItemRowDataOf(*rows[from->row]);
    if (data.isDependencyHeader || !pricedGroup(data.item)) return;
    const auto& columns = state_.stateManager->columns();
    // Still entering the group's pricing.
    if (to && to->row == from->row && to->column >= 0 && to->column < static_cast<int>(columns.size()) &&
        pricingFields().contains(columns[to->column].field))
        return;
    const std::string id = data.item->id;
    const auto timer = state_.debounceTimers.find(id);
    if (timer == state_.debounceTimers.end() || !timer->second.isActive()) return;
    timer->second.cancel();
    leaveCellWaits_[id] = afterFrame([this, id] {
        if (get_mapped()) engine::unawaited(sendItem(id));
    });
    if (state_.grid) state_.grid->body().queue_draw();
}

vondi::LineItemPtr LineItemGridTable::presentItem(const std::string& itemId) const {
    for (const LineItemTableRowData& row : settings_.rows) {
        if (!row.isDependencyHeader && row.item && row.item->id == itemId) return row.item;
    }
    // Its row has left the grid (a collapsed group, a search): the newest object handed over.
    const auto newest = state_.newestItems.find(itemId);
    return newest == state_.newestItems.end() ? nullptr : newest->second;
}

void LineItemGridTable::rememberNewestItems() {
    if (state_.newestItems.empty()) return;
    for (const LineItemTableRowData& row : settings_.rows) {
        if (!row.item || row.isDependencyHeader) continue;
        const auto known = state_.newestItems.find(row.item->id);
        if (known != state_.newestItems.end()) known->second = row.item;
    }
}

void LineItemGridTable::forgetEdits(const std::string& itemId) {
    state_.pendingEdits.erase(itemId);
    state_.failedEdits.erase(itemId);
    state_.debounceTimers.erase(itemId);
    leaveCellWaits_.erase(itemId);
    // A save in flight runs on, but its failure leaves nothing to retry.
    if (state_.inFlightEdits.contains(itemId)) deletedWhileSaving_.insert(itemId);
    else state_.newestItems.erase(itemId);
}

engine::Future<void> LineItemGridTable::sendItem(const std::string& itemId) {
    const vondi::LineItemPtr item = presentItem(itemId);
    auto onUpdate = settings_.onUpdate;
    const bool shown = alive_ && *alive_;
    // One save per item: edits that arrive meanwhile go out when it ends.
    if (const auto saving = state_.inFlightSaves.find(itemId); saving != state_.inFlightSaves.end()) {
        engine::Future<void> ended = saving->second.future();
        auto pending = state_.pendingEdits.extract(itemId);
        // The grid is going: its end of that save no longer runs, so the edits
        // made meanwhile follow a save that went through from here, touching
        // nothing of the grid. After a failure (or an owner that dropped its
        // save) they are given up with the failed values.
        const auto work = saveWork_.find(itemId);
        if (!shown && pending && item && onUpdate && work != saveWork_.end()) {
            std::map<std::string, vondi::Json> changes;
            for (const auto& [field, value] : pending.mapped()) changes.emplace(field, jsonOf(value));
            work->second.onComplete([save = work->second, item, onUpdate, changes = std::move(changes)]() mutable {
                const bool saved = !save.hasError();
                save = {};
                if (!saved) return;
                engine::Future<void> next;
                try {
                    next = onUpdate(item, std::move(changes));
                } catch (...) {
                    next = engine::makeErrorFuture<void>(std::current_exception());
                }
                if (next.valid()) engine::outlivingTheCaller(next);
            });
        } else if (pending) {
            state_.pendingEdits.insert(std::move(pending));
        }
        return ended;
    }
    if (!item || !onUpdate) {
        state_.pendingEdits.erase(itemId);
        state_.failedEdits.erase(itemId);
        return engine::makeReadyFuture();
    }
    LineItemGridTableState::FieldValues edits;
    if (auto failed = state_.failedEdits.extract(itemId)) edits = std::move(failed.mapped());
    if (auto pending = state_.pendingEdits.extract(itemId)) {
        for (auto& [field, value] : pending.mapped()) edits[field] = std::move(value);
    }
    if (auto timer = state_.debounceTimers.find(itemId); timer != state_.debounceTimers.end()) timer->second.cancel();
    if (edits.empty()) return engine::makeReadyFuture();
    std::map<std::string, vondi::Json> changes;
    for (const auto& [field, value] : edits) changes.emplace(field, jsonOf(value));

    engine::Completer<void> ended;
    if (shown) {
        state_.inFlightEdits[itemId] = edits;
        state_.inFlightSaves[itemId] = ended;
        ++state_.renderRevision;
        if (state_.stateManager) state_.stateManager->repaint();
    }
    engine::Future<void> save;
    try {
        save = onUpdate(item, std::move(changes));
    } catch (...) {
        save = engine::makeErrorFuture<void>(std::current_exception());
    }
    if (!save.valid()) save = engine::makeReadyFuture();
    // The save is the owner's: it runs on in the application's scope, which
    // swallows the failure the owner has already reported.
    engine::outlivingTheCaller(save);
    if (shown) saveWork_[itemId] = save;
    std::weak_ptr<bool> alive = alive_;
    save.onComplete([this, alive, itemId, save, edits = std::move(edits), ended]() mutable {
        const bool failed = save.hasError();
        (void)save.error();
        save = {};
        ended.complete();
        const auto still = alive.lock();
        if (!still || !*still) return;
        state_.inFlightEdits.erase(itemId);
        state_.inFlightSaves.erase(itemId);
        saveWork_.erase(itemId);
        if (failed && !deletedWhileSaving_.erase(itemId)) {
            LineItemGridTableState::FieldValues& retry = state_.failedEdits[itemId];
            for (auto& [field, value] : edits) retry.emplace(field, std::move(value));
        }
        deletedWhileSaving_.erase(itemId);
        if (!state_.pendingEdits.contains(itemId) && !state_.failedEdits.contains(itemId))
            state_.newestItems.erase(itemId);
        if (get_mapped()) synchronizeRows();
        ++state_.renderRevision;
        if (state_.stateManager) state_.stateManager->repaint();
        if (state_.pendingEdits.contains(itemId)) engine::unawaited(sendItem(itemId));
    });
    return ended.future();
}

// --- leaving ---

void LineItemGridTable::installLeaveGuards() {
    const std::uint64_t pageId = engine::pageIdOf(*this);
    if (auto router = engine::routerOf(*this); router && pageId) {
        std::weak_ptr<engine::Router> weak = router;
        popGuard_ = router->addPopGuard(pageId, [this, weak, pageId] {
            return allowLeaving([this, weak, pageId] {
                popGuard_ = {};
                if (auto r = weak.lock()) r->popPage(pageId);
            });
        });
    }
    closeGuard_ = engine::ui::addWindowCloseGuard(*this, [this] {
        return allowLeaving([this] {
            closeGuard_ = {};
            if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->close();
        });
    });
}

bool LineItemGridTable::allowLeaving(std::function<void()> leave) {
    if (state_.allowPop || !editable()) return true;
    const bool editing = state_.stateManager && state_.stateManager->isEditing();
    if (!editing && state_.pendingEdits.empty() && state_.inFlightEdits.empty() && state_.failedEdits.empty())
        return true;
    // A second request while the run goes on does nothing.
    if (!state_.popInProgress) engine::unawaited(saveBeforeLeaving(std::move(leave)));
    return false;
}

engine::Future<void> LineItemGridTable::nextFrame() {
    // A hidden grid paints no frame to wait for.
    if (!get_mapped()) return engine::makeReadyFuture();
    engine::Completer<void> done;
    leaveFrameWait_ = afterFrame([done] { done.complete(); });
    if (state_.grid) state_.grid->body().queue_draw();
    else queue_draw();
    return done.future();
}

engine::Future<void> LineItemGridTable::saveBeforeLeaving(std::function<void()> leave) {
    if (state_.popInProgress) co_return;
    state_.popInProgress = true;
    if (state_.stateManager && state_.stateManager->isEditing()) state_.stateManager->stopEditing(true);
    co_await nextFrame();
    for (auto& [id, timer] : state_.debounceTimers) timer.cancel();
    while (!state_.pendingEdits.empty() || !state_.inFlightSaves.empty()) {
        std::vector<std::string> pending;
        for (const auto& [id, edits] : state_.pendingEdits) pending.push_back(id);
        for (const std::string& id : pending) co_await sendItem(id);
        std::vector<engine::Future<void>> saving;
        for (const auto& [id, ended] : state_.inFlightSaves) saving.push_back(ended.future());
        for (const auto& ended : saving) co_await ended;
    }
    state_.popInProgress = false;
    // Only reached while the grid exists; a hidden grid (a background page when the
    // window closes) still lets the close go on or says why it cannot.
    if (!state_.failedEdits.empty()) {
        BuildContextExtensions::showErrorToast(*this, "Save failed. Retry the line item update.");
        co_return;
    }
    state_.allowPop = true;
    co_await nextFrame();
    if (leave) leave();
}

// --- column widths ---

void LineItemGridTable::loadColumnWidths() {
    engine::Future<std::optional<std::string>> read;
    try {
        read = vondi::Preferences::instance()->getString(kColumnWidthsKey);
    } catch (...) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    read.onComplete([this, alive, read]() mutable {
        const std::exception_ptr error = read.error();
        std::optional<std::string> text = error ? std::nullopt : read.value();
        read = {};
        const auto still = alive.lock();
        if (!still || !*still || !text) return;
        for (auto& [field, width] : readLineItemColumnWidths(*text, state_.columns)) state_.columnWidths[field] = width;
        applyColumnWidths();
    });
}

void LineItemGridTable::applyColumnWidths() {
    engine::ui::DataGrid* grid = state_.grid;
    const bool loaded = grid && grid->loaded() && state_.stateManager;
    const std::vector<DataGridColumn>& columns = loaded ? state_.stateManager->columns() : state_.columns;
    // Each resize is captured at once, which would overwrite the widths still to apply.
    const std::map<std::string, double> targets = state_.columnWidths;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto width = targets.find(columns[i].field);
        if (width == targets.end() || width->second == columns[i].width) continue;
        const double target = width->second;
        if (loaded) {
            state_.stateManager->resizeColumn(static_cast<int>(i), target - columns[i].width);
        } else {
            state_.columns[i].width = target;
            if (grid) grid->setColumnWidth(static_cast<int>(i), target);
        }
    }
}

void LineItemGridTable::captureColumnWidths() {
    if (!state_.stateManager) return;
    bool changed = false;
    for (const DataGridColumn& column : state_.stateManager->columns()) {
        double& remembered = state_.columnWidths.try_emplace(column.field, -1).first->second;
        if (remembered == column.width) continue;
        remembered = column.width;
        changed = true;
    }
    if (!changed) return;
    widthSaveTimer_.start(std::chrono::milliseconds(300), [this] {
        vondi::Json widths = vondi::Json::object();
        for (const auto& [field, width] : state_.columnWidths) widths[field] = width;
        try {
            engine::outlivingTheCaller(vondi::Preferences::instance()->setString(kColumnWidthsKey, widths.dump()));
        } catch (...) {
        }
    });
}

// --- row menu, keys and paste ---

namespace {

// The error's own message: an ApiError's message, else its text.
std::string errorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        return api.message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
    }
    return "Unknown error";
}

}  // namespace

std::vector<engine::ui::DataGridMenuEntry> LineItemGridTable::rowMenu(const vondi::LineItemPtr& item) {
    std::vector<engine::ui::DataGridMenuEntry> entries;
    auto add = [&](const std::string& value, const std::string& label, std::function<void()> action) {
        // After the menu has closed: the callback may rebuild or drop the grid.
        entries.push_back({.name = "line_item_menu_" + value, .label = label,
                           .action = [this, action = std::move(action)] { later(action); }});
    };
    const bool writable = !settings_.readOnly;
    add("details", "Details", [this, item] {
        if (auto callback = settings_.onDetails) callback(item);
    });
    if (settings_.onEdit) add("edit", "Edit", [this, item] {
            if (auto callback = settings_.onEdit) callback(item);
        });
    if (settings_.onInsert && writable) {
        add("above", "Insert above", [this, item] { insert(item, false, false); });
        add("below", "Insert below", [this, item] { insert(item, true, false); });
        add("child", "Add child", [this, item] { insert(item, true, true); });
    }
    if (settings_.onMove && writable) {
        add("move_up", "Move up", [this, item] {
            if (auto callback = settings_.onMove) callback(item, false);
        });
        add("move_down", "Move down", [this, item] {
            if (auto callback = settings_.onMove) callback(item, true);
        });
    }
    if (settings_.onMoveToParent && writable) add("move_parent", "Move to parent", [this, item] {
            if (auto callback = settings_.onMoveToParent) callback(item);
        });
    if (settings_.onDelete && writable) add("delete", "Delete", [this, item] { deleteItem(item); });
    return entries;
}

void LineItemGridTable::insert(const vondi::LineItemPtr& item, bool below, bool child) {
    auto onInsert = settings_.onInsert;
    if (!onInsert || !item) return;
    engine::Future<vondi::LineItemPtr> created;
    try {
        created = onInsert(item, below, child);
    } catch (...) {
        created = engine::makeErrorFuture<vondi::LineItemPtr>(std::current_exception());
    }
    if (!created.valid()) return;
    engine::outlivingTheCaller(created);
    std::weak_ptr<bool> alive = alive_;
    created.onComplete([this, alive, created]() mutable {
        const std::exception_ptr error = created.error();
        vondi::LineItemPtr made = error ? nullptr : created.value();
        created = {};
        const auto still = alive.lock();
        if (!still || !*still || !get_mapped()) return;
        if (error) {
            BuildContextExtensions::showErrorToast(*this, "Failed to insert line item: " + errorText(error));
            return;
        }
        if (made) focusRowWhenPresent(made->id);
    });
}

void LineItemGridTable::deleteItem(const vondi::LineItemPtr& item) {
    auto onDelete = settings_.onDelete;
    if (!onDelete || !item) return;
    // Asked for its deletion: what was typed into it is given up.
    forgetEdits(item->id);
    onDelete(item);
}

vondi::LineItemPtr LineItemGridTable::currentKeyItem() const {
    if (settings_.readOnly || !state_.stateManager) return nullptr;
    const auto cell = state_.stateManager->currentCell();
    const auto& rows = state_.stateManager->rows();
    if (!cell || cell->row < 0 || cell->row >= static_cast<int>(rows.size())) return nullptr;
    const LineItemTableRowData& data = lineItemRowDataOf(*rows[cell->row]);
    return data.isDependencyHeader ? nullptr : data.item;
}

std::vector<engine::ui::DataGridShortcut> LineItemGridTable::shortcuts() {
    const auto control = Gdk::CONTROL_MASK;
    const auto controlShift = Gdk::CONTROL_MASK | Gdk::SHIFT_MASK;
    auto insertBelow = [this] {
        vondi::LineItemPtr item = settings_.onInsert ? currentKeyItem() : nullptr;
        if (!item) return false;
        insert(item, true, false);
        return true;
    };
    auto remove = [this] {
        vondi::LineItemPtr item = settings_.onDelete ? currentKeyItem() : nullptr;
        if (!item) return false;
        later([this, item] { deleteItem(item); });
        return true;
    };
    auto paste = [this] {
        pasteFromKeyboard();
        return true;
    };
    // With Shift held most layouts give "plus" for the "=" key; the grid matches the
    // Meta modifier as Control, and Super is the other Cmd.
    return {{GDK_KEY_plus, controlShift, insertBelow},
            {GDK_KEY_equal, controlShift, insertBelow},
            {GDK_KEY_minus, control, remove},
            {GDK_KEY_v, control, paste},
            {GDK_KEY_v, Gdk::SUPER_MASK, paste}};
}

void LineItemGridTable::pasteFromKeyboard() {
    if (!editable() || !state_.stateManager) return;
    const auto cell = state_.stateManager->currentCell();
    if (!cell || cell->row < 0 || cell->column < 0) return;
    engine::Future<std::optional<std::string>> read;
    try {
        read = clipboard::getText();
    } catch (...) {
        read = engine::makeErrorFuture<std::optional<std::string>>(std::current_exception());
    }
    std::weak_ptr<bool> alive = alive_;
    read.onComplete([this, alive, read]() mutable {
        const std::exception_ptr error = read.error();
        std::optional<std::string> text = error ? std::nullopt : read.value();
        read = {};
        if (error) {
            std::string code;
            try {
                std::rethrow_exception(error);
            } catch (const engine::PlatformException& platform) {
                code = platform.code();
            } catch (const std::exception& other) {
                code = other.what();
            } catch (...) {
            }
            g_message("Clipboard paste unavailable: %s", code.c_str());
            return;
        }
        const auto still = alive.lock();
        if (!still || !*still || !text || text->empty()) return;
        applyPaste(*text);
    });
}

void LineItemGridTable::applyPaste(const std::string& text) {
    if (!editable() || !state_.stateManager) return;
    engine::ui::DataGridStateManager& manager = *state_.stateManager;
    const auto cell = manager.currentCell();
    const auto& rows = manager.rows();
    if (!cell || cell->row < 0 || cell->row >= static_cast<int>(rows.size())) return;
    std::vector<std::string> fields;
    for (const DataGridColumn& column : manager.columns()) fields.push_back(column.field);
    LineItemGridPastePlan plan = planLineItemGridPaste(text, fields, cell->column,
                                                       static_cast<int>(rows.size()) - cell->row, settings_.showMarkup);
    if (!plan.error && !plan.newRows.empty() && !settings_.onPasteRows) plan.error = "Row creation is unavailable here";
    if (plan.error) {
        BuildContextExtensions::showErrorToast(*this, "Paste failed: " + *plan.error);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    if (!plan.existingLines.empty()) {
        pasting_ = true;
        pasteRefused_ = false;
        if (manager.isEditing()) manager.stopEditing(true);
        manager.pasteBlock(plan.existingLines);
        if (alive.expired()) return;
        pasting_ = false;
    }
    if (plan.newRows.empty()) return;
    vondi::LineItemPtr anchor;
    for (auto row = settings_.rows.rbegin(); row != settings_.rows.rend() && !anchor; ++row) {
        if (!row->isDependencyHeader) anchor = row->item;
    }
    if (!anchor) return;
    auto onPasteRows = settings_.onPasteRows;
    engine::Future<void> made;
    try {
        made = onPasteRows(anchor, std::move(plan.newRows));
    } catch (...) {
        made = engine::makeErrorFuture<void>(std::current_exception());
    }
    if (!made.valid()) return;
    engine::outlivingTheCaller(made);
    made.onComplete([this, alive, made]() mutable {
        const std::exception_ptr error = made.error();
        made = {};
        const auto still = alive.lock();
        if (!error || !still || !*still || !get_mapped()) return;
        BuildContextExtensions::showErrorToast(*this, "Paste failed: " + errorText(error));
    });
}

// --- cells ---

void LineItemGridTable::renderPlain(DataGridCellPaint& paint) {
    const DataGridValue& value = *paint.value;
    if (const double* number = std::get_if<double>(&value)) {
        paint.text(engine::ui::formatDataGridNumber(paint.column->pattern, *number), paint.rect.x + 8,
                   paint.rect.width - 16, DataGridCellPaint::Align::end);
    } else {
        paint.text(paint.valueText(), paint.rect.x + 8, paint.rect.width - 16);
    }
}

void LineItemGridTable::renderName(DataGridCellPaint& paint) {
    const LineItemTableRowData& data = lineItemRowDataOf(*paint.row);
    const DataGridRect& cell = paint.rect;
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    double x = cell.x + 8;
    const double right = cell.x + cell.width - 8;
    if (data.isDependencyHeader || !data.item) {
        paint.text(paint.valueText(), x, right - x, DataGridCellPaint::Align::start, std::nullopt, 600);
        return;
    }
    const std::string& id = data.item->id;
    cairo_t* cr = paint.cr;
    if (settings_.litIds.contains(id)) {
        const DataGridRect bar{x, cell.y + 8, 3, cell.height - 16};
        if (cr) {
            engine::ui::setDataGridSource(cr, scheme.tertiary);
            cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
            cairo_fill(cr);
        }
        paint.addZone({.name = "line_item_lit_bar_" + id, .rect = bar, .accessibleLabel = "Highlighted in the model"});
        x += 3 + 6;
    }
    if (!settings_.readOnly && settings_.dragHandleFor && settings_.dragHandleFor(data)) {
        const DataGridRect handle{x, cell.y + (cell.height - 24) / 2, 16, 24};
        paintIcon(cr, "drag_indicator", 16, scheme.onSurfaceVariant, handle);
        paint.addZone({.name = "line_item_drag_handle_" + id, .rect = handle, .tooltip = "Drag to move",
                       .accessibleLabel = "Drag to move", .dragHandle = true});
        x += 16 + 4;
    }
    x += data.depth * kIndent;
    if (data.onSelectionChanged) {
        const DataGridRect box{x, cell.y + (cell.height - 18) / 2, 18, 18};
        const std::optional<bool> value = data.selection;
        if (cr) {
            const bool filled = !value || *value;
            engine::ui::setDataGridSource(cr, filled ? scheme.primary : scheme.onSurfaceVariant);
            cairo_set_line_width(cr, 2);
            cairo_rectangle(cr, box.x + 2, box.y + 2, 14, 14);
            if (filled) cairo_fill(cr);
            else cairo_stroke(cr);
            if (filled) {
                engine::ui::setDataGridSource(cr, scheme.onPrimary);
                if (!value) {
                    cairo_rectangle(cr, box.x + 5, box.y + 8, 8, 2);
                    cairo_fill(cr);
                } else {
                    cairo_move_to(cr, box.x + 5, box.y + 9);
                    cairo_line_to(cr, box.x + 8, box.y + 12);
                    cairo_line_to(cr, box.x + 13, box.y + 6);
                    cairo_stroke(cr);
                }
            }
        }
        // Tri-state cycles as a tri-state checkbox does: off, on, partial.
        std::optional<bool> next;
        if (data.selectionTristate) next = !value ? std::optional<bool>(false) : *value ? std::nullopt : std::optional<bool>(true);
        else next = !value.value_or(false);
        auto callback = data.onSelectionChanged;
        paint.addZone({.name = "line_item_select_" + id,
                       .rect = box,
                       .accessibleLabel = !value ? "Partly selected" : *value ? "Selected" : "Not selected",
                       .action = [callback, next] { callback(next); }});
        x += 18 + 6;
    }
    if (hasChildrenOrDependencies(*data.item)) {
        const DataGridRect button{x, cell.y + (cell.height - 24) / 2, 24, 24};
        paintIcon(cr, data.isExpanded ? "expand_more" : "chevron_right", 16, scheme.onSurfaceVariant, button);
        const std::string tip = data.isExpanded ? "Collapse" : "Expand";
        paint.addZone({.name = "line_item_expand_" + id,
                       .rect = button,
                       .tooltip = tip,
                       .accessibleLabel = tip,
                       .action = [this, id] {
                           later([this, id] {
                               if (auto callback = settings_.onToggleExpanded) callback(id);
                           });
                       }});
        x += 24 + 4;
    }
    double textRight = right;
    if (data.reviewAction) {
        const DataGridRect review{right - 24, cell.y + (cell.height - 24) / 2, 24, 24};
        const bool approved = data.reviewAction->state == "approved";
        paintIcon(cr, approved ? "check_circle" : data.reviewAction->icon, 18,
                  approved ? scheme.primary : scheme.onSurfaceVariant, review);
        auto action = data.reviewAction->action;
        paint.addZone({.name = "line_item_review_" + id,
                       .rect = review,
                       .tooltip = data.reviewAction->tooltip,
                       .accessibleLabel = data.reviewAction->tooltip,
                       .action = [this, action] { later(action); }});
        textRight = review.x - 4;
    }
    paint.text(paint.valueText(), x, textRight - x);
}

void LineItemGridTable::renderQuantity(DataGridCellPaint& paint) {
    const LineItemTableRowData& data = lineItemRowDataOf(*paint.row);
    const DataGridRect& cell = paint.rect;
    if (!data.isDependencyHeader && data.item && data.item->lastChange) {
        const vondi::LineItemLastChange& change = *data.item->lastChange;
        if (!change.seen && change.before && change.after && *change.before != *change.after) {
            const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
            PillSpec pill;
            pill.fill = vondi::withOpacity(scheme.tertiaryContainer, 0.5);
            pill.radius = 4;
            pill.paddingX = 4;
            pill.fontSize = 11;
            pill.runs = {{engine::ui::formatDataGridNumber(kQuantityPattern, *change.before) + " → " +
                              engine::ui::formatDataGridNumber(kQuantityPattern, *change.after),
                          scheme.tertiary, 700}};
            // Scaled down, never cut, when the cell is narrower than the badge.
            const PillSize size = measurePill(pill);
            const double scale = std::min(1.0, (cell.width - 8) / std::max(1.0, size.width));
            const DataGridRect badge{cell.x + cell.width - 4 - size.width * scale,
                                     cell.y + (cell.height - size.height * scale) / 2, size.width * scale,
                                     size.height * scale};
            if (cairo_t* cr = paint.cr) {
                cairo_save(cr);
                cairo_translate(cr, badge.x, badge.y);
                cairo_scale(cr, scale, scale);
                paintPill(cr, pill, 0, 0);
                cairo_restore(cr);
            }
            if (paint.paintedText) {
                if (!paint.paintedText->empty()) paint.paintedText->push_back(' ');
                paint.paintedText->append(pill.text());
            }
            paint.addZone({.name = "line_item_changed_" + data.item->id,
                           .rect = badge,
                           .tooltip = "Changed since you looked",
                           .accessibleLabel = pill.text() + ", changed since you looked"});
            return;
        }
    }
    if (const double* number = std::get_if<double>(paint.value)) {
        paint.text(engine::ui::formatDataGridNumber(kQuantityPattern, *number), cell.x + 8, cell.width - 16,
                   DataGridCellPaint::Align::end);
    }
}

void LineItemGridTable::renderSources(DataGridCellPaint& paint) {
    const LineItemTableRowData& data = lineItemRowDataOf(*paint.row);
    if (data.isDependencyHeader || !data.item) return;
    const DataGridRect& cell = paint.rect;
    const double* count = std::get_if<double>(paint.value);
    if (!count || *count <= 0) return;
    const DataGridRect button{cell.x + (cell.width - 40) / 2, cell.y + (cell.height - 28) / 2, 40, 28};
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    if (cairo_t* cr = paint.cr) {
        const double r = button.height / 2;
        cairo_new_sub_path(cr);
        cairo_arc(cr, button.x + button.width - r, button.y + r, r, -M_PI / 2, M_PI / 2);
        cairo_arc(cr, button.x + r, button.y + r, r, M_PI / 2, 3 * M_PI / 2);
        cairo_close_path(cr);
        engine::ui::setDataGridSource(cr, vondi::withOpacity(scheme.primary, 0.12));
        cairo_fill(cr);
    }
    paint.text(engine::ui::formatDataGridNumber(paint.column->pattern, *count), button.x, button.width,
               DataGridCellPaint::Align::center, scheme.primary, 600);
    // The entries are built only when a zone is asked for, from the item as it is now.
    std::vector<engine::ui::DataGridMenuEntry> entries;
    if (paint.zones) {
        const DisplayedCitations citations = lineItemCitationsForDisplay(*data.item);
        for (std::size_t i = 0; i < citations.size(); ++i) {
            // The chosen citation is made on selection, from the item held as it was painted.
            entries.push_back({.name = "line_item_citation_" + std::to_string(i),
                               .label = citations.label(i),
                               .action = [this, item = data.item, i] {
                                   if (auto callback = settings_.onCitationSelected) {
                                       callback(lineItemCitationsForDisplay(*item).citation(i));
                                   }
                               }});
        }
    }
    paint.addZone({.name = "line_item_sources_" + data.item->id,
                   .rect = button,
                   .tooltip = "Show citations and measurements",
                   .accessibleLabel = "Show citations and measurements",
                   .menu = std::move(entries)});
}

void LineItemGridTable::renderActions(DataGridCellPaint& paint) {
    const LineItemTableRowData& data = lineItemRowDataOf(*paint.row);
    if (data.isDependencyHeader || !data.item) return;
    const DataGridRect& cell = paint.rect;
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string& id = data.item->id;
    double x = cell.x + cell.width - 8 - 28;
    const DataGridRect menu{x, cell.y + (cell.height - 28) / 2, 28, 28};
    paintIcon(paint.cr, "more_vert", 18, scheme.onSurfaceVariant, menu);
    std::vector<engine::ui::DataGridMenuEntry> entries;
    if (paint.zones) entries = rowMenu(data.item);
    paint.addZone({.name = "line_item_actions_" + id,
                   .rect = menu,
                   .tooltip = "Line item actions",
                   .accessibleLabel = "Line item actions",
                   .menu = std::move(entries)});
    if (state_.failedEdits.contains(id)) {
        x -= 28;
        const DataGridRect retry{x, cell.y + (cell.height - 28) / 2, 28, 28};
        paintIcon(paint.cr, "refresh", 18, scheme.error, retry);
        paint.addZone({.name = "line_item_retry_" + id, .rect = retry, .tooltip = "Retry update",
                       .accessibleLabel = "Retry update", .action = [this, id] {
                           later([this, id] { engine::unawaited(sendItem(id)); });
                       }});
    }
    if (state_.inFlightEdits.contains(id)) {
        x -= 24;
        const DataGridRect ring{x, cell.y + (cell.height - 16) / 2, 16, 16};
        if (paint.cr) {
            const double start = std::fmod(paint.time * 2 * M_PI, 2 * M_PI);
            engine::ui::setDataGridSource(paint.cr, scheme.primary);
            cairo_set_line_width(paint.cr, 2);
            cairo_new_sub_path(paint.cr);
            cairo_arc(paint.cr, ring.x + 8, ring.y + 8, 7, start, start + M_PI * 1.5);
            cairo_stroke(paint.cr);
        }
        paint.addZone({.name = "line_item_progress_" + id, .rect = ring, .accessibleLabel = "Saving",
                       .animated = true});
    }
}

}  // namespace quillory
