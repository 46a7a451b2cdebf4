#include "app/services/providers/report_signals.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/error_text.h"

#include <exception>

namespace quillory {

const engine::CounterProvider reportsVersionProvider = engine::counterProvider("reportsVersionProvider");

void notifyReportsChanged(const engine::Ref& ref, const vondi::Assessment& assessment) {
    try {
        ref.read(reportsVersionProvider.notifier())->increment();
    } catch (...) {
        vondi::logWarning("Failed to refresh reports of assessment " + assessment.id + ": " +
                          vondi::errorText(std::current_exception()));
    }
}

}  // namespace quillory
