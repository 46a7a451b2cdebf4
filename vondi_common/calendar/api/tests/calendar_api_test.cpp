// The calendar's REST client against a loopback backend: what each call
// sends, how often it is sent, and how each reply is read.
#include "vondi_common/calendar/api/calendar_api.h"

#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <stdexcept>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// A minimal single-event reply; the reader test below expects the id e1 from it.
const char* const kEventBody = R"({"id":"e1","title":"Site walk","updatedAt":"2026-01-05T10:00:00Z"})";

// Joins a CalendarApi to a loopback backend and a virtual clock, so retry delays pass without real
// waiting. A test first installs its replies with answerAll, then runs a call to its end with
// settle. Requests add to arrivals as they land, so a test that counts per call has to clear it in
// between.
class CalendarApiTest : public testing_support::RestClientTest {
protected:
    std::shared_ptr<CalendarApi> api;
    // Virtual seconds at which each request arrived.
    std::vector<double> arrivals;

    void SetUp() override {
        RestClientTest::SetUp();
        api = std::make_shared<CalendarApi>(makeClient("t-cal"));
    }

    // Every calendar route answers status with body.
    void answerAll(int status, std::string body) {
        for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
            // Status and body are captured by value because the handler runs after answerAll has
            // returned.
            backend.on(method, "/go-api/calendar/*", [this, status, body](const LoggedRequest&) {
                arrivals.push_back(std::chrono::duration<double>(clock->monotonicNow()).count());
                // An empty body takes the Reply::empty branch instead of going out as JSON text of
                // zero length.
                return body.empty() ? Reply::empty(status) : Reply::text(status, body, "application/json");
            });
        }
    }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    template <typename T>
    std::string failure(const engine::Future<T>& future) {
        return testing_support::settledFailureText(*clock, future);
    }
};

// An API call with its result type erased to Future<void>, so calls with different results fit in
// one table. The name labels the failure trace.
struct Call {
    const char* name;
    std::function<engine::Future<void>(CalendarApi&)> run;
};

// Drops the value of a call but not its failure: an exception still passes through co_await to
// whoever settles the result. The future is taken by value, so the coroutine frame owns it while
// waiting.
template <typename T>
engine::Future<void> discard(engine::Future<T> call) {
    co_await call;
}

// One week, given in UTC so that the expected queries do not depend on the time zone of the
// machine.
const DateTime kFrom = DateTime::utc(2026, 1, 5);
const DateTime kTo = DateTime::utc(2026, 1, 12);

