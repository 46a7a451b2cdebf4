// Voice records: the two lists, the filtered view, share views and the two
// operations, through the providers.
#include "app/services/providers/records_providers.h"

#include "app/services/providers/record_lists.h"
#include "vondi_common/api/http_response.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/storage_client.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace quillory;
using namespace quillory::files_testing;

namespace {

// An empty created or name and a missing size leave the member out, which gives undated, unnamed
// or unsized records. The size belongs to the file object, the name and the date to the record.
Json recordJson(const std::string& id, const std::string& created, std::optional<std::int64_t> size = std::nullopt,
                const std::string& name = "") {
    Json file = Json::object({{"id", "obj-" + id}, {"bucket", "b"}, {"key", "files/u1/records/" + id + ".m4a"}});
    if (size) file["size"] = *size;
    Json record = Json::object({{"id", id}, {"file", file}});
    if (!created.empty()) record["createdAt"] = created;
    if (!name.empty()) record["name"] = name;
    return record;
}

// Uses assessmentFileId, which is the id the record has in the reply, not the id of its stored
// file object.
std::vector<std::string> recordIdsOf(const std::vector<RecordItem>& records) {
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(record.assessmentFileId);
    return out;
}

TEST(RecordTitle, NameElseTheFirstEightCharactersOfTheKey) {
    struct Case {
        std::optional<std::string> name;
        std::string key;
        std::string title;
    };
    for (const auto& c : std::vector<Case>{{"Site walk", "k/abcdefghij.m4a", "Site walk"},
                                           {std::nullopt, "k/abcdefghij.m4a", "Recording abcdefgh"},
                                           {"Voice Recording", "k/ab.wav", "Recording ab"},
                                           {"", "k/\u00dcberpr\u00fcfung.ogg", "Recording \u00dcberpr\u00fcf"}}) {
        auto file = std::make_shared<vondi::AssessmentFile>("f1", c.name, vondi::S3Object("o1", "b", c.key));
        EXPECT_EQ(RecordItem::fromAssessmentFile(file).displayTitle(), c.title) << c.key;
    }
}

// Every field of each record in order, or the failure's kind and message.
template <typename Read>
std::string recordsOutcome(Read read) {
    // Filled inside the try block and printed after it, so only a failure of the read itself is
    // turned into text.
    std::vector<RecordItem> records;
    try {
        records = read();
    } catch (const std::exception& e) {
        // The type name is part of the text, so two exceptions with equal messages but different
        // types still differ.
        return std::string("failed ") + typeid(e).name() + ": " + e.what();
    }
    // Fields are joined with "|" and a missing optional becomes "-", so one string comparison
    // covers the stored fields and the display texts together. When a new field is added to the
    // record it has to be added here too, or a difference in it goes unseen.
    std::string out;
    for (const RecordItem& r : records) {
        out += r.id + "|" + r.storageKey + "|" + r.assessmentFileId + "|" + r.transcriptJson.value_or("-") + "|" +
               r.summary.value_or("-") + "|" + r.mindmap.value_or("-") + "|" +
               (r.sizeBytes ? std::to_string(*r.sizeBytes) : "-") + "|" +
               (r.createdAt ? r.createdAt->toIso8601String() : "-") + "|" + std::to_string(static_cast<int>(r.status)) +
               "|" + r.title.value_or("-") + "|" + (r.speakerCount ? std::to_string(*r.speakerCount) : "-") + "|" +
               (r.durationSec ? std::to_string(*r.durationSec) : "-") + "|" + r.errorMessage.value_or("-") + "|" +
               r.displayTitle() + "|" + r.displayDate() + "|" + r.displayDuration() + "|" + r.displaySize();
        for (const auto& [speaker, label] : r.speakerLabels) out += "|" + std::to_string(speaker) + "=" + label;
        // The record's whole file, made when asked for, with its objects' scope.
        if (const vondi::AssessmentFilePtr& file = r.assessmentFile) {
            // isChecked is written on its own beside the JSON, so a difference between unset and
            // false shows even if toJson does not carry it.
            out += "|" + file->toJson().dump() + "|" + (file->isChecked ? std::to_string(*file->isChecked) : "-");
            if (file->file) out += "|" + file->file->assessmentFileId.value_or("-");
        }
        // Ends each record, so the text also shows how many there are; an empty list gives an
        // empty string, which cannot be mistaken for a failure.
        out += "\n";
    }
    return out;
}

// The records reply read from its text as the parser goes gives what the
// parsed reply gives: the same records in the same order, the same failures.
TEST(RecordListText, ReadsAsTheParsedReply) {
    // Stops in the middle of the key string. Each body finishes it, for example with a.m4a and the
    // closing quote, adds further file members if it needs them, and closes the object.
    const std::string file = R"("file":{"id":"o","bucket":"b","key":"files/u1/records/)";
    // The bodies have no expected result beside them: the loop below only demands that both
    // readers agree. They range from empty and broken text through wrong types and a repeated
    // "records" member to full records. A new body can be added without working out its outcome.
    const std::vector<std::string> bodies = {
        "", "null", "3", "[]", R"("records")", "{", "{}", R"({"records":null})", R"({"records":"x"})",
        R"({"records":{}})", R"({"records":[]} x)",
        R"({"records":[7,null,[],{"id":"nofile"},{"id":"nokey","file":{"id":"o","bucket":"b","key":""}}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a","size":1536},"name":"Voice Recording","status":"failed",)"
            R"("createdAt":"2025-03-05T02:07:00Z","durationSec":59.5,"speakerCount":2.9,)"
            R"("speakerLabels":"{"0":"Ann","1":"Ben"}","summary":"s","mindmap":" ","transcriptJson":"{}"}]})",
        // Unsorted, with equal creation times kept in the order sent.
        R"({"records":[{"id":"old",)" + file + R"(o.ogg"},"createdAt":"2025-01-01T00:00:00Z"},)"
            R"({"id":"undated",)" + file + R"(u.wav"}},)"
            R"({"id":"tie1",)" + file + R"(t1.m4a"},"createdAt":"2025-03-01T00:00:00Z"},)"
            R"({"id":"new",)" + file + R"(n.m4a"},"createdAt":"2025-06-01T00:00:00Z"},)"
            R"({"id":"tie2",)" + file + R"(t2.m4a"},"createdAt":"2025-03-01T00:00:00Z"}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"}}],"records":[{"id":"b",)" + file + R"(b.m4a"}}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"}}],"records":null})",
        R"({"records":[{"name":5}]})",
        R"({"records":[{"id":"a","file":{"id":"o","bucket":"b"}}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a","size":"big"}}]})",
        R"({"records":[{"name":5}],)",
        R"({"total":3,"records":[{"id":"a",)" + file + R"(a.m4a"},"createdAt":"never"}]})",
        // Every member a record shows, and one the file's reader does not know.
        R"({"records":[{"id":"a",)" + file + R"(a.m4a","size":9,"url":"u"},"isChecked":false,"status":"QUEUED",)"
            R"("updatedAt":"2025-03-06T00:00:00Z","deletedAt":null,"errorMessage":"e","summary":null,)"
            R"("speakerLabels":"{\"2\":\"Cy\",\"x\":3}","extra":{"pages":5},"id":"a2"}]})",
        // Members a record does not show: the whole file is read, with its failures.
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"tags":["t"],"thumbnail":{"id":"t","bucket":"b","key":"k"},)"
            R"("description":"d","pageRoles":{"plan":1}}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"pages":5}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"name":5,"pages":5}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"updatedAt":"later","lineItems":{}}]})",
        // Wrong types among the members a record shows fail as the file's reader fails, first member first.
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"summary":5,"name":6}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"isChecked":"yes"}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"speakerCount":"two"}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"durationSec":"1"}]})",
        R"({"records":[{"id":"a","file":3}]})",
        R"({"records":[{"id":5,)" + file + R"(a.m4a"}}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"status":4}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"speakerLabels":5,"transcriptJson":[]}]})",
        R"({"records":[{"id":"a",)" + file + R"(a.m4a"},"speakerLabels":"{bad","speakerCount":1e300}]})",
    };
    for (const std::string& body : bodies) {
        // The reading from text and the reading by way of parsed JSON are both wrapped, so a parse
        // error on one side must match the same type and message on the other.
        EXPECT_EQ(recordsOutcome([&] { return decodeRecordListText(body); }),
                  recordsOutcome([&] { return decodeRecordList(vondi::HttpResponse::parseJson(body)); }))
            << body;
    }
    // A record's file is made once and shared by its copies.
    const auto records = decodeRecordListText(R"({"records":[{"id":"a",)" + file + R"(a.m4a"}}]})");
    ASSERT_EQ(records.size(), 1u);
    // A real copy of the record: both copies must return the same file pointer, not merely equal
    // files.
    const RecordItem copy = records[0];
    EXPECT_EQ(copy.assessmentFile.get(), records[0].assessmentFile.get());
    EXPECT_EQ(copy.assessmentFile->id, "a");
}

