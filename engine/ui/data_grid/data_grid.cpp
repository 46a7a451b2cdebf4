#include "engine/ui/data_grid/data_grid.h"

#include "engine/async/clock.h"
#include "engine/ui/wheel_delta.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <sstream>


// The body's accessible object: a table with the grid's row and column
// counts and column titles.
extern "C" {
typedef struct {
    GtkWidgetAccessible parent;
} EngineDataGridAccessible;
typedef struct {
    GtkWidgetAccessibleClass parent_class;
} EngineDataGridAccessibleClass;
static void engine_data_grid_accessible_table_init(AtkTableIface* iface);
G_DEFINE_TYPE_WITH_CODE(EngineDataGridAccessible, engine_data_grid_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, engine_data_grid_accessible_table_init))
static void engine_data_grid_accessible_init(EngineDataGridAccessible*) {}
static void engine_data_grid_accessible_initialize(AtkObject* object, gpointer data) {
    ATK_OBJECT_CLASS(engine_data_grid_accessible_parent_class)->initialize(object, data);
    atk_object_set_role(object, ATK_ROLE_TABLE);
}
static void engine_data_grid_accessible_class_init(EngineDataGridAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->initialize = engine_data_grid_accessible_initialize;
}
}

namespace {

const char* kGridKey = "engine-data-grid";

engine::ui::DataGrid* gridOfAccessible(AtkTable* table) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(table));
    return widget ? static_cast<engine::ui::DataGrid*>(g_object_get_data(G_OBJECT(widget), kGridKey)) : nullptr;
}

gint accessibleRows(AtkTable* table) {
    auto* grid = gridOfAccessible(table);
    return grid ? static_cast<gint>(grid->stateManager().rows().size()) : 0;
}

gint accessibleColumns(AtkTable* table) {
    auto* grid = gridOfAccessible(table);
    return grid ? static_cast<gint>(grid->columns().size()) : 0;
}

const gchar* accessibleColumnTitle(AtkTable* table, gint column) {
    auto* grid = gridOfAccessible(table);
    if (!grid || column < 0 || column >= static_cast<gint>(grid->columns().size())) return nullptr;
    return grid->columns()[column].title.c_str();
}

}  // namespace

extern "C" {
static void engine_data_grid_accessible_table_init(AtkTableIface* iface) {
    iface->get_n_rows = accessibleRows;
    iface->get_n_columns = accessibleColumns;
    iface->get_column_description = accessibleColumnTitle;
}
}

namespace engine::ui {

detail::DataGridBody::DataGridBody() : Glib::ObjectBase("EngineDataGridBody") {
    // The class is this type's own, so the table accessible reaches no other drawing area.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), engine_data_grid_accessible_get_type());
}

namespace {

const char* kRowTarget = "application/x-data-grid-row";

double secondsNow() {
    return std::chrono::duration<double>(Clock::current().monotonicNow()).count();
}

bool controlHeld(guint state) { return (state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0; }

}  // namespace

// --- state manager ---

std::optional<DataGridCellPosition> DataGridStateManager::currentCell() const { return grid_.current_; }

void DataGridStateManager::setCurrentCell(int row, int column) {
    if (grid_.rows_.empty() || grid_.config_.columns.empty()) return;
    const int r = std::clamp(row, 0, static_cast<int>(grid_.rows_.size()) - 1);
    const int c = std::clamp(column, 0, static_cast<int>(grid_.config_.columns.size()) - 1);
    grid_.setCurrent(DataGridCellPosition{r, c}, false);
}

bool DataGridStateManager::isEditing() const { return grid_.editing_; }

bool DataGridStateManager::startEditing(std::optional<std::string> initial) {
    DataGrid& g = grid_;
    if (!g.current_ || g.editing_) return g.editing_;
    const auto [row, column] = *g.current_;
    if (g.cellReadOnly(row, column)) return false;
    g.ensureVisible(*g.current_);
    g.editing_ = true;
    const std::string text = initial ? *initial : dataGridValueText(g.rows_[row]->cell(g.config_.columns[column].field));
    g.editor_.set_text(text);
    g.editor_.show();
    g.editor_.grab_focus();
    g.editor_.set_position(-1);
    g.editor_.select_region(initial ? -1 : 0, -1);
    g.queue_resize();
    g.notifyListeners();
    return true;
}

void DataGridStateManager::stopEditing(bool commit) {
    DataGrid& g = grid_;
    if (!g.editing_ || g.committing_) return;
    g.committing_ = true;
    const std::string text = g.editor_.get_text();
    std::weak_ptr<bool> alive = g.alive_;
    if (commit && g.current_) g.commitText(g.current_->row, g.current_->column, text);
    if (alive.expired()) return;
    g.editing_ = false;
    g.committing_ = false;
    g.editor_.hide();
    if (g.get_mapped()) g.area_.grab_focus();
    g.area_.queue_draw();
    g.notifyListeners();
}

const std::vector<DataGridRowPtr>& DataGridStateManager::rows() const { return grid_.rows_; }
const std::vector<DataGridColumn>& DataGridStateManager::columns() const { return grid_.config_.columns; }

int DataGridStateManager::rowIndexOf(const DataGridRow& row) const {
    for (std::size_t i = 0; i < grid_.rows_.size(); ++i) {
        if (grid_.rows_[i].get() == &row) return static_cast<int>(i);
    }
    return -1;
}

void DataGridStateManager::replaceAllRows(std::vector<DataGridRowPtr> rows, bool notify) {
    DataGrid& g = grid_;
    g.rows_ = std::move(rows);
    if (g.current_ && g.current_->row >= static_cast<int>(g.rows_.size())) {
        if (g.editing_) {
            g.editing_ = false;
            g.editor_.hide();
        }
        g.current_.reset();
    }
    const int last = std::max(0, static_cast<int>(g.rows_.size()) - 1);
    g.anchor_.row = std::min(g.anchor_.row, last);
    g.extent_.row = std::min(g.extent_.row, last);
    g.updateAdjustments();
    g.area_.queue_draw();
    if (notify) g.notifyListeners();
}

void DataGridStateManager::updateCellValue(int row, const std::string& field, DataGridValue value) {
    if (row < 0 || row >= static_cast<int>(grid_.rows_.size())) return;
    grid_.rows_[row]->cells[field] = std::move(value);
    grid_.area_.queue_draw();
}

void DataGridStateManager::resizeColumn(int column, double delta) {
    if (column < 0 || column >= static_cast<int>(grid_.config_.columns.size())) return;
    DataGridColumn& col = grid_.config_.columns[column];
    grid_.setColumnWidth(column, col.width + delta);
}

void DataGridStateManager::pasteBlock(const std::vector<std::vector<std::string>>& texts) {
    DataGrid& g = grid_;
    if (!g.current_) return;
    std::weak_ptr<bool> alive = g.alive_;
    const auto start = *g.current_;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        const int row = start.row + static_cast<int>(r);
        if (row >= static_cast<int>(g.rows_.size())) break;
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            const int column = start.column + static_cast<int>(c);
            if (column >= static_cast<int>(g.config_.columns.size())) break;
            g.commitText(row, column, texts[r][c]);
            if (alive.expired()) return;
        }
    }
}

