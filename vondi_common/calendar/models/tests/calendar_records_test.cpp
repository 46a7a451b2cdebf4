/*
 * Pins the decoding of calendar records and the value rules of the types built on them. Events,
 * accounts and attendees are read from JSON, where a missing, null or unreadable value takes a
 * default but a wrong JSON type in a plain field throws. The later tests cover scopes, ranges and
 * queries as keys, where equal values must also hash alike, and the source and entry types that
 * carry events. Tests whose result depends on the local zone hold a ScopedZone while they decode
 * and compare.
 */
#include "vondi_common/calendar/models/calendar_account.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_enums.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/calendar/models/calendar_source.h"
#include "vondi_common/calendar/models/tests/calendar_zone.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;
using calendar_test::ScopedZone;

namespace {

// The fallback that a missing or unreadable start or end decodes to.
DateTime localEpoch() { return DateTime::fromMicrosecondsSinceEpoch(0); }

TEST(CalendarEventDecode, EmptyObjectTakesEveryDefault) {
    const CalendarEvent event = CalendarEvent::fromJson(Json::parse("{}"));
    // Pointers let one loop check the text fields without copying them.
    for (const std::string* text : {&event.id, &event.identityId, &event.providerEventId, &event.iCalUid, &event.title,
                                    &event.description, &event.location, &event.timeZone, &event.organizerEmail,
                                    &event.conferenceUrl, &event.htmlLink, &event.recurringEventId,
                                    &event.assessmentId}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(event.provider, CalendarProviderKind::google);
    EXPECT_EQ(event.status, CalendarEventStatus::confirmed);
    EXPECT_EQ(event.myResponseStatus, CalendarResponse::none);
    EXPECT_FALSE(event.isAllDay);
    EXPECT_FALSE(event.isOrganizer);
    EXPECT_FALSE(event.isRecurringInstance());
    EXPECT_TRUE(event.attendees.empty());
    // The update time is optional and stays absent, whereas the start and end are plain values and
    // need the epoch as a stand-by.
    EXPECT_FALSE(event.updatedAt);
    EXPECT_EQ(event.startAt, localEpoch());
    EXPECT_EQ(event.endAt, localEpoch());
    EXPECT_FALSE(event.startAt.isUtc());
}

// Null is accepted even for keys whose wrong types throw, such as title and attendees, so a sender
// may write null instead of leaving the key out.
TEST(CalendarEventDecode, NullCountsAsMissing) {
    const CalendarEvent event = CalendarEvent::fromJson(Json::parse(
        R"({"title":null,"isAllDay":null,"attendees":null,"startAt":null,"updatedAt":null,"provider":null})"));
    EXPECT_EQ(event.title, "");
    EXPECT_FALSE(event.isAllDay);
    EXPECT_TRUE(event.attendees.empty());
    EXPECT_EQ(event.startAt, localEpoch());
    EXPECT_FALSE(event.updatedAt);
}

TEST(CalendarEventDecode, FieldsAndWireWords) {
    ScopedZone zone("UTC");
    // The attendee list mixes two objects with a bare string and a number. Entries that are not
    // objects are skipped without an error, so two of the four remain, in their order.
    const CalendarEvent event = CalendarEvent::fromJson(Json::parse(R"({
        "id":"e1","identityId":"acc","provider":"microsoft","providerEventId":"p","iCalUid":"u",
        "title":"Site visit","description":"d","location":"l","timeZone":"Pacific/Auckland",
        "status":"cancelled","organizerEmail":"o@x.co","isOrganizer":true,"myResponseStatus":"needsAction",
        "conferenceUrl":"https://meet","htmlLink":"https://cal","recurringEventId":"series",
        "assessmentId":"a1","attendees":["someone@x.co",{"email":"a@x.co","displayName":" Ann ",
        "responseStatus":"declined","isOrganizer":true,"contactId":"c1"},7,{"email":"b@x.co"}]})"));
    EXPECT_EQ(event.id, "e1");
    EXPECT_EQ(event.provider, CalendarProviderKind::microsoft);
    EXPECT_EQ(event.status, CalendarEventStatus::cancelled);
    EXPECT_EQ(event.myResponseStatus, CalendarResponse::needsAction);
    EXPECT_TRUE(event.isOrganizer);
    EXPECT_TRUE(event.isRecurringInstance());
    // Fatal, because the lines below index the list.
    ASSERT_EQ(event.attendees.size(), 2u);
    // The label is the trimmed display name, " Ann " giving "Ann"; the second attendee has no name
    // and falls back to the address.
    EXPECT_EQ(event.attendees[0].label(), "Ann");
    EXPECT_EQ(event.attendees[0].responseStatus, CalendarResponse::declined);
    EXPECT_TRUE(event.attendees[0].isOrganizer);
    EXPECT_EQ(event.attendees[0].contactId, "c1");
    EXPECT_EQ(event.attendees[1].label(), "b@x.co");
    EXPECT_EQ(event.attendees[1].responseStatus, CalendarResponse::none);
}

TEST(CalendarEventDecode, EnumerationKeysAcceptAnyValue) {
    struct Case {
        const char* json;
        CalendarProviderKind provider;
        CalendarEventStatus status;
        CalendarResponse response;
    };
    // Words are matched in their exact case, so "MICROSOFT" is unknown and gives google, the
    // default. A value of another JSON type also gives the default rather than a TypeError, so an
    // unfamiliar word or shape in these keys doesn't lose the whole event. "organizer" is not read
    // from the wire either, although CalendarResponse has such a member: it decodes to none.
    const Case cases[] = {
        {R"({"provider":"MICROSOFT","status":"Tentative","myResponseStatus":"ACCEPTED"})", CalendarProviderKind::google,
         CalendarEventStatus::confirmed, CalendarResponse::none},
        {R"({"provider":5,"status":[],"myResponseStatus":{}})", CalendarProviderKind::google,
         CalendarEventStatus::confirmed, CalendarResponse::none},
        {R"({"provider":"microsoft","status":"tentative","myResponseStatus":"tentative"})",
         CalendarProviderKind::microsoft, CalendarEventStatus::tentative, CalendarResponse::tentative},
        {R"({"myResponseStatus":"organizer"})", CalendarProviderKind::google, CalendarEventStatus::confirmed,
         CalendarResponse::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const CalendarEvent event = CalendarEvent::fromJson(Json::parse(c.json));
        EXPECT_EQ(event.provider, c.provider);
        EXPECT_EQ(event.status, c.status);
        EXPECT_EQ(event.myResponseStatus, c.response);
    }
}

TEST(CalendarRecordsDecode, WrongJsonTypesFailWithTypeError) {
    // These are the types that do throw. Nothing is coerced: "true" is not a boolean and 20250304
    // is not a date. An attendee list must be an array, and although an item that is not an object
    // is skipped, an item that is an object with a wrongly typed field fails the whole event. The
    // last two are documents that are not objects at all.
    const char* events[] = {
        R"({"title":5})",          R"({"isAllDay":"true"})",       R"({"attendees":{}})",
        R"({"startAt":20250304})", R"({"endAt":true})",            R"({"updatedAt":1})",
        R"({"recurringEventId":[]})", R"({"attendees":[{"email":3}]})", R"({"attendees":[{"isOrganizer":"yes"}]})",
        R"([])",                   R"("event")",
    };
    for (const char* json : events) {
        SCOPED_TRACE(json);
        EXPECT_THROW(CalendarEvent::fromJson(Json::parse(json)), TypeError);
    }
    // A whole record that is null throws, unlike a null under a key.
    const char* accounts[] = {R"({"syncEnabled":"true"})", R"({"canWrite":1})", R"({"lastSyncedAt":5})",
                              R"({"email":false})", R"(null)"};
    for (const char* json : accounts) {
        SCOPED_TRACE(json);
        EXPECT_THROW(CalendarAccount::fromJson(Json::parse(json)), TypeError);
    }
    EXPECT_THROW(CalendarAttendee::fromJson(Json::parse(R"({"displayName":1})")), TypeError);
}

TEST(CalendarEventDecode, UpdatedAtKeepsTheWrittenZone) {
    ScopedZone zone("America/New_York");
    // 10:00 at +13:00 is 21:00 UTC on the day before. The value stays in UTC whatever the local
    // zone, here New York, unlike a start time, which is converted to local.
    const CalendarEvent withOffset =
        CalendarEvent::fromJson(Json::parse(R"({"updatedAt":"2025-03-04T10:00:00+13:00"})"));
    ASSERT_TRUE(withOffset.updatedAt);
    EXPECT_TRUE(withOffset.updatedAt->isUtc());
    EXPECT_EQ(*withOffset.updatedAt, DateTime::utc(2025, 3, 3, 21));
    // A string that cannot be read as a time is of the right JSON type, so it leaves the field
    // empty instead of throwing.
    const CalendarEvent unparsable = CalendarEvent::fromJson(Json::parse(R"({"updatedAt":"2025-03-04Tnoon"})"));
    EXPECT_FALSE(unparsable.updatedAt);
}

TEST(CalendarEventDecode, InstantRuleInEveryZone) {
    for (const char* zoneName : {"Pacific/Auckland", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zoneName);
        ScopedZone zone(zoneName);
        // For an all-day event the date as written wins, and its time and offset are ignored. The
        // last text is 04:00 UTC on 5 March, yet it must stay 4 March in each zone; converting it
        // as an instant would move the day.
        for (const char* start : {"2025-03-04", "2025-03-04T00:00:00Z", "2025-03-04T23:00:00-05:00"}) {
            SCOPED_TRACE(start);
            Json json = Json::object();
            json["isAllDay"] = true;
            json["startAt"] = start;
            const CalendarEvent event = CalendarEvent::fromJson(json);
            EXPECT_EQ(event.startAt, DateTime::local(2025, 3, 4));
            EXPECT_FALSE(event.startAt.isUtc());
        }
        // Without the all-day flag the text is an instant: it is converted to local but remains
        // the same moment.
        const CalendarEvent timed = CalendarEvent::fromJson(Json::parse(R"({"startAt":"2025-03-04T20:00:00Z"})"));
        EXPECT_FALSE(timed.startAt.isUtc());
        EXPECT_TRUE(timed.startAt.isAtSameMomentAs(DateTime::utc(2025, 3, 4, 20)));
        // Four ways to reach the fallback: no start at all, text that is no date, a good date
        // followed by junk, and an eight-digit year. The junk case is all-day to show that the
        // whole text has to parse, not just the date at its front.
        for (const char* json : {R"({"isAllDay":true})", R"({"startAt":"soon"})",
                                 R"({"startAt":"2025-03-04T10:00:00Zjunk","isAllDay":true})",
                                 R"({"startAt":"+99999999-01-01"})"}) {
            SCOPED_TRACE(json);
            EXPECT_EQ(CalendarEvent::fromJson(Json::parse(json)).startAt, localEpoch());
        }
    }
    // The loop's zone objects are gone by now, so this one doesn't overlap another. In Auckland
    // 20:00 UTC is 09:00 on the next day.
    ScopedZone auckland("Pacific/Auckland");
    const CalendarEvent timed = CalendarEvent::fromJson(Json::parse(R"({"startAt":"2025-03-04T20:00:00Z"})"));
    EXPECT_EQ(timed.startAt, DateTime::local(2025, 3, 5, 9));
}

TEST(CalendarEventDecode, AllDayAcrossTheLongDayOfAuckland) {
    ScopedZone zone("Pacific/Auckland");
    // Daylight time ends in Auckland on 5 April 2026, so that local day lasts 25 hours. An end
    // computed as start plus 24 hours would fall at 23:00 on the 5th instead of midnight on the
    // 6th.
    const CalendarEvent event = CalendarEvent::fromJson(
        Json::parse(R"({"isAllDay":true,"startAt":"2026-04-05T00:00:00Z","endAt":"2026-04-06T00:00:00Z"})"));
    EXPECT_EQ(event.startAt, DateTime::local(2026, 4, 5));
    EXPECT_EQ(event.endAt, DateTime::local(2026, 4, 6));
    EXPECT_EQ(event.endAt.difference(event.startAt), std::chrono::hours(25));
}

TEST(CalendarEvent, CopyWithReplacesOnlyTheGivenFields) {
    const CalendarEvent event = CalendarEvent::fromJson(Json::parse(
        R"({"id":"e1","title":"A","location":"L","updatedAt":"2025-01-01T00:00:00Z","attendees":[{"email":"a@b.co"}]})"));
    const CalendarEvent copy = event.copyWith("B", std::nullopt, std::nullopt, DateTime::local(2025, 5, 1),
                                              std::nullopt, true, CalendarResponse::accepted, std::vector<CalendarAttendee>{});
    EXPECT_EQ(copy.id, "e1");
    EXPECT_EQ(copy.title, "B");
    EXPECT_EQ(copy.location, "L");
    EXPECT_EQ(copy.startAt, DateTime::local(2025, 5, 1));
    EXPECT_TRUE(copy.isAllDay);
    EXPECT_EQ(copy.myResponseStatus, CalendarResponse::accepted);
    EXPECT_TRUE(copy.attendees.empty());
    EXPECT_EQ(copy.updatedAt, event.updatedAt);
}

TEST(CalendarAccountDecode, DefaultsWordsAndAwaitingSync) {
    ScopedZone zone("Pacific/Auckland");
    // A new account counts as enabled but not writable, so a missing canWrite never grants
    // writing.
    const CalendarAccount empty = CalendarAccount::fromJson(Json::parse("{}"));
    EXPECT_TRUE(empty.syncEnabled);
    EXPECT_EQ(empty.syncStatus, CalendarSyncStatus::notSynced);
    EXPECT_FALSE(empty.canWrite);
    EXPECT_FALSE(empty.lastSyncedAt);
    EXPECT_EQ(empty.provider, CalendarProviderKind::google);
    EXPECT_TRUE(empty.awaitsSync());

    struct Case {
        const char* json;
        CalendarSyncStatus status;
        bool awaits;
    };
    // An account awaits its sync when syncing is enabled and the status is notSynced or syncing.
    // Failed states do not wait, and a disabled account does not either, even while SYNCING.
    // Status words are upper case here: "syncing" and the unknown "PAUSED" both become notSynced
    // and therefore wait, and the number 3 is taken as unknown too.
    const Case cases[] = {
        {R"({"syncStatus":"SYNCING"})", CalendarSyncStatus::syncing, true},
        {R"({"syncStatus":"ACTIVE"})", CalendarSyncStatus::active, false},
        {R"({"syncStatus":"FAILED_REAUTH"})", CalendarSyncStatus::failedReauth, false},
        {R"({"syncStatus":"FAILED_UNKNOWN"})", CalendarSyncStatus::failedUnknown, false},
        {R"({"syncStatus":"syncing"})", CalendarSyncStatus::notSynced, true},
        {R"({"syncStatus":"PAUSED"})", CalendarSyncStatus::notSynced, true},
        {R"({"syncStatus":"SYNCING","syncEnabled":false})", CalendarSyncStatus::syncing, false},
        {R"({"syncStatus":3,"syncEnabled":false})", CalendarSyncStatus::notSynced, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const CalendarAccount account = CalendarAccount::fromJson(Json::parse(c.json));
        EXPECT_EQ(account.syncStatus, c.status);
        EXPECT_EQ(account.awaitsSync(), c.awaits);
    }

    // A display name of blanks counts as none, so the label is the address. The sync time is
    // turned into local time, 20:00 UTC being 09:00 the next day in Auckland, unlike an event's
    // update time.
    const CalendarAccount full = CalendarAccount::fromJson(Json::parse(
        R"({"identityId":"i1","provider":"microsoft","email":"me@x.co","displayName":"  ","lastSyncedAt":"2025-03-04T20:00:00Z",
            "lastError":"boom","canWrite":true})"));
    EXPECT_EQ(full.provider, CalendarProviderKind::microsoft);
    EXPECT_EQ(full.provider.displayName(), "Outlook");
    EXPECT_EQ(full.label(), "me@x.co");
    ASSERT_TRUE(full.lastSyncedAt);
    EXPECT_EQ(*full.lastSyncedAt, DateTime::local(2025, 3, 5, 9));
    EXPECT_FALSE(CalendarAccount::fromJson(Json::parse(R"({"lastSyncedAt":"later"})")).lastSyncedAt);
}

TEST(CalendarEnums, AnswersAndViewModes) {
    EXPECT_EQ(CalendarResponse(CalendarResponse::accepted).wireValue(), "accepted");
    EXPECT_EQ(CalendarResponse(CalendarResponse::tentative).wireValue(), "tentative");
    EXPECT_EQ(CalendarResponse(CalendarResponse::declined).wireValue(), "declined");
    // These three members describe a state rather than a reply, so asking for their wire word is
    // an error and not an empty string. The message names the member.
    for (auto [member, text] : {std::pair{CalendarResponse::organizer, "organizer is not an answer a user can give"},
                                std::pair{CalendarResponse::needsAction, "needsAction is not an answer a user can give"},
                                std::pair{CalendarResponse::none, "none is not an answer a user can give"}}) {
        try {
            (void)CalendarResponse(member).wireValue();
            // Without this line a call that returned normally would let the test pass.
            ADD_FAILURE() << "no error for " << text;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
    EXPECT_EQ(CalendarViewMode::fromName("week"), CalendarViewMode(CalendarViewMode::week));
    EXPECT_EQ(CalendarViewMode::fromName("agenda"), CalendarViewMode(CalendarViewMode::agenda));
    // Names are matched in exact case, and an unknown or empty one gives no mode rather than a
    // default.
    EXPECT_FALSE(CalendarViewMode::fromName("Week"));
    EXPECT_FALSE(CalendarViewMode::fromName(""));
    EXPECT_EQ(CalendarProviderKind(CalendarProviderKind::google).displayName(), "Google");
}

TEST(CalendarScope, IdsEqualityAndHash) {
    EXPECT_EQ(CalendarScope::all().id(), "all");
    // Both scopes use the id "p1", so only the linked type keeps them apart, in the id text as
    // well as in equality.
    const CalendarScope project = CalendarScope::linked(CalendarLinkedType::project, "p1");
    const CalendarScope assessment = CalendarScope::linked(CalendarLinkedType::assessment, "p1");
    EXPECT_EQ(project.id(), "linked:project:p1");
    EXPECT_EQ(assessment.id(), "linked:assessment:p1");
    EXPECT_FALSE(project == assessment);
    EXPECT_EQ(project, CalendarScope::linked(CalendarLinkedType::project, "p1"));
    EXPECT_EQ(std::hash<CalendarScope>{}(project), std::hash<CalendarScope>{}(CalendarScope::linked(CalendarLinkedType::project, "p1")));
    // A linked scope with an empty id is still a linked scope and must not turn into "all".
    EXPECT_FALSE(CalendarScope::all() == CalendarScope::linked(CalendarLinkedType::contact, ""));
}

// A minimal source whose id and revision are chosen by the test. It leaves reschedule alone, so
// the base class behaviour can be tested through it.
class FixedSource : public CalendarSource {
public:
    FixedSource(std::string id, std::string revision) : id_(std::move(id)), revision_(std::move(revision)) {}
    std::string id() const override { return id_; }
    std::string label() const override { return "Fixed"; }
    CalendarSourceKind kind() const override { return CalendarSourceKind::task; }
    std::string revision() const override { return revision_; }
    engine::Future<std::vector<CalendarEntry>> fetch(CalendarRange, CalendarScope) override {
        // Being a coroutine is what turns the plain empty vector into the Future that the
        // interface returns.
        co_return std::vector<CalendarEntry>{};
    }

private:
    std::string id_;
    std::string revision_;
};

TEST(CalendarRangeQuery, EqualityAndHashAgree) {
    const CalendarRange march{DateTime::local(2025, 3, 1), DateTime::local(2025, 4, 1)};
    // The same instant as the start of march, marked as UTC; it must make a different key.
    const CalendarRange marchUtc{DateTime::local(2025, 3, 1).toUtc(), DateTime::local(2025, 4, 1)};
    // Two objects with equal values, one with a later revision, and one that shares the revision
    // but not the id, so each part of the comparison can be tested separately.
    auto tasks = std::make_shared<FixedSource>("tasks", "r1");
    auto tasksAgain = std::make_shared<FixedSource>("tasks", "r1");
    auto tasksLater = std::make_shared<FixedSource>("tasks", "r2");
    auto followUps = std::make_shared<FixedSource>("follow-ups", "r1");
    const CalendarScope all = CalendarScope::all();
    const CalendarScope linked = CalendarScope::linked(CalendarLinkedType::project, "p1");

    struct Case {
        const char* what;
        CalendarRangeQuery a;
        CalendarRangeQuery b;
        bool equal;
    };
    // Sources are compared by value and in order, not by pointer. A host may therefore rebuild its
    // source objects for each query and still get an equal key, while a new revision, a missing
    // source or a swapped pair gives another one.
    const Case cases[] = {
        {"same sources, other objects", {all, march, {tasks, followUps}}, {all, march, {tasksAgain, followUps}}, true},
        {"another revision", {all, march, {tasks}}, {all, march, {tasksLater}}, false},
        {"sources in another order", {all, march, {tasks, followUps}}, {all, march, {followUps, tasks}}, false},
        {"one source fewer", {all, march, {tasks, followUps}}, {all, march, {tasks}}, false},
        {"another scope", {all, march, {}}, {linked, march, {}}, false},
        {"same instant, other zone flag", {all, march, {}}, {all, marchUtc, {}}, false},
        {"no sources", {linked, march, {}}, {linked, march, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Only equal pairs are checked, since different values are allowed to share a hash.
        if (c.equal) EXPECT_EQ(std::hash<CalendarRangeQuery>{}(c.a), std::hash<CalendarRangeQuery>{}(c.b));
    }
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(march, (CalendarRange{DateTime::local(2025, 3, 1), DateTime::local(2025, 4, 1)}));
    EXPECT_EQ(std::hash<CalendarRange>{}(march),
              std::hash<CalendarRange>{}(CalendarRange{DateTime::local(2025, 3, 1), DateTime::local(2025, 4, 1)}));
}

TEST(CalendarSource, ReschedulingFailsUnlessTheSourceOffersIt) {
    FixedSource source("ovrin-follow-ups", "r1");
    CalendarEntry entry;
    // This call stands outside the try block: the error has to arrive through the future, and one
    // thrown directly from the call would fail the test.
    const auto moved = source.reschedule(entry, DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 2));
    try {
        testing_support::runUntilComplete(moved);
        ADD_FAILURE() << "rescheduling succeeded";
    } catch (const UnsupportedError& error) {
        EXPECT_STREQ(error.what(), "ovrin-follow-ups does not support rescheduling");
    }
}

// A type the calendar models know nothing about, used to show that a payload can carry a host's
// own record.
struct TaskRecord {
    std::string name;
};

TEST(CalendarEntry, IdTimesAndSharedPayload) {
    CalendarEntry entry;
    entry.sourceId = "account:i1";
    entry.entryId = "e1";
    entry.start = DateTime::local(2025, 3, 4, 9);
    entry.end = DateTime::local(2025, 3, 4, 10, 30);
    entry.links = {{CalendarLinkedType::contact, "c1", "Ann"}};
    auto event = std::make_shared<const CalendarEvent>(CalendarEvent::fromJson(Json::parse(R"({"id":"e1"})")));
    entry.payload = event;
    // The id joins the source id and entry id with a colon. The source id may hold a colon itself,
    // as it does here, so the text can't be split at the first one.
    EXPECT_EQ(entry.id(), "account:i1:e1");
    EXPECT_EQ(entry.duration(), std::chrono::minutes(90));

    const CalendarEntry moved = entry.copyWithTimes(DateTime::local(2025, 3, 5, 9), DateTime::local(2025, 3, 5, 11));
    // Moving an entry changes its times only; the unchanged id lets it still be recognised as the
    // same entry.
    EXPECT_EQ(moved.id(), entry.id());
    EXPECT_EQ(moved.duration(), std::chrono::hours(2));
    EXPECT_EQ(moved.links, entry.links);
    // Comparing pointers shows that the copy shares the event instead of duplicating it.
    EXPECT_EQ(moved.event().get(), event.get());
    EXPECT_EQ(moved.payload.as<CalendarEvent>().get(), event.get());
    // Asking for a type other than the stored one gives null, so callers must test the result
    // before using it.
    EXPECT_EQ(moved.payload.as<TaskRecord>(), nullptr);

    CalendarEntry task;
    task.payload = CalendarEntryPayload::of(std::make_shared<const TaskRecord>(TaskRecord{"Pour slab"}));
    // event() answers null for a payload that isn't an event, the same way as as<T>() does for a
    // mismatch.
    EXPECT_EQ(task.event(), nullptr);
    ASSERT_NE(task.payload.as<TaskRecord>(), nullptr);
    EXPECT_EQ(task.payload.as<TaskRecord>()->name, "Pour slab");
    EXPECT_TRUE(CalendarEntry{}.payload.empty());
}

}  // namespace
