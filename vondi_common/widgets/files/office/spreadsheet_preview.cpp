/*
 * Loads a spreadsheet's bytes, parses them on a worker and shows one sheet at a time as a
 * read-only grid, with a progress view while loading and an error view with a retry button on
 * failure. Control runs from startLoad into the load coroutine, which changes the state members
 * and calls show; show discards the child widgets and builds new ones from that state. A sheet
 * with cells goes on to showTable, which measures columns and row height through measureSheetTable
 * and then gives each grid column a renderer that draws straight from the parsed workbook. A
 * generation number and a shared alive flag tell a resumed load whether it may still touch the
 * widget.
 */
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include "engine/async/worker.h"
#include "engine/ui/data_grid/data_grid.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/office_readers.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

// Padding on each side of a cell's text. Measuring adds it twice and painting takes it off twice,
// so a column 300 wide leaves 276 for text in both places; change the two together or the wrapping
// will differ from what was measured.
constexpr double kCellPadX = 12;
constexpr double kCellPadY = 8;
constexpr double kMinColumn = 80;
constexpr double kMaxColumn = 300;
// Both the line limit set on a layout and the cap on the row height, so a text cut at this many
// lines has room for them.
constexpr int kMaxCellLines = 3;
// Cells measured per column: the longest by bytes, enough to find the widest in any real sheet.
constexpr std::size_t kMeasuredPerColumn = 12;

Gtk::Label* named(const char* name, const std::string& text, const char* role) {
    auto* label = appearance::makeText(text, role);
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    return label;
}