namespace {

// Registers listener in listeners until the subscription ends (or the grid goes first).
template <typename F>
Subscription registerIn(std::map<int, F>& listeners, int id, F listener, std::weak_ptr<bool> alive) {
    listeners[id] = std::move(listener);
    return Subscription([alive = std::move(alive), map = &listeners, id] {
        if (!alive.expired()) map->erase(id);
    });
}

}  // namespace

Subscription DataGridStateManager::addListener(std::function<void()> listener) {
    return registerIn(grid_.listeners_, grid_.nextListener_++, std::move(listener), grid_.alive_);
}

void DataGridStateManager::repaint() { grid_.area_.queue_draw(); }

double DataGridStateManager::scrollOffset() const { return grid_.vadj_->get_value(); }

double DataGridStateManager::maxScrollExtent() const {
    return std::max(0.0, grid_.vadj_->get_upper() - grid_.vadj_->get_page_size());
}

void DataGridStateManager::jumpTo(double offset) {
    grid_.animation_.reset();
    grid_.vadj_->set_value(std::clamp(offset, 0.0, maxScrollExtent()));
}

void DataGridStateManager::animateTo(double offset, std::chrono::milliseconds duration) {
    DataGrid& g = grid_;
    const double from = scrollOffset();
    const double to = std::clamp(offset, 0.0, maxScrollExtent());
    // Whole steps of about 16 ms, so the last one lands at the end of the duration.
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(std::max(duration, std::chrono::milliseconds(1)));
    const int steps = std::max<int>(1, static_cast<int>(std::ceil(total.count() / 16000.0)));
    g.animation_ = std::make_unique<PeriodicTimer>(total / steps, [&g, from, to, steps](int tick) {
        const double t = std::min(1.0, static_cast<double>(tick) / steps);
        // Ease in and out (cubic).
        const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        g.vadj_->set_value(t >= 1 ? to : from + (to - from) * eased);
        if (t >= 1) g.animation_.reset();
    });
}

Subscription DataGridStateManager::addScrollListener(std::function<void(double)> listener) {
    return registerIn(grid_.scrollListeners_, grid_.nextListener_++, std::move(listener), grid_.alive_);
}

int DataGridStateManager::scrollPositionCount() const { return grid_.get_realized() ? 1 : 0; }

// --- the widget ---

DataGrid::DataGrid(Ref ref, DataGridConfig config, std::vector<DataGridRowPtr> rows)
    : View(std::move(ref)),
      config_(std::move(config)),
      rows_(std::move(rows)),
      state_(*this),
      vadj_(Gtk::Adjustment::create(0, 0, 0, 44, 400, 0)),
      hadj_(Gtk::Adjustment::create(0, 0, 0, 40, 400, 0)),
      vbar_(vadj_, Gtk::ORIENTATION_VERTICAL),
      hbar_(hadj_, Gtk::ORIENTATION_HORIZONTAL) {
    buildWidgets();
}

