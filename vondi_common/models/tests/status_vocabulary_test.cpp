// The shared status vocabulary: processing status, assessment kind, the
// status base's forms and equality, and the edit log.
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <tuple>
#include <vector>

using namespace vondi;

namespace {

// A record on the status base with nothing of its own.
class StatusRecord : public BaseModelWithStatus {
public:
    using BaseModelWithStatus::BaseModelWithStatus;
};

// The rows must stand in the order of ProcessingStatus::values(), because each one is checked by
// its index. A status added in the middle needs its row at the same place, or the rows after it
// fail as well.
TEST(ProcessingStatus, WireTextsNamesAndTextForms) {
    const std::vector<std::pair<const char*, const char*>> table = {
        {"NOT_STARTED", "notStarted"}, {"ITEM_EXISTED", "itemExisted"},   {"QUEUED", "queued"},
        {"IN_PREPROCESSING", "inPreProcessing"}, {"IN_PROGRESS", "inProgress"}, {"INDEXING", "indexing"},
        {"PREPROCESSED", "preprocessed"}, {"SUCCEEDED", "succeeded"},     {"ERRORED", "errored"},
        {"CANCELLED", "cancelled"},     {"EXPIRED", "expired"},           {"DRAFT", "draft"},
        {"ARCHIVED", "archived"},       {"PUBLISHED", "published"},       {"SUBMITTED", "submitted"},
        {"APPROVED", "approved"},       {"UNDER_REVIEW", "underReview"},  {"REJECTED", "rejected"},
        {"TODAY_ACTIVE", "todayActive"}, {"BACKLOG", "backlog"},          {"BLOCKED", "blocked"},
    };
    // Fatal on a mismatch, so the loop never indexes values() past its end when the table has a
    // row too many.
    ASSERT_EQ(ProcessingStatus::values().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ProcessingStatus status = ProcessingStatus::values()[i];
        // The inner cast goes through the class's conversion to its nested Value, the outer one to
        // a number. Values must therefore run from 0 without gaps: NOT_STARTED is 0, QUEUED is 2
        // and BLOCKED, the last of 21 rows, is 20.
        EXPECT_EQ(static_cast<std::size_t>(static_cast<ProcessingStatus::Value>(status)), i);
        EXPECT_EQ(status.wireText(), table[i].first);
        EXPECT_EQ(status.toJson(), table[i].first);
        EXPECT_EQ(status.toString(), std::string("ProcessingStatus.") + table[i].second);
        // Every written text reads back as its value, in any case.
        EXPECT_EQ(ProcessingStatus::fromString(std::string(table[i].first)), status);
        std::string lower = table[i].first;
        // Lower-cased with plain ASCII arithmetic, so the expected text does not depend on the
        // locale. Underscores pass through: "IN_PROGRESS" becomes "in_progress".
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        EXPECT_EQ(ProcessingStatus::fromString(lower), status);
    }
}

TEST(ProcessingStatus, ReadOnlyAliasesAndUnknownTexts) {
    struct Case {
        std::optional<std::string> text;
        ProcessingStatus::Value expected;
    };
    // The aliases "pending", "processing" and "failed" read as queued, inProgress and errored
    // whatever their case. Text that matches nothing falls back to notStarted instead of failing,
    // and so do empty and absent text. " QUEUED" falls back too, since a leading space is not
    // trimmed.
    const Case cases[] = {
        {"pending", ProcessingStatus::queued},     {"Processing", ProcessingStatus::inProgress},
        {"failed", ProcessingStatus::errored},     {"under_review", ProcessingStatus::underReview},
        {"In_Progress", ProcessingStatus::inProgress},
        {"DONE", ProcessingStatus::notStarted},    {"", ProcessingStatus::notStarted},
        {" QUEUED", ProcessingStatus::notStarted}, {std::nullopt, ProcessingStatus::notStarted},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessingStatus::fromString(c.text), c.expected) << c.text.value_or("<none>");
    // The aliases are never written.
    EXPECT_EQ(ProcessingStatus::fromString("pending").toJson(), "QUEUED");
    EXPECT_EQ(ProcessingStatus::fromString("processing").toJson(), "IN_PROGRESS");
    EXPECT_EQ(ProcessingStatus::fromString("FAILED").toJson(), "ERRORED");
}

// Unlike ProcessingStatus, toString() here gives a display name without the class name in front,
// so it cannot be read back as a wire text. The rows follow the order of AssessmentType::values().
TEST(AssessmentType, WireValuesDisplayNamesAndReading) {
    const std::vector<std::tuple<AssessmentType::Value, const char*, const char*>> table = {
        {AssessmentType::basicAssessment, "BASICASSESSMENT", "Rapid Assessment"},
        {AssessmentType::damageAssessment, "DAMAGEASSESSMENT", "Damage & Maintenance Assessment"},
        {AssessmentType::tenderAssessment, "TENDERASSESSMENT", "Tender Assessment"},
        {AssessmentType::projectManagement, "PROJECTMANAGEMENT", "Project Management"},
    };
    ASSERT_EQ(AssessmentType::values().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [value, wire, display] = table[i];
        const AssessmentType kind = AssessmentType::values()[i];
        EXPECT_EQ(kind, value);
        EXPECT_EQ(kind.toJson(), wire);
        EXPECT_EQ(kind.toString(), display);
        EXPECT_EQ(AssessmentType::fromString(std::string(wire)), value);
    }

    struct Case {
        std::optional<std::string> text;
        AssessmentType::Value expected;
    };
    // Texts that match no kind give damageAssessment, the fallback here, where ProcessingStatus
    // falls back to notStarted. The match is exact apart from case: "Project_Management" reads as
    // projectManagement, but the same words with a space between them do not.
    const Case cases[] = {
        {"Tender", AssessmentType::tenderAssessment},
        {"tender", AssessmentType::tenderAssessment},
        {" tender", AssessmentType::damageAssessment},  // no trimming
        {"basic", AssessmentType::basicAssessment},
        {"BasicAssessment", AssessmentType::basicAssessment},
        {"General", AssessmentType::damageAssessment},
        {"generalWorkAssessment", AssessmentType::damageAssessment},
        {"PM_ORCHESTRATOR_AGENT", AssessmentType::projectManagement},
        {"Project_Management", AssessmentType::projectManagement},
        {"project management", AssessmentType::damageAssessment},
        {"", AssessmentType::damageAssessment},
        {"\xff" "basic", AssessmentType::damageAssessment},  // invalid UTF-8 never fails
        {std::nullopt, AssessmentType::damageAssessment},
    };
    for (const Case& c : cases) EXPECT_EQ(AssessmentType::fromString(c.text), c.expected) << c.text.value_or("<none>");
}

// Lower-casing must not follow the process locale.
TEST(AssessmentType, ReadingIgnoresTheProcessLocale) {
    // Copied into a string because setlocale returns a pointer to storage that a later call may
    // overwrite, and the name is needed again at the end.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale returns null and leaves the locale unchanged, so skipping here leaves
    // nothing to restore.
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "Turkish locale not installed";
    // Turkish rules lower-case "I" to a dotless letter. Followed here, they would turn "BASIC"
    // into a text that matches no kind, and the result would be damageAssessment.
    EXPECT_EQ(AssessmentType::fromString("BASIC"), AssessmentType::basicAssessment);
    EXPECT_EQ(AssessmentType::fromString("PM_ORCHESTRATOR_AGENT"), AssessmentType::projectManagement);
    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above are EXPECT, not ASSERT, so a failed one still reaches this line.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(StatusBase, JsonAndMapForms) {
    // Fields that are not set are left out of both forms, not written as null.
    EXPECT_EQ(StatusRecord("r1").toJson().dump(), R"({"id":"r1"})");
    EXPECT_EQ(StatusRecord("r1").toMap().keys(), std::vector<std::string>{"id"});

    // The last date carries 1 millisecond and 2 microseconds, which gives ".001002". Dates without
    // microseconds are written with three digits, as in ".000".
    const StatusRecord full("r2", ProcessingStatus::errored, "boom", DateTime::utc(2024, 1, 2, 3, 4, 5),
                            DateTime::utc(2024, 1, 3), DateTime::utc(2024, 1, 4, 0, 0, 0, 1, 2));
    EXPECT_EQ(full.toJson().dump(),
              R"({"id":"r2","status":"ERRORED","errorMessage":"boom","createdAt":"2024-01-02T03:04:05.000Z",)"
              R"("updatedAt":"2024-01-03T00:00:00.000Z","deletedAt":"2024-01-04T00:00:00.001002Z"})");
    const AnyMap map = full.toMap();
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{"id", "status", "errorMessage", "createdAt", "updatedAt", "deletedAt"}));
    // The value itself in the map form, the wire name when that is encoded.
    EXPECT_EQ(map.find("status")->asEnum<ProcessingStatus>(), ProcessingStatus::errored);
    EXPECT_EQ(map.toJson()["status"], "ERRORED");
    EXPECT_EQ(full["createdAt"].asDateTime(), DateTime::utc(2024, 1, 2, 3, 4, 5));
}