void setSource(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// The regular face and its bold, for the header row.
struct CellFonts {
    // The order of these two matters: members are initialised as declared, and bold is copied from
    // regular.
    PangoFontDescription* regular;
    PangoFontDescription* bold;
    explicit CellFonts(const std::string& font)
        : regular(pango_font_description_from_string(font.c_str())), bold(pango_font_description_copy(regular)) {
        pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
    }
    ~CellFonts() {
        pango_font_description_free(regular);
        pango_font_description_free(bold);
    }
    // The struct owns both descriptions and frees them in its destructor, so a copy would free
    // them twice.
    CellFonts(const CellFonts&) = delete;
    CellFonts& operator=(const CellFonts&) = delete;
};

// Prepares the given layout and hands the same one back, so measuring and painting share one set
// of rules. A width of 0 leaves the width settings alone: a new layout then stays on unwrapped
// lines, which is how the natural width is measured, while a reused one would keep its earlier
// width.
PangoLayout* cellLayout(PangoLayout* layout, const CellFonts& fonts, const std::string& text, double width, bool bold) {
    pango_layout_set_font_description(layout, bold ? fonts.bold : fonts.regular);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (width > 0) {
        // Pango takes widths in its own units, PANGO_SCALE to the pixel.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // A negative height is a count of lines for each paragraph, not a size; the ellipsis needs
        // the width set above as well.
        pango_layout_set_height(layout, -kMaxCellLines);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    return layout;
}

// A circle filling to the fraction received.
class ProgressRing : public Gtk::DrawingArea {
public:
    // The clamp keeps the arc within one turn when more bytes arrive than the total foretold.
    ProgressRing(double fraction, std::uint32_t track, std::uint32_t fill)
        : fraction_(std::clamp(fraction, 0.0, 1.0)), track_(track), fill_(fill) {
        set_name("spreadsheet_progress_ring");
        set_size_request(36, 36);
        set_halign(Gtk::ALIGN_CENTER);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override {
        cairo_t* cr = context->cobj();
        const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
        // The stroke reaches 2 past the radius, half its width of 4, so 3 leaves 1 free at the
        // edge: at 36 by 36 the radius is 15 and the ring ends at 17 of 18.
        const double r = std::min(cx, cy) - 3;
        cairo_set_line_width(cr, 4);
        setSource(cr, track_);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        setSource(cr, fill_);
        // Angles grow clockwise from three o'clock, so starting at -π/2 puts the start at the top;
        // a fraction of 0.25 ends at angle 0, on the right. It is drawn after the track to lie
        // over it.
        cairo_arc(cr, cx, cy, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * fraction_);
        cairo_stroke(cr);
        return true;
    }

private:
    double fraction_;
    std::uint32_t track_, fill_;
};

}  // namespace

// Runs on a worker thread when called from load, so it must not touch widgets. The view borrows
// the bytes, which have to outlive the call. Any type other than csv and xls is read as xlsx.
Workbook parseSpreadsheet(const Bytes& bytes, SupportedFileType type) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (type == SupportedFileType::csv) return readCsv(view, "Sheet 1");
    if (type == SupportedFileType::xls) return readXls(view);
    return readXlsx(view);
}

// Finds the column widths and the one height shared by all rows. Shaping every cell would be slow
// on a long sheet, so the first pass picks candidates by byte length and only those are shaped,
// twice: unwrapped for the width, then wrapped at the chosen width for the line count. Rows may be
// shorter than columnCount but not longer, since the candidate lists are indexed by column.
SheetTableLayout measureSheetTable(const SheetTable& sheet, const std::string& font) {
    SheetTableLayout out;
    const std::size_t columns = sheet.columnCount;
    out.columnWidths.assign(columns, kMinColumn);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    const CellFonts description(font);
    PangoLayout* probe = cellLayout(pango_layout_new(context), description, "Ag", 0, false);
    int lineHeight = 0;
    pango_layout_get_pixel_size(probe, nullptr, &lineHeight);
    g_object_unref(probe);
    int lines = 1;
    // The longest texts of each column by bytes, the header row always among them.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> longest(columns);
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto& row = sheet.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (row[c].empty()) continue;
            auto& top = longest[c];
            const std::size_t length = row[c].size();
            // A full list whose shortest entry is at least as long cannot gain from this text;
            // skipping here saves the sort for most cells of a long column. Row 0 is exempt.
            if (r != 0 && top.size() >= kMeasuredPerColumn && top.back().first >= length) continue;
            // SIZE_MAX sorts the header first, so the pop below never drops it. It needs measuring
            // even when short, as bold text runs wider than its byte count suggests.
            top.emplace_back(r == 0 ? SIZE_MAX : length, r);
            std::sort(top.begin(), top.end(), std::greater<>());
            // The extra place is for the header entry, so up to 12 body texts stay beside it.
            if (top.size() > kMeasuredPerColumn + 1) top.pop_back();
        }
    }
    for (std::size_t c = 0; c < columns; ++c) {
        double widest = 0;
        for (const auto& [length, r] : longest[c]) {
            PangoLayout* layout = cellLayout(pango_layout_new(context), description, sheet.rows[r][c], 0, r == 0);
            int width = 0;
            pango_layout_get_pixel_size(layout, &width, nullptr);
            g_object_unref(layout);
            widest = std::max<double>(widest, width);
        }
        // With padding of 24 in all, a widest text of 30 gives 54, raised to 80; 150 gives 174;
        // 400 gives 424, cut to 300. A column with no text gets 80.
        out.columnWidths[c] = std::clamp(widest + 2 * kCellPadX, kMinColumn, kMaxColumn);
        // Texts wider than the column wrap, to 3 lines at most.
        for (const auto& [length, r] : longest[c]) {
            PangoLayout* layout =
                cellLayout(pango_layout_new(context), description, sheet.rows[r][c], out.columnWidths[c] - 2 * kCellPadX, r == 0);
            // The layout's limit holds for each paragraph, so a text with line breaks can report
            // more lines than the cap; the min keeps one such cell from stretching every row.
            lines = std::max(lines, std::min(kMaxCellLines, pango_layout_get_line_count(layout)));
            g_object_unref(layout);
        }
    }
    g_object_unref(context);
    // With a line height of 17 and 3 lines: 16 + 51 = 67 for every row, the header included.
    out.rowHeight = 2 * kCellPadY + lines * lineHeight;
    return out;
}

SpreadsheetPreview::SpreadsheetPreview(engine::Ref ref, SpreadsheetPreviewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("spreadsheet_preview");
    set_hexpand(true);
    set_vexpand(true);
    selected_ = inputs_.initialSheet;
    total_ = inputs_.expectedSize;
    show();
}

// The load coroutine and the picker's idle callback test this flag before they touch a member.
SpreadsheetPreview::~SpreadsheetPreview() { *alive_ = false; }

void SpreadsheetPreview::onMount() { startLoad(); }

// Raising the generation makes any load still running stale: its progress and its result are
// dropped when it next checks. Used for the first load, for new inputs and for a retry.
void SpreadsheetPreview::startLoad() { spawn(load(++generation_)); }

