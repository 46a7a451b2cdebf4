// The viewer's editing: sessions of its mark editor, measure mode, the layer
// new marks go into and the selected mark pushed to the line-item rows.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/current_drawing_layer_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

// Gives the layers of the assessment's measurements. The result is also empty while the list is
// still loading, after an error, when signed out or once the widget is unmounted, so an empty list
// doesn't prove that the assessment has no layers.
std::vector<MeasurementLayer> DocumentViewer::drawingLayers() {
    if (!hasAssessment() || !containerRef().mounted()) return {};
    try {
        const auto& measurements = read(assessmentMeasurementsProvider(inputs_.assessmentId));
        if (measurements.isLoading() || measurements.hasError() || !measurements.valueOrNull()) return {};
        // Kept only while this viewer hears of every new list (its listener drops it).
        if (!listenedToProviders_ || listenedAssessmentId_ != inputs_.assessmentId)
            return measurementLayersOf(*measurements.valueOrNull());
        // Built on the first call after a reset; later calls return copies of the memo without
        // going through the measurements again.
        if (!layersMemo_) layersMemo_ = measurementLayersOf(*measurements.valueOrNull());
        return *layersMemo_;
    } catch (const engine::SignedOutError&) {
        return {};
    }
}

// Finds the target in two steps: effectiveDrawingLayer settles the name from the existing names
// and the chosen one, then the colour is looked up by that name. A target without a layer means no
// name came out.
DrawingLayerTarget DocumentViewer::drawingLayerTarget() {
    if (!hasAssessment() || !containerRef().mounted()) return {};
    const std::vector<MeasurementLayer> layers = drawingLayers();
    std::vector<std::string> names;
    names.reserve(layers.size());
    for (const auto& layer : layers) names.push_back(layer.name);
    const std::optional<std::string> chosen = read(currentDrawingLayerProvider(inputs_.assessmentId));
    DrawingLayerTarget target;
    target.layer = effectiveDrawingLayer(names, chosen);
    if (!target.layer) return target;
    for (const auto& layer : layers) {
        // The first layer of that name gives the colour. If the name matches no existing layer,
        // the target keeps the name and its default colour.
        if (layer.name != *target.layer) continue;
        target.color = layer.colour;
        break;
    }
    return target;
}

// Pushes the selection only when it differs from the last one pushed. Going from mark "a" to "a"
// stops at the comparison, from "a" to "b" sends the items of "b", and from "b" to no selection
// sends an empty set, which takes the highlight away.
void DocumentViewer::syncSelectedMarkToRows() {
    if (!hasAssessment() || !containerRef().mounted()) return;
    const vondi::AnnotationPtr selected = editor().selectedAnnotation();
    std::optional<std::string> id;
    if (selected) id = selected->id;
    if (id == syncedMarkId_) return;
    // Stored before the controller is told, so a call that comes back in with the same selection
    // ends at the comparison above.
    syncedMarkId_ = id;
    std::set<std::string> lineItemIds;
    try {
        auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
        if (id) {
            const auto& lineItems = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).lineItems;
            for (const auto& item : vondi::linkedLineItemsForAnnotation(*id, lineItems)) lineItemIds.insert(item->id);
        }
        controller->highlightLineItems(std::move(lineItemIds));
    } catch (const engine::SignedOutError&) {
        // Nobody is signed in: no rows to highlight.
    }
}

// The exchange empties the field before the coroutine starts, so a parked filing is armed once.
// Passing no file id skips the file check in armDrawPreset, which therefore can't park it again.
void DocumentViewer::armPendingFiling() {
    if (!pendingArmedFiling_) return;
    spawn(armDrawPreset(*std::exchange(pendingArmedFiling_, std::nullopt), std::nullopt));
}

