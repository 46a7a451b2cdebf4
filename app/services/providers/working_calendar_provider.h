#pragma once

// An assessment's working calendar: where the job is and its public holidays.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/project_management/models/public_holiday.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <string>
#include <vector>

namespace quillory {

// How fresh the holiday list is.
enum class HolidayStatus { ok, stale, unavailable, notConfigured };

struct AssessmentWorkingCalendar {
    std::string linkedProjectId;
    std::string country;
    std::string subdivision;
    std::string timezone;
    HolidayStatus holidayStatus = HolidayStatus::notConfigured;
    std::vector<vondi::PublicHoliday> publicHolidays;

    // TypeError for a non-object, a holiday that is not an object, a
    // "workingDays" entry that is not a number, or a text member of another type.
    static AssessmentWorkingCalendar fromJson(const vondi::Json& json);

    // The holidays on or after the day, by date text, earliest first.
    std::vector<vondi::PublicHoliday> upcomingHolidays(const vondi::DateTime& day) const;
};

// "ok", "stale" and "unavailable" exactly; anything else is notConfigured.
HolidayStatus holidayStatusFromText(const std::string& text);

// Keyed by assessment id; kept once created. Refetched after an invalidation
// or a new HTTP client.
extern const engine::FutureProviderFamily<AssessmentWorkingCalendar, std::string> assessmentWorkingCalendarProvider;

}  // namespace quillory
