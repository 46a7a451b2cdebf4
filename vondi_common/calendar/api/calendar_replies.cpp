// The readers of the calendar service's replies, apart from the client so
// the fuzz target takes them without the HTTP layer's transport.
#include "vondi_common/api/http_response.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <string>

namespace vondi {

namespace {

// The reply as one object: an empty body fails like any other non-object.
Json replyObject(std::string_view body, const char* what) {
    if (body.empty()) throw FormatException(std::string(what) + ": the reply was empty");
    Json reply = HttpResponse::parseJson(body);
    requireObject(reply, what);
    return reply;
}

}  // namespace

std::vector<CalendarEvent> readCalendarEventList(std::string_view body) {
    const Json reply = replyObject(body, "listCalendarEvents reply");
    return readObjectListSkipping(reply, "events", &CalendarEvent::fromJson);
}

CalendarEvent readCalendarEvent(std::string_view body) {
    return CalendarEvent::fromJson(replyObject(body, "calendar event reply"));
}

std::vector<CalendarAccount> readCalendarAccountList(std::string_view body) {
    const Json reply = replyObject(body, "listCalendarAccounts reply");
    return readObjectListSkipping(reply, "accounts", &CalendarAccount::fromJson);
}

}  // namespace vondi
