/*
 * Shows the site visits of one assessment above its file list and opens chosen records as
 * workbench tabs. On mount it copies the assessment, the files and the current document from two
 * providers, then listens to them; a listener updates its own copy and calls rebuild(), which
 * hands the list a complete new set of inputs. A click travels the other way: open() asks the
 * workspace notifier for a tab, and the marked row changes only when the workspace state comes
 * back through its listener.
 */
#include "app/screens/assessments/tender/takeoff_file_library.h"

#include "app/models/takeoff_workbench.h"
#include "app/screens/assessments/tender/widgets/file_list_panel.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/task_scope.h"
#include "engine/ui/scroll_bin.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"

#include <gtkmm/scrolledwindow.h>

namespace quillory {

namespace {

constexpr char32_t kLibraryOpenIcon = 57545;
constexpr char32_t kLibraryOpenToTheRightIcon = 57496;

}  // namespace

TakeoffFileLibrary::TakeoffFileLibrary(engine::Ref ref, TakeoffFileLibraryInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("TakeoffFileLibrary");
    set_vexpand(true);
    siteVisitBox_ = Gtk::manage(new Gtk::ScrolledWindow());
    siteVisitBox_->set_name("takeoff_site_visits");
    siteVisitBox_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // With the cap below, a short section takes just its own height. One that would need 400 px
    // gets 240 and scrolls, which leaves the rest of the column to the file list, the one child
    // packed to expand.
    siteVisitBox_->set_propagate_natural_height(true);
    siteVisitBox_->set_max_content_height(240);
    siteVisitBox_->set_margin_start(12);
    siteVisitBox_->set_margin_end(12);
    siteVisitHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    engine::ui::addScrolling(*siteVisitBox_, *siteVisitHolder_);
    pack_start(*siteVisitBox_, false, false);

    FileListPanelInputs list;
    list.title = "Files";
    fileList_ = Gtk::manage(new FileListPanel(this->ref(), std::move(list)));
    pack_start(*fileList_, true, true);
}

TakeoffFileLibrary::~TakeoffFileLibrary() = default;

// Reads the starting values by hand because the listeners are registered without an immediate
// call. That way the first display costs one rebuild() at the end instead of one for each
// listener.
void TakeoffFileLibrary::onMount() {
    const auto controller = tenderAssessmentControllerProvider(inputs_.assessmentId);
    const auto state = read(controller);
    assessment_ = state.assessment;
    files_ = state.files;
    currentDocumentKey_.reset();
    if (auto document = read(takeoffWorkspaceProvider(inputs_.assessmentId)).currentDocument()) {
        currentDocumentKey_ = document->key();
        if (document->source == TakeoffDocumentSource::file) currentFileId_ = document->id.str();
    }
    listen(controller.select([](const TenderAssessmentState& s) { return s.assessment; }),
           [this](const vondi::AssessmentPtr& assessment) {
               assessment_ = assessment;
               rebuild();
           });
    listen(controller.select([](const TenderAssessmentState& s) { return s.files; }),
           [this](const std::vector<vondi::AssessmentFilePtr>& files) {
               files_ = files;
               rebuild();
           });
    listen(takeoffWorkspaceProvider(inputs_.assessmentId).select([](const TakeoffWorkspaceState& s) {
        return s.currentDocument();
    }),
           [this](const std::optional<TakeoffDocumentTab>& document) {
               // Both are cleared before the new tab is looked at, so moving from a file to a
               // photo or to a work tab leaves no old row marked.
               currentDocumentKey_.reset();
               currentFileId_.reset();
               if (document) {
                   currentDocumentKey_ = document->key();
                   if (document->source == TakeoffDocumentSource::file) currentFileId_ = document->id.str();
               }
               rebuild();
           });
    rebuild();
}

void TakeoffFileLibrary::rebuild() {
    ++rebuilds_;
    showSiteVisits();
    FileListPanelInputs list;
    list.files = files_;
    list.title = "Files";
    list.onFileSelected = [this](const vondi::AssessmentFilePtr& file) { openFile(file); };
    // A read-only list gets no delete handler at all.
    if (!inputs_.readOnly) {
        const std::string id = inputs_.assessmentId;
        list.onDeleteFile = [this, id](const vondi::AssessmentFilePtr& file) {
            // The controller reports a failure; the deletion goes on if this tab closes.
            (void)engine::outlivingTheCaller(read(tenderAssessmentControllerProvider(id).notifier())->deleteFile(file));
        };
    }
    list.onDownloadFile = inputs_.onDownloadFile;
    // Only a file tab marks a row: this list holds no photos.
    if (currentFileId_) {
        for (const auto& file : files_) {
            // Null entries are skipped, and a current file that has left the list matches nothing,
            // so no row is selected then.
            if (file && file->id == *currentFileId_) {
                list.selectedFile = file;
                break;
            }
        }
    }
    list.entryActions = [this](const vondi::AssessmentFilePtr& file) {
        return entryActions(vondi::FilesEntry{.item = file});
    };
    fileList_->setInputs(std::move(list));
}

// The section takes the name when it is made, so a rename means a new section, while a change of
// files alone keeps the old one. The flag is compared as well because an assessment that has not
// loaded and one without a name both give an empty name.
void TakeoffFileLibrary::showSiteVisits() {
    const bool shown = static_cast<bool>(assessment_);
    const auto name = assessment_ ? assessment_->name : std::nullopt;
    if (siteVisitSection_ && shown == assessmentShown_ && name == shownAssessmentName_) return;
    assessmentShown_ = shown;
    shownAssessmentName_ = name;
    // A removed view goes by itself at the idle turn.
    if (siteVisitSection_) siteVisitHolder_->remove(*siteVisitSection_);
    auto* section = Gtk::manage(new SiteVisitCardsSection(
        ref(), {.assessmentId = inputs_.assessmentId, .editable = !inputs_.readOnly, .assessmentName = name}));
    siteVisitSection_ = section;
    siteVisitHolder_->pack_start(*section, false, false);
    section->show();
}

// A null file or image pointer counts as no document, just like another kind of record, so callers
// have to test the result.
std::optional<TakeoffDocumentTab> TakeoffFileLibrary::documentFor(const vondi::FilesEntry::Item& record) {
    if (const auto* file = std::get_if<vondi::AssessmentFilePtr>(&record); file && *file) {
        return TakeoffDocumentTab{.source = TakeoffDocumentSource::file, .id = (*file)->id};
    }
    if (const auto* image = std::get_if<vondi::AssessmentImagePtr>(&record); image && *image) {
        return TakeoffDocumentTab{.source = TakeoffDocumentSource::image, .id = (*image)->id};
    }
    return std::nullopt;
}

void TakeoffFileLibrary::open(const vondi::FilesEntry::Item& record) {
    const auto document = documentFor(record);
    if (!document) return;
    const auto now = engine::Clock::current().monotonicNow();
    const auto key = document->key();
    // Counts from the last activation, whichever kind of tab it opened. Clicks on one file at 0,
    // 250 and 500 ms give a preview, then two normal opens; a gap of exactly 300 ms still counts,
    // 301 ms does not. Another document in between breaks the run. The monotonic clock keeps a
    // change of the system time out of this.
    const bool repeat = lastOpenedKey_ == key && lastOpenedAt_ && now - *lastOpenedAt_ <= kRepeatWithin;
    lastOpenedKey_ = key;
    lastOpenedAt_ = now;
    read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->openDocument(*document, {.preview = !repeat});
}

void TakeoffFileLibrary::openFile(const vondi::AssessmentFilePtr& file) { open(vondi::FilesEntry::Item(file)); }

// Both actions open a normal tab directly and leave the repeat memory of open() untouched. They
// hold copies of the id and the tab, so they do not depend on the entry passed in here.
std::vector<vondi::FilesEntryAction> TakeoffFileLibrary::entryActions(const vondi::FilesEntry& entry) {
    const auto document = documentFor(entry.item);
    if (!document) return {};
    const std::string id = inputs_.assessmentId;
    auto openWith = [this, id, tab = *document](TakeoffOpenDocumentOptions options) {
        read(takeoffWorkspaceProvider(id).notifier())->openDocument(tab, options);
    };
    return {{.label = "Open", .icon = kLibraryOpenIcon, .onSelected = [openWith] { openWith({.preview = false}); }},
            {.label = "Open to the right",
             .icon = kLibraryOpenToTheRightIcon,
             .onSelected = [openWith] { openWith({.preview = false, .toTheSide = true}); }}};
}

}  // namespace quillory
