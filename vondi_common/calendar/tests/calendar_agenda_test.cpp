// The agenda's least pieces: its texts in the locale and the local zone, its
// range in calendar days, which entries it lists and how it groups them, and
// the entries the connected accounts' events become.
#include "vondi_common/calendar/calendar_agenda.h"
#include "vondi_common/calendar/calendar_view.h"
#include "vondi_common/calendar/format/calendar_format.h"
#include "vondi_common/calendar/models/tests/calendar_zone.h"
#include "vondi_common/calendar/sources/provider_events_source.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <vector>

using namespace vondi;
using calendar_test::ScopedZone;

namespace {

// Swaps ICU's process-wide default locale for as long as the object lives and restores the earlier
// one on destruction, even when a failed assertion returns early. Without the restore, a case in
// German would change how later tests format their dates.
class ScopedIcuLocale {
public:
    // The member initialiser runs before the body, so previous_ holds the locale from before set()
    // replaces it.
    explicit ScopedIcuLocale(const char* name) : previous_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
    ~ScopedIcuLocale() { set(previous_); }

private:
    static void set(const icu::Locale& locale) {
        // ICU functions return without acting when handed a status that already says failure, so
        // it has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
    icu::Locale previous_;
};

// Both the locale and the zone are process-wide settings, so each case sets the two and compares
// the same instant as heading and clock time.
TEST(CalendarFormat, DayHeadingsAndTimesFollowTheLocaleAndTheLocalZone) {
    struct Case {
        const char* locale;
        const char* zone;
        const char* instant;
        const char* heading;
        const char* time;
    };
    // The heading keeps the order weekday, day, month in American English too; the locale changes
    // the names, as in "Di. 15 Dez.", and the clock. The American time has a narrow no-break space
    // (U+202F) before PM, which a plain space would not match. In Los Angeles, eight hours behind
    // UTC in December, 03:00 on the 15th is 19:00 on Monday the 14th, so the heading moves back a
    // day with the time.
    const std::vector<Case> cases = {
        {"en_GB", "UTC", "2026-12-15T14:05:00Z", "Tue 15 Dec", "14:05"},
        {"en_US", "UTC", "2026-12-15T14:05:00Z", "Tue 15 Dec", "2:05\u202fPM"},
        // Late evening in UTC is the next morning in Auckland.
        {"en_GB", "Pacific/Auckland", "2026-12-15T23:30:00Z", "Wed 16 Dec", "12:30"},
        {"en_GB", "America/Los_Angeles", "2026-12-15T03:00:00Z", "Mon 14 Dec", "19:00"},
        {"de_DE", "UTC", "2026-12-15T14:05:00Z", "Di. 15 Dez.", "14:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.zone + " " + c.instant);
        // Declared inside the loop, so each case's locale and zone are undone before the next case
        // starts.
        ScopedIcuLocale locale(c.locale);
        ScopedZone zone(c.zone);
        const DateTime at = DateTime::parse(c.instant);
        EXPECT_EQ(formatDayHeading(at), c.heading);
        EXPECT_EQ(formatAgendaTime(at), c.time);
    }
}

// The range is counted in calendar days rather than in blocks of 24 hours, which only shows in a
// week where the clocks change.
TEST(CalendarAgendaRange, RunsFromLocalMidnightForCalendarDays) {
    struct Case {
        const char* zone;
        DateTime::Day first;
        const char* start;
        const char* end;
    };
    // Seven days from 28 December end at midnight on 4 January, across the year. From 26 March in
    // London the end is local midnight on 2 April, which is 23:00 UTC on the 1st, so the span is
    // 167 hours. From 22 October it starts at 23:00 UTC on the 21st and ends at 00:00 UTC on the
    // 29th, 169 hours. Adding 7 × 24 hours would miss both ends by an hour.
    const std::vector<Case> cases = {
        {"UTC", {2026, 12, 28}, "2026-12-28T00:00:00.000Z", "2027-01-04T00:00:00.000Z"},
        // Clocks go forward on 29 March: the week is an hour short and still ends at midnight.
        {"Europe/London", {2026, 3, 26}, "2026-03-26T00:00:00.000Z", "2026-04-01T23:00:00.000Z"},
        // And back on 25 October: an hour longer.
        {"Europe/London", {2026, 10, 22}, "2026-10-21T23:00:00.000Z", "2026-10-29T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start);
        ScopedZone zone(c.zone);
        // Any time of the first day gives the same range.
        const CalendarRange range =
            calendarAgendaRange(DateTime::local(c.first.year, c.first.month, c.first.day, 15, 42), 7);
        // Compared in UTC, so the text shows the exact instant and a wrong local offset cannot
        // hide behind a matching local midnight.
        EXPECT_EQ(range.start.toUtc().toIso8601String(), c.start);
        EXPECT_EQ(range.end.toUtc().toIso8601String(), c.end);
    }
}

// Sets just the fields the selection tests depend on; the remaining ones keep the defaults of
// CalendarEntry.
CalendarEntry timed(const std::string& id, DateTime start, DateTime end,
                    CalendarEntryStatus status = CalendarEntryStatus::confirmed) {
    CalendarEntry entry;
    entry.entryId = id;
    entry.start = start;
    entry.end = end;
    entry.status = status;
    return entry;
}

// Reduces the grouped days to lists of ids, keeping the order of days and of entries, so one
// comparison checks selection, sorting and grouping together.
std::vector<std::vector<std::string>> idsByDay(const std::vector<CalendarAgendaDay>& days) {
    std::vector<std::vector<std::string>> out;
    for (const CalendarAgendaDay& day : days) {
        // A list is opened before the day's entries are read, so a day without entries would
        // appear as an empty list and fail the comparison.
        out.emplace_back();
        for (const CalendarEntry& entry : day.entries) out.back().push_back(entry.entryId);
    }
    return out;
}

TEST(CalendarAgendaSelection, DropsEndedAndCancelledSortsLimitsAndGroupsByDay) {
    // Has to precede the DateTime::local calls below, which read their date and hour in the
    // current zone.
    ScopedZone zone("Europe/Berlin");
    // today is where the listed span begins, while now decides what has already ended; the second
    // selection below moves the first and keeps the second.
    const DateTime today = DateTime::local(2026, 12, 15);
    const DateTime now = DateTime::local(2026, 12, 15, 10, 0);
    auto at = [](int day, int hour, int minute = 0) { return DateTime::local(2026, 12, day, hour, minute); };
    std::vector<CalendarEntry> entries = {
        timed("later", at(17, 9), at(17, 10)),
        timed("ended", at(15, 8), at(15, 9)),
        timed("running", at(15, 9, 30), at(15, 11)),
        timed("endsNow", at(15, 9), at(15, 10)),
        timed("cancelled", at(15, 12), at(15, 13), CalendarEntryStatus::cancelled),
        timed("noon", at(15, 12), at(15, 13)),
        timed("tomorrow", at(16, 8), at(16, 9)),
        timed("sixth", at(18, 8), at(18, 9)),
        timed("seventh", at(19, 8), at(19, 9)),
        timed("evening", at(17, 18), at(17, 19)),
    };
    // "ended" and "cancelled" drop out, and so does "endsNow", whose end equals now; "running"
    // began earlier but ends at 11:00 and stays. Seven entries remain and the limit of 5 cuts
    // "sixth" and "seventh". "evening" stands last in the input yet is kept, so sorting has to
    // come before the limit.
    const auto days = selectCalendarAgenda(entries, today, now, 5);
    EXPECT_EQ(idsByDay(days), (std::vector<std::vector<std::string>>{{"running", "noon"}, {"tomorrow"},
                                                                      {"later", "evening"}}));
    ASSERT_EQ(days.size(), 3u);
    // A group carries local midnight of its day, not the 08:00 start of its first entry.
    EXPECT_EQ(days[1].day, DateTime::local(2026, 12, 16));

    // A span that began before today lists what already ended too.
    const auto past = selectCalendarAgenda(entries, DateTime::local(2026, 12, 14), now, 3);
    // The limit counts entries, not days: the three earliest of the 15th fill it and "noon" is
    // left out. The 14th has no entries and gets no group.
    EXPECT_EQ(idsByDay(past), (std::vector<std::vector<std::string>>{{"ended", "endsNow", "running"}}));
    EXPECT_TRUE(selectCalendarAgenda(entries, today, now, 0).empty());
}

// An all-day event stands for a date, not an instant. Read as an instant, midnight UTC on the 15th
// is 16:00 on the 14th in Los Angeles, and the heading would say Sunday.
TEST(CalendarAgendaSelection, AnAllDayEventWrittenAsUtcMidnightKeepsItsDateInEveryZone) {
    for (const char* name : {"UTC", "Pacific/Auckland", "America/Los_Angeles", "Asia/Kolkata"}) {
        SCOPED_TRACE(name);
        ScopedZone zone(name);
        ScopedIcuLocale locale("en_GB");
        const CalendarEvent event = CalendarEvent::fromJson(Json::parse(
            R"({"id":"e1","isAllDay":true,"startAt":"2025-12-15T00:00:00Z","endAt":"2025-12-16T00:00:00Z"})"));
        const CalendarEntry entry = ProviderEventsSource({}, {}).entryFor(event);
        const auto days =
            selectCalendarAgenda({entry}, DateTime::local(2025, 12, 15), DateTime::local(2025, 12, 15, 12), 5);
        // Stops the test before days[0] could read from an empty vector. It also shows that the
        // end, midnight of the 16th, opens no second day.
        ASSERT_EQ(days.size(), 1u);
        EXPECT_EQ(formatDayHeading(days[0].day), "Mon 15 Dec");
    }
}

CalendarAccount accountOf(const std::string& id, bool canWrite, bool syncEnabled = true) {
    CalendarAccount account;
    account.identityId = id;
    account.canWrite = canWrite;
    account.syncEnabled = syncEnabled;
    return account;
}

TEST(ProviderEventsSourceEntries, CapabilitiesFollowTheAccountTheOrganiserAndTheStatus) {
    const ProviderEventsSource source({accountOf("g1", true), accountOf("ro", false, false)}, {});
    // The revision joins identity, canWrite and syncEnabled for each account in the order given,
    // so a change in either flag gives a different text.
    EXPECT_EQ(source.revision(), "g1:true:true,ro:false:false");
    EXPECT_EQ(source.id(), "provider-events");
    EXPECT_EQ(source.label(), "Calendars");

    struct Case {
        const char* name;
        const char* json;
        CalendarEntryCapabilities expected;
        CalendarResponse response;
    };
    // Capabilities not named in an initialiser are false. An all-day event loses move and resize
    // but keeps delete and edit; a read-only account or a cancelled status takes away everything.
    // An invitation can be answered when it carries a response status, even needsAction, but not
    // when it has none. Cancelling leaves the response itself as it was.
    const std::vector<Case> cases = {
        {"organised, writable", R"({"id":"a","identityId":"g1","isOrganizer":true})",
         {.canMove = true, .canResize = true, .canDelete = true, .canEdit = true}, CalendarResponse::organizer},
        {"account not listed counts as writable", R"({"id":"b","identityId":"elsewhere","isOrganizer":true})",
         {.canMove = true, .canResize = true, .canDelete = true, .canEdit = true}, CalendarResponse::organizer},
        {"organised all-day", R"({"id":"c","identityId":"g1","isOrganizer":true,"isAllDay":true})",
         {.canDelete = true, .canEdit = true}, CalendarResponse::organizer},
        {"read-only account", R"({"id":"d","identityId":"ro","isOrganizer":true})", {}, CalendarResponse::organizer},
        {"cancelled", R"({"id":"e","identityId":"g1","isOrganizer":true,"status":"cancelled"})", {},
         CalendarResponse::organizer},
        {"invitation", R"({"id":"f","identityId":"g1","myResponseStatus":"needsAction","attendees":[{"email":"x@y.z"}]})",
         {.canRespond = true}, CalendarResponse::needsAction},
        {"invitation without an answer", R"({"id":"g","identityId":"g1","attendees":[{"email":"x@y.z"}]})", {},
         CalendarResponse::none},
        {"cancelled invitation",
         R"({"id":"h","identityId":"g1","status":"cancelled","myResponseStatus":"accepted","attendees":[{"email":"x@y.z"}]})",
         {}, CalendarResponse::accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarEntry entry = source.entryFor(CalendarEvent::fromJson(Json::parse(c.json)));
        // Compares the whole set, so a capability granted by mistake fails the case as much as a
        // missing one.
        EXPECT_EQ(entry.capabilities, c.expected);
        EXPECT_EQ(entry.response, c.response);
    }
}

TEST(ProviderEventsSourceEntries, CarriesTheEventWithItsLinksInOrder) {
    const CalendarEvent event = CalendarEvent::fromJson(Json::parse(R"({
        "id":"ev1","identityId":"g1","title":"Site visit","location":"14 Harbour Road","status":"tentative",
        "startAt":"2026-12-15T09:00:00Z","endAt":"2026-12-15T10:00:00Z","assessmentId":"asm-1",
        "conferenceUrl":"https://meet.example.test/a","htmlLink":"https://calendar.example.test/ev1",
        "attendees":[{"email":"kim@example.test","displayName":"  Kim Tan ","contactId":"ct-1"},
                     {"email":"raj@example.test","contactId":"ct-2"},{"email":"no@contact.test"}]})"));
    const CalendarEntry entry = ProviderEventsSource({accountOf("g1", true)}, {}).entryFor(event);
    EXPECT_EQ(entry.sourceId, "account:g1");
    // The id is the source id and the event's own id joined by a colon, which keeps equal event
    // ids from two accounts apart.
    EXPECT_EQ(entry.id(), "account:g1:ev1");
    // The colour key is the bare identity, without the "account:" prefix of the source id.
    EXPECT_EQ(entry.colorKey, "g1");
    EXPECT_EQ(entry.title, "Site visit");
    EXPECT_EQ(entry.location, "14 Harbour Road");
    EXPECT_EQ(entry.status, CalendarEntryStatus::tentative);
    EXPECT_EQ(entry.start, event.startAt);
    EXPECT_EQ(entry.end, event.endAt);
    EXPECT_EQ(entry.conferenceUrl, "https://meet.example.test/a");
    EXPECT_EQ(entry.htmlLink, "https://calendar.example.test/ev1");
    // The assessment comes first, then the contacts in attendee order. A display name is trimmed,
    // "  Kim Tan " to "Kim Tan"; an attendee without one is labelled by the email address. The
    // third attendee has no contactId and yields no link.
    EXPECT_EQ(entry.links, (std::vector<CalendarEntryLink>{{CalendarLinkedType::assessment, "asm-1", ""},
                                                           {CalendarLinkedType::contact, "ct-1", "Kim Tan"},
                                                           {CalendarLinkedType::contact, "ct-2", "raj@example.test"}}));
    // Has to hold before the next line dereferences the event.
    ASSERT_TRUE(entry.event());
    EXPECT_EQ(entry.event()->id, "ev1");
}

TEST(CalendarViewFrame, ShowsItsScopeAndWhetherThePrefillIsEmpty) {
    const CalendarView all(CalendarConfig{}, {}, CalendarScope::all(), CalendarPrefill{});
    EXPECT_EQ(all.className(), "CalendarView");
    EXPECT_EQ(all.argument("scope"), "all");
    EXPECT_EQ(all.argument("prefill"), "empty");
    CalendarPrefill given;
    // One filled field is enough for the prefill to count as given.
    given.title = "Meeting with Kim";
    const CalendarView linked(CalendarConfig{}, {}, CalendarScope::linked(CalendarLinkedType::contact, "ct-1"), given);
    // A linked scope is written as its kind, the linked type and the id, joined by colons.
    EXPECT_EQ(linked.argument("scope"), "linked:contact:ct-1");
    EXPECT_EQ(linked.argument("prefill"), "given");
}

}  // namespace
