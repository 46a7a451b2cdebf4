/*
 * Builds the viewer's fixed frame of slots, starts its loading and listening on mount, and decides
 * what to redo when the host hands over new inputs. A different file reloads nearly everything and
 * returns early; the same file on another page moves the session and the view. The paths share
 * inputs_, whose 0-based page index becomes a 1-based page number in calls about pages, so index 0
 * asks for page 1. The editor is made on first use, together with the link the save chain uses to
 * reach this viewer.
 */
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm/overlay.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillory {

// Packs four slots from top to bottom: toolbar, measure toolbar, content, page bar. Only the
// content slot expands, so the bars keep their natural height. The containers own the managed
// boxes, and the members are plain pointers to them.
DocumentViewer::DocumentViewer(engine::Ref ref, DocumentViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("document_viewer");
    set_hexpand(true);
    set_vexpand(true);
    toolbarSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    toolbarSlot_->set_name("document_viewer_toolbar_slot");
    pack_start(*toolbarSlot_, false, false);
    measureToolbarSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    measureToolbarSlot_->set_name("document_viewer_measure_toolbar_slot");
    pack_start(*measureToolbarSlot_, false, false);
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    content_->set_name("document_viewer_content");
    content_->set_hexpand(true);
    content_->set_vexpand(true);
    pack_start(*content_, true, true);
    pageBarSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pageBarSlot_->set_name("document_viewer_page_bar_slot");
    pack_start(*pageBarSlot_, false, false);
    pdfController_ = std::make_shared<engine::ui::pdf::PdfViewController>();
    toolStripScroll_ = std::make_shared<ToolStripScroll>();
    lineItemsMenu_ = std::make_unique<MeasurementMenu>();
    show_all();
}

DocumentViewer::~DocumentViewer() {
    // Both listeners capture this, so they are cancelled before the last save starts; a
    // notification raised by that save then finds no half-destroyed viewer.
    controllerListener_.cancel();
    editorListener_.cancel();
    // The last second of edits is sent, and completes on its own. The link
    // lets go of this viewer first: that save may run on at once, from here.
    if (saveLink_) saveLink_->viewer = nullptr;
    startPendingSaveOnDispose();
}

// Editor and save link are made in one step, so a null saveLink_ in the destructor means that no
// editor was ever asked for.
PdfMeasurementEditorController& DocumentViewer::editor() {
    if (!editor_) {
        editor_ = std::make_shared<PdfMeasurementEditorController>(
            [this] { return drawingLayerTarget(); }, [this] { scheduleEditSave(); },
            [this](const vondi::AnnotationPtr& mark) { shapeSettled(mark); },
            [this](const std::vector<vondi::AnnotationPtr>& marks) { awaitFiling(marks); });
        saveLink_ = std::make_shared<MarkSaveLink>();
        saveLink_->viewer = this;
        saveLink_->editor = editor_;
    }
    return *editor_;
}

void DocumentViewer::onMount() {
    controllerListener_ = pdfController_->addListener([this] { onControllerChanged(); });
    editorListener_ = editor().addListener([this] { syncSelectedMarkToRows(); });
    spawn(loadPdf());
    requestPageOverlays(inputs_.pageIndex + 1);
    listenToProviders();
    spawn(loadTakeoffSchedule());
    buildShell();
    // Navigation and focus wait for the first frame; a viewer follows either the navigation or its
    // own focus annotation, not both.
    firstFrame_ = afterFrame([this] {
        if (inputs_.followsNavigation) {
            handlePendingNavigation();
            followCurrentDrawPreset();
        } else {
            revealFocus();
        }
    });
}

void DocumentViewer::setInputs(DocumentViewerInputs inputs) {
    // Compared by id, so a new object for the same file does not reload it. If either side has no
    // file the test is false, and even none to none takes the reload path.
    const bool sameFile = inputs.file && inputs_.file && inputs.file->id == inputs_.file->id;
    const int oldPage = inputs_.pageIndex;
    const auto oldFocus = inputs_.focusAnnotationId;
    inputs_ = std::move(inputs);
    followInputSources();
    if (!sameFile) {
        // Nothing of the last file's schedule is drawn over this one.
        takeoffSchedule_.reset();
        // Has to come before loadTakeoffSchedule below, since a read that is kept would be reused
        // and bring back the previous file's schedule.
        takeoffScheduleRead_.reset();
        closeAnnotationsPopover();
        spawn(loadTakeoffSchedule());
        endFindSimilar();
        if (measuring_) spawn(exitMeasureMode());
        else if (directSelect_) spawn(exitDirectSelect());
        spawn(loadPdf());
        requestPageOverlays(inputs_.pageIndex + 1);
        // One of these runs, in this order: a waiting armed filing, marks waiting to be revealed,
        // a navigation request, the focus annotation. The exchange empties the waiting ids before
        // the reveal starts, so they are used once.
        if (pendingArmedFiling_) {
            armPendingFiling();
        } else if (!pendingRevealIds_.empty()) {
            spawn(revealLinkedAnnotations(std::exchange(pendingRevealIds_, {})));
        } else if (inputs_.followsNavigation) {
            handlePendingNavigation();
        } else {
            revealFocus();
        }
        buildShell();
        return;
    }
    if (inputs_.pageIndex != oldPage) {
        endFindSimilar();
        requestPageOverlays(inputs_.pageIndex + 1);
        // Measuring carries on with a session on the new page, without resolving a missing scale,
        // while direct selection simply ends.
        if (measuring_) spawn(startEditingPage(inputs_.pageIndex + 1, false));
        else if (directSelect_) spawn(exitDirectSelect());
        if (pdfController_->ready()) {
            // Page reports of the view during the jump are the jump's own.
            jumpingToPage_ = true;
            pdfController_->jumpToPage(inputs_.pageIndex + 1);
            jumpTimer_.start(std::chrono::milliseconds(500), [this] { jumpingToPage_ = false; });
        }
    }
    // Compared with the old focus so that a host rebuild with unchanged inputs does not pull the
    // view back to the mark.
    if (!inputs_.followsNavigation && inputs_.focusAnnotationId != oldFocus) revealFocus();
    buildShell();
}

void DocumentViewer::onControllerChanged() {
    if (!pdfController_->ready()) return;
    const double zoom = pdfController_->transform().scale;
    // Measured against the zoom last adopted, not the last notification, so small steps add up:
    // from 1.00, 1.004 and 1.008 are skipped and 1.012 rebuilds the shell. Without the threshold,
    // tiny scale changes during a zoom would each rebuild it.
    if (std::abs(zoom - zoom_) > 0.01) {
        zoom_ = zoom;
        buildShell();
    }
}

}  // namespace quillory