TEST(StatusBase, UpdateFromJsonRefreshesOnlyTheBase) {
    StatusRecord record("r1", ProcessingStatus::queued, "old", DateTime::utc(2024, 1, 1));
    // Null does not mean the same for each field: a null status keeps the old one, while a null
    // errorMessage or createdAt clears it. "name" is no field of the base and is ignored.
    record.updateFromJson(Json::parse(R"({"status":null,"errorMessage":null,"createdAt":null,"name":"x"})"));
    EXPECT_EQ(record.status, ProcessingStatus::queued);
    EXPECT_EQ(record.errorMessage, std::nullopt);
    EXPECT_EQ(record.createdAt, std::nullopt);
    // The status goes through the same aliases as fromString, so "failed" becomes errored. The id
    // is replaced too.
    record.updateFromJson(Json::parse(R"({"id":"r9","status":"failed","updatedAt":"2024-02-03T04:05:06Z"})"));
    EXPECT_EQ(record.id, "r9");
    EXPECT_EQ(record.status, ProcessingStatus::errored);
    EXPECT_EQ(record.updatedAt, DateTime::utc(2024, 2, 3, 4, 5, 6));
    // A value of the wrong JSON type is a TypeError; a string that does not parse as a date is a
    // FormatException.
    EXPECT_THROW(record.updateFromJson(Json::parse(R"({"id":1})")), TypeError);
    EXPECT_THROW(record.updateFromJson(Json::parse(R"({"deletedAt":"yesterday"})")), FormatException);
}

