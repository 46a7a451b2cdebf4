#pragma once

// A provider event as the calendar service sends it, with its guests. Every
// occurrence of a repeating event arrives as an event of its own.

#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

class Json;
class JsonTapeValue;

struct CalendarAttendee {
    std::string email;
    std::string displayName;
    CalendarResponse responseStatus = CalendarResponse::none;
    bool isOrganizer = false;
    // The CRM contact behind the address.
    std::string contactId;

    // The trimmed display name, else the e-mail.
    std::string label() const;

    // Raises TypeError for a non-object or a member of the wrong JSON type.
    static CalendarAttendee fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static CalendarAttendee fromTape(const JsonTapeValue& json);
};

struct CalendarEvent {
    std::string id;
    std::string identityId;
    CalendarProviderKind provider = CalendarProviderKind::google;
    std::string providerEventId;
    std::string iCalUid;
    std::string title;
    std::string description;
    std::string location;
    // Local times; the end is exclusive.
    DateTime startAt = DateTime::fromMicrosecondsSinceEpoch(0);
    DateTime endAt = DateTime::fromMicrosecondsSinceEpoch(0);
    bool isAllDay = false;
    std::string timeZone;
    CalendarEventStatus status = CalendarEventStatus::confirmed;
    std::string organizerEmail;
    // The signed-in user organises it.
    bool isOrganizer = false;
    CalendarResponse myResponseStatus = CalendarResponse::none;
    std::string conferenceUrl;
    std::string htmlLink;
    std::string recurringEventId;
    std::vector<CalendarAttendee> attendees;
    // The linked assessment or project.
    std::string assessmentId;
    // As sent: not converted to local time.
    std::optional<DateTime> updatedAt;

    bool isRecurringInstance() const { return !recurringEventId.empty(); }

    CalendarEvent copyWith(std::optional<std::string> title = std::nullopt,
                           std::optional<std::string> description = std::nullopt,
                           std::optional<std::string> location = std::nullopt,
                           std::optional<DateTime> startAt = std::nullopt,
                           std::optional<DateTime> endAt = std::nullopt, std::optional<bool> isAllDay = std::nullopt,
                           std::optional<CalendarResponse> myResponseStatus = std::nullopt,
                           std::optional<std::vector<CalendarAttendee>> attendees = std::nullopt) const;

    // Raises TypeError for a non-object or a member of the wrong JSON type;
    // missing members take their defaults.
    static CalendarEvent fromJson(const Json& json);
    // fromJson from the parser's tape, without a value tree: the same record and errors.
    static CalendarEvent fromTape(const JsonTapeValue& json);
};

}  // namespace vondi
