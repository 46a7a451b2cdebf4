/*
 * Shows a file's stored spreadsheet under a toolbar, or a short message when the file has no
 * stored object. build creates the child widgets, and preview_ is set exactly when an object is
 * attached. setInputs either rebuilds or passes fresh inputs to the existing preview, which then
 * keeps running. Sheet changes travel both ways: the host's page goes in through the inputs, and
 * the preview reports its sheets through the host's callbacks.
 */
#include "app/screens/assessments/tender/widgets/viewers/spreadsheet_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include <gtkmm/label.h>

namespace quillory {

namespace {

// Needs both the file and its stored object; callers reach it only after build has seen the
// object, or while a preview exists.
vondi::SpreadsheetPreviewInputs previewInputs(const SpreadsheetViewerInputs& inputs, vondi::SupportedFileType type) {
    const auto& file = *inputs.file;
    // A copy, so the two loaders below own what they read from and stay valid after inputs_ is
    // replaced.
    const vondi::S3Object object = *file.file;
    vondi::SpreadsheetPreviewInputs preview;
    preview.loadBytes = [object] { return object.getBinary(); };
    preview.loadBytesWithProgress = [object](vondi::S3ProgressCallback progress) {
        return object.getBinary(std::move(progress));
    };
    preview.expectedSize = object.size;
    preview.fileType = type;
    preview.fileName = file.name.value_or(object.key);
    preview.recordId = file.id;
    preview.initialSheet = inputs.currentPage;
    preview.onSheetChanged = inputs.onPageChanged;
    // Either host callback may be empty, hence the checks. With three sheets the host first hears
    // the total 3, then the names.
    preview.onSheetsLoaded = [total = inputs.onTotalPagesChanged,
                                  names = inputs.onSheetNamesChanged](const std::vector<std::string>& sheets) {
        if (total) total(static_cast<int>(sheets.size()));
        if (names) names(sheets);
    };
    preview.showSheetPicker = !inputs.hostShowsSheets;
    return preview;
}

}  // namespace

SpreadsheetViewer::SpreadsheetViewer(engine::Ref ref, SpreadsheetViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("spreadsheet_viewer");
    set_hexpand(true);
    set_vexpand(true);
    // Must precede build, which hands the type to both the toolbar and the preview.
    fileType_ = vondi::FileTypeUtils::detect(*inputs_.file);
    build();
}

SpreadsheetViewer::~SpreadsheetViewer() = default;

// The file must not be null, in the old or the new inputs.
void SpreadsheetViewer::setInputs(SpreadsheetViewerInputs inputs) {
    const bool otherFile = inputs.file->id != inputs_.file->id;
    // True when a stored object has appeared or gone for the same file. The change needs a rebuild
    // because the message and the preview are different widgets.
    const bool attached = static_cast<bool>(inputs.file->file) != static_cast<bool>(inputs_.file->file);
    inputs_ = std::move(inputs);
    if (otherFile) fileType_ = vondi::FileTypeUtils::detect(*inputs_.file);
    // The preview is keyed by the file: another file starts a fresh one.
    if (otherFile || attached || !preview_) {
        build();
        return;
    }
    preview_->setInputs(previewInputs(inputs_, fileType_));
    // Selects only on a real difference. If the user picks sheet 2 and the host passes 2 back as
    // the current page, nothing is selected a second time.
    if (inputs_.currentPage != preview_->selectedSheet()) preview_->selectSheet(inputs_.currentPage);
}

// Updates the picker through the inputs of the existing preview instead of rebuilding it. With no
// preview the flag is just stored, and the next build uses it.
void SpreadsheetViewer::setHostShowsSheets(bool shows) {
    if (shows == inputs_.hostShowsSheets) return;
    inputs_.hostShowsSheets = shows;
    if (preview_) preview_->setInputs(previewInputs(inputs_, fileType_));
}

void SpreadsheetViewer::build() {
    // Cleared before the children go, so it does not point at a removed widget. On the path
    // without an object it stays null, which makes the next setInputs build again.
    preview_ = nullptr;
    viewers::clearBox(*this);
    const auto& file = *inputs_.file;
    if (!file.file) {
        const auto& theme = viewers::themeOf(*this);
        pack_start(*viewers::centredMessage("spreadsheet_no_file", "No file attached", theme.textTheme.bodyMedium,
                                            theme.colorScheme.onSurfaceVariant),
                   true, true);
        show_all();
        return;
    }
    pack_start(*Gtk::manage(new FileViewerToolbar(
                   {.fileUid = file.id, .fileName = file.name, .fallbackTitle = "Spreadsheet", .fileType = fileType_})),
               false, false);
    preview_ = Gtk::manage(new vondi::SpreadsheetPreview(ref(), previewInputs(inputs_, fileType_)));
    pack_start(*preview_, true, true);
    show_all();
}

}  // namespace quillory
