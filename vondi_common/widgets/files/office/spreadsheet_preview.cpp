#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include "engine/async/worker.h"
#include "engine/ui/data_grid/data_grid.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/office_readers.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

namespace vondi {

namespace {

std::string columnTitle(std::size_t index) {
    std::string out;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) out.insert(out.begin(), char('A' + (n - 1) % 26));
    return out;
}

Gtk::Label* named(const char* name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    return label;
}

}  // namespace

Workbook parseSpreadsheet(const Bytes& bytes, SupportedFileType type) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (type == SupportedFileType::csv) return readCsv(view);
    if (type == SupportedFileType::xls) return readXls(view);
    return readXlsx(view);
}

SpreadsheetPreview::SpreadsheetPreview(engine::Ref ref, SpreadsheetPreviewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("spreadsheet_preview");
    set_hexpand(true);
    set_vexpand(true);
}

SpreadsheetPreview::~SpreadsheetPreview() { *alive_ = false; }

void SpreadsheetPreview::onMount() { spawn(load(++generation_)); }

void SpreadsheetPreview::setInputs(SpreadsheetPreviewInputs inputs) {
    const bool reload =
        inputs.name != inputs_.name || inputs.fileId != inputs_.fileId || inputs.type != inputs_.type;
    inputs_ = std::move(inputs);
    if (reload) spawn(load(++generation_));
}

std::vector<std::string> SpreadsheetPreview::sheetNames() const {
    return workbook_ ? workbook_->sheetNames() : std::vector<std::string>{};
}

void SpreadsheetPreview::selectSheet(int index) {
    if (!workbook_ || workbook_->sheets.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(workbook_->sheets.size()) - 1);
    if (index == selected_) return;
    selected_ = index;
    if (inputs_.onSheetChanged) inputs_.onSheetChanged(selected_);
    show();
}

engine::Future<void> SpreadsheetPreview::load(std::uint64_t generation) {
    ++loads_;
    loading_ = true;
    error_.reset();
    workbook_.reset();
    received_ = 0;
    total_ = inputs_.expectedSize;
    show();
    std::weak_ptr<bool> alive = alive_;
    const auto current = [this, alive, generation] { return !alive.expired() && *alive.lock() && generation == generation_; };
    const SupportedFileType type = inputs_.type;
    std::shared_ptr<const Workbook> parsed;
    std::optional<std::string> failure;
    try {
        Bytes bytes;
        if (inputs_.loadBytesWithProgress) {
            const auto expected = inputs_.expectedSize;
            bytes = co_await inputs_.loadBytesWithProgress(
                [this, current, expected](std::int64_t received, std::optional<std::int64_t> total) {
                    if (!current()) return;
                    received_ = received;
                    total_ = total ? total : expected;
                    if (loading_) show();
                });
        } else {
            bytes = co_await inputs_.loadBytes();
        }
        if (!current()) co_return;
        auto shared = std::make_shared<const Bytes>(std::move(bytes));
        parsed = co_await engine::runOnWorker(
            [shared, type] { return std::make_shared<const Workbook>(parseSpreadsheet(*shared, type)); });
    } catch (...) {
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
    selected_ = workbook_->sheets.empty()
                    ? 0
                    : std::clamp(inputs_.initialSheet, 0, static_cast<int>(workbook_->sheets.size()) - 1);
    show();
    if (inputs_.onSheetNamesLoaded) inputs_.onSheetNamesLoaded(workbook_->sheetNames());
    if (current() && inputs_.onSheetChanged) inputs_.onSheetChanged(selected_);
}

void SpreadsheetPreview::show() {
    grid_ = nullptr;
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (loading_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_name("spreadsheet_loading");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(32, 32);
        spinner->start();
        column->pack_start(*spinner, false, false);
        std::string text = "Loading spreadsheet: " + std::to_string(received_);
        if (total_ && *total_ >= 1) text += " / " + std::to_string(*total_);
        column->pack_start(*named("spreadsheet_loading_text", text + " bytes"), false, false);
        pack_start(*column, true, true);
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* message = named("spreadsheet_error", *error_);
        message->set_selectable(true);
        column->pack_start(*message, false, false);
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name("spreadsheet_retry");
        retry->set_halign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] { spawn(load(++generation_)); });
        column->pack_start(*retry, false, false);
        pack_start(*column, true, true);
    } else if (workbook_) {
        if (inputs_.showSheetDropdown && workbook_->sheets.size() > 3) {
            auto* picker = Gtk::manage(new Gtk::ComboBoxText());
            picker->set_name("spreadsheet_sheet_picker");
            for (const auto& sheet : workbook_->sheets) picker->append(sheet.name);
            picker->set_active(selected_);
            picker->set_halign(Gtk::ALIGN_START);
            picker->signal_changed().connect([this, picker] { selectSheet(picker->get_active_row_number()); });
            pack_start(*picker, false, false);
        }
        const SheetTable* sheet = workbook_->sheets.empty() ? nullptr : &workbook_->sheets[selected_];
        if (!sheet || sheet->empty()) {
            pack_start(*named("spreadsheet_empty", "This sheet is empty"), true, true);
        } else {
            engine::ui::DataGridConfig config;
            config.name = "spreadsheet_grid";
            config.rowHeight = 28;
            config.headerHeight = 30;
            const auto& theme = appThemeOf(*this);
            const auto& scheme = theme.colorScheme;
            config.palette = {.surface = scheme.surface,
                              .onSurface = scheme.onSurface,
                              .header = scheme.surfaceContainerHigh,
                              .onHeader = scheme.onSurfaceVariant,
                              .gridLine = scheme.outlineVariant,
                              .selection = (scheme.primary & 0x00FFFFFFu) | 0x33000000u,
                              .cursor = scheme.primary,
                              .hover = 0x14000000u};
            config.cellReadOnly = [](const auto&, const auto&) { return true; };
            // Cells come from the parsed sheet as they are painted; rows carry only their index.
            auto book = workbook_;
            for (std::size_t c = 0; c < sheet->columnCount; ++c) {
                engine::ui::DataGridColumn column{.title = columnTitle(c), .field = std::to_string(c)};
                column.readOnly = true;
                column.renderer = [book, sheet, c](engine::ui::DataGridCellPaint& paint) {
                    const std::string& text = sheet->cell(static_cast<std::size_t>(paint.rowIndex), c);
                    if (!text.empty()) paint.text(text, paint.rect.x + 8, paint.rect.width - 16);
                };
                config.columns.push_back(std::move(column));
            }
            std::vector<engine::ui::DataGridRowPtr> rows;
            rows.reserve(sheet->rows.size());
            for (std::size_t r = 0; r < sheet->rows.size(); ++r) {
                auto row = std::make_shared<engine::ui::DataGridRow>();
                row->id = std::to_string(r);
                rows.push_back(std::move(row));
            }
            grid_ = Gtk::manage(new engine::ui::DataGrid(ref(), std::move(config), std::move(rows)));
            grid_->set_hexpand(true);
            grid_->set_vexpand(true);
            pack_start(*grid_, true, true);
        }
    }
    show_all();
}

}  // namespace vondi
