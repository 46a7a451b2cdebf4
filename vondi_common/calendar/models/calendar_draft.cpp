/*
 * Converts between calendar events, the draft being edited and the JSON bodies sent to the
 * service. A draft comes from create for a new event or from fromEvent for an existing one, and
 * validate reports what still blocks saving. toCreateJson then writes a whole body, while
 * toPatchJson compares the draft with the event and writes the differences. Neither calls
 * validate, so the caller has to do that first.
 */
#include "vondi_common/calendar/models/calendar_draft.h"

#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/time_zone.h"

#include <glib.h>

#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

// The first "." of the domain that has a character before it, then anything
// after it: equivalent to local@x+.x+ and free of backtracking, so long texts
// stay linear.
constexpr const char* calendarEmailPattern =
    "\\A[^ \\t\\n\\v\\f\\r@]++@[^ \\t\\n\\v\\f\\r@][^ \\t\\n\\v\\f\\r@.]*+\\.[^ \\t\\n\\v\\f\\r@]++\\z";

// UTC with exactly three fraction digits and "Z".
std::string utcMillisText(const DateTime& time) {
    std::string text = time.toUtc().toIso8601String();
    const std::size_t dot = text.rfind('.');
    // With six digits, ".123456Z" loses "456" and becomes ".123Z"; with three the erased length is
    // zero. The final "Z" is kept in both cases.
    if (dot != std::string::npos && dot + 4 < text.size()) text.erase(dot + 4, text.size() - 1 - (dot + 4));
    return text;
}

// UTC midnight of the value's local calendar date.
std::string utcMidnightText(const DateTime& time) {
    // The local date is kept, not the instant: 1 May 00:00 at UTC+2 is 30 April 22:00 UTC, but is
    // written as 1 May 00:00 UTC.
    const DateTime::Day day = time.toLocal().calendarDay();
    return DateTime::utc(day.year, day.month, day.day).toIso8601String();
}

Json guestsJson(const std::vector<CalendarAttendee>& guests) {
    Json out = Json::array();
    for (const auto& guest : guests) {
        Json one = Json::object();
        one["email"] = guest.email;
        one["displayName"] = guest.displayName;
        out.push_back(std::move(one));
    }
    return out;
}

// The four keys are written together, so a changed start also carries the end, the all-day flag
// and the zone needed to interpret it.
void appendTimeKeys(Json& body, const CalendarDraft& draft) {
    Json times = draft.timeJson();
    for (const char* key : {"startAt", "endAt", "isAllDay", "timeZone"}) body[key] = std::move(times[key]);
}

// Compares addresses as sets without regard to case or order. The organizer is left out because
// fromEvent leaves it out of the draft too; a changed display name alone is no change.
bool guestsChanged(const std::vector<CalendarAttendee>& guests, const CalendarEvent& event) {
    std::unordered_set<std::string> before;
    for (const auto& attendee : event.attendees) {
        if (!attendee.isOrganizer) before.insert(lowerCaseForMatching(attendee.email));
    }
    if (guests.size() != before.size()) return true;
    // Distinct draft addresses too: a repeated guest must not hide a removed one.
    std::unordered_set<std::string> seen;
    for (const auto& guest : guests) {
        std::string email = lowerCaseForMatching(guest.email);
        // If the event has a and b and the draft has a twice, the sizes match, but the second a
        // fails to insert and reports the change. The lookup must come first, as the insert moves
        // the text away.
        if (!before.contains(email) || !seen.insert(std::move(email)).second) return true;
    }
    return false;
}

}  // namespace

// The pattern is compiled on the first call and kept for the life of the process. If it could not
// be compiled, no address is valid. The length is passed along, so the text needs no terminating
// zero.
bool isValidCalendarEmail(std::string_view text) {
    // Raw bytes: the classes are ASCII, so any other byte is an ordinary character.
    static GRegex* const pattern = g_regex_new(
        calendarEmailPattern, static_cast<GRegexCompileFlags>(G_REGEX_RAW | G_REGEX_CASELESS | G_REGEX_OPTIMIZE),
        static_cast<GRegexMatchFlags>(0), nullptr);
    return pattern && g_regex_match_full(pattern, text.data(), static_cast<gssize>(text.size()), 0,
                                         static_cast<GRegexMatchFlags>(0), nullptr, nullptr);
}

