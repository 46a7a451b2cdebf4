// Revealing marks that other views send the user to (select the first on its
// page, then frame it), editing and deleting saved marks from the marks list,
// and keeping the user's own shape where the drawing reads otherwise.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <chrono>

namespace quillory {

namespace {

// The ids to reveal are kept in linkedIds_, the editor selects the first mark that matches, and
// half a second later the view zooms so that this mark sits in its middle. A request that comes
// too early is parked: ids for another file in pendingRevealIds_, a frame for a PDF that is not
// ready in pendingFrame_. A deletion goes to the server first and then through the cached overlay,
// the saved state, the editor session and the highlighted ids, so that these agree. Page numbers
// here start at 1, while inputs_.pageIndex and selectedPage start at 0.
constexpr auto kFrameDelay = std::chrono::milliseconds(500);
constexpr double kFrameShare = 0.6;
constexpr double kPointZoom = 4.0;

}  // namespace

double DocumentViewer::frameZoom(double viewWidth, double viewHeight, double targetWidth, double targetHeight) {
    const double across = targetWidth > 0 ? viewWidth * kFrameShare / targetWidth : kPointZoom;
    const double down = targetHeight > 0 ? viewHeight * kFrameShare / targetHeight : kPointZoom;
    return std::clamp(std::min(across, down), kMinZoom, kMaxZoom);
}

// A viewer that follows navigation takes the assessment's selected page, so selectedPage 0 gives
// 1. In the other cases, and when nobody is signed in, it is the page from inputs_.
int DocumentViewer::navigatedPageNumber() {
    if (inputs_.followsNavigation && hasAssessment() && containerRef().mounted()) {
        try {
            return read(tenderAssessmentControllerProvider(inputs_.assessmentId)).selectedPage + 1;
        } catch (const engine::SignedOutError&) {
            // Nobody is signed in: the viewer's own page.
        }
    }
    return inputs_.pageIndex + 1;
}

// Takes the ids by value, because the coroutine is suspended while a teardown ends and the
// caller's set may be gone by then.
engine::Future<void> DocumentViewer::revealLinkedAnnotations(std::set<std::string> ids) {
    if (ids.empty() || !hasAssessment()) co_return;
    // Stays empty when the assessment has no selected file. The reveal then goes on with the file
    // this viewer has.
    std::optional<std::string> fileId;
    if (inputs_.followsNavigation) {
        if (containerRef().mounted()) {
            try {
                const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
                if (state.selectedFile) fileId = state.selectedFile->id;
            } catch (const engine::SignedOutError&) {
                co_return;
            }
        }
    } else if (inputs_.file) {
        fileId = inputs_.file->id;
    }
    // Only a known file that differs from the viewer's own parks the ids.
    if (fileId && (!inputs_.file || *fileId != inputs_.file->id)) {
        // Revealed by this viewer once it shows that file.
        pendingRevealIds_ = std::move(ids);
        co_return;
    }
    // A running teardown empties the linked ids when it ends: they are set after it.
    co_await awaitMeasureTeardown();
    if (!containerRef().mounted()) co_return;
    linkedIds_ = std::move(ids);
    // Read after the wait, since the user may have moved to another page during it.
    const int pageNumber = navigatedPageNumber();
    // With a session already running nothing is reopened. If that session is on another page, the
    // ids stay in linkedIds_ and nothing is selected here.
    if (measuring_) {
        if (editor().pageNumber() == pageNumber) selectLinkedAnnotation();
        co_return;
    }
    co_await measureOnPage(pageNumber, false);
}

// The first match is the first in the editor's order of marks, not in the order of the ids, which
// are a sorted set. When no mark on the page matches, the selection is left as it was.
void DocumentViewer::selectLinkedAnnotation() {
    if (linkedIds_.empty()) return;
    const std::vector<vondi::AnnotationPtr>& marks = editor().annotationsNow();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!linkedIds_.count(marks[i]->id)) continue;
        // A pointer of its own, because the timer callback below runs long after this loop and its
        // reference to the editor's list have ended.
        const vondi::AnnotationPtr mark = marks[i];
        editor().select(static_cast<MarkIndex>(i));
        const std::optional<std::int64_t> page = editor().pageNumber();
        if (!page) return;
        const int pageNumber = static_cast<int>(*page);
        // Page and selection are checked again when the timer fires: a user who has picked another
        // mark within the half second is not pulled back to this one.
        frameTimer_.start(kFrameDelay, [this, mark, pageNumber] {
            if (!containerRef().mounted() || editor().pageNumber() != pageNumber) return;
            const vondi::AnnotationPtr selected = editor().selectedAnnotation();
            if (selected && selected->id == mark->id) frameAnnotation(mark, pageNumber);
        });
        return;
    }
}