// Runs each row once against a backend that accepts everything, then compares the newest logged
// request with the row field by field.
TEST_F(CalendarApiTest, EachCallSendsItsMethodPathQueryBodyAndName) {
    struct Case {
        Call call;
        std::string method, path, query, body, operation;
    };
    const std::vector<Case> cases = {
        {{"list all", [](CalendarApi& a) { return discard(a.listEvents(kFrom, CalendarScope::all(), kTo)); }},
         "GET", "/go-api/calendar/events", "from=2026-01-05T00%3A00%3A00.000Z&to=2026-01-12T00%3A00%3A00.000Z", "",
         "listCalendarEvents"},
        {{"list project",
          [](CalendarApi& a) {
              // A project scope is expected as linkedType=assessment, and the space in "p 1" as
              // %20 rather than a plus sign.
              return discard(a.listEvents(kFrom, CalendarScope::linked(CalendarLinkedType::project, "p 1"), kTo));
          }},
         "GET", "/go-api/calendar/events",
         "from=2026-01-05T00%3A00%3A00.000Z&to=2026-01-12T00%3A00%3A00.000Z&linkedType=assessment&linkedId=p%201", "",
         "listCalendarEvents"},
        {{"list contact",
          [](CalendarApi& a) {
              return discard(a.listEvents(kFrom, CalendarScope::linked(CalendarLinkedType::contact, "ct-1"), kTo));
          }},
         "GET", "/go-api/calendar/events",
         "from=2026-01-05T00%3A00%3A00.000Z&to=2026-01-12T00%3A00%3A00.000Z&linkedType=contact&linkedId=ct-1", "",
         "listCalendarEvents"},
        {{"get", [](CalendarApi& a) { return discard(a.getEvent("a/b c")); }}, "GET",
         "/go-api/calendar/events/a%2Fb%20c", "", "", "getCalendarEvent"},
        {{"create", [](CalendarApi& a) { return discard(a.createEvent(Json::parse(R"({"title":"T","b":1})"))); }},
         "POST", "/go-api/calendar/events", "", R"({"title":"T","b":1})", "createCalendarEvent"},
        {{"update",
          [](CalendarApi& a) {
              // The patch holds the flag as true between two other keys while the argument is
              // false. The expected body has title, z and then the flag as false, so both its
              // value and its place must come from updateEvent.
              return discard(a.updateEvent("a/b c", Json::parse(R"({"title":"T","notifyAttendees":true,"z":0})"),
                                           false));
          }},
         "PATCH", "/go-api/calendar/events/a%2Fb%20c", "", R"({"title":"T","z":0,"notifyAttendees":false})",
         "updateCalendarEvent"},
        {{"delete quietly", [](CalendarApi& a) { return a.deleteEvent("a/b c", false); }}, "DELETE",
         "/go-api/calendar/events/a%2Fb%20c", "notifyAttendees=false", "", "deleteCalendarEvent"},
        {{"delete", [](CalendarApi& a) { return a.deleteEvent("e1", true); }}, "DELETE", "/go-api/calendar/events/e1",
         "notifyAttendees=true", "", "deleteCalendarEvent"},
        {{"respond", [](CalendarApi& a) { return discard(a.respond("e 1", CalendarResponse::tentative)); }}, "POST",
         "/go-api/calendar/events/e%201/respond", "", R"({"response":"tentative"})", "respondToCalendarEvent"},
        {{"accounts", [](CalendarApi& a) { return discard(a.listAccounts()); }}, "GET", "/go-api/calendar/accounts",
         "", "", "listCalendarAccounts"},
        {{"sync", [](CalendarApi& a) { return a.syncAccount("id/1"); }}, "POST",
         "/go-api/calendar/accounts/id%2F1/sync", "", "", "syncCalendarAccount"},
    };
    // One reply satisfies all the readers: the id serves the single-event calls and the two empty
    // arrays serve the lists.
    answerAll(200, R"({"id":"e1","events":[],"accounts":[]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.name);
        const std::size_t before = backend.requests().size();
        const std::size_t namesBefore = operations.size();
        settle(c.call.run(*api));
        // An ASSERT, since back() would otherwise return the request of an earlier row, or read an
        // empty log on the first one.
        ASSERT_EQ(backend.requests().size(), before + 1);
        const LoggedRequest& sent = backend.requests().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.rawQuery, c.query);
        EXPECT_EQ(sent.body, c.body);
        // The operation name is not part of the compared request, so it is checked through the
        // fixture's own list, which must grow by one entry per call.
        ASSERT_EQ(operations.size(), namesBefore + 1);
        EXPECT_EQ(operations.back(), c.operation);
    }
}

// Once a URL is normalised, "events/.." addresses the parent path, and an empty id leaves just the
// collection. Such ids therefore have to be refused, not escaped, above all for a delete.
TEST_F(CalendarApiTest, DotSegmentIdsFailBeforeAnythingIsSent) {
    answerAll(200, kEventBody);
    for (const char* id : {".", "..", ""}) {
        SCOPED_TRACE(id);
        // The exception is thrown inside the coroutine and comes out when the future is settled,
        // which is why settle belongs inside the macro.
        EXPECT_THROW(settle(api->getEvent(id)), std::invalid_argument);
        EXPECT_THROW(settle(api->deleteEvent(id, true)), std::invalid_argument);
        EXPECT_THROW(settle(api->syncAccount(id)), std::invalid_argument);
    }
    // Nine calls have run by now, three for each id, against a backend ready to answer 200. An
    // empty log shows that the refusal came before the transport.
    EXPECT_TRUE(backend.requests().empty());
}