class Records : public SignedInTest {
protected:
    // The reply for the user's own list, read at each request. The team route is not set up here;
    // a test that loads the team list registers it.
    Json own = Json::object({{"records", Json::array()}});

    void SetUp() override {
        SignedInTest::SetUp();
        backend.on("GET", "/go-api/user/records", [this](const LoggedRequest&) { return Reply::json(200, own); });
    }
    void TearDown() override {
        // The time zone override is static and would outlast the test, so it is cleared here even
        // for tests that never set it.
        vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
        SignedInTest::TearDown();
    }

    // Watches and then waits for the filtered list, so after a change of filter or sort state a
    // call returns the list for the new state.
    std::vector<RecordItem> filtered() {
        watch(filteredRecordsListProvider(false));
        return settle(container->read(filteredRecordsListProvider(false).future()));
    }
    // Replaces the state through the provider's notifier. V is deduced from the argument, which is
    // why callers wrap a date in std::optional and pass an empty optional to remove a bound.
    template <typename P, typename V>
    void set(const P& provider, V value) {
        container->read(provider.notifier())->setState(std::move(value));
    }
};

TEST_F(Records, ListDropsRecordsWithoutStoredContentAndSortsNewestFirst) {
    signInAnn();
    // Three of the six entries have no stored content: nokey has an empty key, nofile has no file
    // and 7 is no record. nofile would be the newest, so it would come first if it were kept.
    // undated has content and stays, after the dated ones.
    own = Json::parse(R"({"records":[
        {"id":"old","createdAt":"2025-01-01T00:00:00Z","file":{"id":"o1","bucket":"b","key":"k/old.ogg"}},
        {"id":"nokey","file":{"id":"o2","bucket":"b","key":""}},
        {"id":"nofile","createdAt":"2025-06-01T00:00:00Z"},
        7,
        {"id":"undated","file":{"id":"o3","bucket":"b","key":"k/u.wav"}},
        {"id":"new","createdAt":"2025-03-01T00:00:00Z","file":{"id":"o4","bucket":"b","key":"k/new.m4a"}}]})");
    watch(recordsListProvider);
    auto list = settle(container->read(recordsListProvider.future()));
    EXPECT_EQ(recordIdsOf(list), (std::vector<std::string>{"new", "old", "undated"}));
    // The record has no name, so the title comes from the key k/new.m4a.
    EXPECT_EQ(list[0].displayTitle(), "Recording new");
    // A missing "records" member means an empty list, but a reply that is not an object is a
    // failure.
    EXPECT_TRUE(decodeRecordList(Json::object()).empty());
    EXPECT_THROW(decodeRecordList(Json::array()), std::exception);
}

