#include "app/services/providers/working_calendar_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/calendar_date.h"

#include <algorithm>
#include <memory>

namespace quillory {

using vondi::Json;

HolidayStatus holidayStatusFromText(const std::string& text) {
    if (text == "ok") return HolidayStatus::ok;
    if (text == "stale") return HolidayStatus::stale;
    if (text == "unavailable") return HolidayStatus::unavailable;
    return HolidayStatus::notConfigured;
}

AssessmentWorkingCalendar AssessmentWorkingCalendar::fromJson(const Json& json) {
    vondi::requireObject(json, "AssessmentWorkingCalendar");
    AssessmentWorkingCalendar calendar;
    calendar.linkedProjectId = vondi::optionalText(json, "linkedProjectId").value_or("");
    calendar.country = vondi::optionalText(json, "country").value_or("");
    calendar.subdivision = vondi::optionalText(json, "subdivision").value_or("");
    calendar.timezone = vondi::optionalText(json, "timezone").value_or("");
    const Json* status = json.findMember("holidayStatus");
    if (status && status->is_string()) calendar.holidayStatus = holidayStatusFromText(status->get<std::string>());
    // Checked for their form, not kept.
    (void)vondi::optionalDoubleList(json, "workingDays");
    (void)vondi::optionalText(json, "source");
    calendar.publicHolidays = vondi::readObjectList(json, "publicHolidays", vondi::PublicHoliday::fromJson);
    return calendar;
}

std::vector<vondi::PublicHoliday> AssessmentWorkingCalendar::upcomingHolidays(const vondi::DateTime& day) const {
    const std::string from = vondi::formatCalendarDate(day);
    std::vector<vondi::PublicHoliday> upcoming;
    for (const auto& holiday : publicHolidays) {
        if (holiday.date >= from) upcoming.push_back(holiday);
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const vondi::PublicHoliday& a, const vondi::PublicHoliday& b) { return a.date < b.date; });
    return upcoming;
}

const engine::FutureProviderFamily<AssessmentWorkingCalendar, std::string> assessmentWorkingCalendarProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentWorkingCalendarProvider",
        [](engine::Ref& ref, const std::string& assessmentId) -> engine::Future<AssessmentWorkingCalendar> {
            auto client = ref.watch(vondi::httpClientProvider.future());
            const std::string id = assessmentId;
            std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
            auto reply = co_await http->get(vondi::apiUrl({"assessments", id, "working-calendar"}),
                                            {.operationName = "getAssessmentWorkingCalendar"});
            co_return AssessmentWorkingCalendar::fromJson(reply.json());
        }).userScoped();

}  // namespace quillory