// The same 500 reply separates the two policies: a write arrives once, whereas a read is repeated
// until its attempts run out.
TEST_F(CalendarApiTest, WritesAreSentOnceAndReadsRetriedOnTheDefaultPolicy) {
    const std::vector<Call> writes = {
        {"create", [](CalendarApi& a) { return discard(a.createEvent(Json::object())); }},
        {"update", [](CalendarApi& a) { return discard(a.updateEvent("e1", Json::object(), true)); }},
        {"delete", [](CalendarApi& a) { return a.deleteEvent("e1", true); }},
        {"respond", [](CalendarApi& a) { return discard(a.respond("e1", CalendarResponse::accepted)); }},
        {"sync", [](CalendarApi& a) { return a.syncAccount("i1"); }},
    };
    answerAll(500, R"({"error":"boom"})");
    for (const Call& write : writes) {
        SCOPED_TRACE(write.name);
        // Cleared for each write, so the count below belongs to that call alone.
        arrivals.clear();
        EXPECT_THROW(settle(write.run(*api)), ApiError);
        EXPECT_EQ(arrivals.size(), 1u);
    }
    arrivals.clear();
    // The writes may have moved the virtual clock, so arrival times are measured from this moment
    // and not from zero.
    const double start = std::chrono::duration<double>(clock->monotonicNow()).count();
    EXPECT_THROW(settle(api->listEvents(kFrom, CalendarScope::all(), kTo)), ApiError);
    // Three attempts with waits of 1 and then 2 seconds arrive at 0, 1 and 3 seconds. The error of
    // the last attempt is the one that reaches the caller.
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_DOUBLE_EQ(arrivals[0] - start, 0.0);
    EXPECT_DOUBLE_EQ(arrivals[1] - start, 1.0);
    EXPECT_DOUBLE_EQ(arrivals[2] - start, 3.0);
}

TEST_F(CalendarApiTest, ARejectedTokenOnASingleAttemptCallIsNotRepeated) {
    answerAll(401, R"({"code":"TOKEN_EXPIRED"})");
    EXPECT_THROW(settle(api->createEvent(Json::object())), ApiError);
    EXPECT_THROW(settle(api->syncAccount("i1")), ApiError);
    // Not cleared between the two calls, so a total of 2 means one request each; a repeat after
    // the 401 would raise it.
    EXPECT_EQ(arrivals.size(), 2u);
}

TEST_F(CalendarApiTest, EmptyBodiesFailEveryCallButDeleteAndSync) {
    // A 204 is a successful status, so the failures below come from reading the empty text and not
    // from the HTTP layer. Delete and sync read no body and settle normally.
    answerAll(204, "");
    EXPECT_NO_THROW(settle(api->deleteEvent("e1", false)));
    EXPECT_NO_THROW(settle(api->syncAccount("i1")));
    EXPECT_THROW(settle(api->getEvent("e1")), FormatException);
    EXPECT_THROW(settle(api->listEvents(kFrom, CalendarScope::all(), kTo)), FormatException);
    EXPECT_THROW(settle(api->listAccounts()), FormatException);
}

TEST_F(CalendarApiTest, AReplyIsReadIntoTheRecords) {
    // The same body answers both routes; each reader takes its own key and ignores the other.
    answerAll(200, R"({"events":[{"id":"e1","title":"Walk"}],"accounts":[{"identityId":"i1","canWrite":true}]})");
    const auto events = settle(api->listEvents(kFrom, CalendarScope::all(), kTo));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Walk");
    const auto accounts = settle(api->listAccounts());
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_TRUE(accounts[0].canWrite);
}

