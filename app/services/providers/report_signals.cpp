#include "app/services/providers/report_signals.h"

#include "app/services/providers/report_controller.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/error_text.h"

#include <exception>

namespace quillory {

const engine::CounterProvider reportsVersionProvider = engine::counterProvider("reportsVersionProvider");

void notifyReportsChanged(const engine::Ref& ref, const vondi::Assessment& assessment) {
    try {
        auto reload = ref.read(reportControllerProvider.notifier())->loadReportsForAssessment(assessment.id);
        reload.ignoreError();
        reload.onComplete([reload] {
            if (reload.hasError()) {
                vondi::logError("ReportProvider: Error refreshing reports after agent tool: " +
                                vondi::errorText(reload.error()));
            }
        });
    } catch (...) {
        vondi::logError("ReportProvider: Error refreshing reports after agent tool: " +
                        vondi::errorText(std::current_exception()));
    }
    try {
        ref.read(reportsVersionProvider.notifier())->increment();
    } catch (...) {
        vondi::logWarning("Failed to count a change of the reports of assessment " + assessment.id + ": " +
                          vondi::errorText(std::current_exception()));
    }
}

}  // namespace quillory