DataGrid::~DataGrid() {
    *alive_ = false;
    animation_.reset();
    ticker_.reset();
    closeMenu();
}

void DataGrid::buildWidgets() {
    set_name(config_.name);
    g_object_set_data(G_OBJECT(area_.gobj()), kGridKey, this);
    area_.set_name(config_.name + "_body");
    area_.set_can_focus(true);
    area_.set_hexpand(true);
    area_.set_vexpand(true);
    area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::LEAVE_NOTIFY_MASK);
    area_.set_has_tooltip(true);
    area_.signal_draw().connect(sigc::mem_fun(*this, &DataGrid::onDraw));
    area_.signal_key_press_event().connect(sigc::mem_fun(*this, &DataGrid::onKey), false);
    area_.signal_button_press_event().connect(sigc::mem_fun(*this, &DataGrid::onButtonPress));
    area_.signal_button_release_event().connect(sigc::mem_fun(*this, &DataGrid::onButtonRelease));
    area_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &DataGrid::onMotion));
    area_.signal_scroll_event().connect(sigc::mem_fun(*this, &DataGrid::onScroll));
    area_.signal_query_tooltip().connect(sigc::mem_fun(*this, &DataGrid::onQueryTooltip));
    area_.signal_leave_notify_event().connect([this](GdkEventCrossing*) {
        if (!hovered_.empty()) {
            hovered_.clear();
            area_.queue_draw();
        }
        return false;
    });
    area_.signal_size_allocate().connect([this](Gtk::Allocation&) { updateAdjustments(); });
    vadj_->signal_value_changed().connect([this] {
        area_.queue_draw();
        if (editing_) queue_resize();
        const double offset = vadj_->get_value();
        auto listeners = scrollListeners_;
        for (auto& [id, listener] : listeners) listener(offset);
    });
    hadj_->signal_value_changed().connect([this] {
        area_.queue_draw();
        if (editing_) queue_resize();
    });

    if (config_.rowDragSource || config_.onRowDrop) {
        area_.drag_dest_set({Gtk::TargetEntry(kRowTarget, Gtk::TARGET_SAME_APP)}, Gtk::DestDefaults(0),
                            Gdk::ACTION_MOVE);
        area_.signal_drag_data_get().connect(
            [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
                data.set(kRowTarget, draggedRowId_);
            });
        auto dropAt = [this](int, int y) -> std::pair<int, DataGridDropPosition> {
            const auto target = dropTargetAt(y);
            return target ? *target : std::pair{-1, DataGridDropPosition::inside};
        };
        area_.signal_drag_motion().connect(
            [this, dropAt](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
                const auto [row, position] = dropAt(x, y);
                const bool allowed = row >= 0 && (!config_.rowDropAllowed ||
                                                  config_.rowDropAllowed(draggedRowId_, *rows_[row], position));
                context->drag_status(allowed ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
                return allowed;
            });
        area_.signal_drag_drop().connect([this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            area_.drag_get_data(context, kRowTarget, time);
            return true;
        });
        area_.signal_drag_data_received().connect([this, dropAt](const Glib::RefPtr<Gdk::DragContext>& context, int x,
                                                                 int y, const Gtk::SelectionData& data, guint,
                                                                 guint time) {
            const auto [row, position] = dropAt(x, y);
            const std::string dragged = data.get_data_as_string();
            const bool ok = row >= 0 && !dragged.empty() && config_.onRowDrop;
            context->drag_finish(ok, false, time);
            if (!ok) return;
            const DataGridRowPtr target = rows_[row];
            runLater([this, dragged, target, position] { config_.onRowDrop(dragged, *target, position); });
        });
    }

    editor_.set_name(config_.name + "_editor");
    editor_.set_has_frame(false);
    editor_.set_no_show_all(true);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("entry { padding: 0; margin: 0; border: none; min-height: 0; box-shadow: none; font-size: 13px; }");
    editor_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    editor_.signal_key_press_event().connect(sigc::mem_fun(*this, &DataGrid::onEditorKey), false);
    editor_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        if (editing_ && !committing_) runLater([this] { if (editing_ && !editor_.has_focus()) state_.stopEditing(true); });
        return false;
    });

    layout_.attach(area_, 0, 0);
    layout_.attach(vbar_, 1, 0);
    layout_.attach(hbar_, 0, 1);
    add(layout_);
    add_overlay(editor_);
    signal_get_child_position().connect(sigc::mem_fun(*this, &DataGrid::onChildPosition), false);
    layout_.show_all();

    auto* accessible = area_.get_accessible().operator->();
    if (accessible) {
        atk_object_set_role(accessible->gobj(), ATK_ROLE_TABLE);
        accessible->set_name(config_.name);
    }
}

void DataGrid::onMount() {
    activeChanged_ = scopes().onActiveChanged([this](bool shown) {
        if (shown) area_.queue_draw();
        else updateTicker(false);
    });
    loaded_ = true;
    updateAdjustments();
    if (config_.onLoaded) config_.onLoaded(*this);
}