// The readers on their own, as the fuzz target drives them.
TEST(CalendarReplies, ListsAndOneEventAreReadByTheRecordsRules) {
    struct Case {
        const char* body;
        int events;  // -1: TypeError, -2: FormatException
    };
    // A missing or null "events" reads as an empty list, but another non-array value is a
    // TypeError. Elements that are not objects are skipped, so "a", null, [] and two events give
    // 2. The text "null" is valid JSON that is not an object, hence TypeError, while an empty or
    // cut-off text is a FormatException.
    const std::vector<Case> cases = {
        {"{}", 0},
        {R"({"events":null})", 0},
        {R"({"events":[1,{"id":"e1"}]})", 1},
        {R"({"events":["a",null,[],{"id":"e1"},{"id":"e2"}]})", 2},
        {R"({"events":"x"})", -1},
        {R"({"events":{}})", -1},
        {"[]", -1},
        {"null", -1},
        {"", -2},
        {"{", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        if (c.events == -1) {
            EXPECT_THROW(readCalendarEventList(c.body), TypeError);
        } else if (c.events == -2) {
            EXPECT_THROW(readCalendarEventList(c.body), FormatException);
        } else {
            // Negative codes were taken by the branches above, so the cast cannot wrap.
            EXPECT_EQ(readCalendarEventList(c.body).size(), static_cast<std::size_t>(c.events));
        }
    }
    // Accounts follow the same rules under their own key: the 2 is skipped, null is an empty list
    // and a string is a TypeError.
    EXPECT_EQ(readCalendarAccountList(R"({"accounts":[2,{"identityId":"i"}]})").size(), 1u);
    EXPECT_TRUE(readCalendarAccountList(R"({"accounts":null})").empty());
    EXPECT_THROW(readCalendarAccountList(R"({"accounts":"x"})"), TypeError);
    EXPECT_EQ(readCalendarEvent(kEventBody).id, "e1");
    EXPECT_THROW(readCalendarEvent(""), FormatException);
    // Valid JSON of the wrong kind gives TypeError, where the empty text above gives
    // FormatException.
    EXPECT_THROW(readCalendarEvent("[1]"), TypeError);
}

// Every field of an event, for comparing two readings of it.
std::string describe(const CalendarEvent& e) {
    // A field added to CalendarEvent has to be added here as well, or a difference between the two
    // readings of it would go unnoticed. An absent updatedAt is written as "none", which no date
    // can produce.
    std::string out = e.id + "|" + e.identityId + "|" + std::string(e.provider.name()) + "|" + e.providerEventId +
                      "|" + e.iCalUid + "|" + e.title + "|" + e.description + "|" + e.location + "|" +
                      e.startAt.toIso8601String() + "|" + e.endAt.toIso8601String() + "|" +
                      (e.isAllDay ? "allDay" : "timed") + "|" + e.timeZone + "|" + std::string(e.status.name()) + "|" +
                      e.organizerEmail + "|" + (e.isOrganizer ? "organiser" : "guest") + "|" +
                      std::string(e.myResponseStatus.name()) + "|" + e.conferenceUrl + "|" + e.htmlLink + "|" +
                      e.recurringEventId + "|" + e.assessmentId + "|" +
                      (e.updatedAt ? e.updatedAt->toIso8601String() : "none");
    // Appended in list order, so a lost or reordered attendee changes the text as well.
    for (const CalendarAttendee& a : e.attendees) {
        out += "|" + a.email + "/" + a.displayName + "/" + std::string(a.responseStatus.name()) + "/" +
               (a.isOrganizer ? "organiser" : "guest") + "/" + a.contactId;
    }
    return out;
}

// The list is read from the parser's tape; each event must come out as the
// value reader makes it from the parsed element, failures included.
TEST(CalendarReplies, ListEventsReadFromTheTapeAsFromTheirValue) {
    // Some of the dates below carry no offset, and reading those can depend on the local zone, so
    // it is fixed for the comparison.
    DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    // A full event is followed by ones with missing, null, repeated or wrongly typed fields and
    // with dates in several spellings. No expected result is written down, because the test asks
    // that both readers agree, not what they make of each input.
    const char* const events[] = {
        R"({"id":"e1","identityId":"acc","provider":"microsoft","providerEventId":"p","iCalUid":"u@x",)"
        R"("title":"Site walk \u00e9","description":"Bring \"meters\"","location":"1 Main St",)"
        R"("startAt":"2025-03-04T20:00:00.000Z","endAt":"2025-03-04T21:30:00+13:00","isAllDay":false,)"
        R"("timeZone":"Pacific/Auckland","status":"tentative","organizerEmail":"o@x","isOrganizer":true,)"
        R"("myResponseStatus":"declined","conferenceUrl":"https://meet/x","htmlLink":"https://cal/x",)"
        R"("recurringEventId":"r1","assessmentId":"as-1","updatedAt":"2025-02-27T08:15:00Z",)"
        R"("attendees":[{"email":"a@x","displayName":" Ann ","responseStatus":"needsAction","isOrganizer":false,)"
        R"("contactId":"c1"},7,null,{"email":"b@x"}]})",
        R"({"id":"e2","isAllDay":true,"startAt":"2025-03-31","endAt":"2025-04-01T00:00:00Z"})",
        R"({"id":"e3","isAllDay":true,"startAt":"2025-04-06T00:00:00+13:00","endAt":"garbage"})",
        R"({"id":null,"title":null,"provider":5,"status":["x"],"myResponseStatus":{},"attendees":null,"updatedAt":null})",
        R"({"id":"e4","title":"first","title":"second","startAt":"2025-03-04 10:00","updatedAt":"2025-03-04Tnoon"})",
        R"({"id":"e5","startAt":"+002025-03-04T10:00:00,5Z","isAllDay":null,"isOrganizer":null})",
        R"({})",
        R"({"title":5})",
        R"({"isAllDay":"true"})",
        R"({"attendees":{}})",
        R"({"startAt":20250304})",
        R"({"endAt":true})",
        R"({"updatedAt":1})",
        R"({"attendees":[{"email":3}]})",
        R"({"attendees":[{"isOrganizer":"yes"}]})",
        R"({"id":"e6","attendees":[{"displayName":1}]})",
    };
    for (const char* event : events) {
        SCOPED_TRACE(event);
        // The event is spliced in as raw text and not parsed and written out again, so the
        // repeated title of e4 and the escapes of e1 reach the reader as they stand.
        const std::string body = std::string(R"({"events":[)") + event + "]}";
        std::string byValue;
        try {
            byValue = describe(CalendarEvent::fromJson(Json::parse(event)));
        } catch (const std::exception& e) {
            // A failure becomes text too, message included, so the readers must fail on the same
            // inputs and with the same words.
            byValue = std::string("failed: ") + e.what();
        }
        std::string byTape;
        try {
            const std::vector<CalendarEvent> list = readCalendarEventList(body);
            // Each input is an object, so it may not be skipped; the ASSERT also guards list[0].
            ASSERT_EQ(list.size(), 1u);
            byTape = describe(list[0]);
        } catch (const std::exception& e) {
            byTape = std::string("failed: ") + e.what();
        }
        EXPECT_EQ(byTape, byValue);
    }
    // A later "events" replaces the list read before it, as in the value.
    const auto twice = readCalendarEventList(R"({"events":[{"id":"a"}],"other":1,"events":[{"id":"b"},{"id":"c"}]})");
    // The first list held a, the second b and c. Appending would give three events, so two of
    // them, starting with b, show that the sink was emptied when the key came again.
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].id, "b");
    // A failing event does not hide a malformed body after it.
    EXPECT_THROW(readCalendarEventList(R"({"events":[{"title":5}],)"), FormatException);
    // The zone is a static setting, so it is cleared to keep later tests in this process from
    // inheriting it.
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

}  // namespace