Json calendarTimeJson(const DateTime& start, const DateTime& end, bool isAllDay) {
    Json out = Json::object();
    out["startAt"] = isAllDay ? utcMidnightText(start) : utcMillisText(start);
    out["endAt"] = isAllDay ? utcMidnightText(end) : utcMillisText(end);
    out["isAllDay"] = isAllDay;
    out["timeZone"] = resolveIanaTimezone();
    return out;
}

CalendarDraft CalendarDraft::create(DateTime start, DateTime end, const CalendarPrefill& prefill,
                                    std::string identityId) {
    CalendarDraft out;
    out.identityId = std::move(identityId);
    out.title = prefill.title;
    out.start = start;
    out.end = end;
    out.attendees = prefill.attendees;
    out.assessmentId = prefill.assessmentId;
    out.contactId = prefill.contactId;
    out.linkLabel = prefill.linkLabel;
    return out;
}

// The contact, link label and online meeting request keep their defaults, as they are not read
// from the event.
CalendarDraft CalendarDraft::fromEvent(const CalendarEvent& event) {
    CalendarDraft out;
    out.eventId = event.id;
    out.identityId = event.identityId;
    out.title = event.title;
    out.description = event.description;
    out.location = event.location;
    out.start = event.startAt;
    out.end = event.endAt;
    out.isAllDay = event.isAllDay;
    for (const auto& attendee : event.attendees) {
        if (!attendee.isOrganizer) out.attendees.push_back(attendee);
    }
    out.assessmentId = event.assessmentId;
    out.isRecurringInstance = event.isRecurringInstance();
    return out;
}

std::vector<CalendarDraftIssue> CalendarDraft::validate() const {
    std::vector<CalendarDraftIssue> issues;
    if (identityId.empty()) issues.push_back(CalendarDraftIssue::accountRequired);
    if (trimWhitespace(title).empty()) issues.push_back(CalendarDraftIssue::titleRequired);
    // An end equal to the start is an issue too, so an all-day event on one day must end at the
    // next midnight.
    if (!end.isAfter(start)) issues.push_back(CalendarDraftIssue::endBeforeStart);
    for (const auto& guest : attendees) {
        if (!isValidCalendarEmail(trimWhitespace(guest.email))) {
            issues.push_back(CalendarDraftIssue::invalidGuestEmail);
            // One bad address is enough; stopping here keeps the issue from being listed once per
            // guest.
            break;
        }
    }
    return issues;
}

Json CalendarDraft::toCreateJson() const {
    Json body = Json::object();
    body["identityId"] = identityId;
    body["title"] = std::string(trimWhitespace(title));
    body["description"] = description;
    body["location"] = location;
    appendTimeKeys(body, *this);
    body["attendees"] = guestsJson(attendees);
    // The links are left out when empty, unlike description and location, which are sent even when
    // blank.
    if (!assessmentId.empty()) body["assessmentId"] = assessmentId;
    if (!contactId.empty()) body["contactId"] = contactId;
    body["addOnlineMeeting"] = addOnlineMeeting;
    return body;
}

Json CalendarDraft::toPatchJson(const CalendarEvent& event) const {
    Json body = Json::object();
    const std::string_view trimmedTitle = trimWhitespace(title);
    if (trimmedTitle != event.title) body["title"] = std::string(trimmedTitle);
    if (description != event.description) body["description"] = description;
    if (location != event.location) body["location"] = location;
    // Times are compared as instants, so the same moment held in UTC and in local time is no
    // change.
    if (!start.isAtSameMomentAs(event.startAt) || !end.isAtSameMomentAs(event.endAt) || isAllDay != event.isAllDay) {
        appendTimeKeys(body, *this);
    }
    if (guestsChanged(attendees, event)) body["attendees"] = guestsJson(attendees);
    // A draft made from an event starts with false whatever the event has, so false means "not
    // requested" and is not sent.
    if (addOnlineMeeting) body["addOnlineMeeting"] = true;
    return body;
}

}  // namespace vondi