std::optional<std::pair<int, DataGridDropPosition>> DataGrid::dropTargetAt(double y) const {
    const int row = rowAtY(y);
    if (row < 0) return std::nullopt;
    const double within = (y - config_.headerHeight + vadj_->get_value()) - row * config_.rowHeight;
    const auto position = within < config_.rowHeight / 4       ? DataGridDropPosition::above
                          : within > config_.rowHeight * 3 / 4 ? DataGridDropPosition::below
                                                               : DataGridDropPosition::inside;
    return std::pair{row, position};
}

void DataGrid::setColumnWidth(int column, double width) {
    if (column < 0 || column >= static_cast<int>(config_.columns.size())) return;
    DataGridColumn& col = config_.columns[column];
    col.width = std::max(col.minWidth, width);
    updateAdjustments();
    area_.queue_draw();
    if (editing_) queue_resize();
    notifyListeners();
}

void DataGrid::updateAdjustments() {
    const double bodyHeight = std::max(0.0, area_.get_allocated_height() - config_.headerHeight);
    const double contentHeight = rows_.size() * config_.rowHeight;
    vadj_->configure(std::min(vadj_->get_value(), std::max(0.0, contentHeight - bodyHeight)), 0, contentHeight,
                     config_.rowHeight, std::max(config_.rowHeight, bodyHeight - config_.rowHeight), bodyHeight);
    double width = 0;
    for (const auto& column : config_.columns) width += column.width;
    const double viewWidth = area_.get_allocated_width();
    hadj_->configure(std::min(hadj_->get_value(), std::max(0.0, width - viewWidth)), 0, width, 40, viewWidth * 0.9,
                     viewWidth);
}

const DataGridValue& DataGrid::cellValue(int row, const std::string& field) const {
    static const DataGridValue none;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return none;
    return rows_[row]->cell(field);
}

bool DataGrid::cellReadOnly(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
        column >= static_cast<int>(config_.columns.size()))
        return true;
    const DataGridColumn& col = config_.columns[column];
    return col.readOnly || (config_.cellReadOnly && config_.cellReadOnly(*rows_[row], col));
}

double DataGrid::columnLeft(int column) const {
    double x = 0;
    for (int i = 0; i < column && i < static_cast<int>(config_.columns.size()); ++i) x += config_.columns[i].width;
    return x;
}

DataGridRect DataGrid::cellRect(int row, int column) const {
    return {columnLeft(column) - hadj_->get_value(),
            config_.headerHeight + row * config_.rowHeight - vadj_->get_value(), config_.columns[column].width,
            config_.rowHeight};
}

int DataGrid::rowAtY(double y) const {
    if (y < config_.headerHeight) return -1;
    const int row = static_cast<int>(std::floor((y - config_.headerHeight + vadj_->get_value()) / config_.rowHeight));
    return row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

int DataGrid::columnAtX(double x) const {
    double left = -hadj_->get_value();
    for (int i = 0; i < static_cast<int>(config_.columns.size()); ++i) {
        if (x >= left && x < left + config_.columns[i].width) return i;
        left += config_.columns[i].width;
    }
    return -1;
}

int DataGrid::resizeEdgeAt(double x, double y) const {
    if (y < 0 || y >= config_.headerHeight) return -1;
    double right = -hadj_->get_value();
    for (int i = 0; i < static_cast<int>(config_.columns.size()); ++i) {
        right += config_.columns[i].width;
        if (std::fabs(x - right) <= 4) return i;
    }
    return -1;
}

int DataGrid::pageRows() const {
    return std::max(1, static_cast<int>(std::floor(vadj_->get_page_size() / config_.rowHeight)));
}

void DataGrid::notifyListeners() {
    std::weak_ptr<bool> alive = alive_;
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) {
        if (alive.expired()) return;
        listener();
    }
}

void DataGrid::runLater(std::function<void()> action) {
    if (!action) return;
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([alive, action = std::move(action)] {
        if (!alive.expired()) action();
    });
}

void DataGrid::setCurrent(std::optional<DataGridCellPosition> cell, bool extend) {
    std::weak_ptr<bool> alive = alive_;
    if (cell != current_) {
        if (editing_) state_.stopEditing(true);
        if (alive.expired()) return;
        if (config_.onBeforeCurrentCellChange) config_.onBeforeCurrentCellChange(current_, cell);
        if (alive.expired()) return;
        current_ = cell;
        if (cell) {
            extent_ = *cell;
            if (!extend) anchor_ = *cell;
            ensureVisible(*cell);
        }
        area_.queue_draw();
        announceCurrentCell();
        if (config_.onCurrentCellChanged) config_.onCurrentCellChanged(current_);
        if (alive.expired()) return;
        notifyListeners();
    } else if (cell) {
        extent_ = *cell;
        if (!extend) anchor_ = *cell;
        area_.queue_draw();
    }
}

void DataGrid::moveBy(int rowDelta, int columnDelta, bool extend) {
    if (rows_.empty() || config_.columns.empty()) return;
    DataGridCellPosition from = current_.value_or(DataGridCellPosition{0, 0});
    if (!current_) {
        setCurrent(from, false);
        return;
    }
    const int row = std::clamp(from.row + rowDelta, 0, static_cast<int>(rows_.size()) - 1);
    const int column = std::clamp(from.column + columnDelta, 0, static_cast<int>(config_.columns.size()) - 1);
    setCurrent(DataGridCellPosition{row, column}, extend);
}

