// The viewer's measure mode: entering and leaving it, the measure toolbar it
// shows and the toolbar's actions on the selected or picked marks.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/rename_measurement_dialog.h"
#include "app/services/providers/current_drawing_layer_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"
#include "engine/state/observer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/traced_region_metadata.h"

namespace quillory {

// Both branches hand back a future, and spawn runs it without making the caller wait.
void DocumentViewer::toggleMeasureMode() { spawn(measuring_ ? exitMeasureMode() : enterMeasureMode()); }

engine::Future<void> DocumentViewer::enterMeasureMode() {
    // A second call while measuring would restart the session over the running one, so it ends
    // here. Without an assessment measure mode is not entered.
    if (measuring_ || !hasAssessment()) co_return;
    if (containerRef().mounted()) {
        try {
            read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->clearHighlightedAnnotations();
        } catch (const engine::SignedOutError&) {
            // Nobody is signed in: there is no highlight to clear.
        }
    }
    // pageIndex counts from zero and page numbers from one: index 0 opens page 1.
    co_await measureOnPage(inputs_.pageIndex + 1, true);
}

engine::Future<void> DocumentViewer::measureOnPage(int pageNumber, bool resolveMissingScale) {
    endFindSimilar();
    // Set before any shell is built, because placeMeasureToolbar and refreshPageOverlayHosts both
    // read the flag to decide what to show.
    measuring_ = true;
    scaleStatus_.reset();
    // A page whose marks are at hand opens its session within this call and builds the
    // shell with it; built before that as well, the measure bar would be made and
    // remade in the one turn. A page still to be read gets the shell now.
    const int shells = rebuilds_;
    // The future is held and awaited last, so the shell need not wait for a page still being read.
    // If rebuilds_ was 7 before this call and is 8 after it, the shell is already there and is not
    // built again.
    auto editing = startEditingPage(pageNumber, resolveMissingScale);
    if (rebuilds_ == shells) buildShell();
    co_await editing;
}

engine::Future<void> DocumentViewer::exitMeasureMode() {
    if (!measuring_) return engine::makeReadyFuture();
    // The future is kept as well as returned, so that awaitMeasureTeardown can wait for the same
    // teardown.
    measureTeardown_ = tearDownMeasureSession();
    return measureTeardown_;
}

engine::Future<void> DocumentViewer::tearDownMeasureSession() {
    // The last edits reach the server before the session closes; the toolbar stays meanwhile.
    co_await flushEditSave();
    // From here to the end nothing is awaited, so no other main-loop work sees the session half
    // closed.
    editor().endSession();
    sessionFileId_.reset();
    saveLink_->savedMarks.clear();
    linkedIds_.clear();
    scaleResolvingPage_.reset();
    scaleStatus_.reset();
    measuring_ = false;
    // Forgotten with the session: buildEditOverlay compares this page to decide whether a first
    // image may come from a worker, and the next session has shown nothing yet.
    editorShowsMarksOn_.reset();
    editorMarksPendingOn_.reset();
    // Comes last, so the shell is built with measuring_ already false.
    buildShell();
}

engine::Future<void> DocumentViewer::awaitMeasureTeardown() {
    // Returns at once when no teardown was begun or the last one is done. The wait is on a copy of
    // the future, so a later exit that assigns measureTeardown_ does not disturb it.
    if (measureTeardown_.valid() && !measureTeardown_.isDone()) co_await engine::Future<void>(measureTeardown_);
}

// Makes the toolbar agree with measuring_: removed when off, rebuilt in place when it exists,
// otherwise created and packed into its slot.
void DocumentViewer::placeMeasureToolbar() {
    if (!measuring_) {
        // Destroying waits for the idle loop, so the toolbar is not deleted inside a handler of
        // its own such as onDone. The pointer is cleared now, so the next entry creates a new
        // toolbar.
        if (measureToolbar_) engine::ui::destroyOnIdle(*measureToolbar_);
        measureToolbar_ = nullptr;
        return;
    }
    if (measureToolbar_) {
        measureToolbar_->rebuild();
        return;
    }
    MeasureToolbarInputs toolbar;
    // The editor, the scroll state and withLayers are taken once and stay through later rebuilds;
    // what is given as a function is asked afresh when called.
    toolbar.editor = editor_;
    toolbar.scroll = toolStripScroll_;
    toolbar.withLayers = hasAssessment();
    toolbar.layers = [this] { return drawingLayers(); };
    toolbar.currentLayer = [this] { return drawingLayerTarget().layer; };
    toolbar.chooseLayer = [this](std::string layer) {
        // The provider may be read only while the container is mounted, and the layer choice is
        // kept per assessment.
        if (!hasAssessment() || !containerRef().mounted()) return;
        read(currentDrawingLayerProvider(inputs_.assessmentId).notifier())->choose(std::move(layer));
    };
    toolbar.onRename = [this] { spawn(renameSelectedAnnotation()); };
    toolbar.onPitch = [this] { spawn(setSelectedAnnotationPitch()); };
    toolbar.onGroup = [this] { spawn(groupBoxPicks()); };
    toolbar.onDelete = [this] { deleteSelectedOrBatch(); };
    toolbar.onLink = [this](const std::string& id) { spawn(showLinkAnnotationDialog(id)); };
    toolbar.onFile = [this](const std::string& id, const std::string& label) { spawn(fileMark(id, label)); };
    toolbar.lineItemsControl = [this](const std::string& id) { return markLineItemsButton(id); };
    toolbar.scaleStatus = [this] { return buildScaleStatus(); };
    toolbar.onDone = [this] { spawn(exitMeasureMode()); };
    toolbar.toolControl = [this](PdfMeasureTool tool) { return toolControl(tool); };
    // Pressing the space or candidates tool, also again, reads the page afresh.
    toolbar.onToolPressed = [this](PdfMeasureTool tool) {
        if (tool == PdfMeasureTool::space) segmentPage();
        if (tool == PdfMeasureTool::candidates) loadCandidates();
    };
    toolbar.onWallsView = [this] { toggleWallsView(); };
    toolbar.onFinishCorners = [this] { outlineFromCorners(editor().takeDraftCorners()); };
    measureToolbar_ = Gtk::manage(new MeasureToolbar(containerRef(), std::move(toolbar)));
    measureToolbarSlot_->pack_start(*measureToolbar_, false, false);
    measureToolbarSlot_->show_all();
}

// Box picks take precedence: with any present, the single selected mark is left alone.
void DocumentViewer::deleteSelectedOrBatch() {
    if (!editor().boxPicks().empty()) {
        reportBoxDeletion(editor().deleteBoxPicks());
        return;
    }
    editor().deleteSelected();
}

engine::Future<void> DocumentViewer::renameSelectedAnnotation() {
    const std::vector<std::string> picks = editor().boxPicks();
    const vondi::AnnotationPtr selected = editor().selectedAnnotation();
    if (picks.empty() && !selected) co_return;
    std::optional<std::string> current;
    // Only a single mark offers its present label for editing; several picks may carry different
    // ones, so the dialog starts without a name.
    if (picks.empty()) current = selected->label;
    const std::optional<std::string> name = co_await showRenameMeasurementDialog(*this, current);
    // No value means the dialog was dismissed and nothing changes. An empty name is an answer:
    // label stays unset and the rename clears the label.
    if (!name) co_return;
    std::optional<std::string> label;
    if (!name->empty()) label = *name;
    if (picks.empty()) {
        editor().renameSelected(std::move(label));
        co_return;
    }
    const std::size_t renamed = editor().renameBoxPicks(std::move(label));
    // The dialog was awaited, so the viewer may have been unmounted meanwhile; the toast needs a
    // mounted context.
    if (!containerRef().mounted()) co_return;
    BuildContextExtensions::showSuccessToast(
        *this, renamed == 1 ? std::string("Renamed 1 mark") : "Renamed " + std::to_string(renamed) + " marks");
}

engine::Future<void> DocumentViewer::groupBoxPicks() {
    const std::vector<std::string> picks = editor().boxPicks();
    // Counts distinct ids, since a group needs two different marks: picks of a, a give a set of
    // one and stop here.
    if (std::set<std::string>(picks.begin(), picks.end()).size() < 2) co_return;
    const std::optional<std::string> name = co_await showRenameMeasurementDialog(*this, std::nullopt);
    if (!name) co_return;
    // An empty name still groups, just without a name. The result is the number of marks grouped,
    // and zero shows no toast.
    const std::size_t grouped = editor().groupBoxPicks(name->empty() ? std::nullopt : std::optional<std::string>(*name));
    if (grouped == 0 || !containerRef().mounted()) co_return;
    BuildContextExtensions::showSuccessToast(*this, std::to_string(grouped) +
                                                        " marks are one take-off now — they carry one figure and are "
                                                        "shown, named and removed together.");
}

engine::Future<void> DocumentViewer::setSelectedAnnotationPitch() {
    const vondi::AnnotationPtr selected = editor().selectedAnnotation();
    // A pitch is offered only for a mark that encloses an area; for other marks the dialog does
    // not open.
    if (!selected || !PdfMeasurementEditorController::enclosedRing(*selected)) co_return;
    const std::optional<PitchChoice> choice =
        co_await showSetPitchDialog(*this, vondi::annotationPitchDegrees(selected->metadata));
    if (!choice) co_return;
    editor().setSelectedPitchDegrees(choice->degrees);
}

}  // namespace quillory
