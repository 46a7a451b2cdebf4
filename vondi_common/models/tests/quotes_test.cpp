/*
 * Reads JSON texts into quote requests, contractor quotes, quote lines and the request and project
 * summaries, then checks the fields, the written JSON and the in-memory map form. The sample texts
 * nest: a quote line sits inside a contractor quote, which sits inside a request, so an edit to
 * the line text reaches several tests. Written JSON is compared as text, which makes key order and
 * number spelling part of the expectation. Tests that check a defaulted time hold a virtual clock
 * while they read, and one test changes the local time zone and puts it back. The last test covers
 * failing reads, split by the kind of exception.
 */
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/linked_project_summary.h"
#include "vondi_common/models/quote_request.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {


// The virtual clock's wall time, as written.
constexpr const char* kReadingTime = "2026-01-01T00:00:00.000Z";

// The text is spelled just as toJson writes it, since it is compared with dump() directly: keys in
// output order and reals with a decimal point, as in 12.0. Writing 12 here would break the
// comparison.
constexpr const char* kQuoteLine =
    R"({"id":"ql1","sourceLineItemId":"li1","unitPrice":42.5,"quantity":12.0,"totalPrice":510.0,)"
    R"("notes":"Two coats","name":"Repaint","description":"Walls","unit":"m2","isAdHoc":false})";

// This text stops inside the open "quoteLines" array and is not valid JSON alone;
// contractorQuoteJson() adds the line and closes the array and the object.
constexpr const char* kContractorQuote =
    R"({"id":"cq1","contractorName":"Ace Painting","contractorEmail":"ace@example.com","status":"SUBMITTED",)"
    R"("submittedAt":"2025-03-01T09:30:00.000Z","appliedAt":"2025-03-02T10:00:00.250Z","totalAmount":1250.5,)"
    R"("notes":"Valid 30 days","quoteLines":[)";

// Completes the quote with a single line. The std::string around the first literal is needed,
// because two character pointers cannot be joined with +.
std::string contractorQuoteJson() {
    return std::string(kContractorQuote) + kQuoteLine +
           R"(],"contactUID":"c-9","inclusions":"Paint","exclusions":"Scaffolding"})";
}

// Holds a value for each key that the request writes. The six-digit fraction in "updatedAt" shows
// that microseconds survive, and the null "isChecked" and "orderKey" entries must come back as
// null instead of being dropped.
std::string requestJson() {
    return R"({"id":"qr1","title":"Repaint kitchen","notes":"Access from the rear","status":"CLOSED",)"
           R"("createdAt":"2025-02-20T08:00:00.000Z","updatedAt":"2025-02-21T08:00:00.123456Z",)"
           R"("files":[{"id":"f1","isChecked":null}],"images":[{"id":"i1","isChecked":null}],)"
           R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"orderKey":null}],)"
           R"("contractorQuotes":[)" +
           contractorQuoteJson() + R"(],"ableToStartDate":"2025-03-09","workPeriod":10})";
}

TEST(QuoteRequest, RoundTripKeepsEveryKeyInOrder) {
    const std::string text = requestJson();
    const QuoteRequest request = QuoteRequest::fromJson(Json::parse(text));
    // One comparison covers key names, order, nested records and number format at once; a key lost
    // in reading or writing shows up as a text difference.
    EXPECT_EQ(request.toJson().dump(), text);

    // The fields are checked as well because a round trip alone would still pass if reader and
    // writer made the same mistake, such as swapping two values.
    EXPECT_EQ(request.status, QuoteRequestStatus::closed);
    ASSERT_EQ(request.lineItems.size(), 1u);
    EXPECT_EQ(request.lineItems[0]->id, "li1");
    ASSERT_EQ(request.contractorQuotes.size(), 1u);
    const ContractorQuote& quote = request.contractorQuotes[0];
    EXPECT_EQ(quote.status, ContractorQuoteStatus::submitted);
    EXPECT_EQ(quote.contactUid, "c-9");
    ASSERT_EQ(quote.quoteLines.size(), 1u);
    EXPECT_FALSE(quote.quoteLines[0].isAdHoc);
    // The start date is a calendar day held as a local date, unlike "createdAt" and "updatedAt",
    // which are instants in UTC.
    EXPECT_EQ(request.ableToStartDate, DateTime::local(2025, 3, 9));
    EXPECT_EQ(request.workPeriod, 10);
}