void DataGrid::ensureVisible(const DataGridCellPosition& cell) {
    const double top = cell.row * config_.rowHeight;
    const double page = vadj_->get_page_size();
    if (top < vadj_->get_value()) vadj_->set_value(top);
    else if (page > 0 && top + config_.rowHeight > vadj_->get_value() + page)
        vadj_->set_value(std::min(top + config_.rowHeight - page, state_.maxScrollExtent()));
    const double left = columnLeft(cell.column);
    const double width = config_.columns[cell.column].width;
    const double view = hadj_->get_page_size();
    if (left < hadj_->get_value()) hadj_->set_value(left);
    else if (view > 0 && left + width > hadj_->get_value() + view) hadj_->set_value(left + width - view);
}

bool DataGrid::commitText(int row, int column, const std::string& text) {
    if (cellReadOnly(row, column)) return false;
    DataGridRowPtr target = rows_[row];
    const DataGridColumn& col = config_.columns[column];
    const bool number = col.kind == DataGridColumnKind::number;
    const DataGridValue given = number ? DataGridValue(trimDataGridText(text)) : DataGridValue(text);
    std::weak_ptr<bool> alive = alive_;
    if (col.validator) {
        if (std::optional<std::string> message = col.validator(*target, given)) {
            if (config_.onValidationFailed) config_.onValidationFailed(*target, col.field, *message);
            return false;
        }
        if (alive.expired()) return false;
    }
    DataGridValue value = given;
    if (number) {
        std::string digits = trimDataGridText(text);
        std::erase(digits, ',');
        const std::optional<double> read = parseDataGridNumber(digits);
        if (!read || !std::isfinite(*read)) return false;  // unreadable: the old value stays
        value = roundDataGridNumber(*read, dataGridPatternDecimals(col.pattern));
    }
    const DataGridValue old = target->cell(col.field);
    if (dataGridValueText(old) == dataGridValueText(value)) return true;
    target->cells[col.field] = value;
    area_.queue_draw();
    if (config_.onCellChanged) config_.onCellChanged({target, row, col.field, old, value});
    if (alive.expired()) return true;
    notifyListeners();
    return true;
}

std::pair<DataGridCellPosition, DataGridCellPosition> DataGrid::selection() const {
    return {{std::min(anchor_.row, extent_.row), std::min(anchor_.column, extent_.column)},
            {std::max(anchor_.row, extent_.row), std::max(anchor_.column, extent_.column)}};
}

std::string DataGrid::copySelection() const {
    const auto [first, last] = selection();
    std::string out;
    for (int r = first.row; r <= last.row && r < static_cast<int>(rows_.size()); ++r) {
        if (r > first.row) out.push_back('\n');
        for (int c = first.column; c <= last.column && c < static_cast<int>(config_.columns.size()); ++c) {
            if (c > first.column) out.push_back('\t');
            out += dataGridValueText(rows_[r]->cell(config_.columns[c].field));
        }
    }
    return out;
}

std::string DataGrid::currentCellDescription() const {
    if (!current_ || current_->row >= static_cast<int>(rows_.size())) return "";
    const DataGridColumn& col = config_.columns[current_->column];
    std::string text = "Row " + std::to_string(current_->row + 1) + " of " + std::to_string(rows_.size()) + ", " +
                       (col.title.empty() ? col.field : col.title) + ": " +
                       dataGridValueText(rows_[current_->row]->cell(col.field));
    auto* self = const_cast<DataGrid*>(this);
    for (const DataGridZone& zone : self->zonesOf(current_->row, col.field)) {
        const std::string& label = zone.accessibleLabel.empty() ? zone.tooltip : zone.accessibleLabel;
        if (!label.empty()) text += "; " + label;
    }
    return text;
}

void DataGrid::announceCurrentCell() {
    if (auto accessible = area_.get_accessible()) accessible->set_description(currentCellDescription());
}

void DataGrid::paintCell(cairo_t* cr, int row, int column, const DataGridRect& rect, std::vector<DataGridZone>* zones,
                         std::string* text, double time) {
    const DataGridColumn& col = config_.columns[column];
    const DataGridRow& data = *rows_[row];
    DataGridCellPaint paint;
    paint.cr = cr;
    paint.rect = rect;
    paint.row = &data;
    paint.column = &col;
    paint.rowIndex = row;
    paint.value = &data.cell(col.field);
    paint.textColor = config_.palette.onSurface;
    paint.time = time;
    paint.zones = zones;
    paint.paintedText = text;
    ++rendererCalls_;
    if (col.renderer) {
        col.renderer(paint);
        return;
    }
    const DataGridValue& value = *paint.value;
    if (const double* number = std::get_if<double>(&value)) {
        paint.text(formatDataGridNumber(col.pattern, *number), rect.x + 8, rect.width - 16, DataGridCellPaint::Align::end);
    } else {
        paint.text(dataGridValueText(value), rect.x + 8, rect.width - 16);
    }
}

