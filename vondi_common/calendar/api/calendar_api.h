#pragma once

// REST client of the calendar service under /go-api/calendar. Writes go out
// once: a lost reply or a time-out fails the call and the caller rolls back.
// Nothing is caught: HTTP failures reach the caller as the HTTP layer raised them.

#include "engine/async/future.h"
#include "vondi_common/calendar/models/calendar_account.h"
#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class CalendarScope;
class HttpClientWrapper;
struct RetryConfig;

// One attempt, repeated for nothing, not even a rejected token.
RetryConfig calendarSingleAttempt();

// Each reply's reading from its body text. An empty body, text that is not
// JSON (FormatException) or a value that is not an object (TypeError) fails.
std::vector<CalendarEvent> readCalendarEventList(std::string_view body);
CalendarEvent readCalendarEvent(std::string_view body);
std::vector<CalendarAccount> readCalendarAccountList(std::string_view body);

class CalendarApi {
public:
    explicit CalendarApi(std::shared_ptr<HttpClientWrapper> http);

    engine::Future<std::vector<CalendarEvent>> listEvents(DateTime start, CalendarScope scope, DateTime end);
    engine::Future<CalendarEvent> getEvent(std::string id);
    engine::Future<CalendarEvent> createEvent(Json body);
    // The patch goes out with "notifyAttendees" added last.
    engine::Future<CalendarEvent> updateEvent(std::string id, Json patch, bool notifyAttendees);
    // The reply body is ignored.
    engine::Future<void> deleteEvent(std::string id, bool notifyAttendees);
    engine::Future<CalendarEvent> respond(std::string id, CalendarResponse response);
    engine::Future<std::vector<CalendarAccount>> listAccounts();
    // No body either way.
    engine::Future<void> syncAccount(std::string identityId);

    const std::shared_ptr<HttpClientWrapper>& http() const { return http_; }

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
