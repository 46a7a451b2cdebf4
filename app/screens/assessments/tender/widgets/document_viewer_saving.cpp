// The viewer's saved marks: loading them per page, and the save chain that
// sends the editor's changes one second after the last edit.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <chrono>
#include <cmath>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::Json;
using vondi::MarkSaveInput;

// ---- Loading saved marks ----

void DocumentViewer::requestPageOverlays(int pageNumber) {
    if (!hasAssessment()) return;
    const auto load = [this](int page) {
        auto loading = loadPageOverlay(page);
        spawn(std::move(loading));
    };
    // The page asked for is started first, then its neighbours: page 1 of 10 starts 1 and 2. While
    // the page count is unknown only the page itself is loaded, because a neighbour could lie past
    // the end.
    if (pageCount_ > 0) {
        for (int page : {pageNumber, pageNumber - 1, pageNumber + 1}) {
            if (page >= 1 && page <= pageCount_) load(page);
        }
        return;
    }
    if (pageNumber > 0) load(pageNumber);
}

// Callers share one load per page: a cached page gives a finished future, a running load gives its
// own future, and otherwise a new one starts. A page cached as having no record counts as cached,
// while a failed one is not in the cache and is tried again.
engine::Future<void> DocumentViewer::loadPageOverlay(int pageNumber) {
    if (pageOverlays_.count(pageNumber)) return engine::makeReadyFuture();
    if (auto at = overlayLoads_.find(pageNumber); at != overlayLoads_.end()) return at->second;
    engine::Future<void> fetch = doLoadPageOverlay(pageNumber);
    // A load that has already ended has nothing to share, so it is not listed as running.
    if (fetch.isDone()) return fetch;
    overlayLoads_[pageNumber] = fetch;
    const auto state = fetch.state();
    // The waiter can run after the viewer is gone, and then it must not touch any member.
    std::weak_ptr<bool> alive = aliveToken_;
    state->addWaiter([this, alive, pageNumber, raw = state.get()] {
        if (alive.expired()) return;
        auto at = overlayLoads_.find(pageNumber);
        // A refresh may have cleared the list and started a new load for the same page. Comparing
        // the states stops the old load from removing the new one's entry. The raw pointer is only
        // compared, so the waiter does not keep its own state alive.
        if (at != overlayLoads_.end() && at->second.state().get() == raw) overlayLoads_.erase(at);
    });
    return fetch;
}

engine::Future<void> DocumentViewer::doLoadPageOverlay(int pageNumber) {
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    const int generation = overlayGeneration_;
    // Checked after the waits for the server: a reply for a file no longer shown, or from before a
    // refresh, must not be written into the cache, which is keyed by page number alone.
    const auto stale = [this, fileId, generation] {
        const std::string now = inputs_.file ? inputs_.file->id : std::string();
        return !containerRef().mounted() || now != fileId || overlayGeneration_ != generation;
    };
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        PdfPagesApi pages(http);
        std::optional<PdfPageSummary> summary = co_await pages.getByPageNumber(inputs_.assessmentId, fileId, pageNumber);
        if (stale()) co_return;
        if (!summary) {
            // Remembers that the page has no record, so it is not asked for again until the cache
            // is cleared.
            pageOverlays_[pageNumber] = std::nullopt;
            failedOverlayPages_.erase(pageNumber);
            buildShell();
            co_return;
        }
        // The summary's values stand for a page without results. When it has results and they can
        // be fetched, the overlay built from them replaces this one.
        vondi::AnnotationOverlayData saved;
        saved.pageUid = summary->uid;
        saved.scaleDenominator = summary->scaleDenominator;
        saved.paperFormat = summary->paperFormat;
        saved.physicalPageSizeMM = physicalSizeOf(pageNumber);
        if (summary->hasImageMeasurementResults) {
            vondi::PDFPagePtr page = co_await pages.getById(summary->uid);
            if (stale()) co_return;
            if (page) {
                saved = vondi::annotationOverlayFromResults(summary->uid, page->imageMeasurementResults,
                                                            summary->paperFormat, physicalSizeOf(pageNumber),
                                                            summary->scaleDenominator);
            }
        }
        const std::size_t total = saved.annotations.size() + saved.indexAnnotations.size();
        pageOverlays_[pageNumber] = std::move(saved);
        failedOverlayPages_.erase(pageNumber);
        buildShell();
        if (total > 0) {
            vondi::logInfo("Loaded " + std::to_string(total) + " saved measurement annotations for page " +
                           std::to_string(pageNumber));
        }
    } catch (...) {
        vondi::logWarning("Failed to load measurement overlay for page " + std::to_string(pageNumber) + ": " +
                          vondi::errorText(std::current_exception()));
        // A late failure is not held against the page of the file that is shown now.
        if (stale()) co_return;
        failedOverlayPages_.insert(pageNumber);
        buildShell();
    }
}