std::string DataGrid::paintedText(int row, const std::string& field) {
    std::string text;
    for (int c = 0; c < static_cast<int>(config_.columns.size()); ++c) {
        if (config_.columns[c].field != field || row < 0 || row >= static_cast<int>(rows_.size())) continue;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        paintCell(cr, row, c, cellRect(row, c), nullptr, &text, secondsNow());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return text;
}

std::vector<DataGridZone> DataGrid::zonesOf(int row, const std::string& field) {
    std::vector<DataGridZone> zones;
    for (int c = 0; c < static_cast<int>(config_.columns.size()); ++c) {
        if (config_.columns[c].field != field || row < 0 || row >= static_cast<int>(rows_.size())) continue;
        // Zones only: no surface to draw on, so texts are measured, not drawn.
        paintCell(nullptr, row, c, cellRect(row, c), &zones, nullptr, 0);
    }
    return zones;
}

std::optional<DataGridZone> DataGrid::zoneAt(double x, double y) {
    const int row = rowAtY(y);
    const int column = columnAtX(x);
    if (row < 0 || column < 0) return std::nullopt;
    for (DataGridZone& zone : zonesOf(row, config_.columns[column].field)) {
        if (zone.rect.contains(x, y)) return std::move(zone);
    }
    return std::nullopt;
}

void DataGrid::updateTicker(bool wantTicks) {
    if (wantTicks && !ticker_) {
        ticker_ = std::make_unique<PeriodicTimer>(std::chrono::milliseconds(16), [this](int) { area_.queue_draw(); });
    } else if (!wantTicks && ticker_) {
        ticker_.reset();
    }
}

void DataGrid::paintTo(cairo_t* cr, int width, int height) {
    if (config_.paletteSource) config_.palette = config_.paletteSource();
    const DataGridPalette& palette = config_.palette;
    const double time = secondsNow();
    setDataGridSource(cr, palette.surface);
    cairo_paint(cr);
    const double rh = config_.rowHeight;
    const double hh = config_.headerHeight;
    const double top = vadj_->get_value();
    const double left = hadj_->get_value();
    const int n = static_cast<int>(rows_.size());
    const int first = std::max(0, static_cast<int>(std::floor(top / rh)));
    const int last = std::min(n - 1, static_cast<int>(std::floor((top + std::max(0.0, height - hh)) / rh)));
    const auto [selFirst, selLast] = selection();
    const bool block = selFirst != selLast;
    bool animated = false;
    std::vector<DataGridZone> zones;

    cairo_save(cr);
    cairo_rectangle(cr, 0, hh, width, std::max(0.0, height - hh));
    cairo_clip(cr);
    for (int r = first; r <= last; ++r) {
        const double y = hh + r * rh - top;
        const std::optional<std::uint32_t> color = config_.rowColor ? config_.rowColor(*rows_[r], r) : std::nullopt;
        setDataGridSource(cr, color.value_or(palette.surface));
        cairo_rectangle(cr, 0, y, width, rh);
        cairo_fill(cr);
        double x = -left;
        for (int c = 0; c < static_cast<int>(config_.columns.size()); ++c) {
            const double w = config_.columns[c].width;
            if (x + w > 0 && x < width) {
                const DataGridRect rect{x, y, w, rh};
                if (block && r >= selFirst.row && r <= selLast.row && c >= selFirst.column && c <= selLast.column) {
                    setDataGridSource(cr, palette.selection);
                    cairo_rectangle(cr, x, y, w, rh);
                    cairo_fill(cr);
                }
                cairo_save(cr);
                cairo_rectangle(cr, x, y, w, rh);
                cairo_clip(cr);
                zones.clear();
                paintCell(cr, r, c, rect, &zones, nullptr, time);
                for (const DataGridZone& zone : zones) {
                    animated = animated || zone.animated;
                    if (zone.name == hovered_ && (zone.action || !zone.menu.empty())) {
                        setDataGridSource(cr, palette.hover);
                        cairo_rectangle(cr, zone.rect.x, zone.rect.y, zone.rect.width, zone.rect.height);
                        cairo_fill(cr);
                    }
                }
                cairo_restore(cr);
            }
            x += w;
        }
        setDataGridSource(cr, palette.gridLine);
        cairo_rectangle(cr, 0, y + rh - 1, width, 1);
        cairo_fill(cr);
    }
    if (current_ && current_->row >= first && current_->row <= last) {
        const DataGridRect rect = cellRect(current_->row, current_->column);
        setDataGridSource(cr, palette.cursor);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2);
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Pinned header.
    setDataGridSource(cr, palette.header);
    cairo_rectangle(cr, 0, 0, width, hh);
    cairo_fill(cr);
    DataGridCellPaint header;
    header.cr = cr;
    header.textColor = palette.onHeader;
    double x = -left;
    for (const DataGridColumn& column : config_.columns) {
        header.rect = {x, 0, column.width, hh};
        if (x + column.width > 0 && x < width) {
            header.text(column.title, x + 8, column.width - 16,
                        column.kind == DataGridColumnKind::number ? DataGridCellPaint::Align::end
                                                                  : DataGridCellPaint::Align::start,
                        std::nullopt, 600);
        }
        x += column.width;
        setDataGridSource(cr, palette.gridLine);
        cairo_rectangle(cr, x - 1, 0, 1, hh);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, hh - 1, width, 1);
    cairo_fill(cr);
    updateTicker(animated && active());
}

bool DataGrid::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintTo(cr->cobj(), area_.get_allocated_width(), area_.get_allocated_height());
    return true;
}