TEST(QuoteRequest, ScopeAndIdentifierKeys) {
    // The clock must exist before the first read: a request without creation or update times takes
    // the current time while it is being read, and the expected texts below contain that time.
    engine::ScopedVirtualClock clock;
    // The scope key wins over the older "lineItems" and is written back as "lineItems".
    const QuoteRequest both = QuoteRequest::fromJson(parse(
        R"({"uid":"u1","id":"x","scopeLineItems":[{"id":"s1"}],"lineItems":[{"id":"old1"},{"id":"old2"}]})"));
    // "uid" wins over "id" on reading, yet toJson writes the identifier under "id".
    EXPECT_EQ(both.id, "u1");
    // The two lists are not merged: one scope item plus two older items gives a list of one.
    ASSERT_EQ(both.lineItems.size(), 1u);
    EXPECT_EQ(both.lineItems[0]->id, "s1");
    // The item came in with just an id, so its "isChecked", "isSelected" and "orderKey" values are
    // defaults. Title and status are written even when they were not given, while unset notes and
    // empty lists leave no key.
    EXPECT_EQ(both.toJson().dump(),
              std::string(R"({"id":"u1","title":"","status":"OPEN","createdAt":")") + kReadingTime +
                  R"(","updatedAt":")" + kReadingTime +
                  R"(","lineItems":[{"id":"s1","isChecked":true,"isSelected":false,"orderKey":null}]})");

    // A null scope falls back to "lineItems"; a null "uid" to "id".
    const QuoteRequest fallback =
        QuoteRequest::fromJson(parse(R"({"uid":null,"id":"i1","scopeLineItems":null,"lineItems":[{"id":"old1"}]})"));
    EXPECT_EQ(fallback.id, "i1");
    ASSERT_EQ(fallback.lineItems.size(), 1u);
    EXPECT_EQ(fallback.lineItems[0]->id, "old1");

    // Nothing at all: empty identifier, no scope, both times the reading time.
    const QuoteRequest bare = QuoteRequest::fromJson(parse(R"({"createdAt":"","updatedAt":null})"));
    EXPECT_EQ(bare.id, "");
    EXPECT_TRUE(bare.lineItems.empty());
    // Empty text and null both count as no time here, so the two fields get the reading time;
    // malformed text would raise instead.
    EXPECT_EQ(bare.createdAt.toUtc().toIso8601String(), kReadingTime);
    EXPECT_EQ(bare.toJson().dump(), std::string(R"({"id":"","title":"","status":"OPEN","createdAt":")") +
                                        kReadingTime + R"(","updatedAt":")" + kReadingTime + R"("})");
}