void DocumentViewer::refreshPageOverlays() {
    endFindSimilar();
    // Raised before the cache is emptied, so that loads still running find themselves stale and
    // don't fill it with the old marks.
    ++overlayGeneration_;
    overlayLoads_.clear();
    pageOverlays_.clear();
    buildShell();
    requestPageOverlays(inputs_.pageIndex + 1);
}

// A page whose size is not known yet gives {0, 0}, not an error.
vondi::MarkSize DocumentViewer::physicalSizeOf(int pageNumber) const {
    const auto at = pageSizesMM_.find(pageNumber);
    if (at == pageSizesMM_.end()) return {0, 0};
    return {at->second.width, at->second.height};
}

// Puts the marks of a finished save into the cache without loading the page again. A missing page
// id is taken from the cached overlay, and with no id at all the cache stays as it is. Scale and
// paper format prefer the given value, then the cached one.
void DocumentViewer::syncOverlayCache(std::vector<AnnotationPtr> marks, std::optional<std::string> resultId,
                                      std::optional<std::string> pageId, int pageNumber,
                                      std::optional<std::string> paperFormat, std::optional<double> scaleDenominator) {
    const auto at = pageOverlays_.find(pageNumber);
    // Points into the entry that is replaced at the end, so everything needed from it is copied
    // into next before that.
    const vondi::AnnotationOverlayData* cached = at != pageOverlays_.end() && at->second ? &*at->second : nullptr;
    if (!pageId && cached && !cached->pageUid.empty()) pageId = cached->pageUid;
    if (!pageId) return;
    vondi::AnnotationOverlayData next;
    next.pageUid = *pageId;
    next.scaleDenominator = scaleDenominator ? scaleDenominator : cached ? cached->scaleDenominator : std::nullopt;
    next.paperFormat = paperFormat ? paperFormat : cached ? cached->paperFormat : std::nullopt;
    next.physicalPageSizeMM = physicalSizeOf(pageNumber);
    next.annotations = std::move(marks);
    next.resultId = std::move(resultId);
    // These are not part of the arguments and would be lost when the entry is replaced.
    if (cached) {
        next.indexAnnotations = cached->indexAnnotations;
        next.cadDerivedIds = cached->cadDerivedIds;
        next.symbolDetectorIds = cached->symbolDetectorIds;
    }
    pageOverlays_[pageNumber] = std::move(next);
    buildShell();
}

// ---- The save chain ----

namespace {

// All that a save needs, taken when it is queued. It may start much later, when the viewer is on
// another page or gone.
struct QueuedSave {
    int page = 0;
    std::string fileId;
    std::string assessmentId;
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> http;
    std::optional<std::string> unitSystem;
    std::vector<AnnotationPtr> snapshot;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    vondi::MarkSize pageSize;
    std::optional<std::string> pageId;
    std::optional<std::string> resultId;
    // Disagreements by mark id for which the user keeps their own shape. It is empty for an
    // ordinary save, which also decides the wording when the save fails.
    std::map<std::string, DrawingDisagreement> keepMine;
};

// The stored exception can be examined only by throwing it again. Anything but an API error with
// this code gives false.
bool notFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        return api.code() == "HTTP_404";
    } catch (...) {
        return false;
    }
}

