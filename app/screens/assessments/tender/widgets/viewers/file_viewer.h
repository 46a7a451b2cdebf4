#pragma once

// The one view that shows a stored file: it detects the entry's type and
// hands it to that type's viewer, with a banner above when the measurement
// that led here refers to an earlier revision of the source. A rebuild keeps
// the viewer while the type stays and gives it the new inputs.

#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/platform_api/bim_previews_api.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

enum class FileViewerMarkdownMode { preview, editable };

inline constexpr const char* kStaleSourceText = "This measurement refers to an earlier revision of the source.";

struct FileViewerInputs {
    std::string assessmentId;
    FileViewerItem item;
    int currentPage = 0;
    std::function<void(int)> onPageChanged{};
    std::function<void(int)> onTotalPagesChanged{};
    std::function<void(const std::vector<std::string>&)> onSheetNamesChanged{};
    std::function<void()> onDownload{};
    std::function<void()> onMeasure{};
    FileViewerMarkdownMode markdownMode = FileViewerMarkdownMode::preview;
    std::optional<vondi::SourceAnchor> sourceAnchor{};
    std::optional<vondi::BimPreviewView> bimView{};
    bool sourceIsStale = false;
    // The host lists a workbook's sheets itself, so the spreadsheet shows no picker of its own.
    bool hostShowsSheets = false;
};

// The named arguments of FileViewer::assessmentFile.
struct FileViewerFileOptions {
    std::function<void(int)> onTotalPagesChanged{};
    std::function<void(const std::vector<std::string>&)> onSheetNamesChanged{};
    std::function<void()> onMeasure{};
    std::function<void()> onDownload{};
    std::optional<vondi::SourceAnchor> sourceAnchor{};
    std::optional<vondi::BimPreviewView> bimView{};
    bool sourceIsStale = false;
    bool hostShowsSheets = false;
};

// The type the dispatch shows an entry as: inline HTML is html whatever its name.
vondi::SupportedFileType detectViewerFileType(const FileViewerItem& item);

class FileViewer : public engine::ui::View<Gtk::Box> {
public:
    // Set on the widget: the lazily built list, page or tab view around it keeps it while out of view.
    static constexpr const char* kKeepAliveKey = "quillory-keep-alive";
    static bool wantsKeepAlive(const Gtk::Widget& widget);

    FileViewer(engine::Ref ref, FileViewerInputs inputs);
    ~FileViewer() override;

    // An assessment file in the preview markdown mode.
    static FileViewerInputs assessmentFileInputs(std::string assessmentId, int currentPage,
                                                 std::shared_ptr<const vondi::AssessmentFile> file,
                                                 std::function<void(int)> onPageChanged,
                                                 FileViewerFileOptions options = {});
    static FileViewer* assessmentFile(engine::Ref ref, std::string assessmentId, int currentPage,
                                      std::shared_ptr<const vondi::AssessmentFile> file,
                                      std::function<void(int)> onPageChanged, FileViewerFileOptions options = {});

    // Detects again only for another id; keeps the viewer while what it shows stays its type.
    void setInputs(FileViewerInputs inputs);

    vondi::SupportedFileType fileType() const { return fileType_; }
    Gtk::Widget* viewer() const { return viewer_; }
    // Viewers made so far, for the host's tests and benches.
    int viewersBuilt() const { return built_; }

private:
    enum class Shown { none, document, spreadsheet, office, docx, image, audio, markdown, editableMarkdown, msg, html,
                       cad, bim, unsupported };

    Shown wanted() const;
    void place();
    Gtk::Widget* build(Shown shown);
    Gtk::Widget* buildSpreadsheet();
    Gtk::Widget* buildDocx();
    void update(Shown shown);
    void placeBanner();

    FileViewerInputs inputs_;
    vondi::SupportedFileType fileType_ = vondi::SupportedFileType::unsupported;
    Shown shown_ = Shown::none;
    Gtk::Widget* viewer_ = nullptr;
    Gtk::Widget* banner_ = nullptr;
    int built_ = 0;
};

}  // namespace quillory