TEST_F(Records, FailuresAndSignedOutState) {
    // Signed out: both lists and the share view fail and nothing is asked.
    EXPECT_THROW(watch(recordsListProvider), engine::SignedOutError);
    EXPECT_THROW(watch(teamRecordsListProvider), engine::SignedOutError);
    EXPECT_THROW(watch(recordShareViewProvider("r1")), engine::SignedOutError);
    // Lets queued work run, so a request sent in spite of the exceptions would be seen.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requestLines().empty());

    // Signed in: the user's list turns a failure into an empty list, the team's keeps it.
    own = Json::array();
    // The team's request fails by its status, while the user's own gets a 200 whose array body
    // cannot be decoded.
    backend.on("GET", "/go-api/user/records/team", Reply::json(400, Json::object({{"error", "no team"}})));
    signInAnn();
    watch(recordsListProvider);
    watch(teamRecordsListProvider);
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/user/records").size() == 1; }));
    // The future completes normally with an empty list; the failure is visible in the log alone.
    EXPECT_TRUE(settle(container->read(recordsListProvider.future())).empty());
    EXPECT_TRUE(loggedStartingWith("[recordsList] ERROR: "));
    ASSERT_TRUE(pumpUntil([&] { return container->read(teamRecordsListProvider).hasError(); }));
}