// Only a different file name, record or type loads again. Other inputs, such as callbacks or the
// expected size, are just stored and used the next time they are read; a changed initialSheet
// alone does not move the selection.
void SpreadsheetPreview::setInputs(SpreadsheetPreviewInputs inputs) {
    const bool reload = inputs.fileName != inputs_.fileName || inputs.recordId != inputs_.recordId ||
                        inputs.fileType != inputs_.fileType;
    // Compared before the move below overwrites the old inputs.
    const bool picker = inputs.showSheetPicker != inputs_.showSheetPicker;
    inputs_ = std::move(inputs);
    if (!reload) {
        // The host took the sheet choice on or gave it back: only the picker changes.
        if (picker && workbook_) show();
        return;
    }
    selected_ = inputs_.initialSheet;
    startLoad();
}

std::vector<std::string> SpreadsheetPreview::sheetNames() const {
    return workbook_ ? workbook_->sheetNames() : std::vector<std::string>{};
}

// Ignores an index out of range, the current sheet, and calls made before a workbook is there. The
// selection is stored before the host is told, so a host that answers by selecting the same sheet
// returns at once.
void SpreadsheetPreview::selectSheet(int index) {
    if (!workbook_ || index < 0 || index >= static_cast<int>(workbook_->sheets.size()) || index == selected_) return;
    selected_ = index;
    if (inputs_.onSheetChanged) inputs_.onSheetChanged(selected_);
    show();
}

// Clears the old state and shows the loading view, then fetches, parses and publishes. The widget
// can be destroyed or a newer load begun during either wait, so after each one current() is asked
// before any member is used.
engine::Future<void> SpreadsheetPreview::load(std::uint64_t generation) {
    ++loads_;
    loading_ = true;
    error_.reset();
    workbook_.reset();
    received_ = 0;
    total_ = inputs_.expectedSize;
    show();
    std::weak_ptr<bool> alive = alive_;
    // The order of the tests matters: generation_ is a member and may be read only once the flag
    // has shown that the widget still exists.
    const auto current = [this, alive, generation] {
        const auto held = alive.lock();
        return held && *held && generation == generation_;
    };
    // Copied before the waits, so new inputs cannot change the type midway and the worker has no
    // need of the widget.
    const SupportedFileType type = inputs_.fileType;
    std::shared_ptr<const Workbook> parsed;
    std::optional<std::string> failure;
    try {
        Bytes bytes;
        if (inputs_.loadBytesWithProgress) {
            const auto expected = inputs_.expectedSize;
            bytes = co_await inputs_.loadBytesWithProgress(
                [this, current, expected](std::int64_t received, std::optional<std::int64_t> total) {
                    // Progress from a replaced load must not overwrite the newer one's numbers.
                    if (!current()) return;
                    received_ = received;
                    // A source that reports no total falls back on the size the host expected.
                    total_ = total ? total : expected;
                    if (loading_) show();
                });
        } else {
            bytes = co_await inputs_.loadBytes();
        }
        if (!current()) co_return;
        // CSV too: a large file would hold the frame for as long as it takes to split.
        auto shared = std::make_shared<const Bytes>(std::move(bytes));
        // The worker's lambda shares ownership of the bytes and holds nothing of the widget, so
        // parsing can finish even after the widget has gone.
        parsed = co_await engine::runOnWorker(
            [shared, type] { return std::make_shared<const Workbook>(parseSpreadsheet(*shared, type)); });
    } catch (...) {
        // Kept in a local, not in error_, because the widget may no longer be there; the check
        // that follows decides whether it is shown.
        failure = errorText(std::current_exception());
    }
    if (!current()) co_return;
    loading_ = false;
    if (failure) {
        error_ = "Failed to load spreadsheet: " + *failure;
        show();
        co_return;
    }
    workbook_ = std::move(parsed);
    // With 3 sheets an initialSheet of 5 becomes 2 and -1 becomes 0. A workbook without sheets is
    // handled apart, since the upper bound would be -1, below the lower one, which std::clamp does
    // not allow.
    selected_ = workbook_->sheets.empty()
                    ? 0
                    : std::clamp(inputs_.initialSheet, 0, static_cast<int>(workbook_->sheets.size()) - 1);
    show();
    const auto names = workbook_->sheetNames();
    if (inputs_.onSheetsLoaded) inputs_.onSheetsLoaded(names);
    // The host's answer to onSheetsLoaded may start another load or destroy this widget, so
    // current() is asked again before inputs_ is read.
    if (current() && inputs_.onSheetChanged) inputs_.onSheetChanged(selected_);
}

