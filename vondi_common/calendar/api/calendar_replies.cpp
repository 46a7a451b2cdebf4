// The readers of the calendar service's replies, apart from the client so
// the fuzz target takes them without the HTTP layer's transport.
#include "vondi_common/api/http_response.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json_tape.h"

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

// The object elements of "events" as the parser hands them over; others are skipped.
class EventListSink final : public JsonElementSink {
public:
    void element(const JsonTapeValue& element) override {
        if (element.isObject()) events.push_back(CalendarEvent::fromTape(element));
    }
    void element(Json& element) override {
        if (element.is_object()) events.push_back(CalendarEvent::fromJson(element));
    }
    void restart() override { events.clear(); }

    std::vector<CalendarEvent> events;
};

}  // namespace

std::vector<CalendarEvent> readCalendarEventList(std::string_view body) {
    const char* what = "listCalendarEvents reply";
    if (body.empty()) throw FormatException(std::string(what) + ": the reply was empty");
    // The events are read from the parser as their text goes by; the rest of
    // the reply is kept as a value.
    EventListSink sink;
    bool listRead = false;
    const Json reply = HttpResponse::parseJsonWithList(body, "events", sink, listRead);
    requireObject(reply, what);
    if (!listRead) return readObjectListSkipping(reply, "events", &CalendarEvent::fromJson);
    return std::move(sink.events);
}

CalendarEvent readCalendarEvent(std::string_view body) {
    return CalendarEvent::fromJson(replyObject(body, "calendar event reply"));
}

std::vector<CalendarAccount> readCalendarAccountList(std::string_view body) {
    const Json reply = replyObject(body, "listCalendarAccounts reply");
    return readObjectListSkipping(reply, "accounts", &CalendarAccount::fromJson);
}

}  // namespace vondi