// Bounds are fractions of the page, so they are scaled by the page's rectangle and moved by its
// origin: on a page at x 0 and 600 wide, 0.25 to 0.5 becomes 150 to 300.
void DocumentViewer::frameAnnotation(const vondi::AnnotationPtr& mark, int pageNumber) {
    if (!pdfController_->ready()) {
        pendingFrame_ = {mark, pageNumber};
        return;
    }
    pendingFrame_.reset();
    const std::vector<engine::ui::pdf::ViewRect> pages = pdfController_->pageRects();
    // Page 1 is at index 0 of the rectangles. A page outside the document is dropped without a
    // frame.
    if (pageNumber < 1 || pageNumber > static_cast<int>(pages.size())) return;
    const engine::ui::pdf::ViewRect& page = pages[pageNumber - 1];
    const vondi::MarkRect bounds = mark->getBoundingBox();
    const double left = page.x + bounds.left * page.width;
    const double right = page.x + bounds.right * page.width;
    const double top = page.y + bounds.top * page.height;
    const double bottom = page.y + bounds.bottom * page.height;
    if (!pageView_) return;
    const double zoom = frameZoom(pageView_->get_allocated_width(), pageView_->get_allocated_height(), right - left,
                                  bottom - top);
    // The target's centre goes to the middle of the view.
    engine::ui::pdf::ViewTransform transform = pdfController_->transform();
    transform.scale = zoom;
    // A content position p appears at p * zoom + x. With a view 1000 wide, a target from 150 to
    // 300 and zoom 4, x is 500 - 225 * 4 = -400, and the centre lands at 225 * 4 - 400 = 500.
    transform.x = pageView_->get_allocated_width() / 2.0 - (left + right) / 2 * zoom;
    transform.y = pageView_->get_allocated_height() / 2.0 - (top + bottom) / 2 * zoom;
    pdfController_->setTransform(transform);
}

void DocumentViewer::applyPendingFrame() {
    if (!pendingFrame_) return;
    pendingFrameTimer_.start(kFrameDelay, [this] {
        if (!pendingFrame_ || !containerRef().mounted()) return;
        // This has to be a copy: frameAnnotation takes the mark by reference and resets
        // pendingFrame_ before it reads the bounds.
        const auto [mark, pageNumber] = *pendingFrame_;
        const vondi::AnnotationPtr selected = editor().selectedAnnotation();
        if (editor().pageNumber() != pageNumber || !selected || selected->id != mark->id) return;
        frameAnnotation(mark, pageNumber);
    });
}

engine::Future<void> DocumentViewer::editPageAnnotation(vondi::AnnotationPtr mark) {
    if (!mark) co_return;
    const int pageNumber = inputs_.pageIndex + 1;
    if (!measuring_) {
        toggleMeasureMode();
        co_await startEditingPage(pageNumber, false);
    }
    // Opening the page is awaited, and by its end the mode may be off or the editor may be on
    // another page, where this id means nothing.
    if (!containerRef().mounted() || !measuring_ || editor().pageNumber() != pageNumber) co_return;
    editor().selectById(mark->id);
}