TEST(RecordEquality, ByIdForTimestampedRecordsAndJsonButNeverBetweenEditLogs) {
    const StatusRecord a("x");
    const StatusRecord b("x");
    const BaseModel plain("x");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == plain);
    EXPECT_FALSE(a == StatusRecord("y"));
    // Against JSON only the id counts, so a different "name" does not matter. An array is unequal
    // even if it holds the id.
    EXPECT_TRUE(a == Json::parse(R"({"id":"x","name":"other"})"));
    EXPECT_FALSE(a == Json::parse(R"({"id":"y"})"));
    EXPECT_FALSE(a == Json::parse(R"(["x"])"));
    EXPECT_FALSE(a.equals(nullptr));

    // Two edit logs with the same id are still unequal; a log equals itself.
    const EditLog first("e1");
    const EditLog second("e1");
    EXPECT_TRUE(first == first);
    EXPECT_FALSE(first == second);
    // A timestamped record is compared by id whatever this record is.
    EXPECT_TRUE(first == BaseModel("e1"));
    EXPECT_FALSE(a == first);
    EXPECT_TRUE(first == Json::parse(R"({"id":"e1"})"));
}

// Pins the local zone to Berlin, so that local times do not depend on the machine running the
// test. Clearing the override in TearDown keeps it from reaching later tests in the process.
class EditLogRecord : public ::testing::Test {
protected:
    void SetUp() override { DateTime::setLocalTimeZoneForTesting("Europe/Berlin"); }
    void TearDown() override { DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(EditLogRecord, WritesTimesAsHeldAndReadsItsUser) {
    // The keys come in a different order from the one written back, and the null deletedAt is
    // dropped on writing. 07:08:09+02:00 is held as 05:08:09 UTC.
    const EditLogPtr log = EditLog::fromJson(Json::parse(
        R"({"deletedAt":null,"user":{"id":"u1","email":"a@b.c"},"createdAt":"2024-05-06T07:08:09",)"
        R"("updatedAt":"2024-05-06T07:08:09+02:00","id":"e1"})"));
    ASSERT_TRUE(log->user);
    EXPECT_EQ(log->user->id, "u1");
    // A local time stays local and has no zone; a zoned one was read as UTC and keeps its "Z".
    EXPECT_EQ(log->toJson().dump(), R"({"id":"e1","user":)" + log->user->toJson().dump() +
                                        R"(,"createdAt":"2024-05-06T07:08:09.000","updatedAt":"2024-05-06T05:08:09.000Z"})");
    const EditLog local("e2");
    // A copy is changed so that "local" keeps its empty fields for the map check below.
    EditLog built = local;
    built.createdAt = DateTime::local(2024, 1, 2, 3, 4, 5);
    built.updatedAt = DateTime::utc(2024, 1, 2, 3, 4, 5);
    EXPECT_EQ(built.toJson().dump(),
              R"({"id":"e2","createdAt":"2024-01-02T03:04:05.000","updatedAt":"2024-01-02T03:04:05.000Z"})");

    // An edit log's map form lists unset fields as null entries, unlike its JSON form and unlike
    // the map form of a StatusRecord, which leaves them out.
    const AnyMap map = local.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "user", "createdAt", "updatedAt", "deletedAt"}));
    EXPECT_TRUE(map.find("user")->isNull());
    EXPECT_EQ(log->toMap().find("user")->asRecord(), log->user);
}