TEST(QuoteRequest, AbleToStartDateReadsOnlyWholeCalendarDates) {
    const std::optional<DateTime> march9 = DateTime::local(2025, 3, 9);
    // A row passes when it has a four-digit year and two-digit month and day, optionally followed
    // by a tail that starts with a space or "T". The tail may be empty, as in "2025-03-09T", but
    // may not contain a line break. The day is checked against its month: 29 February 2024 is
    // accepted, while 30 February 2025 gives no date instead of rolling over into March.
    const struct {
        const char* text;
        std::optional<DateTime> expected;
    } cases[] = {
        {"2025-03-09", march9},
        {"2025-03-09T00:00:00Z", march9},
        {"  2025-03-09 \t", march9},
        {"2025-03-09 08:00", march9},
        {"2025-03-09T", march9},
        {"2024-02-29", DateTime::local(2024, 2, 29)},
        {"2025-3-9", std::nullopt},
        {"09/03/2025", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-03-00", std::nullopt},
        {"2025-03-09x", std::nullopt},
        {"2025-03-09 08\n00", std::nullopt},
        {"", std::nullopt},
        {"\xEF\xBC\x92\x30\x32\x35-03-09", std::nullopt},  // a full-width digit is not a digit here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteRequest::parseDateOnly(std::string(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(QuoteRequest::parseDateOnly(std::nullopt), std::nullopt);

    // Month and day are padded to two digits but the year is not padded to four, so year 987 comes
    // out as "987-11-05". Such a text does not have the four-digit year of the accepted forms
    // above.
    EXPECT_EQ(QuoteRequest::formatDateOnly(DateTime::local(2025, 3, 9)), "2025-03-09");
    EXPECT_EQ(QuoteRequest::formatDateOnly(DateTime::local(987, 11, 5)), "987-11-05");
    EXPECT_EQ(QuoteRequest::formatDateOnly(std::nullopt), std::nullopt);

    // A UTC date is written by its UTC day, whatever the local zone.
    DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    // Auckland is 13 hours ahead of UTC on this day, so 23:30 UTC on the 9th is 12:30 on the 10th
    // there. The same instant therefore gives two different days, depending on whether the value
    // is a UTC or a local one.
    EXPECT_EQ(QuoteRequest::formatDateOnly(DateTime::utc(2025, 3, 9, 23, 30)), "2025-03-09");
    EXPECT_EQ(QuoteRequest::formatDateOnly(DateTime::utc(2025, 3, 9, 23, 30).toLocal()), "2025-03-10");
    // Read as a local date even when it carries a zone: no shift to the day before.
    EXPECT_EQ(QuoteRequest::formatDateOnly(QuoteRequest::parseDateOnly(std::string("2025-03-09T00:00:00Z"))),
              "2025-03-09");

    // Days whose local midnight is skipped by a daylight-saving change still exist.
    const struct {
        const char* zone;
        const char* day;
    } gaps[] = {{"America/Santiago", "2024-09-08"}, {"America/Havana", "2024-03-10"}, {"Asia/Beirut", "2024-03-31"}};
    for (const auto& g : gaps) {
        DateTime::setLocalTimeZoneForTesting(g.zone);
        const std::optional<DateTime> date = QuoteRequest::parseDateOnly(std::string(g.day));
        ASSERT_TRUE(date.has_value()) << g.zone;
        // Formatting must return the day that was read. If the missing midnight were resolved
        // backwards to 23:00, "2024-09-08" would come out as "2024-09-07".
        EXPECT_EQ(QuoteRequest::formatDateOnly(date), g.day) << g.zone;
    }
    // The zone was set through a static call and outlasts the loop, so the override is dropped
    // before the remaining reads and the tests that follow.
    DateTime::setLocalTimeZoneForTesting(std::nullopt);

    // Inside a request: an unreadable text is no date rather than an error.
    const QuoteRequest request =
        QuoteRequest::fromJson(parse(R"({"id":"q","ableToStartDate":"soon","workPeriod":10.7})"));
    EXPECT_EQ(request.ableToStartDate, std::nullopt);
    // A fractional work period is cut towards zero: 10.7 gives 10, where rounding would give 11,
    // and -2.5 gives -2, where rounding down would give -3.
    EXPECT_EQ(request.workPeriod, 10);
    EXPECT_EQ(QuoteRequest::fromJson(parse(R"({"workPeriod":-2.5})")).workPeriod, -2);
}

TEST(QuoteRequest, MapFormEqualityAndRefresh) {
    const QuoteRequest request = QuoteRequest::fromJson(Json::parse(requestJson()));
    const AnyMap map = request.toMap();
    // The map lists its keys in the same order as the full JSON text, so a new field has to be
    // added to both forms at the matching place.
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{"id", "title", "notes", "status", "createdAt", "updatedAt", "files", "images",
                                        "lineItems", "contractorQuotes", "ableToStartDate", "workPeriod"}));
    // Map values keep their in-memory kinds: the status is an enum value and not the text
    // "CLOSED", and times are DateTime values and not strings.
    EXPECT_EQ(map.find("status")->asEnum<QuoteRequestStatus>(), QuoteRequestStatus::closed);
    EXPECT_EQ(map.find("createdAt")->asDateTime(), DateTime::utc(2025, 2, 20, 8));
    EXPECT_EQ(map.find("files")->asList()[0].asRecord(), request.files[0]);
    EXPECT_EQ(map.find("contractorQuotes")->asList()[0].asRecordOf<ContractorQuote>()->contractorName,
              "Ace Painting");
    EXPECT_EQ(map.find("ableToStartDate")->asDateTime(), DateTime::local(2025, 3, 9));
    EXPECT_EQ(map.find("workPeriod")->asInt(), 10);
    EXPECT_EQ(request["title"], AnyValue("Repaint kitchen"));
    // Lookup by name uses the keys of the map form. "scopeLineItems" is known only to the JSON
    // reader, so asking for it gives null.
    EXPECT_TRUE(request["scopeLineItems"].isNull());

    // Unset values are still present in the map form, as null.
    const AnyMap sparse = QuoteRequest::fromJson(parse(R"({"id":"q2"})")).toMap();
    // All twelve keys are there even though only the id was given. Unset single values are null,
    // but an unset list is an empty list, so asList() works on it.
    EXPECT_EQ(sparse.size(), 12u);
    EXPECT_TRUE(sparse.find("notes")->isNull());
    EXPECT_TRUE(sparse.find("workPeriod")->isNull());
    EXPECT_TRUE(sparse.find("lineItems")->asList().empty());

    // Two reads of one reply are two records; each matches the reply's id.
    const QuoteRequest again = QuoteRequest::fromJson(Json::parse(requestJson()));
    EXPECT_FALSE(request == again);
    EXPECT_TRUE(request == request);
    // Comparison with JSON looks at the "id" key. The next check shows that "uid" does not count,
    // although fromJson prefers it when reading.
    EXPECT_TRUE(request == parse(R"({"id":"qr1"})"));
    EXPECT_FALSE(request == parse(R"({"uid":"qr1"})"));
    // A plain BaseModel with the same id does match, while two separately read requests with the
    // same id do not. Code that looks for a request in a list must therefore compare ids itself.
    EXPECT_TRUE(request == BaseModel("qr1"));

    // A refresh takes over the id and leaves the title alone, so updateFromJson is no substitute
    // for a new fromJson when the request's own fields have changed. The copy is needed because
    // the record read above is const.
    QuoteRequest refreshed = again;
    refreshed.updateFromJson(parse(R"({"id":"qr2","title":"ignored"})"));
    EXPECT_EQ(refreshed.id, "qr2");
    EXPECT_EQ(refreshed.title, "Repaint kitchen");

    // Everything after the two times is left at its default, and toJson then writes no key for it.
    // Both times are given, so the result does not depend on a clock.
    const QuoteRequest built("n1", "New request", std::string("Note"), QuoteRequestStatus::open,
                             DateTime::utc(2025, 1, 1), DateTime::utc(2025, 1, 1));
    EXPECT_TRUE(built.files.empty());
    EXPECT_EQ(built.workPeriod, std::nullopt);
    EXPECT_EQ(built.toJson().dump(),
              R"({"id":"n1","title":"New request","notes":"Note","status":"OPEN",)"
              R"("createdAt":"2025-01-01T00:00:00.000Z","updatedAt":"2025-01-01T00:00:00.000Z"})");
}

