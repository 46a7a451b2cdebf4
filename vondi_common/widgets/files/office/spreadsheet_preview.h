#pragma once

// A spreadsheet's bytes, loaded with progress, decoded on a worker as CSV
// text or a workbook, and one sheet shown read-only as a table in the cairo
// grid, which paints only the visible cells and reads them from the sheet.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class DataGrid;
}

namespace vondi {

struct Workbook;
struct SheetTable;

struct SpreadsheetPreviewInputs {
    std::function<engine::Future<Bytes>()> loadBytes;
    // Preferred when set.
    std::function<engine::Future<Bytes>(S3ProgressCallback)> loadBytesWithProgress;
    // Stands in for a total the download does not report.
    std::optional<std::int64_t> expectedSize;
    // csv is read as text; every other type as a workbook (XLSX, or XLS by its name).
    SupportedFileType fileType = SupportedFileType::xlsx;
    std::string fileName;
    std::optional<std::string> recordId;
    int initialSheet = 0;
    std::function<void(int)> onSheetChanged;
    std::function<void(const std::vector<std::string>&)> onSheetsLoaded;
    bool showSheetPicker = false;
};

// The decode of bytes by type: CSV as text (one sheet "Sheet 1"), xls through freexl, others as XLSX.
Workbook parseSpreadsheet(const Bytes& bytes, SupportedFileType type);

// A sheet's table columns: each as wide as its widest cell in the body style
// with 12 either side, within 80-300; and the rows' height for cells of up to 3 lines.
struct SheetTableLayout {
    std::vector<double> columnWidths;
    double rowHeight = 0;
};
SheetTableLayout measureSheetTable(const SheetTable& sheet, const std::string& font);

class SpreadsheetPreview : public engine::ui::View<Gtk::Box> {
public:
    SpreadsheetPreview(engine::Ref ref, SpreadsheetPreviewInputs inputs);
    ~SpreadsheetPreview() override;

    // Loads again (from the new initial sheet) only when the name, the record id or the type change;
    // a change of showSheetPicker alone shows or hides the picker.
    void setInputs(SpreadsheetPreviewInputs inputs);
    // Out-of-range and current indices are ignored.
    void selectSheet(int index);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    int selectedSheet() const { return selected_; }
    std::vector<std::string> sheetNames() const;
    std::int64_t receivedBytes() const { return received_; }
    std::optional<std::int64_t> totalBytes() const { return total_; }
    // Whether the loading indicator shows a fraction (a total of at least 1).
    bool progressDeterminate() const { return total_ && *total_ >= 1; }
    int loadCount() const { return loads_; }
    engine::ui::DataGrid* grid() const { return grid_; }
    const Workbook* workbook() const { return workbook_.get(); }
    const SheetTableLayout& tableLayout() const { return layout_; }

private:
    void onMount() override;
    void startLoad();
    engine::Future<void> load(std::uint64_t generation);
    void show();
    void showTable(const SheetTable& sheet);

    SpreadsheetPreviewInputs inputs_;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::shared_ptr<const Workbook> workbook_;
    int selected_ = 0;
    std::int64_t received_ = 0;
    std::optional<std::int64_t> total_;
    int loads_ = 0;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::ui::DataGrid* grid_ = nullptr;
    SheetTableLayout layout_;
};

}  // namespace vondi