// The server is asked first, and the local copies change only when its loop has ended without an
// error. After a failure the mark therefore stays visible.
engine::Future<void> DocumentViewer::deleteAnnotation(vondi::AnnotationPtr mark) {
    if (!mark) co_return;
    const int pageNumber = inputs_.pageIndex + 1;
    // The mark, then the marks combined with it on this page.
    std::vector<std::string> ids = {mark->id};
    // Groups are looked up in the shown overlay alone. With a and c in one group and b outside it,
    // deleting a collects a and c. A mark that is not in the overlay goes by itself.
    if (const vondi::AnnotationOverlayData* overlay = currentOverlay()) {
        for (const vondi::AnnotationPtr& shown : overlay->annotations) {
            if (shown->id != mark->id) continue;
            if (const auto group = vondi::annotationGroupId(shown->metadata)) {
                for (const vondi::AnnotationPtr& other : overlay->annotations) {
                    if (other->id != mark->id && vondi::annotationGroupId(other->metadata) == group) ids.push_back(other->id);
                }
            }
            break;
        }
    }
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        for (const std::string& id : ids) {
            // A mark the server never held is only removed here.
            if (isServerMarkId(id)) co_await ImageMeasurementResultsApi(http).deleteAnnotation(id);
        }
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Delete annotation failed: " + error);
        if (containerRef().mounted()) BuildContextExtensions::showErrorToast(*this, "Failed to delete measurement");
        co_return;
    }
    if (!containerRef().mounted()) co_return;
    const std::set<std::string> gone(ids.begin(), ids.end());
    auto overlay = pageOverlays_.find(pageNumber);
    if (overlay != pageOverlays_.end() && overlay->second) {
        std::vector<vondi::AnnotationPtr> kept;
        for (const vondi::AnnotationPtr& shown : overlay->second->annotations) {
            if (!gone.count(shown->id)) kept.push_back(shown);
        }
        overlay->second = overlay->second->copyWith({.annotations = std::move(kept)});
    }
    // The save chain treats a fingerprint without a mark as a deletion to send, so the ids leave
    // the saved state here or the next save would delete them again.
    auto saved = saveLink_->savedMarks.find(pageNumber);
    if (saved != saveLink_->savedMarks.end()) {
        for (const std::string& id : ids) {
            if (saved->second.fingerprints) saved->second.fingerprints->erase(id);
            saved->second.measurementsByMark.erase(id);
        }
        // Fingerprints built later come from these: the deleted marks are not among them.
        std::erase_if(saved->second.annotations, [&](const vondi::AnnotationPtr& kept) { return gone.count(kept->id) > 0; });
    }
    if (measuring_ && editor().pageNumber() == pageNumber) {
        const std::vector<vondi::AnnotationPtr>& marks = editor().annotationsNow();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i]->id != mark->id) continue;
            editor().select(static_cast<MarkIndex>(i));
            editor().deleteSelected();
            // Must stop here: marks refers to the editor's own list, which the deletion may have
            // changed.
            break;
        }
    }
    try {
        auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
        // Works on a copy of the set, so the other highlighted marks keep their highlight.
        std::set<std::string> highlighted = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).highlightedAnnotationIds;
        for (const std::string& id : ids) highlighted.erase(id);
        controller->setHighlightedAnnotations(std::move(highlighted));
        engine::unawaited(controller->refreshLineItems());
    } catch (const engine::SignedOutError&) {
        // Nobody is signed in: no assessment state to update.
    }
    notifyMeasurementsChangedFromWidget(containerRef());
    BuildContextExtensions::showSuccessToast(*this, "Measurement deleted");
    buildShell();
}

// Sends the user's shape only if the disagreement is still the one the user decided on after
// pending edits have been saved.
engine::Future<void> DocumentViewer::keepMineOnServer(std::string markId) {
    // Two levels of optional: the outer one is empty when the mark has no disagreement, the inner
    // one when it has a disagreement without a key. A plain optional would mix the two up.
    auto reviewKeyOf = [this, &markId]() -> std::optional<std::optional<std::string>> {
        for (const auto& [id, disagreement] : editor().disagreements()) {
            if (id == markId) return disagreement.expectedDrawingDisagreementKey;
        }
        return std::nullopt;
    };
    const auto before = reviewKeyOf();
    if (!before) co_return;
    // An edit still waiting for its timer could change the disagreement, so it is saved first and
    // the key is compared afterwards.
    co_await flushEditSave();
    const auto after = reviewKeyOf();
    if (!after || *after != *before) {
        if (containerRef().mounted()) BuildContextExtensions::showWarningToast(*this, "The measurement changed. Review it again.");
        co_return;
    }
    for (const auto& [id, disagreement] : editor().disagreements()) {
        if (id != markId) continue;
        // The coroutine returns right after this wait and never steps the loop again, so a list of
        // disagreements changed by the save does no harm.
        co_await persistEditorAnnotations({{markId, disagreement}});
        co_return;
    }
}

}  // namespace quillory