TEST_F(Records, DateBoundsCoverWholeLocalDaysAheadOfUtc) {
    // Set before any date is made or compared, since both local() and the day bounds depend on it.
    vondi::DateTime::setLocalTimeZoneForTesting("+13:00");
    signInAnn();
    // 5 March local (+13:00) runs from 4 March 11:00 UTC to 5 March 10:59:59.999 UTC.
    own = Json::object({{"records", Json::array({recordJson("before", "2025-03-04T10:59:59.999Z"),
                                                 recordJson("first", "2025-03-04T11:00:00.000Z"),
                                                 recordJson("last", "2025-03-05T10:59:59.999Z"),
                                                 recordJson("after", "2025-03-05T11:00:00.000Z"),
                                                 recordJson("undated", "")})}});
    // Without bounds nothing is filtered out, not even the undated record.
    EXPECT_EQ(filtered().size(), 5u);
    // Noon is 23:00 UTC on 4 March, well inside the day. Both bounds get this same moment, so they
    // must be widened to the start and the end of the local day; used as they are, they would drop
    // both first and last.
    const vondi::DateTime noonLocal = vondi::DateTime::local(2025, 3, 5, 12);
    set(recordsDateFromProvider, std::optional<vondi::DateTime>(noonLocal));
    set(recordsDateToProvider, std::optional<vondi::DateTime>(noonLocal));
    // first and last lie exactly on the two edges, so both ends are inclusive, while before and
    // after miss by one millisecond. The undated record is left out once a bound is set.
    EXPECT_EQ(recordIdsOf(filtered()), (std::vector<std::string>{"last", "first"}));
    set(recordsDateFromProvider, std::optional<vondi::DateTime>());
    // With the lower bound gone, before comes back. after is still too late, and the undated
    // record stays out because the upper bound remains.
    EXPECT_EQ(recordIdsOf(filtered()), (std::vector<std::string>{"last", "first", "before"}));
}

TEST_F(Records, SearchAndSortTable) {
    signInAnn();
    // The three records differ in order by date, size and name, and b has no size, so sorting by
    // the wrong field shows in the ids.
    own = Json::object({{"records", Json::array({recordJson("a", "2025-01-03T00:00:00Z", 300, "Roof walk"),
                                                 recordJson("b", "2025-01-02T00:00:00Z", std::nullopt, "kitchen"),
                                                 recordJson("c", "2025-01-01T00:00:00Z", 100, "Bathroom")})}});
    struct Case {
        RecordsSortField field;
        vondi::SortDirection direction;
        std::string search;
        std::vector<std::string> ids;
    };
    // A missing size ranks above every known one: b is first when descending and last when
    // ascending. Names are compared without regard to case, since otherwise Roof walk would come
    // before kitchen. A search of blanks matches everything, and " ROOF " is trimmed and finds
    // Roof walk.
    const std::vector<Case> cases = {
        {RecordsSortField::size, vondi::SortDirection::descending, "", {"b", "a", "c"}},
        {RecordsSortField::size, vondi::SortDirection::ascending, "", {"c", "a", "b"}},
        {RecordsSortField::name, vondi::SortDirection::ascending, "", {"c", "b", "a"}},
        {RecordsSortField::date, vondi::SortDirection::descending, "  ", {"a", "b", "c"}},
        {RecordsSortField::date, vondi::SortDirection::ascending, " ROOF ", {"a"}},
    };
    // The states live in the container and carry over from row to row, so each row sets all three.
    for (const auto& c : cases) {
        set(recordsSortFieldProvider, c.field);
        set(recordsSortDirectionProvider, c.direction);
        set(recordsSearchQueryProvider, c.search);
        EXPECT_EQ(recordIdsOf(filtered()), c.ids) << static_cast<int>(c.field) << " '" << c.search << "'";
    }
}

