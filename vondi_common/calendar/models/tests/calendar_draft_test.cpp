/*
 * Pins how a calendar draft is checked and how it becomes a request body. An event parsed from
 * JSON, or a prefill, is turned into a draft, a case changes some fields, and the resulting body
 * is compared as dumped text, so key order and exact spelling count as much as the values. Bodies
 * that carry times depend on the local zone, so those tests hold a ScopedZone while they build
 * dates and dump the result.
 */
#include "vondi_common/calendar/models/calendar_draft.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/tests/calendar_zone.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vondi;
using calendar_test::ScopedZone;

namespace {

// Sets just the three fields that drafts are checked on here; the response status and contact id
// keep their defaults.
CalendarAttendee guest(std::string email, std::string name = "", bool organizer = false) {
    CalendarAttendee out;
    out.email = std::move(email);
    out.displayName = std::move(name);
    out.isOrganizer = organizer;
    return out;
}

// Keeps order and repeats, so comparing with an expected list also catches a doubled issue. Names
// rather than values make a failed comparison readable.
std::vector<std::string> issueNames(const std::vector<CalendarDraftIssue>& issues) {
    std::vector<std::string> out;
    for (CalendarDraftIssue issue : issues) out.emplace_back(issue.name());
    return out;
}

TEST(CalendarEmail, TheWholeTextIsOneAddress) {
    struct Case {
        const char* text;
        bool valid;
    };
    // What counts is some dot after the @ with at least one character on each side of it. "a@.b"
    // fails because nothing stands between the @ and its dot, while "a@.b.c" passes on the second
    // dot, which has ".b" before it and "c" after. Whitespace anywhere fails, including a trailing
    // newline, a second @ fails, and bytes outside ASCII pass.
    const Case cases[] = {
        {"a@b.co", true},     {"A@B.C.D", true},  {"a.b@c.d", true},   {"a@.b.c", true},   {"a@b..c", true},
        {"a@b", false},       {"a b@c.d", false}, {"a@@b.c", false},   {"a@b.", false},    {"a@.b", false},
        {"@b.c", false},      {"a@b.c ", false},  {"a@b.c\n", false},  {"a@b\t.c", false}, {"", false},
        {"é@ü.com", true},    {"a@b.c@d.e", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidCalendarEmail(c.text), c.valid);
    }
}

TEST(CalendarEmail, LongTextsAreDecidedWithoutBacktracking) {
    // Many dots and no end: a backtracking pattern would try every split.
    std::string text = "a@";
    // Gives 400,000 characters with 200,000 candidate dots. The space added next makes the text
    // invalid only at its very last character, the worst place for a matcher that retries.
    for (int i = 0; i < 200000; ++i) text += "b.";
    text += " ";
    EXPECT_FALSE(isValidCalendarEmail(text));
    // Replaces the trailing space, so the last dot is now followed by a letter and the same long
    // text becomes valid.
    text.back() = 'c';
    EXPECT_TRUE(isValidCalendarEmail(text));
}

// The baseline has no issues and no guests, so whatever a case reports comes from its own change.
CalendarDraft validDraft() {
    CalendarDraft draft;
    draft.identityId = "i1";
    draft.title = "Site visit";
    draft.start = DateTime::local(2025, 3, 4, 9);
    draft.end = DateTime::local(2025, 3, 4, 10);
    return draft;
}

TEST(CalendarDraftValidate, IssuesInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(CalendarDraft&)> change;
        std::vector<std::string> issues;
    };
    const Case cases[] = {
        {"valid", [](CalendarDraft&) {}, {}},
        {"no account", [](CalendarDraft& d) { d.identityId.clear(); }, {"accountRequired"}},
        {"blank title", [](CalendarDraft& d) { d.title = " \t "; }, {"titleRequired"}},
        {"end equal to start", [](CalendarDraft& d) { d.end = d.start; }, {"endBeforeStart"}},
        {"end before start", [](CalendarDraft& d) { d.end = d.start.subtract(std::chrono::minutes(1)); },
         {"endBeforeStart"}},
        {"guest padded", [](CalendarDraft& d) { d.attendees = {guest(" a@b.co ")}; }, {}},
        {"guest upper case", [](CalendarDraft& d) { d.attendees = {guest("A@B.C.D")}; }, {}},
        {"guest without a dot", [](CalendarDraft& d) { d.attendees = {guest("a@b")}; }, {"invalidGuestEmail"}},
        {"guest with a space", [](CalendarDraft& d) { d.attendees = {guest("a b@c.d")}; }, {"invalidGuestEmail"}},
        {"two bad guests, one issue",
         [](CalendarDraft& d) { d.attendees = {guest("ok@x.co"), guest("a@@b.c"), guest("")}; },
         {"invalidGuestEmail"}},
        {"everything at once",
         [](CalendarDraft& d) {
             // Breaks all four rules in one draft, which shows that validation goes on after the
             // first issue.
             d.identityId.clear();
             d.title.clear();
             d.end = d.start;
             d.attendees = {guest("a@b")};
         },
         {"accountRequired", "titleRequired", "endBeforeStart", "invalidGuestEmail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new draft for each case keeps one change from leaking into the next.
        CalendarDraft draft = validDraft();
        c.change(draft);
        EXPECT_EQ(issueNames(draft.validate()), c.issues);
    }
}

// An all-day value is written as its calendar date at midnight UTC, not converted as an instant.
// Converted, midnight of 4 March in Auckland (UTC+13 on that day) would become 2025-03-03T11:00Z
// and show the wrong date.
TEST(CalendarTimeJson, AllDayDatesAreTheSameInEveryZone) {
    for (const char* zoneName : {"Pacific/Auckland", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zoneName);
        ScopedZone zone(zoneName);
        const Json times = calendarTimeJson(DateTime::local(2025, 3, 4), DateTime::local(2025, 3, 5), true);
        EXPECT_EQ(times.dump(), std::string(R"({"startAt":"2025-03-04T00:00:00.000Z","endAt":"2025-03-05T00:00:00.000Z",)") +
                                    R"("isAllDay":true,"timeZone":")" + zoneName + R"("})");
    }
}

TEST(CalendarTimeJson, TimedValuesAreUtcWithMilliseconds) {
    ScopedZone zone("Pacific/Auckland");
    // 09:00 in Auckland is 20:00 UTC on the day before. The end carries 250 ms and 999 µs; the
    // microseconds are cut off, not rounded up to .251.
    const Json times = calendarTimeJson(DateTime::local(2025, 3, 4, 9), DateTime::local(2025, 3, 4, 10, 0, 0, 250, 999), false);
    EXPECT_EQ(times.dump(), R"({"startAt":"2025-03-03T20:00:00.000Z","endAt":"2025-03-03T21:00:00.250Z",)"
                            R"("isAllDay":false,"timeZone":"Pacific/Auckland"})");
}

CalendarEvent editedEvent() {
    return CalendarEvent::fromJson(Json::parse(R"({
        "id":"e1","identityId":"i1","title":"Site visit","description":"d","location":"l",
        "startAt":"2025-03-04T09:00:00","endAt":"2025-03-04T10:00:00","isOrganizer":true,
        "attendees":[{"email":"Me@X.co","isOrganizer":true},{"email":"Ann@x.co","displayName":"Ann"},
                     {"email":"bob@x.co"}]})"));
}

TEST(CalendarDraftPatch, OnlyWhatChanged) {
    ScopedZone zone("UTC");
    struct Case {
        const char* what;
        std::function<void(CalendarDraft&)> change;
        const char* body;
    };
    // Guests are compared by address, ignoring case, order and display name, but repeats matter:
    // Ann twice has the same count as Ann and Bob, yet must be sent. When the guests differ, the
    // whole list goes out. The times also travel together: changing the end or the all-day flag
    // writes all four time keys, while a start that only switches to UTC is the same instant and
    // writes none. Titles are trimmed before comparing; descriptions are not, so "d " is a change.
    const Case cases[] = {
        {"unchanged", [](CalendarDraft&) {}, "{}"},
        {"guests reordered", [](CalendarDraft& d) { std::swap(d.attendees[0], d.attendees[1]); }, "{}"},
        {"guests rewritten, same addresses",
         [](CalendarDraft& d) { d.attendees = {guest("bob@x.co", "Bob"), guest("ANN@x.co")}; }, "{}"},
        {"guest removed, another repeated",
         [](CalendarDraft& d) { d.attendees = {guest("ann@x.co"), guest("Ann@x.co")}; },
         R"({"attendees":[{"email":"ann@x.co","displayName":""},{"email":"Ann@x.co","displayName":""}]})"},
        {"guest removed", [](CalendarDraft& d) { d.attendees.pop_back(); },
         R"({"attendees":[{"email":"Ann@x.co","displayName":"Ann"}]})"},
        {"e-mail differing in case", [](CalendarDraft& d) { d.attendees[1].email = "BOB@X.CO"; }, "{}"},
        {"organiser's own address added",
         [](CalendarDraft& d) { d.attendees = {guest("ann@x.co"), guest("me@x.co")}; },
         R"({"attendees":[{"email":"ann@x.co","displayName":""},{"email":"me@x.co","displayName":""}]})"},
        {"guest replaced", [](CalendarDraft& d) { d.attendees = {guest("ann@x.co"), guest("cy@x.co")}; },
         R"({"attendees":[{"email":"ann@x.co","displayName":""},{"email":"cy@x.co","displayName":""}]})"},
        {"only all-day", [](CalendarDraft& d) { d.isAllDay = true; },
         R"({"startAt":"2025-03-04T00:00:00.000Z","endAt":"2025-03-04T00:00:00.000Z","isAllDay":true,"timeZone":"UTC"})"},
        {"same instant as UTC", [](CalendarDraft& d) { d.start = d.start.toUtc(); }, "{}"},
        {"end moved", [](CalendarDraft& d) { d.end = DateTime::local(2025, 3, 4, 11); },
         R"({"startAt":"2025-03-04T09:00:00.000Z","endAt":"2025-03-04T11:00:00.000Z","isAllDay":false,"timeZone":"UTC"})"},
        {"title padded", [](CalendarDraft& d) { d.title = "  Site visit "; }, "{}"},
        {"title changed", [](CalendarDraft& d) { d.title = " Survey "; }, R"({"title":"Survey"})"},
        {"description and location", [](CalendarDraft& d) { d.description = "d "; d.location = ""; },
         R"({"description":"d ","location":""})"},
        {"meeting not asked", [](CalendarDraft& d) { d.addOnlineMeeting = false; }, "{}"},
        {"meeting asked", [](CalendarDraft& d) { d.addOnlineMeeting = true; }, R"({"addOnlineMeeting":true})"},
    };
    const CalendarEvent event = editedEvent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The draft and the patch must start from the same event, since the body is the difference
        // between the two.
        CalendarDraft draft = CalendarDraft::fromEvent(event);
        c.change(draft);
        EXPECT_EQ(draft.toPatchJson(event).dump(), c.body);
    }

    // The event's title is compared as it is, so a stored "A " differs from a typed "A".
    CalendarEvent padded = event;
    padded.title = "A ";
    CalendarDraft draft = CalendarDraft::fromEvent(padded);
    draft.title = "A";
    EXPECT_EQ(draft.toPatchJson(padded).dump(), R"({"title":"A"})");
}

TEST(CalendarDraftPatch, KeysInTheirOrder) {
    ScopedZone zone("UTC");
    const CalendarEvent event = editedEvent();
    CalendarDraft draft = CalendarDraft::fromEvent(event);
    // The fields are set in the reverse of the expected order, so the key order can only come from
    // toPatchJson. Moving the start alone still writes the unchanged end, and an emptied guest
    // list is written as [] rather than left out, which would mean no change.
    draft.addOnlineMeeting = true;
    draft.attendees.clear();
    draft.start = DateTime::local(2025, 3, 4, 8);
    draft.location = "L";
    draft.description = "D";
    draft.title = "T";
    EXPECT_EQ(draft.toPatchJson(event).dump(),
              R"({"title":"T","description":"D","location":"L","startAt":"2025-03-04T08:00:00.000Z",)"
              R"("endAt":"2025-03-04T10:00:00.000Z","isAllDay":false,"timeZone":"UTC","attendees":[],)"
              R"("addOnlineMeeting":true})");
}

TEST(CalendarDraft, FromEventDropsTheOrganiser) {
    CalendarEvent event = editedEvent();
    // A series id is what marks the draft as a recurring instance.
    event.recurringEventId = "series";
    event.assessmentId = "a1";
    const CalendarDraft draft = CalendarDraft::fromEvent(event);
    EXPECT_EQ(draft.eventId, "e1");
    EXPECT_EQ(draft.identityId, "i1");
    EXPECT_EQ(draft.start, event.startAt);
    EXPECT_EQ(draft.end, event.endAt);
    EXPECT_EQ(draft.assessmentId, "a1");
    EXPECT_TRUE(draft.isRecurringInstance);
    EXPECT_EQ(draft.contactId, "");
    EXPECT_EQ(draft.linkLabel, "");
    EXPECT_FALSE(draft.addOnlineMeeting);
    // Three attendees went in and the organiser is left out. The fatal assert also protects the
    // index used below.
    ASSERT_EQ(draft.attendees.size(), 2u);
    for (const auto& attendee : draft.attendees) EXPECT_FALSE(attendee.isOrganizer);
    EXPECT_EQ(draft.attendees[0].email, "Ann@x.co");
}

TEST(CalendarDraft, CreateBodiesWithAndWithoutLinks) {
    ScopedZone zone("Pacific/Auckland");
    CalendarPrefill prefill;
    prefill.title = "  Inspection ";
    prefill.attendees = {guest("ann@x.co", "Ann", false), guest("bob@x.co")};
    // The padded title is trimmed in the body. Empty assessment and contact ids leave their keys
    // out, whereas an unasked meeting is written as false, unlike in a patch.
    const CalendarDraft bare =
        CalendarDraft::create(DateTime::local(2025, 3, 4, 9), DateTime::local(2025, 3, 4, 10), prefill, "i1");
    EXPECT_EQ(bare.eventId, "");
    EXPECT_FALSE(bare.isAllDay);
    EXPECT_EQ(bare.toCreateJson().dump(),
              R"({"identityId":"i1","title":"Inspection","description":"","location":"",)"
              R"("startAt":"2025-03-03T20:00:00.000Z","endAt":"2025-03-03T21:00:00.000Z","isAllDay":false,)"
              R"("timeZone":"Pacific/Auckland","attendees":[{"email":"ann@x.co","displayName":"Ann"},)"
              R"({"email":"bob@x.co","displayName":""}],"addOnlineMeeting":false})");

    prefill.assessmentId = "a1";
    prefill.contactId = "c1";
    prefill.linkLabel = "12 Main St";
    prefill.attendees.clear();
    // With no identity passed the draft's stays empty, so it has to be chosen before the body is
    // built.
    CalendarDraft linked = CalendarDraft::create(DateTime::local(2025, 3, 4), DateTime::local(2025, 3, 5), prefill);
    EXPECT_EQ(linked.identityId, "");
    EXPECT_EQ(linked.linkLabel, "12 Main St");
    linked.identityId = "i2";
    // Without this flag the midnights would be written as Auckland instants, on the previous UTC
    // day. The link label stays on the draft and does not appear in the body.
    linked.isAllDay = true;
    linked.addOnlineMeeting = true;
    EXPECT_EQ(linked.toCreateJson().dump(),
              R"({"identityId":"i2","title":"Inspection","description":"","location":"",)"
              R"("startAt":"2025-03-04T00:00:00.000Z","endAt":"2025-03-05T00:00:00.000Z","isAllDay":true,)"
              R"("timeZone":"Pacific/Auckland","attendees":[],"assessmentId":"a1","contactId":"c1",)"
              R"("addOnlineMeeting":true})");
}

}  // namespace
