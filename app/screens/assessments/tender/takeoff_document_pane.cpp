#include "app/screens/assessments/tender/takeoff_document_pane.h"

#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtkmm/label.h>

namespace quillory {

namespace {

vondi::AssessmentFilePtr fileOf(const TenderAssessmentState& state, const std::string& id) {
    for (const auto& file : state.files) {
        if (file && file->id == id) return file;
    }
    return nullptr;
}

vondi::AssessmentImagePtr imageOf(const TenderAssessmentState& state, const std::string& id) {
    if (!state.assessment) return nullptr;
    for (const auto& image : state.assessment->images) {
        if (image && image->id == id) return image;
    }
    return nullptr;
}

}  // namespace

TakeoffDocumentPane::TakeoffDocumentPane(engine::Ref ref, TakeoffDocumentPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("takeoff_document_" + inputs_.tab.key());
    set_hexpand(true);
    set_vexpand(true);
}

TakeoffDocumentPane::~TakeoffDocumentPane() = default;

void TakeoffDocumentPane::onMount() {
    listen(tenderAssessmentControllerProvider(inputs_.assessmentId), [this](const auto&) { refresh(); },
           {.fireImmediately = true});
    listen(takeoffWorkspaceProvider(inputs_.assessmentId).select([tab = inputs_.tab](const TakeoffWorkspaceState& s) {
        return s.pageOf(tab);
    }),
           [this](const int&) { refresh(); });
}

int TakeoffDocumentPane::wantedPage() const {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    if (inputs_.tab.source == TakeoffDocumentSource::file && state.selectedFile &&
        state.selectedFile->id == inputs_.tab.id.str()) {
        return static_cast<int>(state.selectedPage);
    }
    return read(takeoffWorkspaceProvider(inputs_.assessmentId)).pageOf(inputs_.tab);
}

void TakeoffDocumentPane::refresh() {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    Kind kind = Kind::missing;
    vondi::AssessmentFilePtr file;
    vondi::AssessmentImagePtr image;
    if (inputs_.tab.source == TakeoffDocumentSource::file) {
        file = fileOf(state, inputs_.tab.id);
        if (file) {
            const auto type = vondi::FileTypeUtils::detect(*file);
            kind = type == vondi::SupportedFileType::pdf     ? Kind::pdf
                   : type == vondi::SupportedFileType::image ? Kind::imageFile
                                                             : Kind::other;
        }
    } else {
        image = imageOf(state, inputs_.tab.id);
        if (image) kind = Kind::image;
    }
    // A poll brings new records of the same files: the viewer stays unless the record is another one.
    const auto fileId = [](const vondi::AssessmentFilePtr& f) { return f ? f->id : std::string(); };
    const auto imageId = [](const vondi::AssessmentImagePtr& i) { return i ? i->id : std::string(); };
    const bool sameRecord = kind == kind_ && fileId(file) == fileId(file_) && imageId(image) == imageId(image_);
    file_ = file;
    image_ = image;
    if (!sameRecord) {
        rebuild(kind);
        return;
    }
    if (kind_ == Kind::image || !fileViewer_) return;
    const int page = wantedPage();
    if (page == page_) return;
    page_ = page;
    fileViewer_->setInputs(fileViewerInputs());
    if (kind_ != Kind::pdf) return;
    if (navigator_) {
        PageNavigatorInputs rail;
        rail.assessmentId = inputs_.assessmentId;
        rail.file = file_;
        rail.currentPage = page_;
        rail.onPageSelected = [this](int index) { onPageChanged(index); };
        if (inputs_.onDownloadFile) rail.onDownload = [this](const vondi::AssessmentFile&) { inputs_.onDownloadFile(file_); };
        rail.totalPages = std::max(1, viewer_->pageCount());
        navigator_->update(std::move(rail));
    }
}

void TakeoffDocumentPane::onPageChanged(int page) {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    if (state.selectedFile && state.selectedFile->id == inputs_.tab.id.str()) controller->selectPage(page);
    read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->setDocumentPage(inputs_.tab, page);
}

FileViewerInputs TakeoffDocumentPane::fileViewerInputs() {
    FileViewerFileOptions options;
    if (inputs_.onDownloadFile) options.onDownload = [this] { inputs_.onDownloadFile(file_); };
    if (kind_ == Kind::imageFile) {
        options.onMeasure = [this] {
            read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->keepOpen(inputs_.tab);
            if (file_) read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->openMeasurement(file_);
        };
    }
    return FileViewer::assessmentFileInputs(inputs_.assessmentId, page_, file_,
                                            [this](int index) { onPageChanged(index); }, std::move(options));
}

void TakeoffDocumentPane::rebuild(Kind kind) {
    kind_ = kind;
    viewer_ = nullptr;
    fileViewer_ = nullptr;
    navigator_ = nullptr;
    navigatorSlot_ = nullptr;
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    switch (kind) {
    case Kind::pdf:
    case Kind::imageFile:
    case Kind::other: {
        page_ = wantedPage();
        if (kind == Kind::pdf) {
            // The rail comes once the pane is wide enough for it.
            navigatorSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            navigatorSlot_->set_name("takeoff_document_navigator");
            navigatorSlot_->set_no_show_all(true);
            pack_start(*navigatorSlot_, false, false);
        }
        fileViewer_ = Gtk::manage(new FileViewer(ref(), fileViewerInputs()));
        viewer_ = dynamic_cast<DocumentViewer*>(fileViewer_->viewer());
        pack_start(*fileViewer_, true, true);
        break;
    }
    case Kind::image: {
        FileViewerInputs viewer;
        viewer.assessmentId = inputs_.assessmentId;
        viewer.item = FileViewerItem::fromAssessmentImage(image_);
        fileViewer_ = Gtk::manage(new FileViewer(ref(), std::move(viewer)));
        pack_start(*fileViewer_, true, true);
        break;
    }
    case Kind::missing:
    case Kind::none:
        pack_start(*plainTextLabel("takeoff_document_missing", "This document is not in the assessment"), true, true);
        break;
    }
    show_all();
    placeNavigator();
}

void TakeoffDocumentPane::placeNavigator() {
    if (!navigatorSlot_) return;
    const bool wide = width_ >= kNavigatorMinWidth;
    if (wide && !navigator_) {
        PageNavigatorInputs rail;
        rail.assessmentId = inputs_.assessmentId;
        rail.file = file_;
        rail.currentPage = page_;
        rail.onPageSelected = [this](int index) { onPageChanged(index); };
        if (inputs_.onDownloadFile) rail.onDownload = [this](const vondi::AssessmentFile&) { inputs_.onDownloadFile(file_); };
        if (viewer_) rail.totalPages = std::max(1, viewer_->pageCount());
        navigator_ = Gtk::manage(new PageNavigator(ref(), std::move(rail)));
        navigatorSlot_->pack_start(*navigator_, true, true);
        navigator_->show_all();
    }
    if (wide) navigatorSlot_->set_size_request(width_ / 5, -1);
    navigatorSlot_->set_visible(wide);
}

void TakeoffDocumentPane::on_size_allocate(Gtk::Allocation& allocation) {
    const int width = allocation.get_width();
    View::on_size_allocate(allocation);
    // The rail's share follows the width from the next frame (not inside this layout pass).
    if (width == width_) return;
    width_ = width;
    if (navigatorSlot_) resizeFrame_ = afterFrame([this] { placeNavigator(); });
}

}  // namespace quillory
