#include "app/screens/assessments/tender/takeoff_document_pane.h"

#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/viewers/image_file_viewer.h"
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
    if (kind_ != Kind::pdf) return;
    const int page = wantedPage();
    if (page == page_) return;
    page_ = page;
    DocumentViewerInputs viewer;
    viewer.assessmentId = inputs_.assessmentId;
    viewer.file = file_;
    viewer.pageIndex = page_;
    viewer.onPageChanged = [this](int index) { onPageChanged(index); };
    viewer_->setInputs(std::move(viewer));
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

void TakeoffDocumentPane::rebuild(Kind kind) {
    kind_ = kind;
    viewer_ = nullptr;
    navigator_ = nullptr;
    navigatorSlot_ = nullptr;
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    switch (kind) {
    case Kind::pdf: {
        page_ = wantedPage();
        // The rail comes once the pane is wide enough for it.
        navigatorSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        navigatorSlot_->set_name("takeoff_document_navigator");
        navigatorSlot_->set_no_show_all(true);
        pack_start(*navigatorSlot_, false, false);
        DocumentViewerInputs viewer;
        viewer.assessmentId = inputs_.assessmentId;
        viewer.file = file_;
        viewer.pageIndex = page_;
        viewer.onPageChanged = [this](int index) { onPageChanged(index); };
        viewer_ = Gtk::manage(new DocumentViewer(ref(), std::move(viewer)));
        viewer_->set_hexpand(true);
        pack_start(*viewer_, true, true);
        break;
    }
    case Kind::imageFile:
    case Kind::image: {
        ImageFileViewerInputs viewer;
        viewer.item = kind == Kind::image ? FileViewerItem::fromAssessmentImage(image_)
                                          : FileViewerItem::fromAssessmentFile(file_);
        if (kind == Kind::imageFile) {
            viewer.onMeasure = [this] {
                read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->keepOpen(inputs_.tab);
                if (file_) read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->openMeasurement(file_);
            };
        }
        pack_start(*Gtk::manage(new ImageFileViewer(ref(), std::move(viewer))), true, true);
        break;
    }
    case Kind::other:
        pack_start(*plainTextLabel("takeoff_document_other", file_ && file_->name ? *file_->name : "Unnamed file"),
                   true, true);
        break;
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
