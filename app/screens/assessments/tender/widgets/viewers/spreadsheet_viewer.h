#pragma once

// The built-in spreadsheet viewer (the only one for CSV): the toolbar over
// the spreadsheet preview of the file's stored object.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class SpreadsheetPreview;
}

namespace quillory {

struct SpreadsheetViewerInputs {
    std::shared_ptr<const vondi::AssessmentFile> file;
    int currentPage = 0;
    std::function<void(int)> onPageChanged{};
    std::function<void(int)> onTotalPagesChanged{};
    std::function<void(const std::vector<std::string>&)> onSheetNamesChanged{};
    // The host lists the sheets it is handed (a rail beside the viewer): the preview shows no picker of its own.
    bool hostShowsSheets = false;
};

class SpreadsheetViewer : public engine::ui::View<Gtk::Box> {
public:
    SpreadsheetViewer(engine::Ref ref, SpreadsheetViewerInputs inputs);
    ~SpreadsheetViewer() override;

    void setInputs(SpreadsheetViewerInputs inputs);
    void setHostShowsSheets(bool shows);

    vondi::SupportedFileType fileType() const { return fileType_; }
    vondi::SpreadsheetPreview* preview() const { return preview_; }

private:
    void build();

    SpreadsheetViewerInputs inputs_;
    vondi::SupportedFileType fileType_ = vondi::SupportedFileType::unsupported;
    vondi::SpreadsheetPreview* preview_ = nullptr;
};

}  // namespace quillory