// Matching ignores case but does not trim, so "Closed" is closed while " CLOSED" falls back to
// open. Unknown, empty and absent texts also give open, without an error.
TEST(QuoteStatuses, ReadCaseInsensitivelyWithOpenAsDefault) {
    const struct {
        std::optional<std::string> text;
        QuoteRequestStatus expected;
    } requestCases[] = {
        {"closed", QuoteRequestStatus::closed}, {"Closed", QuoteRequestStatus::closed},
        {"CLOSED", QuoteRequestStatus::closed}, {"OPEN", QuoteRequestStatus::open},
        {"ARCHIVED", QuoteRequestStatus::open}, {" CLOSED", QuoteRequestStatus::open},
        {"", QuoteRequestStatus::open},         {std::nullopt, QuoteRequestStatus::open},
    };
    for (const auto& c : requestCases) {
        EXPECT_EQ(QuoteRequestStatus::fromString(c.text), c.expected) << c.text.value_or("<none>");
    }

    // The quote status follows the same rule. "DECLINED" is not a known value and reads as open,
    // so the original text is lost on reading.
    const struct {
        std::optional<std::string> text;
        ContractorQuoteStatus expected;
    } quoteCases[] = {
        {"submitted", ContractorQuoteStatus::submitted}, {"Applied", ContractorQuoteStatus::applied},
        {"OPEN", ContractorQuoteStatus::open},           {"DECLINED", ContractorQuoteStatus::open},
        {std::nullopt, ContractorQuoteStatus::open},
    };
    for (const auto& c : quoteCases) {
        EXPECT_EQ(ContractorQuoteStatus::fromString(c.text), c.expected) << c.text.value_or("<none>");
    }

    // The two text forms serve different ends: toString() gives type and value name, while
    // toJson() gives the upper-case text that is sent. The explicit construction turns the bare
    // enumerator into the class that has these methods.
    EXPECT_EQ(QuoteRequestStatus(QuoteRequestStatus::closed).toString(), "QuoteRequestStatus.closed");
    EXPECT_EQ(QuoteRequestStatus(QuoteRequestStatus::closed).toJson(), Json("CLOSED"));
    EXPECT_EQ(ContractorQuoteStatus(ContractorQuoteStatus::applied).toString(), "ContractorQuoteStatus.applied");
    EXPECT_EQ(ContractorQuoteStatus(ContractorQuoteStatus::submitted).toJson(), Json("SUBMITTED"));

    const QuoteRequest closed = QuoteRequest::fromJson(parse(R"({"status":"Closed"})"));
    EXPECT_EQ(closed.status, QuoteRequestStatus::closed);
}