bool DataGrid::onChildPosition(Gtk::Widget* child, Gdk::Rectangle& place) {
    if (child != &editor_ || !current_ || !editing_) return false;
    const DataGridRect rect = cellRect(current_->row, current_->column);
    int ax = 0, ay = 0;
    area_.translate_coordinates(*this, 0, 0, ax, ay);
    place.set_x(ax + static_cast<int>(rect.x) + 2);
    place.set_y(ay + static_cast<int>(std::max(rect.y, config_.headerHeight)) + 2);
    place.set_width(std::max(1, static_cast<int>(rect.width) - 4));
    place.set_height(std::max(1, static_cast<int>(rect.height) - 4));
    return true;
}

bool DataGrid::onEditorKey(GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: {
            std::weak_ptr<bool> alive = alive_;
            state_.stopEditing(true);
            if (!alive.expired()) moveBy(1, 0, false);
            return true;
        }
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab: {
            std::weak_ptr<bool> alive = alive_;
            state_.stopEditing(true);
            if (!alive.expired()) moveBy(0, shift || event->keyval == GDK_KEY_ISO_Left_Tab ? -1 : 1, false);
            return true;
        }
        case GDK_KEY_Escape:
            state_.stopEditing(false);
            return true;
        default:
            return false;
    }
}

bool DataGrid::onKey(GdkEventKey* event) {
    const guint state = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK |
                                        GDK_SUPER_MASK);
    for (const DataGridShortcut& shortcut : config_.shortcuts) {
        const guint wanted = static_cast<guint>(shortcut.modifiers);
        const bool control = (wanted & GDK_CONTROL_MASK) != 0;
        const guint have = control && (state & GDK_META_MASK) ? (state & ~GDK_META_MASK) | GDK_CONTROL_MASK : state;
        if (gdk_keyval_to_lower(event->keyval) == gdk_keyval_to_lower(shortcut.keyval) && have == wanted &&
            shortcut.action && shortcut.action())
            return true;
    }
    const bool shift = (state & GDK_SHIFT_MASK) != 0;
    const bool control = controlHeld(state);
    switch (event->keyval) {
        case GDK_KEY_Up: moveBy(-1, 0, shift); return true;
        case GDK_KEY_Down: moveBy(1, 0, shift); return true;
        case GDK_KEY_Left: moveBy(0, -1, shift); return true;
        case GDK_KEY_Right: moveBy(0, 1, shift); return true;
        case GDK_KEY_Page_Up: moveBy(-pageRows(), 0, shift); return true;
        case GDK_KEY_Page_Down: moveBy(pageRows(), 0, shift); return true;
        case GDK_KEY_Tab: moveBy(0, 1, false); return true;
        case GDK_KEY_ISO_Left_Tab: moveBy(0, -1, false); return true;
        case GDK_KEY_Home:
            if (control) moveBy(-static_cast<int>(rows_.size()), -static_cast<int>(config_.columns.size()), shift);
            else moveBy(0, -static_cast<int>(config_.columns.size()), shift);
            return true;
        case GDK_KEY_End:
            if (control) moveBy(static_cast<int>(rows_.size()), static_cast<int>(config_.columns.size()), shift);
            else moveBy(0, static_cast<int>(config_.columns.size()), shift);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_F2:
            if (!current_) moveBy(0, 0, false);
            state_.startEditing();
            return true;
        case GDK_KEY_Escape: return editing_;
        default: break;
    }
    if (control && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C)) {
        if (config_.copyText) config_.copyText(copySelection());
        return true;
    }
    if (control && (event->keyval == GDK_KEY_a || event->keyval == GDK_KEY_A)) {
        if (rows_.empty()) return true;
        anchor_ = {0, 0};
        extent_ = {static_cast<int>(rows_.size()) - 1, static_cast<int>(config_.columns.size()) - 1};
        area_.queue_draw();
        notifyListeners();
        return true;
    }
    const gunichar character = gdk_keyval_to_unicode(event->keyval);
    if (!control && !(state & GDK_MOD1_MASK) && character >= 0x20 && character != 0x7F && current_) {
        char utf8[8] = {};
        const int length = g_unichar_to_utf8(character, utf8);
        state_.startEditing(std::string(utf8, length));
        return true;
    }
    return false;
}