TEST_F(EditLogRecord, DefaultsAndErrors) {
    struct Case {
        const char* json;
        const char* out;
    };
    // A missing or null id becomes an empty string. A user without an id is dropped whole,
    // whatever else it holds, and an empty createdAt counts as not set.
    const Case reads[] = {
        {R"({})", R"({"id":""})"},
        {R"({"id":null,"user":null})", R"({"id":""})"},
        {R"({"id":"e1","user":{"name":"Ann"}})", R"({"id":"e1"})"},
        {R"({"id":"e1","user":{"id":null,"email":"x"}})", R"({"id":"e1"})"},
        {R"({"id":"e1","createdAt":""})", R"({"id":"e1"})"},
    };
    for (const Case& c : reads) EXPECT_EQ(EditLog::fromJson(Json::parse(c.json))->toJson().dump(), c.out) << c.json;

    // Wrong JSON types are refused, not defaulted: a root that is no object, a numeric id, a user
    // given as a string and a numeric date.
    for (const char* json :
         {R"("e1")", R"({"id":3})", R"({"id":"e1","user":"u1"})", R"({"id":"e1","createdAt":1})"}) {
        EXPECT_THROW(EditLog::fromJson(Json::parse(json)), TypeError) << json;
    }
    // Only the empty date string is let through as not set; other text that is no date fails.
    EXPECT_THROW(EditLog::fromJson(Json::parse(R"({"id":"e1","deletedAt":"soon"})")), FormatException);
}

}  // namespace