// Moves the editor to a page. The order matters: pending edits first, then the page's overlay,
// then the session built from it, and the scale last, because it is looked up for the running
// session.
engine::Future<void> DocumentViewer::startEditingPage(int pageNumber, bool resolveMissingScale) {
    // Awaited first, since startSession below gives the same editor the marks of another page.
    co_await flushEditSave();
    // An entry cached before this session holds a saved scale that may be old.
    const bool cachedBefore = pageOverlays_.count(pageNumber) > 0;
    if (!cachedBefore) co_await loadPageOverlay(pageNumber);
    // Measure mode may have ended during either wait above; no session may start then.
    if (!measuring_) co_return;
    if (failedOverlayPages_.count(pageNumber)) {
        BuildContextExtensions::showErrorToast(*this, "Could not load saved measurements for page " +
                                                          std::to_string(pageNumber) +
                                                          ". Reopen the page to try again.");
    }
    sessionFileId_ = inputs_.file ? std::optional<std::string>(inputs_.file->id) : std::nullopt;
    const auto at = pageOverlays_.find(pageNumber);
    // A page can have an entry that holds no overlay. Both that and a missing entry leave this
    // null, and the session starts with no marks, page id, format or scale.
    const vondi::AnnotationOverlayData* saved = at != pageOverlays_.end() && at->second ? &*at->second : nullptr;
    std::optional<std::string> pageId;
    if (saved && !saved->pageUid.empty()) pageId = saved->pageUid;
    std::vector<vondi::AnnotationPtr> marks = saved ? saved->annotations : std::vector<vondi::AnnotationPtr>{};
    const std::optional<std::string> paperFormat = saved ? saved->paperFormat : std::nullopt;
    const std::optional<double> scaleDenominator = saved ? saved->scaleDenominator : std::nullopt;
    editor().startSession(marks, pageId, pageNumber, paperFormat, saved ? saved->resultId : std::nullopt,
                          scaleDenominator);
    // Records the state the session starts from, replacing what an earlier session left for this
    // page. The editor was given the list above, so it can be moved here.
    saveLink_->savedMarks.insert_or_assign(pageNumber, SavedMarks(std::move(marks), paperFormat, scaleDenominator));
    // Measuring moved here by a tap on this page: the tool that was in use comes along.
    if (pendingTool_ && pendingTool_->first == pageNumber) editor().setTool(std::exchange(pendingTool_, std::nullopt)->second);
    selectLinkedAnnotation();
    // What was found out about the scale belongs to the page before, so it goes before the shell
    // is rebuilt.
    scaleResolvingPage_.reset();
    scaleStatus_.reset();
    buildShell();
    // False only when this call loaded the overlay itself and without failure, as the saved scale
    // is fresh then.
    const bool readSavedFirst = cachedBefore || failedOverlayPages_.count(pageNumber) > 0;
    co_await resolveStatedScale(pageNumber, readSavedFirst);
    // The page is tested again after the wait: the user may have moved on, and a scale must not be
    // resolved for a page the editor has left.
    if (editorHasUsableScale() || !resolveMissingScale || !editorOnPage(pageNumber)) co_return;
    co_await resolveScale(pageNumber);
}

// Looks up the page's server id when the editor has none yet. A failure is only logged and the id
// stays unset, so a later call tries again.
engine::Future<void> DocumentViewer::refreshEditorPageId(int pageNumber) {
    if (editor().pdfPageId() || !containerRef().mounted()) co_return;
    // The session's own file comes first, because the viewer's inputs may name another file by
    // now.
    const std::string fileId = sessionFileId_.value_or(inputs_.file ? inputs_.file->id : std::string());
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        auto page = co_await PdfPagesApi(http).getByPageNumber(inputs_.assessmentId, fileId, pageNumber);
        // The editor may have changed page during the request, and this id would then be attached
        // to the wrong page.
        if (page && editor().pageNumber() == pageNumber) editor().setPdfPageId(page->uid);
    } catch (...) {
        vondi::logWarning("Failed to refresh PDFPage id after scale change: " + vondi::errorText(std::current_exception()));
    }
}

}  // namespace quillory