bool DataGrid::onButtonPress(GdkEventButton* event) {
    area_.grab_focus();
    if (event->button != 1) return false;
    if (const int edge = resizeEdgeAt(event->x, event->y); edge >= 0 && event->type == GDK_BUTTON_PRESS) {
        resizing_ = edge;
        resizeStartX_ = event->x;
        resizeStartWidth_ = config_.columns[edge].width;
        return true;
    }
    const int row = rowAtY(event->y);
    const int column = columnAtX(event->x);
    if (row < 0 || column < 0) return true;
    if (event->type == GDK_2BUTTON_PRESS) {
        if (current_ == DataGridCellPosition{row, column}) state_.startEditing();
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) return true;
    std::weak_ptr<bool> alive = alive_;
    std::optional<DataGridZone> zone = zoneAt(event->x, event->y);
    setCurrent(DataGridCellPosition{row, column}, (event->state & GDK_SHIFT_MASK) != 0);
    if (alive.expired() || !zone) return true;
    if (zone->dragHandle) {
        pressedDrag_ = zone;
        pressX_ = event->x;
        pressY_ = event->y;
        draggedRowId_ = rows_[row]->id;
    } else if (!zone->menu.empty()) {
        openMenu(*zone);
    } else if (zone->action) {
        runLater(zone->action);
    }
    return true;
}

bool DataGrid::onButtonRelease(GdkEventButton*) {
    resizing_ = -1;
    pressedDrag_.reset();
    return true;
}

bool DataGrid::onMotion(GdkEventMotion* event) {
    if (resizing_ >= 0) {
        setColumnWidth(resizing_, resizeStartWidth_ + (event->x - resizeStartX_));
        return true;
    }
    if (pressedDrag_ && std::hypot(event->x - pressX_, event->y - pressY_) > 8) {
        pressedDrag_.reset();
        auto targets = Gtk::TargetList::create({Gtk::TargetEntry(kRowTarget, Gtk::TARGET_SAME_APP)});
        area_.drag_begin(targets, Gdk::ACTION_MOVE, 1, reinterpret_cast<GdkEvent*>(event), -1, -1);
        return true;
    }
    std::optional<DataGridZone> zone = zoneAt(event->x, event->y);
    const std::string name = zone ? zone->name : "";
    if (name != hovered_) {
        hovered_ = name;
        area_.queue_draw();
    }
    if (auto window = area_.get_window()) {
        const bool edge = resizeEdgeAt(event->x, event->y) >= 0;
        window->set_cursor(edge ? Gdk::Cursor::create(get_display(), "col-resize")
                                : zone && (zone->action || !zone->menu.empty()) ? Gdk::Cursor::create(get_display(), "pointer")
                                                                                : Glib::RefPtr<Gdk::Cursor>());
    }
    return false;
}

bool DataGrid::onScroll(GdkEventScroll* event) {
    const auto [dx, dy] = wheelDelta(*event, true);
    const double vstep = wheelStep(vadj_->get_page_size());
    const double hstep = wheelStep(hadj_->get_page_size());
    animation_.reset();
    if (dy != 0) vadj_->set_value(std::clamp(vadj_->get_value() + dy * vstep, 0.0, state_.maxScrollExtent()));
    if (dx != 0)
        hadj_->set_value(std::clamp(hadj_->get_value() + dx * hstep, 0.0,
                                    std::max(0.0, hadj_->get_upper() - hadj_->get_page_size())));
    return true;
}

bool DataGrid::onQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    std::optional<DataGridZone> zone = zoneAt(x, y);
    if (!zone || zone->tooltip.empty()) return false;
    tooltip->set_text(zone->tooltip);
    tooltip->set_tip_area(Gdk::Rectangle(static_cast<int>(zone->rect.x), static_cast<int>(zone->rect.y),
                                         static_cast<int>(zone->rect.width), static_cast<int>(zone->rect.height)));
    return true;
}

void DataGrid::openMenu(const DataGridZone& zone) {
    closeMenu();
    auto* popover = Gtk::manage(new Gtk::Popover(area_));
    // GTK may destroy the popover with the window first: the weak pointer clears itself.
    menu_ = GTK_WIDGET(popover->gobj());
    g_object_add_weak_pointer(G_OBJECT(menu_), reinterpret_cast<gpointer*>(&menu_));
    popover->set_name(zone.name + "_menu");
    popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(zone.rect.x), static_cast<int>(zone.rect.y),
                                          static_cast<int>(zone.rect.width), static_cast<int>(zone.rect.height)));
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    for (const DataGridMenuEntry& entry : zone.menu) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* label = Gtk::manage(new Gtk::Label(entry.label));
        label->set_halign(Gtk::ALIGN_START);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(48);
        button->add(*label);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name(entry.name);
        button->set_size_request(-1, 48);
        button->signal_clicked().connect([this, action = entry.action] {
            if (menu_) gtk_popover_popdown(GTK_POPOVER(menu_));
            runLater(action);
        });
        box->pack_start(*button, false, false);
    }
    popover->add(*box);
    box->show_all();
    popover->popup();
}

void DataGrid::closeMenu() {
    if (!menu_) return;
    GtkWidget* menu = menu_;
    g_object_remove_weak_pointer(G_OBJECT(menu), reinterpret_cast<gpointer*>(&menu_));
    menu_ = nullptr;
    gtk_widget_destroy(menu);
}

}  // namespace engine::ui
