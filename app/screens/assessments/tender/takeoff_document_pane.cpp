/*
 * Shows one document of an assessment, a file or an image, in a viewer, with a page rail beside a
 * file once the pane is wide enough. Changes in the two providers end in refresh(), which looks
 * the record up, compares it with what was last shown, and then builds the viewer, hands it new
 * inputs or shows a notice instead. place() settles the layout after that and after a width
 * crossing. Page turns from the viewer or the rail go the other way: onPageChanged() writes them
 * to the providers, whose listeners bring them back here.
 */
#include "app/screens/assessments/tender/takeoff_document_pane.h"

#include "app/core/layout/resizable_divider.h"
#include "app/core/layout/split_layout_memory.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/split_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/label.h>

namespace quillory {

namespace {

constexpr char32_t kMissingGlyph = 0xE0CD;  // file-x

// Skips null entries in the list. A null result is what refresh() takes as a missing document, so
// it is an expected answer.
vondi::AssessmentFilePtr fileOf(const TenderAssessmentState& state, const std::string& id) {
    for (const auto& file : state.files) {
        if (file && file->id == id) return file;
    }
    return nullptr;
}

// The state can hold no assessment at all, which counts as not found, just like an id with no
// match.
vondi::AssessmentImagePtr imageOf(const TenderAssessmentState& state, const std::string& id) {
    if (!state.assessment) return nullptr;
    for (const auto& image : state.assessment->images) {
        if (image && image->id == id) return image;
    }
    return nullptr;
}

}  // namespace

// What the viewer was last given, kept so that refresh() can skip a change that doesn't touch this
// document. The defaulted comparison covers every field: a viewer input left out here would not
// reach the viewer when it alone changes.
struct TakeoffDocumentPane::Shown {
    int page = 0;
    vondi::AssessmentFilePtr file;
    vondi::AssessmentImagePtr image;
    std::optional<vondi::SourceAnchor> anchor;
    std::optional<vondi::BimPreviewView> bimView;
    bool stale = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};

TakeoffDocumentPane::TakeoffDocumentPane(engine::Ref ref, TakeoffDocumentPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("takeoff_document_" + inputs_.tab.key());
    set_hexpand(true);
    set_vexpand(true);
    // The order of the areas matches the children given to makeSplitView in refresh(): the rail
    // takes 0.2 of the flex, the viewer 0.8. The controller is made here, before any split view,
    // so a stored layout can be applied to it whether or not the split exists yet.
    splitController_ = std::make_shared<engine::ui::SplitViewController>(std::vector<engine::ui::SplitArea>{
        {.flex = 0.2, .minimum = 0.05}, {.flex = 0.8, .minimum = 0.25}});
    splitMemory_ = std::make_unique<SplitLayoutMemory>(splitController_, kSplitId);
}

// Defined here because Shown is complete only in this file, and the unique_ptr holding it needs
// the full type to delete it.
TakeoffDocumentPane::~TakeoffDocumentPane() = default;

// Null before the first viewer is built, and also when the file viewer hosts some other kind of
// viewer.
DocumentViewer* TakeoffDocumentPane::documentViewer() const {
    return fileViewer_ ? dynamic_cast<DocumentViewer*>(fileViewer_->viewer()) : nullptr;
}

void TakeoffDocumentPane::onMount() {
    // Firing at once makes the first refresh(), so the pane has content without waiting for a
    // change.
    listen(tenderAssessmentControllerProvider(inputs_.assessmentId), [this](const auto&) { refresh(); },
           {.fireImmediately = true});
    // Selects this tab's page alone, so that workspace changes which leave it as it was don't
    // cause a refresh.
    listen(takeoffWorkspaceProvider(inputs_.assessmentId).select([tab = inputs_.tab](const TakeoffWorkspaceState& s) {
        return s.pageOf(tab);
    }),
           [this](const int&) { refresh(); });
    spawn(restoreSplitLayout());
}

engine::Future<void> TakeoffDocumentPane::restoreSplitLayout() {
    co_await splitMemory_->load();
    // Only while the pane is shown: the task ends with it.
    splitMemory_->apply();
}

// The controller holds one active image and one selected file. The tab's source picks which of
// them to compare, so a file and an image with equal ids are not mixed up.
bool TakeoffDocumentPane::isCurrent() const {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    if (inputs_.tab.source == TakeoffDocumentSource::image) {
        return state.activeSourceImage && state.activeSourceImage->id == inputs_.tab.id.str();
    }
    return state.selectedFile && state.selectedFile->id == inputs_.tab.id.str();
}

// The current document follows the controller, any other tab its own remembered page. With the
// controller on page 4 and the workspace holding 2 for this tab, the result is 4 while the tab is
// current and 2 otherwise.
int TakeoffDocumentPane::wantedPage() const {
    if (isCurrent()) return static_cast<int>(read(tenderAssessmentControllerProvider(inputs_.assessmentId)).selectedPage);
    return read(takeoffWorkspaceProvider(inputs_.assessmentId)).pageOf(inputs_.tab);
}

// A count reported by the viewer wins over the one in the record: with 12 in the record and 10
// reported, the rail lists 10. With neither known it lists a single page.
int TakeoffDocumentPane::listedPages() const {
    if (totalPages_) return *totalPages_;
    if (file_ && file_->totalPages) return static_cast<int>(*file_->totalPages);
    return 1;
}

// The controller's page belongs to its current document, so a tab in the background must not write
// it. The workspace is written in both cases, which lets the tab keep its page once it stops being
// current.
void TakeoffDocumentPane::onPageChanged(int page) {
    if (isCurrent()) read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->selectPage(page);
    read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->setDocumentPage(inputs_.tab, page);
}

// Reads kind_, file_, image_, page_ and width_, so these must be set before the call.
FileViewerInputs TakeoffDocumentPane::viewerInputs() {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    // The anchor, the model view and the stale flag belong to the controller's current document only.
    const bool current = isCurrent();
    std::optional<vondi::SourceAnchor> anchor = current ? state.activeSourceAnchor : std::nullopt;
    std::optional<vondi::BimPreviewView> bimView = current ? state.activeBimView : std::nullopt;
    const bool stale = current && state.sourceNavigationStatus == SourceAnchorNavigationStatus::staleSource;
    if (kind_ == Kind::image) {
        FileViewerInputs viewer;
        viewer.assessmentId = inputs_.assessmentId;
        viewer.item = FileViewerItem::fromAssessmentImage(image_);
        viewer.currentPage = 0;
        viewer.onPageChanged = [](int) {};
        viewer.markdownMode = FileViewerMarkdownMode::preview;
        viewer.sourceAnchor = std::move(anchor);
        viewer.sourceIsStale = stale;
        return viewer;
    }
    FileViewerFileOptions options;
    // The count arrives from the viewer later and is not part of Shown, so the rail is updated
    // directly. If there is no rail yet, place() builds it from the stored count.
    options.onTotalPagesChanged = [this](int count) {
        totalPages_ = count;
        if (navigator_) navigator_->update(navigatorInputs());
    };
    // Each sheet counts as one page: three names give a total of 3.
    options.onSheetNamesChanged = [this](const std::vector<std::string>& names) {
        sheetNames_ = names;
        totalPages_ = static_cast<int>(names.size());
        if (navigator_) navigator_->update(navigatorInputs());
    };
    // Measuring keeps a preview tab open before the measurement view comes.
    options.onMeasure = [this] {
        read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->keepOpen(inputs_.tab);
        if (file_) read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->openMeasurement(file_);
    };
    options.onDownload = [this] {
        if (inputs_.onDownloadFile && file_) inputs_.onDownloadFile(file_);
    };
    options.sourceAnchor = std::move(anchor);
    options.bimView = bimView;
    options.sourceIsStale = stale;
    // The rail lists a workbook's sheets only while it shows; otherwise the spreadsheet keeps its own picker.
    options.hostShowsSheets = width_ >= kNavigatorMinWidth;
    return FileViewer::assessmentFileInputs(inputs_.assessmentId, page_, file_, [this](int index) { onPageChanged(index); },
                                            std::move(options));
}

PageNavigatorInputs TakeoffDocumentPane::navigatorInputs() {
    PageNavigatorInputs rail;
    rail.assessmentId = inputs_.assessmentId;
    rail.file = file_;
    rail.currentPage = page_;
    rail.onPageSelected = [this](int index) { onPageChanged(index); };
    // A delete goes through the controller, which reports its failures; read-only offers none.
    if (!inputs_.readOnly) {
        // Acts on file_ as it is at the time of the click, not on the file passed in, and does
        // nothing if the record has gone by then.
        rail.onDelete = [this](const vondi::AssessmentFile&) {
            if (!file_) return;
            spawn(read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->deleteFile(file_));
        };
    }
    rail.onDownload = [this](const vondi::AssessmentFile&) {
        if (inputs_.onDownloadFile && file_) inputs_.onDownloadFile(file_);
    };
    rail.totalPages = listedPages();
    rail.sheetNames = sheetNames_;
    return rail;
}

// The viewer, if any, stays hidden with its state: a record that comes back shows it again.
void TakeoffDocumentPane::showMissing() {
    if (kind_ == Kind::missing) return;
    kind_ = Kind::missing;
    // Forgetting the snapshot makes the next refresh() go past its equality check, so even an
    // unchanged record gets its viewer shown again.
    shown_.reset();
    if (fileViewer_) fileViewer_->hide();
    if (split_) split_->hide();
    if (!notice_) {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        notice_ = column;
        column->set_name("takeoff_document_missing_notice");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_hexpand(true);
        column->pack_start(*Gtk::manage(Glib::wrap(vondi::lucideIcon(kMissingGlyph, 32))), false, false);
        auto* text = Gtk::manage(new Gtk::Label("This document is not in the assessment"));
        text->set_name("takeoff_document_missing");
        column->pack_start(*text, false, false);
        vondi::setOwnStylesheet(*column, "takeoff-document-missing",
                                "* { color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }");
        pack_start(*column, true, true);
    }
    notice_->show_all();
}

void TakeoffDocumentPane::refresh() {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    const bool isImage = inputs_.tab.source == TakeoffDocumentSource::image;
    auto file = isImage ? nullptr : fileOf(state, inputs_.tab.id);
    auto image = isImage ? imageOf(state, inputs_.tab.id) : nullptr;
    if (!file && !image) {
        file_ = nullptr;
        image_ = nullptr;
        showMissing();
        return;
    }
    file_ = file;
    image_ = image;
    // An image has one page, so the remembered page is not consulted.
    page_ = isImage ? 0 : wantedPage();
    const bool current = isCurrent();
    Shown shown{.page = page_,
                .file = file_,
                .image = image_,
                .anchor = current ? state.activeSourceAnchor : std::nullopt,
                .bimView = current ? state.activeBimView : std::nullopt,
                .stale = current && state.sourceNavigationStatus == SourceAnchorNavigationStatus::staleSource};
    // Ends here when a provider change left this document as it was, for example when another file
    // was added.
    if (fileViewer_ && shown_ && *shown_ == shown) return;
    shown_ = std::make_unique<Shown>(std::move(shown));
    if (notice_) notice_->hide();
    // Must come before viewerInputs(), which branches on it.
    kind_ = isImage ? Kind::image : Kind::file;
    if (fileViewer_) {
        // New inputs for the same viewer; setInputs keeps it while the type stays.
        fileViewer_->setInputs(viewerInputs());
        if (navigator_) navigator_->update(navigatorInputs());
        fileViewer_->show();
        place();
        return;
    }
    fileViewer_ = Gtk::manage(new FileViewer(ref(), viewerInputs()));
    fileViewer_->set_name("takeoff_document_viewer");
    fileViewer_->set_hexpand(true);
    fileViewer_->set_vexpand(true);
    // An image gets no split, so place() returns at once for it and the viewer stays directly in
    // the pane.
    if (kind_ == Kind::file) {
        navigatorSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        navigatorSlot_->set_name("takeoff_document_navigator");
        viewerSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        engine::ui::SplitViewOptions options;
        options.dividerBuilder = [this](engine::ui::SplitAxis axis, std::size_t, bool dragging, bool highlighted) {
            return buildResizableDivider(axis, dragging, highlighted, vondi::appThemeOf(*this));
        };
        options.onDividerDragEnd = [this](std::size_t) { spawn(splitMemory_->save()); };
        split_ = engine::ui::makeSplitView(splitController_, {navigatorSlot_, viewerSlot_}, std::move(options));
        split_->set_name("takeoff_document_split");
        split_->set_no_show_all(true);
        pack_start(*split_, true, true);
    }
    // The viewer starts in the pane itself; place() moves it into the split if the width allows.
    pack_start(*fileViewer_, true, true);
    fileViewer_->show_all();
    place();
}

bool TakeoffDocumentPane::navigatorShown() const {
    return kind_ != Kind::missing && split_ && fileViewer_ && fileViewer_->get_parent() == viewerSlot_;
}

// The viewer moves between the pane and the split as the width crosses 520; it is the same widget.
void TakeoffDocumentPane::place() {
    if (!split_ || !fileViewer_) return;
    const bool wide = width_ >= kNavigatorMinWidth;
    // Built the first time the pane is wide and then kept, hidden with the split while narrow.
    if (wide && !navigator_) {
        navigator_ = Gtk::manage(new PageNavigator(ref(), navigatorInputs()));
        navigatorSlot_->pack_start(*navigator_, true, true);
    }
    if (kind_ == Kind::missing) return;
    Gtk::Container* target = wide ? static_cast<Gtk::Container*>(viewerSlot_) : this;
    if (fileViewer_->get_parent() != target) {
        // A GTK widget has one parent at a time, so it must leave the old container before it is
        // packed into the new one.
        dynamic_cast<Gtk::Container*>(fileViewer_->get_parent())->remove(*fileViewer_);
        if (wide) {
            viewerSlot_->pack_start(*fileViewer_, true, true);
        } else {
            pack_start(*fileViewer_, true, true);
        }
    }
    // hostShowsSheets depends on the width, so the viewer needs new inputs when the rail comes or
    // goes, even though the document is the same.
    if (wide != railShown_) {
        railShown_ = wide;
        fileViewer_->setInputs(viewerInputs());
    }
    if (wide) {
        // Kept out of the outer show_all so it never shows while narrow. Shown once: a page
        // turn shows nothing again (that would re-show what the rail hides and lay it out anew).
        if (!split_->get_visible() || !navigator_->get_visible()) {
            split_->set_no_show_all(false);
            split_->show_all();
            split_->set_no_show_all(true);
        }
    } else {
        // By now the viewer has moved out to the pane, so hiding the split doesn't hide it.
        split_->hide();
    }
}

void TakeoffDocumentPane::on_size_allocate(Gtk::Allocation& allocation) {
    const int width = allocation.get_width();
    View::on_size_allocate(allocation);
    if (width == width_) return;
    // Going from 519 to 520 counts as a crossing, from 600 to 700 does not. A stored width of 0
    // means no real width was seen yet, so the first one always leads to a placement.
    const bool crossed = (width >= kNavigatorMinWidth) != (width_ >= kNavigatorMinWidth) || width_ == 0;
    width_ = width;
    // Not inside this layout pass.
    if (crossed && split_) resizeFrame_ = afterFrame([this] { place(); });
}

}  // namespace quillory