// Runs after the save before it, whatever became of that one. Holds its own
// data and reaches the viewer only while link->viewer is set.
engine::Future<void> runMarkSave(std::shared_ptr<MarkSaveLink> link, QueuedSave job, engine::Future<void> previous) {
    // Waiting here makes the saves run one after another, so this one sees the fingerprints and
    // record ids that the one before it left.
    try {
        co_await previous;
    } catch (...) {
        // That save reported its own failure.
    }
    if (link->scaleWork.valid()) {
        try {
            // Waits on a copy of the future, because the link's own may be replaced during the
            // wait.
            co_await engine::Future<void>(link->scaleWork);
        } catch (...) {
            // A failed scale change does not hold back the saves behind it.
        }
    }
    PdfMeasurementEditorController& editor = *link->editor;
    // Decided after the waits. On the same page the editor's present scale and paper format are
    // used, so a scale set while the save was queued counts; otherwise the values from queueing
    // time apply.
    const bool samePage = link->viewer && editor.pageNumber() == job.page;
    const std::optional<double> D = samePage ? editor.scaleDenominator() : job.scaleDenominator;
    const std::optional<std::string> R = samePage ? editor.paperFormat() : job.paperFormat;
    auto savedAt = link->savedMarks.find(job.page);
    // Without a saved state for the page there is nothing to compare with, and the save ends
    // without sending.
    if (savedAt == link->savedMarks.end()) co_return;
    const MarkSaveContext context{job.pageSize, R, D, job.unitSystem, vondi::pdfPhysicalPageSizeMM(job.pageSize)};
    std::vector<MarkSaveInput> inputs;
    MarkSaveSelection selection;
    {
        // This reference ends with the block. After later waits the entry is looked up again,
        // since the map may have changed in between.
        SavedMarks& saved = savedAt->second;
        inputs = markSaveInputsOf(job.snapshot, saved.measurementsByMark, context);
        ensureFingerprints(saved, context);
        std::set<std::string> keep;
        for (const auto& [id, disagreement] : job.keepMine) keep.insert(id);
        selection = selectMarksToSave(inputs, *saved.fingerprints, keep, context);
    }
    // Held marks only cause the warning. The other marks of the page are still saved below.
    if (!selection.held.empty() && link->viewer) {
        BuildContextExtensions::showWarningToast(*link->viewer, "Set the scale for page " + std::to_string(job.page) +
                                                                    " to save this change. It has not been saved, so "
                                                                    "the quantities have not moved.");
    }
    if (selection.toSend.empty() && selection.removed.empty()) co_return;
    const Json scaleKeys = scaleReferenceKeys(D);
    // The session's own ids; those of queueing time once it has moved on or the viewer is gone.
    std::optional<std::string> pageId = samePage ? editor.pdfPageId() : job.pageId;
    std::optional<std::string> resultId = samePage ? editor.measurementResultId() : job.resultId;
    if (auto learned = link->recordIds.find(job.page); !samePage && learned != link->recordIds.end()) {
        // A save queued before it made the page's records.
        if (!pageId) pageId = learned->second.first;
        if (!resultId) resultId = learned->second.second;
    }
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await job.http;
        ImageMeasurementResultsApi results(http);
        // Deletions go first, one by one, and each leaves the saved state as soon as it is done.
        // If a later step fails, the next save does not repeat them. A local id was never on the
        // server and is only dropped here.
        for (const std::string& id : selection.removed) {
            if (isServerMarkId(id)) {
                try {
                    AnnotationMutationResult outcome = co_await results.deleteAnnotation(id);
                    if (link->viewer) link->viewer->showQuantityOutcome(outcome, "deleted");
                } catch (...) {
                    // Deleted elsewhere already: gone either way.
                    if (!notFound(std::current_exception())) throw;
                }
            }
            auto& saved = link->savedMarks.at(job.page);
            saved.fingerprints->erase(id);
            saved.measurementsByMark.erase(id);
        }
        // A page record is made only when there are marks to store, so a save that only deletes
        // creates none.
        if (!selection.toSend.empty()) {
            if (!pageId) {
                vondi::PDFPagePtr created = co_await PdfPagesApi(http).create(
                    Json::object({{"pageNumber", job.page},
                                  {"assessmentFile", Json::object({{"id", job.fileId}})},
                                  {"dpi", 150},
                                  {"status", "NOT_STARTED"}}));
                if (!created) throw std::runtime_error("The page record was not created");
                pageId = created->id;
                // Kept at once, so a failure further on does not make the next save create a second record.
                link->recordIds[job.page].first = pageId;
                // Checked afresh, because the user may have changed pages while the record was
                // being created.
                if (link->viewer && editor.pageNumber() == job.page && !editor.pdfPageId()) editor.setPdfPageId(pageId);
            }
            Json annotations = Json::array();
            for (std::size_t i : selection.toSend) {
                // A copy, because inputs is used again below to match the reply and to renew the
                // fingerprints.
                Json body = inputs[i].payload;
                if (auto kept = job.keepMine.find(inputs[i].annotationId); kept != job.keepMine.end()) {
                    const Json acceptance = kept->second.acceptanceInput(inputs[i].annotationId);
                    // Members of the acceptance replace members of the same name in the payload.
                    for (const auto& member : acceptance.items()) body[member.key()] = member.value();
                }
                annotations.push_back(std::move(body));
            }
            Json body = Json::object({{"annotations", std::move(annotations)}});
            for (const auto& member : scaleKeys.items()) body[member.key()] = member.value();
            SavedMeasurements reply;
            // A page with a results record gets it updated. The first save creates one, tied to
            // the page whose id is certain by now.
            if (resultId) {
                reply = co_await results.update(*resultId, std::move(body));
            } else {
                body["pdfPage"] = Json::object({{"id", *pageId}});
                body["pdfPageId"] = *pageId;
                reply = co_await results.create(std::move(body));
            }
            if (reply.result) resultId = reply.result->id;
            vondi::logInfo("PDF measurements saved: id=" + resultId.value_or("") + ", page=" +
                           std::to_string(job.page) + ", marks=" + std::to_string(selection.toSend.size()) +
                           ", removed=" + std::to_string(selection.removed.size()));
            const std::vector<AnnotationPtr> returned =
                reply.result ? reply.result->annotations : std::vector<AnnotationPtr>{};
            // Local marks take their server ids before the returned marks are handed to the
            // editor, because the server's copies carry only those ids.
            const auto renamed = adoptServerAnnotationIds(job.snapshot, returned, inputs);
            if (!renamed.empty() && link->viewer) {
                editor.adoptAnnotationIds(renamed);
                link->viewer->offerFilingForSavedMarks(renamed);
            }
            if (link->viewer) {
                std::vector<AnnotationPtr> sent = job.snapshot;
                const std::vector<std::string> adopted = editor.adoptSavedAnnotations(returned, sent, R, D);
                const std::unordered_set<std::string> adoptedIds(adopted.begin(), adopted.end());
                // Only marks that the editor adopted are flagged. If a disagreement names 0x1 and
                // 0x2 and only 0x2 was adopted, 0x2 alone is flagged, and with neither adopted
                // nothing is.
                for (const DrawingDisagreement& disagreement : reply.disagreements) {
                    std::vector<std::string> ids;
                    for (const std::string& id : disagreement.annotationIds)
                        if (adoptedIds.contains(id)) ids.push_back(id);
                    if (!ids.empty()) editor.flagDisagreement(ids, disagreement);
                }
                link->viewer->showQuantityOutcome(reply.mutation, "saved");
            }
            auto& saved = link->savedMarks.at(job.page);
            // The server's measurements go in before the inputs are rebuilt below, which read
            // them.
            for (const AnnotationPtr& mark : returned) {
                if (mark) saved.measurementsByMark.insert_or_assign(mark->id, mark->measurements);
            }
        }
        // Saves already waiting in the chain find the ids here, even if they were queued before
        // the records existed.
        link->recordIds[job.page] = {pageId, resultId};
        auto& saved = link->savedMarks.at(job.page);
        // Built again because ids and measurements may have changed with the reply. With the old
        // inputs, a mark that has just received its server id would look new to the next save, and
        // its local id would look deleted.
        const std::vector<MarkSaveInput> after = markSaveInputsOf(job.snapshot, saved.measurementsByMark, context);
        saved.fingerprints = renewedFingerprints(after, inputs, *saved.fingerprints, selection.held);
        // Asks for the page again and does not rely on samePage, which was decided before the
        // server was called.
        if (link->viewer && editor.pageNumber() == job.page) {
            editor.setPdfPageId(pageId);
            editor.setMeasurementResultId(resultId);
        }
        if (DocumentViewer* viewer = link->viewer) {
            // The file is checked because another file may have a page with the same number.
            if (viewer->showsFile(job.fileId)) viewer->syncOverlayCache(job.snapshot, resultId, pageId, job.page, R, D);
            viewer->afterMarksSaved();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        vondi::logError("Error persisting PDF measurements: " + vondi::errorText(error));
        if (link->viewer) {
            link->viewer->showPickFailure(error, job.keepMine.empty() ? "Measurement was not saved"
                                                                      : "Review decision was not saved");
        }
    }
}

}  // namespace