// Rebuilds everything from the state: loading comes before an error, an error before the workbook.
// Called for each progress report too, so nothing kept in a child widget survives it.
void SpreadsheetPreview::show() {
    // The grid is one of the children deleted below; clearing the pointer first leaves none
    // dangling when no new grid is made.
    grid_ = nullptr;
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    const auto& scheme = appThemeOf(*this).colorScheme;
    if (loading_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_name("spreadsheet_loading");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        std::string text = "Loading spreadsheet: " + std::to_string(received_);
        if (progressDeterminate()) {
            // The cast avoids integer division, which would give 0 until the end. With 512 of 2048
            // received the ring is a quarter full and the text reads "Loading spreadsheet: 512 /
            // 2048 bytes".
            column->pack_start(*Gtk::manage(new ProgressRing(static_cast<double>(received_) / *total_,
                                                             scheme.surfaceContainerHighest, scheme.primary)),
                               false, false);
            text += " / " + std::to_string(*total_);
        } else {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("spreadsheet_progress_spinner");
            spinner->set_size_request(36, 36);
            spinner->start();
            column->pack_start(*spinner, false, false);
        }
        column->pack_start(*named("spreadsheet_loading_text", text + " bytes", "bodyMedium"), false, false);
        pack_start(*column, true, true);
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* message = named("spreadsheet_error", *error_, "bodyMedium");
        message->set_selectable(true);
        column->pack_start(*message, false, false);
        auto* retry = Gtk::manage(new Gtk::Button());
        retry->set_name("spreadsheet_retry");
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        inner->pack_start(*Gtk::manage(Glib::wrap(materialIcon("refresh", 18))), false, false);
        inner->pack_start(*Gtk::manage(new Gtk::Label("Retry")), false, false);
        retry->add(*inner);
        retry->get_style_context()->add_class("suggested-action");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { startLoad(); });
        column->pack_start(*retry, false, false);
        pack_start(*column, true, true);
    } else if (workbook_) {
        const SheetTable* sheet = workbook_->sheets.empty() ? nullptr : &workbook_->sheets[selected_];
        // Above an empty sheet too, or the other sheets could not be reached from it.
        if (inputs_.showSheetPicker && workbook_->sheets.size() >= 2) {
            auto* picker = Gtk::manage(new Gtk::ComboBoxText());
            picker->set_name("spreadsheet_sheet_picker");
            for (const auto& each : workbook_->sheets) picker->append(each.name);
            // Set before the signal is connected, so building the picker does not count as a
            // choice.
            picker->set_active(selected_);
            picker->set_halign(Gtk::ALIGN_START);
            picker->set_margin_start(8);
            picker->set_margin_end(8);
            picker->set_margin_top(4);
            picker->set_margin_bottom(4);
            picker->signal_changed().connect([this, picker] {
                const int chosen = picker->get_active_row_number();
                // The rebuild replaces the picker; leave its handler first.
                Glib::signal_idle().connect_once([this, chosen, alive = std::weak_ptr<bool>(alive_)] {
                    if (auto held = alive.lock(); held && *held) selectSheet(chosen);
                });
            });
            pack_start(*picker, false, false);
        }
        if (!sheet || sheet->empty()) {
            pack_start(*named("spreadsheet_empty", "This sheet is empty", "bodyLarge"), true, true);
        } else if (sheet->columnCount > 0) {
            // Rows that hold no cells: nothing to draw.
            showTable(*sheet);
        }
    }
    show_all();
}

