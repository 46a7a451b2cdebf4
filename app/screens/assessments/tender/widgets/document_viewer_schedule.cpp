// The take-off schedule of the viewer's file: one shared read, stored while
// the viewer shows the file, and the schedule's actions handed back to the
// viewer: focusing a mark, comparing it with the drawing, showing it.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

// Without refresh, a read already under way or finished is handed to each caller, then a schedule
// already stored; only after that is the server asked. With refresh both are passed over. With no
// assessment, file or mounted widget the result is a ready null pointer, so callers have to check
// for null.
DocumentViewer::ScheduleRead DocumentViewer::readTakeoffSchedule(bool refresh) {
    if (!refresh) {
        if (takeoffScheduleRead_) return *takeoffScheduleRead_;
        if (takeoffSchedule_) return engine::makeReadyFuture(takeoffSchedule_);
    }
    if (!hasAssessment() || !inputs_.file || !containerRef().mounted())
        return engine::makeReadyFuture(std::shared_ptr<TakeoffSchedule>());
    ScheduleRead started = fetchTakeoffSchedule(inputs_.assessmentId, inputs_.file->id);
    takeoffScheduleRead_ = started;
    // A failed read is forgotten, so the next one asks again.
    started.onComplete([this, alive = std::weak_ptr<bool>(aliveToken_), state = started.state()] {
        // The liveness check has to come first, as the callback may run after the viewer is gone.
        // The states are compared because a refresh may have put a newer read in the field, and an
        // old failure must not drop that one.
        if (alive.expired() || !state->hasError()) return;
        if (takeoffScheduleRead_ && takeoffScheduleRead_->state() == state) takeoffScheduleRead_.reset();
    });
    return started;
}

DocumentViewer::ScheduleRead DocumentViewer::fetchTakeoffSchedule(std::string assessmentId, std::string fileId) {
    auto client = read(vondi::httpClientProvider.future());
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
    TakeoffSchedule schedule = co_await AssessmentFilesApi(http).fetchTakeoffSchedule(assessmentId, fileId);
    co_return std::make_shared<TakeoffSchedule>(std::move(schedule));
}

// Waits for the shared read and rebuilds the shell only when a different schedule arrived. The
// file id is kept from before the wait, so a reply for a file no longer shown is dropped. A
// failure is only logged, and the schedule stored earlier stays.
engine::Future<void> DocumentViewer::loadTakeoffSchedule(bool refresh) {
    if (!hasAssessment() || !inputs_.file) co_return;
    const std::string fileId = inputs_.file->id;
    ScheduleRead awaited = readTakeoffSchedule(refresh);
    try {
        std::shared_ptr<TakeoffSchedule> schedule = co_await awaited;
        if (!containerRef().mounted() || !inputs_.file || inputs_.file->id != fileId) co_return;
        // A newer read, or a file switch, supersedes this one.
        if (takeoffScheduleRead_ && takeoffScheduleRead_->state() != awaited.state()) co_return;
        if (!schedule || schedule == takeoffSchedule_) co_return;
        takeoffSchedule_ = std::move(schedule);
        buildShell();
    } catch (...) {
        vondi::logWarning("DocumentViewer: could not read the take-off schedule: " +
                          vondi::errorText(std::current_exception()));
    }
}

void DocumentViewer::setScheduleScope(bool wholeDrawing) {
    popoverScheduleScope_ = wholeDrawing;
    buildShell();
    rebuildAnnotationsPopover();
}

void DocumentViewer::openMarkFromSchedule(const TakeoffScheduleMark& mark, const std::set<std::string>& ids) {
    endFindSimilar();
    if (!containerRef().mounted()) return;
    focusTakeoffMark(containerRef(), overlayScope(), mark, ids);
}

void DocumentViewer::compareMarkWithDrawing(const TakeoffScheduleMark& mark) {
    if (!containerRef().mounted()) return;
    const TakeoffScheduleMark copy = mark;  // the schedule may be replaced meanwhile
    // Has to be read before the toggle below changes it: the sheet moves to the mark when
    // comparing is switched on, not when it is switched off.
    const bool wasCompared = overlayVisibility().comparedMarkId == copy.id;
    read(takeoffOverlayVisibilityProvider(overlayScope()).notifier())->toggleCompared(copy.id);
    if (!wasCompared) showMarkOnSheet(copy.page, {copy.id});
    rebuildAnnotationsPopover();
}

// Page numbers count from 1 and pageIndex from 0. For a mark on page 3 while pageIndex is 0, 3
// differs from 1 and the host is asked for index 2. A page outside 1 to pageCount_ turns nothing,
// but the ids are still passed on for highlighting.
void DocumentViewer::showMarkOnSheet(std::int64_t pageNumber, std::set<std::string> ids) {
    if (pageNumber >= 1 && pageNumber <= pageCount_ && pageNumber != inputs_.pageIndex + 1) {
        endFindSimilar();
        if (inputs_.onPageChanged) inputs_.onPageChanged(static_cast<int>(pageNumber - 1));
    }
    if (!hasAssessment() || !containerRef().mounted()) return;
    try {
        read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->setHighlightedAnnotations(std::move(ids));
    } catch (const engine::SignedOutError&) {
        // Nobody is signed in: there is nothing to highlight in.
    }
}

}  // namespace quillory