// The contact identifier has two spellings, and which one applies depends on the form: JSON output
// uses "contactUID", the field and the map key use "contactUid".
TEST(ContractorQuote, ContactKeyAndMapForm) {
    const ContractorQuote quote = ContractorQuote::fromJson(parse(contractorQuoteJson().c_str()));
    EXPECT_EQ(quote.toJson().dump(), contractorQuoteJson());

    // "contactUID" wins and is what is written; the map form names it "contactUid".
    const ContractorQuote both = ContractorQuote::fromJson(
        parse(R"({"uid":"cq2","contactUID":"upper","contactUid":"lower","totalAmount":900})"));
    EXPECT_EQ(both.contactUid, "upper");
    // The whole amount 900 is written as 900.0 because the field is a real. The unset submission
    // time stays unset and leaves no key; it does not take the reading time as a request's
    // creation time does.
    EXPECT_EQ(both.toJson().dump(),
              R"({"id":"cq2","contractorName":"","status":"OPEN","totalAmount":900.0,"contactUID":"upper"})");
    EXPECT_EQ(ContractorQuote::fromJson(parse(R"({"contactUID":null,"contactUid":"lower"})")).contactUid, "lower");

    const AnyMap map = quote.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "contractorName", "contractorEmail", "status", "submittedAt",
                                                    "appliedAt", "totalAmount", "notes", "quoteLines", "contactUid",
                                                    "inclusions", "exclusions"}));
    EXPECT_EQ(quote["contactUid"], AnyValue("c-9"));
    // The JSON spelling is not a map key, so lookup under it gives null even though the quote has
    // a contact.
    EXPECT_TRUE(quote["contactUID"].isNull());
    EXPECT_EQ(map.find("status")->asEnum<ContractorQuoteStatus>(), ContractorQuoteStatus::submitted);
    EXPECT_EQ(map.find("appliedAt")->asDateTime(), DateTime::utc(2025, 3, 2, 10, 0, 0, 250));
    EXPECT_TRUE(map.find("totalAmount")->isDouble());
    EXPECT_EQ(map.find("quoteLines")->asList()[0].asRecordOf<QuoteLine>()->unit, "m2");
    EXPECT_EQ(ContractorQuote::fromJson(parse("{}")).toMap().size(), 12u);
}

TEST(QuoteLine, AdHocFollowsTheSourceUnlessStated) {
    const QuoteLine full = QuoteLine::fromJson(parse(kQuoteLine));
    EXPECT_EQ(full.toJson().dump(), kQuoteLine);

    // Without a stated flag, a line counts as ad hoc exactly when its source is empty; a null flag
    // counts as not stated. A stated flag wins in both directions, so "li1" with true stays ad hoc
    // and an empty source with false does not become so. For the source, "sourceLineItemUID" wins
    // over "sourceLineItemId" unless it is null.
    const struct {
        const char* json;
        const char* source;
        bool adHoc;
    } cases[] = {
        {R"({"id":"a"})", "", true},
        {R"({"id":"a","sourceLineItemId":"li1"})", "li1", false},
        {R"({"id":"a","sourceLineItemUID":"U","sourceLineItemId":"l"})", "U", false},
        {R"({"id":"a","sourceLineItemUID":null,"sourceLineItemId":"l"})", "l", false},
        {R"({"id":"a","isAdHoc":false})", "", false},
        {R"({"id":"a","sourceLineItemId":"li1","isAdHoc":true})", "li1", true},
        {R"({"id":"a","isAdHoc":null})", "", true},
    };
    for (const auto& c : cases) {
        const QuoteLine line = QuoteLine::fromJson(parse(c.json));
        EXPECT_EQ(line.sourceLineItemId, c.source) << c.json;
        EXPECT_EQ(line.isAdHoc, c.adHoc) << c.json;
    }

    // Source and flag are always written, even for an added line; whole prices stay reals.
    EXPECT_EQ(QuoteLine::fromJson(parse(R"({"uid":"u","unitPrice":40})")).toJson().dump(),
              R"({"id":"u","sourceLineItemId":"","unitPrice":40.0,"isAdHoc":true})");

    // As with the other quote records, the map holds the full key list for a line that has only an
    // id; the JSON form would leave the unset prices and texts out.
    const AnyMap map = QuoteLine::fromJson(parse(R"({"id":"a"})")).toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "sourceLineItemId", "unitPrice", "quantity", "totalPrice",
                                                    "notes", "name", "description", "unit", "isAdHoc"}));
    EXPECT_EQ(map.find("isAdHoc")->asBool(), true);

    // The source is read before the identifier, so its error is the one reported.
    try {
        // Both values have the wrong type, so the key named in the message reveals which one was
        // read first. A plain check for the exception type could not tell the two apart.
        QuoteLine::fromJson(parse(R"({"uid":1,"sourceLineItemUID":2})"));
        ADD_FAILURE() << "no error";
    } catch (const TypeError& error) {
        EXPECT_STREQ(error.what(), R"(type 'int' is not a subtype of type 'String?' in "sourceLineItemUID")");
    }
}

