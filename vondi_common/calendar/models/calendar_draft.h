#pragma once

// The working record of the event editors: filled while the user types, then
// validated and turned into the body of a create or an edit.

#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct CalendarPrefill;

// The whole text is one address: non-blank, non-"@" characters, one "@", then
// such characters with a "." that has at least one on each side.
bool isValidCalendarEmail(std::string_view text);

// "startAt", "endAt", "isAllDay", "timeZone": timed values as UTC instants
// with three fraction digits, all-day values as UTC midnight of their local
// dates; the zone is the device's.
Json calendarTimeJson(const DateTime& start, const DateTime& end, bool isAllDay);

struct CalendarDraft {
    // Empty for a new event.
    std::string eventId;
    // The account to create in; empty until chosen.
    std::string identityId;
    std::string title;
    std::string description;
    std::string location;
    DateTime start;
    // Exclusive; the midnight after the last day when all-day.
    DateTime end;
    bool isAllDay = false;
    // The guests.
    std::vector<CalendarAttendee> attendees;
    std::string assessmentId;
    std::string contactId;
    std::string linkLabel;
    bool addOnlineMeeting = false;
    bool isRecurringInstance = false;

    static CalendarDraft create(DateTime start, DateTime end, const CalendarPrefill& prefill,
                                std::string identityId = "");
    // The organiser is not among the guests.
    static CalendarDraft fromEvent(const CalendarEvent& event);

    // Each issue once, in the order accountRequired, titleRequired,
    // endBeforeStart, invalidGuestEmail.
    std::vector<CalendarDraftIssue> validate() const;
    Json timeJson() const { return calendarTimeJson(start, end, isAllDay); }
    Json toCreateJson() const;
    // Only what differs from the event; an unchanged draft gives an empty object.
    Json toPatchJson(const CalendarEvent& event) const;
};

}  // namespace vondi