bool DocumentViewer::editSavePending() const { return editSaveTimer_.isActive(); }

// Starts the second anew on each edit: edits at 0, 0.4 and 0.8 seconds lead to one save at about
// 1.8 seconds.
void DocumentViewer::scheduleEditSave() {
    editSaveTimer_.start(std::chrono::seconds(1), [this] { engine::unawaited(persistEditorAnnotations()); });
}

// On return, edits made before the call have had their save attempted. A due save is started at
// once, and with none due the last one in the chain is awaited. A failed save does not throw here.
engine::Future<void> DocumentViewer::flushEditSave() {
    // Read before the cancel, which would make the answer false.
    const bool due = editSaveTimer_.isActive();
    editSaveTimer_.cancel();
    if (due) {
        co_await persistEditorAnnotations();
    } else if (saveLink_ && saveLink_->chain.valid()) {
        try {
            co_await engine::Future<void>(saveLink_->chain);
        } catch (...) {
            // That save reported its own failure.
        }
    }
}

// Queues a save behind the running ones and returns the future of this one, which ends after those
// before it.
engine::Future<void> DocumentViewer::persistEditorAnnotations(std::map<std::string, DrawingDisagreement> keepMine) {
    // Has to come first, because the lines below dereference saveLink_ and editor_.
    editor();
    MarkSaveLink& link = *saveLink_;
    const std::optional<std::int64_t> page = editor_->pageNumber();
    // With no open session nothing is queued, but the caller still gets the running chain to wait
    // for.
    if (!page || !sessionFileId_) return link.chain.valid() ? link.chain : engine::makeReadyFuture();
    QueuedSave job;
    job.page = static_cast<int>(*page);
    job.fileId = *sessionFileId_;
    job.assessmentId = inputs_.assessmentId;
    // A client that can't be had becomes a failed future. The error then surfaces inside the save,
    // where it is reported like any other failure.
    try {
        job.http = read(vondi::httpClientProvider.future());
    } catch (...) {
        engine::Completer<std::shared_ptr<vondi::HttpClientWrapper>> failed;
        failed.completeError(std::current_exception());
        job.http = failed.future();
    }
    job.unitSystem = resolvedUnitSystem();
    job.snapshot = editor_->annotations();
    job.scaleDenominator = editor_->scaleDenominator();
    job.paperFormat = editor_->paperFormat();
    job.pageSize = editor_->pageSize;
    job.pageId = editor_->pdfPageId();
    job.resultId = editor_->measurementResultId();
    job.keepMine = std::move(keepMine);
    engine::Future<void> previous = link.chain.valid() ? link.chain : engine::makeReadyFuture();
    engine::Future<void> run = runMarkSave(saveLink_, std::move(job), std::move(previous));
    // Kept awaited by the link, so the viewer's scope ending does not end it.
    engine::unawaited(run);
    // The new save becomes the end of the chain, and the next one waits for it.
    link.chain = run;
    return run;
}

