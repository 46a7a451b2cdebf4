#include "vondi_common/calendar/models/calendar_event.h"

#include "vondi_common/calendar/models/calendar_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"

#include <string_view>
#include <utility>

namespace vondi {

namespace {

// The date part of an ISO-8601 text: everything before the time's "T" or blank.
std::string_view writtenDatePart(std::string_view text) {
    const std::size_t cut = text.find_first_of("Tt ");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

// "startAt"/"endAt": a missing or unparsable text gives the epoch as a local
// time; an all-day value is local midnight of the date as written; any other
// the instant in local time.
DateTime calendarEventInstant(const Json* value, bool isAllDay, const char* key) {
    const DateTime epoch = DateTime::fromMicrosecondsSinceEpoch(0);
    if (!value || value->is_null()) return epoch;
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    const std::string_view text = value->stringRef();
    const std::optional<DateTime> parsed = DateTime::tryParse(text);
    if (!parsed) return epoch;
    if (!isAllDay) return parsed->toLocal();
    // The date as written, whatever zone the text names: a UTC midnight keeps its UTC date.
    const std::optional<DateTime> date = DateTime::tryParse(writtenDatePart(text));
    const DateTime::Day day = (date ? *date : *parsed).calendarDay();
    return DateTime::local(day.year, day.month, day.day);
}

}  // namespace

std::string CalendarAttendee::label() const {
    return calendarLabel(displayName, email);
}

CalendarAttendee CalendarAttendee::fromJson(const Json& json) {
    requireObject(json, "CalendarAttendee");
    CalendarAttendee out;
    out.email = calendarText(json, "email");
    out.displayName = calendarText(json, "displayName");
    out.responseStatus = CalendarResponse::fromJson(presentMember(json, "responseStatus"));
    out.isOrganizer = calendarFlag(json, "isOrganizer");
    out.contactId = calendarText(json, "contactId");
    return out;
}

CalendarEvent CalendarEvent::copyWith(std::optional<std::string> title, std::optional<std::string> description,
                                      std::optional<std::string> location, std::optional<DateTime> startAt,
                                      std::optional<DateTime> endAt, std::optional<bool> isAllDay,
                                      std::optional<CalendarResponse> myResponseStatus,
                                      std::optional<std::vector<CalendarAttendee>> attendees) const {
    CalendarEvent out = *this;
    if (title) out.title = std::move(*title);
    if (description) out.description = std::move(*description);
    if (location) out.location = std::move(*location);
    if (startAt) out.startAt = *startAt;
    if (endAt) out.endAt = *endAt;
    if (isAllDay) out.isAllDay = *isAllDay;
    if (myResponseStatus) out.myResponseStatus = *myResponseStatus;
    if (attendees) out.attendees = std::move(*attendees);
    return out;
}

CalendarEvent CalendarEvent::fromJson(const Json& json) {
    requireObject(json, "CalendarEvent");
    CalendarEvent out;
    out.id = calendarText(json, "id");
    out.identityId = calendarText(json, "identityId");
    out.provider = CalendarProviderKind::fromJson(presentMember(json, "provider"));
    out.providerEventId = calendarText(json, "providerEventId");
    out.iCalUid = calendarText(json, "iCalUid");
    out.title = calendarText(json, "title");
    out.description = calendarText(json, "description");
    out.location = calendarText(json, "location");
    out.isAllDay = calendarFlag(json, "isAllDay");
    out.startAt = calendarEventInstant(presentMember(json, "startAt"), out.isAllDay, "startAt");
    out.endAt = calendarEventInstant(presentMember(json, "endAt"), out.isAllDay, "endAt");
    out.timeZone = calendarText(json, "timeZone");
    out.status = CalendarEventStatus::fromJson(presentMember(json, "status"));
    out.organizerEmail = calendarText(json, "organizerEmail");
    out.isOrganizer = calendarFlag(json, "isOrganizer");
    out.myResponseStatus = CalendarResponse::fromJson(presentMember(json, "myResponseStatus"));
    out.conferenceUrl = calendarText(json, "conferenceUrl");
    out.htmlLink = calendarText(json, "htmlLink");
    out.recurringEventId = calendarText(json, "recurringEventId");
    out.attendees = readObjectListSkipping(json, "attendees", [](const Json& e) { return CalendarAttendee::fromJson(e); });
    out.assessmentId = calendarText(json, "assessmentId");
    out.updatedAt = calendarParsedTime(json, "updatedAt");
    return out;
}

}  // namespace vondi