// The sheet must belong to workbook_, because the renderers keep a plain pointer to it. Measuring
// and drawing use the same font string, such as "Sans 14px", so texts wrap as they were measured.
void SpreadsheetPreview::showTable(const SheetTable& sheet) {
    const auto& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const double fontSize = theme.textTheme.bodyMedium.fontSize.value_or(14);
    const std::string font = "Sans " + std::to_string(static_cast<int>(std::lround(fontSize))) + "px";
    layout_ = measureSheetTable(sheet, font);
    engine::ui::DataGridConfig config;
    config.name = "spreadsheet_grid";
    config.rowHeight = layout_.rowHeight;
    // The sheet's first row is the table's header; it scrolls with the rest.
    config.headerHeight = 0;
    const std::uint32_t divider = theme.divider ? theme.divider : scheme.outlineVariant;
    const std::uint32_t header = scheme.surfaceContainerHighest;
    config.palette = {.surface = scheme.surface,
                      .onSurface = scheme.onSurface,
                      .header = header,
                      .onHeader = scheme.onSurface,
                      .gridLine = divider,
                      .selection = (scheme.primary & 0x00FFFFFFu) | 0x33000000u,
                      .cursor = scheme.primary,
                      .hover = 0x14000000u};
    config.cellReadOnly = [](const auto&, const auto&) { return true; };
    config.rowColor = [header](const engine::ui::DataGridRow&, int index) -> std::optional<std::uint32_t> {
        if (index == 0) return header;
        return std::nullopt;
    };
    // Captured by each renderer to keep the sheet alive: load drops workbook_ before show removes
    // the old grid, and the table pointer must stay valid until then.
    auto book = workbook_;
    const SheetTable* table = &sheet;
    auto description = std::make_shared<const CellFonts>(font);
    struct LayoutUnref {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    // One holder shared by all the column renderers; the layout inside is made at the first paint
    // that has text and freed with the last renderer.
    auto layoutOf = std::make_shared<std::unique_ptr<PangoLayout, LayoutUnref>>();
    for (std::size_t c = 0; c < sheet.columnCount; ++c) {
        engine::ui::DataGridColumn column{.field = std::to_string(c)};
        column.width = layout_.columnWidths[c];
        column.minWidth = kMinColumn;
        column.readOnly = true;
        // Paints one cell, its text looked up by row index and column. The layout is shared, so
        // each call sets font, text and width anew.
        column.renderer = [book, table, c, description, layoutOf, divider, ink = scheme.onSurface](engine::ui::DataGridCellPaint& paint) {
            const auto row = static_cast<std::size_t>(paint.rowIndex);
            const std::string& text = table->cell(row, c);
            // Done before the test for a cairo context, so a caller without one still gets the
            // cell's text.
            if (paint.paintedText) paint.paintedText->append(text);
            cairo_t* cr = paint.cr;
            if (!cr) return;
            const auto& r = paint.rect;
            // Inner and outer borders: each cell draws its right edge, the first column its left, the header its top.
            setSource(cr, divider);
            cairo_rectangle(cr, r.x + r.width - 1, r.y, 1, r.height);
            if (c == 0) cairo_rectangle(cr, r.x, r.y, 1, r.height);
            if (row == 0) cairo_rectangle(cr, r.x, r.y, r.width, 1);
            cairo_fill(cr);
            if (text.empty()) return;
            // One layout for the whole frame: making one per cell costs more than drawing it.
            if (!*layoutOf) {
                layoutOf->reset(pango_cairo_create_layout(cr));
            } else {
                // Brings the reused layout in line with this context's transformation and font
                // settings.
                pango_cairo_update_layout(cr, layoutOf->get());
            }
            PangoLayout* layout = cellLayout(layoutOf->get(), *description, text, r.width - 2 * kCellPadX, row == 0);
            setSource(cr, ink);
            cairo_move_to(cr, r.x + kCellPadX, r.y + kCellPadY);
            pango_cairo_show_layout(cr, layout);
        };
        config.columns.push_back(std::move(column));
    }
    std::vector<engine::ui::DataGridRowPtr> rows;
    rows.reserve(sheet.rows.size());
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        auto row = std::make_shared<engine::ui::DataGridRow>();
        // Grid rows carry only an id; the text comes from the sheet by the painted row's index, so
        // these rows must stay in the sheet's order.
        row->id = std::to_string(r);
        rows.push_back(std::move(row));
    }
    grid_ = Gtk::manage(new engine::ui::DataGrid(ref(), std::move(config), std::move(rows)));
    grid_->set_hexpand(true);
    grid_->set_vexpand(true);
    grid_->set_margin_start(8);
    grid_->set_margin_end(8);
    grid_->set_margin_top(8);
    grid_->set_margin_bottom(8);
    pack_start(*grid_, true, true);
}

}  // namespace vondi