// Edits whose second has not run out are queued at once. The save then works from its own copies
// and the link, without needing the viewer.
void DocumentViewer::startPendingSaveOnDispose() {
    if (!editSaveTimer_.isActive()) return;
    editSaveTimer_.cancel();
    try {
        engine::unawaited(persistEditorAnnotations());
    } catch (...) {
        // Called from the destructor: nothing may leave it.
        vondi::logError("Error persisting PDF measurements: " + vondi::errorText(std::current_exception()));
    }
}

// Only an API error's message is shown to the user; other errors give the prefix alone. A message
// of "  Too large \n" after the prefix "Measurement was not saved" reads "Measurement was not
// saved: Too large".
void DocumentViewer::showPickFailure(const std::exception_ptr& error, const std::string& prefix) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        message = api.message();
    } catch (...) {
    }
    // A message of nothing but white space counts as empty, or the toast would end in a bare
    // colon.
    const auto first = message.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        BuildContextExtensions::showErrorToast(*this, prefix + ".");
        return;
    }
    const auto last = message.find_last_not_of(" \t\r\n");
    BuildContextExtensions::showErrorToast(*this, prefix + ": " + message.substr(first, last - first + 1));
}

// An empty summary means there is nothing to warn about, so an ordinary save or deletion shows no
// toast from here.
void DocumentViewer::showQuantityOutcome(const AnnotationMutationResult& result, const std::string& action) {
    const std::string summary = result.summary();
    if (summary.empty() || !containerRef().mounted()) return;
    BuildContextExtensions::showWarningToast(*this, "Measurement " + action + ". " + summary);
}

bool DocumentViewer::showsFile(const std::string& fileId) const {
    return containerRef().mounted() && inputs_.file && inputs_.file->id == fileId;
}

// Listeners are told even when there is no assessment. The refresh of the line items is started
// but not waited for, so it does not hold up the save chain.
void DocumentViewer::afterMarksSaved() {
    if (!containerRef().mounted()) return;
    notifyMeasurementsChangedFromWidget(containerRef());
    if (!hasAssessment()) return;
    try {
        auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
        engine::unawaited(controller->refreshLineItems());
    } catch (const engine::SignedOutError&) {
        // Nobody is signed in: no line items to refresh.
    }
}


}  // namespace quillory