TEST_F(Records, RenamingReloadsTheOwnListBeforeReturningAndLabelsReloadBoth) {
    signInAnn();
    // Matches one record only; the reply carries the name that the backend stored.
    backend.on("PATCH", "/go-api/user/files/r1", Reply::json(200, Json::object({{"name", "Site walk"}})));
    backend.on("PUT", "/go-api/records/r1/speaker-labels",
               Reply::json(200, Json::parse(R"({"speakerLabels":{"0":"Ann"}})")));
    backend.on("GET", "/go-api/user/records/team", Reply::json(200, Json::object({{"records", Json::array()}})));
    watch(recordsListProvider);
    watch(teamRecordsListProvider);
    // The first load must be over before own changes, so that the second request counted below can
    // only be the reload.
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/user/records").size() == 1; }));
    settle(container->read(recordsListProvider.future()));

    // Changed before the rename, because the reload happens inside the call and must find r1.
    own = Json::object({{"records", Json::array({recordJson("r1", "2025-01-01T00:00:00Z", 1, "Site walk")})}});
    EXPECT_EQ(settle(updateRecordName(screenRef(), "r1", "Site walk")), "Site walk");
    // Reloaded by the time the call returns, the team's list untouched.
    EXPECT_EQ(requests("GET", "/go-api/user/records").size(), 2u);
    EXPECT_EQ(requests("GET", "/go-api/user/records/team").size(), 1u);
    // Read without pumping, so the new list has to be in the state already and not just requested.
    const auto& reloaded = container->read(recordsListProvider);
    ASSERT_TRUE(reloaded.hasValue());
    EXPECT_EQ(recordIdsOf(reloaded.value()), (std::vector<std::string>{"r1"}));

    auto labels = settle(updateRecordSpeakerLabels(screenRef(), "r1", {{0, "Ann"}}));
    // The reply has the speaker number as the text "0"; it comes back as the integer key 0.
    EXPECT_EQ(labels, (std::map<std::int64_t, std::string>{{0, "Ann"}}));
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/user/records/team").size() == 2; }));
    // Not waited for: the third request for the own list must have gone out by the time the team's
    // second one has.
    EXPECT_EQ(requests("GET", "/go-api/user/records").size(), 3u);
}

// The token is part of the request path, so logging the path as it stands would give it away. A
// failing request is used so that error messages are covered as well.
TEST_F(Records, ShareTokenNeverReachesALogRecord) {
    signInAnn();
    backend.on("GET", "/go-api/public/records/:token", Reply::json(404, Json::object({{"error", "gone"}})));
    watch(publicRecordProvider(ShareToken{"tok-secret-123"}));
    ASSERT_TRUE(pumpUntil([&] { return container->read(publicRecordProvider(ShareToken{"tok-secret-123"})).hasError(); }));
    // Lets log records that are written after the failure arrive before the search.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requests("GET", "/go-api/public/records/tok-secret-123").size(), 1u);
    // Shows that something was logged in the token's place; without this, the next check would
    // also pass if nothing had been logged.
    EXPECT_TRUE(anyRecordHolds("<redacted>"));
    EXPECT_FALSE(anyRecordHolds("tok-secret-123"));
}

}  // namespace
