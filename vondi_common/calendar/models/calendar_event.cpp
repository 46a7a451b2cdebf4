/*
 * Builds calendar events and their guests from JSON held either as a value tree or on the parser's
 * tape. readAttendee and readEvent are templates written once for both, and each member passes
 * through a small reader overloaded on the member reference type, so the two sources follow the
 * same rules. Texts, flags and times of the wrong type raise, while wire words fall back to a
 * default. Event times become local, all-day ones by their written date, which is why isAllDay is
 * read before them.
 */
#include "vondi_common/calendar/models/calendar_event.h"

#include "vondi_common/calendar/models/calendar_read.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_tape.h"

#include <string_view>
#include <utility>

namespace vondi {

namespace {

// The date part of an ISO-8601 text: everything before the time's "T" or blank.
std::string_view writtenDatePart(std::string_view text) {
    // A bare "2024-03-05" has no separator and comes back whole; "2024-03-05T00:00:00Z" is cut at
    // index 10.
    const std::size_t cut = text.find_first_of("Tt ");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

// "startAt"/"endAt": a missing or unparsable text gives the epoch as a local
// time; an all-day value is local midnight of the date as written; any other
// the instant in local time.
DateTime calendarEventInstant(std::string_view text, bool isAllDay) {
    const DateTime epoch = DateTime::fromMicrosecondsSinceEpoch(0);
    const std::optional<DateTime> parsed = DateTime::tryParse(text);
    if (!parsed) return epoch;
    if (!isAllDay) return parsed->toLocal();
    // The date as written, whatever zone the text names: a UTC midnight keeps its UTC date.
    const std::optional<DateTime> date = DateTime::tryParse(writtenDatePart(text));
    // For a user at UTC-5, "2024-03-05T00:00:00Z" gives local midnight of 5 March, where toLocal()
    // would give 19:00 on 4 March and put the event on the wrong day. If the date part does not
    // parse by itself, the day comes from the full parsed time.
    const DateTime::Day day = (date ? *date : *parsed).calendarDay();
    return DateTime::local(day.year, day.month, day.day);
}

// The member readers of both sources: the value tree and the parser's tape.
std::string eventText(MemberRef member) {
    // An absent member and a JSON null both come back as a null pointer here, so both end as an
    // empty text; only a present value of another type raises.
    const Json* value = presentMember(member);
    if (!value) return {};
    if (!value->is_string()) throwWrongType(*value, "String?", member.key);
    return value->stringRef();
}
std::string eventText(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return {};
    if (!member.value.isString()) tape_read_detail::wrongType(member.value, "String?", member.key);
    return std::string(member.value.text());
}

bool eventFlag(MemberRef member) { return optionalBool(member).value_or(false); }
bool eventFlag(const TapeMemberRef& member) { return optionalBool(member).value_or(false); }

// The text of a wire word, or empty for any other value.
std::string_view eventWord(MemberRef member) {
    // No type error here: a number, a null or an absent member gives an empty view, which fromText
    // maps to its default. The view refers to the source's text, so it must not outlive the
    // source.
    const Json* value = presentMember(member);
    return value && value->is_string() ? value->stringRef() : std::string_view();
}
std::string_view eventWord(const TapeMemberRef& member) {
    return member.value && member.value.isString() ? member.value.text() : std::string_view();
}

DateTime eventInstant(MemberRef member, bool isAllDay) {
    const Json* value = presentMember(member);
    // A missing time is not an error: the event then sits at the epoch, the same value an
    // unparsable text gives.
    if (!value) return DateTime::fromMicrosecondsSinceEpoch(0);
    if (!value->is_string()) throwWrongType(*value, "String?", member.key);
    return calendarEventInstant(value->stringRef(), isAllDay);
}
DateTime eventInstant(const TapeMemberRef& member, bool isAllDay) {
    if (!presentOnTape(member)) return DateTime::fromMicrosecondsSinceEpoch(0);
    if (!member.value.isString()) tape_read_detail::wrongType(member.value, "String?", member.key);
    return calendarEventInstant(member.value.text(), isAllDay);
}

// A time as written (no conversion); unparsable gives none.
std::optional<DateTime> eventTime(MemberRef member) {
    const Json* value = presentMember(member);
    if (!value) return std::nullopt;
    if (!value->is_string()) throwWrongType(*value, "String?", member.key);
    return DateTime::tryParse(value->stringRef());
}
std::optional<DateTime> eventTime(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (!member.value.isString()) tape_read_detail::wrongType(member.value, "String?", member.key);
    return DateTime::tryParse(member.value.text());
}

// Keep this list in step with the lookups in readAttendee, which go through the members gathered
// by these keys.
constexpr auto kAttendeeKeys = memberKeys({"email", "displayName", "responseStatus", "isOrganizer", "contactId"});

template <typename J>
CalendarAttendee readAttendee(const J& json) {
    requireObject(json, "CalendarAttendee");
    const auto in = recordMembers<kAttendeeKeys>(json);
    CalendarAttendee out;
    out.email = eventText(in["email"]);
    out.displayName = eventText(in["displayName"]);
    out.responseStatus = CalendarResponse::fromText(eventWord(in["responseStatus"]));
    out.isOrganizer = eventFlag(in["isOrganizer"]);
    out.contactId = eventText(in["contactId"]);
    return out;
}

constexpr auto kEventKeys = memberKeys({
    "id", "identityId", "provider", "providerEventId", "iCalUid", "title", "description", "location", "isAllDay",
    "startAt", "endAt", "timeZone", "status", "organizerEmail", "isOrganizer", "myResponseStatus", "conferenceUrl",
    "htmlLink", "recurringEventId", "attendees", "assessmentId", "updatedAt"
});

template <typename J>
CalendarEvent readEvent(const J& json) {
    requireObject(json, "CalendarEvent");
    const auto in = recordMembers<kEventKeys>(json);
    CalendarEvent out;
    out.id = eventText(in["id"]);
    out.identityId = eventText(in["identityId"]);
    // provider, status and myResponseStatus are read as words, so a number there gives google,
    // confirmed or none, while a number in title raises.
    out.provider = CalendarProviderKind::fromText(eventWord(in["provider"]));
    out.providerEventId = eventText(in["providerEventId"]);
    out.iCalUid = eventText(in["iCalUid"]);
    out.title = eventText(in["title"]);
    out.description = eventText(in["description"]);
    out.location = eventText(in["location"]);
    out.isAllDay = eventFlag(in["isAllDay"]);
    // out.isAllDay has to be set by now: read later it would still be false, and an all-day date
    // would be converted as an instant, which can move it to a neighbouring day.
    out.startAt = eventInstant(in["startAt"], out.isAllDay);
    out.endAt = eventInstant(in["endAt"], out.isAllDay);
    out.timeZone = eventText(in["timeZone"]);
    out.status = CalendarEventStatus::fromText(eventWord(in["status"]));
    out.organizerEmail = eventText(in["organizerEmail"]);
    out.isOrganizer = eventFlag(in["isOrganizer"]);
    out.myResponseStatus = CalendarResponse::fromText(eventWord(in["myResponseStatus"]));
    out.conferenceUrl = eventText(in["conferenceUrl"]);
    out.htmlLink = eventText(in["htmlLink"]);
    out.recurringEventId = eventText(in["recurringEventId"]);
    out.attendees = readObjectListSkipping(in["attendees"], readFromSource<CalendarAttendee>);
    out.assessmentId = eventText(in["assessmentId"]);
    // Stays in the zone it was written in, unlike startAt and endAt, and is left empty instead of
    // set to the epoch when it does not parse.
    out.updatedAt = eventTime(in["updatedAt"]);
    return out;
}

}  // namespace

// A display name of " Ann " gives "Ann"; one made only of blanks gives the e-mail, which may
// itself be empty.
std::string CalendarAttendee::label() const {
    return calendarLabel(displayName, email);
}

CalendarAttendee CalendarAttendee::fromJson(const Json& json) { return readAttendee(json); }

// Runs the same template as fromJson, so a change in readAttendee reaches both sources.
CalendarAttendee CalendarAttendee::fromTape(const JsonTapeValue& json) { return readAttendee(json); }

// An argument left as nullopt keeps the current value, while a given one replaces it even when
// empty: copyWith(std::nullopt, "") clears the description and keeps the title. Nothing is checked
// or converted, so the caller passes local times with an exclusive end and keeps isAllDay in
// agreement with them.
CalendarEvent CalendarEvent::copyWith(std::optional<std::string> title, std::optional<std::string> description,
                                      std::optional<std::string> location, std::optional<DateTime> startAt,
                                      std::optional<DateTime> endAt, std::optional<bool> isAllDay,
                                      std::optional<CalendarResponse> myResponseStatus,
                                      std::optional<std::vector<CalendarAttendee>> attendees) const {
    CalendarEvent out = *this;
    // The parameters are this call's own values, so they can be moved from without touching the
    // event being copied.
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

CalendarEvent CalendarEvent::fromJson(const Json& json) { return readEvent(json); }

CalendarEvent CalendarEvent::fromTape(const JsonTapeValue& json) { return readEvent(json); }

}  // namespace vondi
