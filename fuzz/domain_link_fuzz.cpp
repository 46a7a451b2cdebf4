// Arbitrary reply bodies through the project link's 409 readers, the working
// calendar and the import-run reader: a type or format error, never a crash.
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/working_calendar_provider.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/utils/date_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    fuzzing::guarded("existingProjectId", [&] { (void)quillory::linkedProjectIdFromConflict(reply.body); });
    fuzzing::guarded("conflictingProject", [&] {
        if (auto project = quillory::conflictingProjectFromBody(reply.body)) {
            (void)quillory::sameProjectDate(project->commencementDate, vondi::DateTime::utc(2025, 3, 3));
            (void)fuzzing::written("LinkedProjectSummary", *project);
        }
    });
    fuzzing::guarded("AssessmentWorkingCalendar", [&] {
        auto calendar = quillory::AssessmentWorkingCalendar::fromJson(reply.json());
        (void)calendar.upcomingHolidays(vondi::DateTime::utc(2025, 12, 25));
    });
    fuzzing::guarded("IntegrationImportRun", [&] {
        auto run = vondi::IntegrationImportRun::fromJson(reply.json());
        (void)run.isActive();
    });
    return 0;
}
