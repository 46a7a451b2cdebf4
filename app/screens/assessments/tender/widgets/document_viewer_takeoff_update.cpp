// "Update take-off": the server brings the estimate in line with the marks of
// the viewer's file; everything that depends on quantities is fetched again
// and a summary of the changes is shown.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/services/api/drawing_file_clients.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/screens/assessments/tender/widgets/takeoff_update_summary_dialog.h"
#include "app/screens/assessments/tender/widgets/takeoff_update_texts.h"
#include "engine/state/observer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

// Runs one take-off update at a time and turns a failure into the text shown to the user. The busy
// flag is set before the request and cleared after it, with the shell rebuilt both times so it
// reflects the change. On success the dependent data is refreshed first and the summary comes
// last, since it is awaited.
std::string DocumentViewer::takeoffUpdateFailureMessage(const std::exception_ptr& error) {
    return takeoffUpdateFailureText(error);
}

engine::Future<void> DocumentViewer::updateTakeoff() {
    if (!hasAssessment() || updatingTakeoff_ || !inputs_.file) co_return;
    updatingTakeoff_ = true;
    buildShell();
    // Copied before the waits, so the request and the refreshes below name the same assessment
    // even if the inputs change.
    const std::string assessmentId = inputs_.assessmentId;
    const std::string fileId = inputs_.file->id;
    std::optional<TakeoffUpdateResult> result;
    std::exception_ptr failure;
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        result = co_await TakeoffApi(http).update(assessmentId, fileId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The widget may have gone during the request; nothing below may touch it then.
    if (!containerRef().mounted()) co_return;
    updatingTakeoff_ = false;
    buildShell();
    // An empty result means the try block threw, so failure is set here.
    if (!result) {
        vondi::logError("DocumentViewer: take-off update failed: " + vondi::errorText(failure));
        BuildContextExtensions::showErrorToast(*this, takeoffUpdateFailureMessage(failure));
        co_return;
    }
    try {
        // Not awaited, so the summary need not wait for the line items. Being signed out skips
        // just this refresh; the steps below still run.
        engine::unawaited(read(tenderAssessmentControllerProvider(assessmentId).notifier())->refreshLineItems());
    } catch (const engine::SignedOutError&) {
    }
    containerRef().invalidate(assessmentMaterialListProvider(assessmentId));
    spawn(loadTakeoffSchedule(true));
    notifyMeasurementsChangedFromWidget(containerRef());
    co_await showTakeoffUpdateSummary(*this, *result);
}

}  // namespace quillory