TEST(QuoteRequestSummary, RoundTripDefaultsAndCounts) {
    constexpr const char* kSummary =
        R"({"id":"qr1","title":"Repaint","status":"CLOSED","createdAt":"2025-02-20T08:00:00.000Z",)"
        R"("contractorCount":3,"submittedCount":2,"appliedContractorQuoteUID":"cq1"})";
    EXPECT_EQ(QuoteRequestSummary::fromJson(parse(kSummary)).toJson().dump(), kSummary);

    // The clock starts only here because the round trip above carries its own "createdAt"; the
    // sparse summary below does not.
    engine::ScopedVirtualClock clock;
    const QuoteRequestSummary bare =
        QuoteRequestSummary::fromJson(parse(R"({"uid":"u1","id":"i1","contractorCount":3.9})"));
    EXPECT_EQ(bare.id, "u1");
    EXPECT_EQ(bare.contractorCount, 3);
    EXPECT_EQ(bare.submittedCount, 0);
    // Counts are written even when they are zero, whereas the identifier of the applied quote is
    // left out when unset. The 3.9 that was read is cut to 3.
    EXPECT_EQ(bare.toJson().dump(), std::string(R"({"id":"u1","title":"","status":"OPEN","createdAt":")") +
                                        kReadingTime + R"(","contractorCount":3,"submittedCount":0})");
    EXPECT_EQ(QuoteRequestSummary::fromJson(parse("{}")).contractorCount, 0);
}

TEST(LinkedProjectSummary, RoundTripAndDefaults) {
    constexpr const char* kProject =
        R"({"id":"p1","name":"Kitchen refit","description":"Stage 1","category":"RESIDENTIAL","status":"ACTIVE",)"
        R"("commencementDate":"2025-04-01T00:00:00.000Z","contractCompletionDate":"2025-06-30T00:00:00.000Z",)"
        R"("createdAt":"2025-03-01T08:00:00.000Z","updatedAt":"2025-03-02T08:00:00.123Z"})";
    EXPECT_EQ(LinkedProjectSummary::fromJson(parse(kProject)).toJson().dump(), kProject);

    engine::ScopedVirtualClock clock;
    const LinkedProjectSummary bare = LinkedProjectSummary::fromJson(parse(R"({"id":"p2","commencementDate":""})"));
    EXPECT_EQ(bare.name, "");
    // A project status is kept as plain text: its default is empty, not "OPEN", and no list of
    // known values is applied to "ACTIVE" above.
    EXPECT_EQ(bare.status, "");
    // The project dates are optional, so empty text means no date. The creation and update times
    // are not, and take the reading time when missing.
    EXPECT_EQ(bare.commencementDate, std::nullopt);
    EXPECT_EQ(bare.toJson().dump(), std::string(R"({"id":"p2","name":"","status":"","createdAt":")") +
                                        kReadingTime + R"(","updatedAt":")" + kReadingTime + R"("})");

    // An offset is converted, not dropped.
    const LinkedProjectSummary shifted =
        LinkedProjectSummary::fromJson(parse(R"({"id":"p3","createdAt":"2025-03-09T10:00:00+02:00"})"));
    // 10:00 at two hours ahead of UTC is 08:00 UTC, which is how the time is written.
    EXPECT_EQ(shifted.toJson()["createdAt"], Json("2025-03-09T08:00:00.000Z"));
}

