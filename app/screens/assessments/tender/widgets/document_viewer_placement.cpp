// Hand-drawn shapes put on the drawn line work by the server's snap tool, the
// drawing's own outline taken in place of a mark, and box picks reported.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/drawing_disagreement.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

// Filing is awaited before placement starts, so the mark is already registered there when the
// snapped geometry comes back.
void DocumentViewer::shapeSettled(const vondi::AnnotationPtr& mark) {
    awaitFiling({mark});
    placeShapeOnDrawing(mark);
}

// The task is spawned as well as returned: shapeSettled drops the result, while another caller can
// wait for it.
engine::Future<void> DocumentViewer::placeShapeOnDrawing(vondi::AnnotationPtr mark) {
    engine::Future<void> task = runPlacement(std::move(mark));
    spawn(task);
    return task;
}

// Sends the shape's points to the snap service and puts the reply on the mark. Each unmet
// precondition ends the task quietly: no mark or assessment, no page or session file, no positive
// scale or paper format, or a shape that yields no snap request.
engine::Future<void> DocumentViewer::runPlacement(vondi::AnnotationPtr mark) {
    if (!mark || inputs_.assessmentId.empty()) co_return;
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page || !sessionFileId_) co_return;
    // A page without a scale is never snapped.
    if (!(editor().scaleDenominator().value_or(0) > 0) || !editor().paperFormat()) co_return;
    const std::optional<SnapRequest> request = PdfMeasurementEditorController::snapRequest(*mark);
    // The set holds the marks now being placed, so a second call for the same mark object ends
    // here while the first is still waiting for its reply.
    if (!request || !placingShapes_.insert(mark).second) co_return;
    // Copied before the first await, because the viewer can move to another file or page while
    // this is suspended. The reply is checked against this copy, not against the current inputs.
    const ServerPick asked{inputs_.assessmentId, *sessionFileId_, *page};
    // Holding the controller keeps it in existence until this coroutine ends, even if the viewer
    // swaps editor_ in between.
    std::shared_ptr<PdfMeasurementEditorController> editorHeld = editor_;
    struct Leave {
        std::set<vondi::AnnotationPtr>* placing;
        std::shared_ptr<bool> alive;
        vondi::AnnotationPtr mark;
        // Runs on every way out, early returns and exceptions included, so the mark can be placed
        // again later. The set belongs to the viewer, so it is touched only while the shared token
        // still reads true.
        ~Leave() {
            if (*alive) placing->erase(mark);
        }
    } leave{&placingShapes_, aliveToken_, mark};
    std::string failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        const SnappedMeasurement reply = co_await PdfPagesApi(http).snapMeasurement(
            asked.assessmentId, request->closed, asked.fileId, asked.pageNumber, request->points, snapRadiusMM());
        // A reply for a file or page that has since been left is dropped without a message.
        if (!pickReplyApplies(asked) || sessionFileId_ != asked.fileId) co_return;
        // The reply can name a source candidate from another file or page. Its geometry is then
        // not applied, and the drawn shape stays as it was.
        if (reply.nearestKey && reply.nearestKey->sourceCandidate &&
            !reply.nearestKey->sourceCandidate->belongsTo(asked.fileId, asked.pageNumber)) {
            BuildContextExtensions::showErrorToast(
                *this, "The drawing source changed. Your measurement was kept; select the source again.");
            co_return;
        }
        // A false result means the shape was edited while the request was out; the user's newer
        // edit wins and the reply is only logged.
        if (!editor().applySnappedGeometry(mark, reply)) {
            vondi::logWarning("Snapped geometry for page " + std::to_string(asked.pageNumber) +
                              " could not be applied: shape " + mark->id + " changed while it was being placed");
            co_return;
        }
        // Just the first confirmed edge is named in the toast, however many there are. Without a
        // confirmation the result goes to the log alone.
        const std::vector<SnappedMeasurementEdge> confirmed = reply.confirmedEdges();
        if (!confirmed.empty() && confirmed.front().confirmation) {
            BuildContextExtensions::showSuccessToast(
                *this, "Matched the dimension printed on the sheet: " + confirmed.front().confirmation->text);
        } else {
            vondi::logInfo("Snapped measurement on page " + std::to_string(asked.pageNumber) + ": " + reply.message);
        }
        co_return;
    } catch (...) {
        // A failed request ends in the log only: no toast appears and nothing is thrown to whoever
        // awaits the task.
        failure = vondi::errorText(std::current_exception());
    }
    vondi::logWarning("Could not place measurement on page " + std::to_string(asked.pageNumber) + " geometry: " + failure);
}

engine::Future<void> DocumentViewer::useDrawingOutline(std::string markId, DrawingDisagreement disagreement) {
    engine::Future<void> task = runUseOutline(std::move(markId), std::move(disagreement));
    spawn(task);
    return task;
}

// Swaps a mark for the outline that the server makes from the drawing. A disagreement without a
// path offers no such outline, so the task ends at once.
engine::Future<void> DocumentViewer::runUseOutline(std::string markId, DrawingDisagreement disagreement) {
    if (!disagreement.useDrawingOutlinePath) co_return;
    std::exception_ptr failure;
    // The save, the client and the request share one handler: if the save throws, the outline is
    // never asked for.
    try {
        // The server takes the outline over the mark as last drawn.
        co_await flushEditSave();
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pickClient();
        // The client joins the path onto the REST origin, whatever the server wrote into it.
        vondi::AnnotationPtr replaced =
            co_await ImageMeasurementResultsApi(http).useDrawingOutline(*disagreement.useDrawingOutlinePath);
        // The viewer may have left the screen during the awaits, so mounted is tested again. The
        // old mark is found by the id the caller gave, whatever id the new one carries.
        if (containerRef().mounted() && replaced) editor().replaceAnnotation(markId, std::move(replaced));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    vondi::logWarning("Could not use the drawing's outline for " + markId + ": " + vondi::errorText(failure));
    // The failure is logged in any case, but shown only while there is a view to show it in.
    if (containerRef().mounted()) showPickFailure(failure, "Could not use the drawing's outline");
}

// A box that took nothing still gets a message, since otherwise the user would see no effect and
// no reason for it.
void DocumentViewer::reportBoxSelection(std::size_t taken) {
    if (!containerRef().mounted()) return;
    if (taken == 0) {
        BuildContextExtensions::showInfoToast(
            *this, "Nothing was taken — a mark is taken when the box is drawn right around the whole of it.");
        return;
    }
    BuildContextExtensions::showInfoToast(*this, (taken == 1 ? std::string("1 mark") : std::to_string(taken) + " marks") +
                                                     " taken — press Delete to remove them.");
}

// Unlike the selection report, this is silent for zero: nothing was removed, so there is nothing
// to confirm.
void DocumentViewer::reportBoxDeletion(std::size_t removed) {
    if (removed == 0 || !containerRef().mounted()) return;
    BuildContextExtensions::showSuccessToast(
        *this, removed == 1 ? std::string("Removed 1 mark") : "Removed " + std::to_string(removed) + " marks");
}

}  // namespace quillory
