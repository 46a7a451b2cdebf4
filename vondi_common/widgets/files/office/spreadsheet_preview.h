#pragma once

// A spreadsheet's bytes, loaded with progress, parsed on a worker as CSV
// text or a workbook, and one sheet shown read-only in the cairo grid,
// which paints only the visible cells and reads them from the parsed sheet.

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

struct SpreadsheetPreviewInputs {
    std::function<engine::Future<Bytes>()> loadBytes;
    std::function<engine::Future<Bytes>(S3ProgressCallback)> loadBytesWithProgress;
    // Stands in for a total the download does not report.
    std::optional<std::int64_t> expectedSize;
    SupportedFileType type = SupportedFileType::xlsx;
    std::string name;
    std::string fileId;
    int initialSheet = 0;
    std::function<void(int)> onSheetChanged;
    std::function<void(const std::vector<std::string>&)> onSheetNamesLoaded;
    bool showSheetDropdown = false;
};

// The parse of bytes by type: CSV as text, xls through freexl, others as XLSX.
Workbook parseSpreadsheet(const Bytes& bytes, SupportedFileType type);

class SpreadsheetPreview : public engine::ui::View<Gtk::Box> {
public:
    SpreadsheetPreview(engine::Ref ref, SpreadsheetPreviewInputs inputs);
    ~SpreadsheetPreview() override;

    // Loads again only when the name, the file id or the type change.
    void setInputs(SpreadsheetPreviewInputs inputs);
    void selectSheet(int index);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    int selectedSheet() const { return selected_; }
    std::vector<std::string> sheetNames() const;
    std::int64_t receivedBytes() const { return received_; }
    std::optional<std::int64_t> totalBytes() const { return total_; }
    int loadCount() const { return loads_; }
    engine::ui::DataGrid* grid() const { return grid_; }
    const Workbook* workbook() const { return workbook_.get(); }

private:
    void onMount() override;
    engine::Future<void> load(std::uint64_t generation);
    void show();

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
};

}  // namespace vondi