// Names the expected exception: type for a JSON value of the wrong kind (TypeError), format for a
// value of the right kind whose content cannot be used (FormatException).
enum class Failure { type, format };

TEST(QuoteRecords, WrongTypesFailTheWholeRead) {
    using Reader = std::function<void(const Json&)>;
    // The wrappers drop the returned record, which gives the five readers one common signature so
    // that a single table can point to them.
    const Reader request = [](const Json& j) { QuoteRequest::fromJson(j); };
    const Reader summary = [](const Json& j) { QuoteRequestSummary::fromJson(j); };
    const Reader quote = [](const Json& j) { ContractorQuote::fromJson(j); };
    const Reader line = [](const Json& j) { QuoteLine::fromJson(j); };
    const Reader project = [](const Json& j) { LinkedProjectSummary::fromJson(j); };
    // Some rows mark borders between rules. A scope of the wrong type raises instead of falling
    // back to "lineItems", since only a null or absent scope does that. A start date of "soon" is
    // tolerated elsewhere, but a number is not. The period 1e300 is a number, so it fails as
    // format and not as type. One bad amount in a nested quote fails the whole request.
    const struct {
        const char* name;
        const Reader* read;
        const char* json;
        Failure failure;
    } cases[] = {
        {"request not an object", &request, R"([])", Failure::type},
        {"request uid number", &request, R"({"uid":5,"id":"x"})", Failure::type},
        {"request title number", &request, R"({"title":1})", Failure::type},
        {"request status number", &request, R"({"status":1})", Failure::type},
        {"request files object", &request, R"({"files":{}})", Failure::type},
        {"request image text", &request, R"({"images":["i1"]})", Failure::type},
        {"request scope text", &request, R"({"scopeLineItems":"x","lineItems":[]})", Failure::type},
        {"request quotes element", &request, R"({"contractorQuotes":[1]})", Failure::type},
        {"request start date number", &request, R"({"ableToStartDate":20250309})", Failure::type},
        {"request work period text", &request, R"({"workPeriod":"10"})", Failure::type},
        {"request work period huge", &request, R"({"workPeriod":1e300})", Failure::format},
        {"request created malformed", &request, R"({"createdAt":"yesterday"})", Failure::format},
        {"request nested quote", &request, R"({"contractorQuotes":[{"totalAmount":"9"}]})", Failure::type},
        {"summary count text", &summary, R"({"contractorCount":"3"})", Failure::type},
        {"summary applied number", &summary, R"({"appliedContractorQuoteUID":1})", Failure::type},
        {"summary created malformed", &summary, R"({"createdAt":"13/45/2025"})", Failure::format},
        {"quote name number", &quote, R"({"contractorName":7})", Failure::type},
        {"quote total text", &quote, R"({"totalAmount":"1200"})", Failure::type},
        {"quote contact number", &quote, R"({"contactUID":4})", Failure::type},
        {"quote lines object", &quote, R"({"quoteLines":{"id":"l"}})", Failure::type},
        {"quote submitted number", &quote, R"({"submittedAt":5})", Failure::type},
        {"quote applied malformed", &quote, R"({"appliedAt":"later"})", Failure::format},
        {"line source number", &line, R"({"sourceLineItemUID":3})", Failure::type},
        {"line price text", &line, R"({"unitPrice":"4"})", Failure::type},
        {"line ad hoc text", &line, R"({"isAdHoc":"true"})", Failure::type},
        {"project name number", &project, R"({"name":1})", Failure::type},
        {"project status object", &project, R"({"status":{}})", Failure::type},
        {"project start word", &project, R"({"commencementDate":"soon"})", Failure::format},
        {"project not an object", &project, R"("p1")", Failure::type},
    };
    for (const auto& c : cases) {
        // Parsing happens outside the checks below, so the table must hold valid JSON and an
        // exception caught there comes from the reader itself.
        const Json json = Json::parse(c.json);
        if (c.failure == Failure::type) {
            EXPECT_THROW((*c.read)(json), TypeError) << c.name;
        } else {
            EXPECT_THROW((*c.read)(json), FormatException) << c.name;
        }
    }
}

}  // namespace
