/*
 * Checks what the record base classes give their subclasses: date reading and writing, updates
 * from JSON, the map and JSON forms, lookup by key and equality. Small record types defined here
 * isolate single behaviours, such as how often a lookup builds the map. The fixture fixes the
 * clock and the local zone and swaps in its own log service, so that logged errors can be counted.
 * The last two tests need none of this and cover the processing status texts and the value type
 * behind the map form.
 */
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/skeleton_model.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vondi;

namespace {

// A record of the status family that counts how often its map form is built.
class CountingRecord : public BaseModelWithStatus {
public:
    using BaseModelWithStatus::BaseModelWithStatus;
    // Mutable because toMap() is const and still has to count its calls.
    mutable int mapBuilds = 0;
    // Makes toMap() throw, to show how lookup behaves when a subclass fails to build its map.
    bool failMap = false;
    std::optional<std::string> note;

    // The count goes up before the possible throw, so a failed build is counted too. The base map
    // is built first and "note" is added to it, which puts the subclass key after the base keys.
    AnyMap toMap() const override {
        ++mapBuilds;
        if (failMap) throw std::runtime_error("map broke");
        AnyMap map = BaseModelWithStatus::toMap();
        map.set("note", note);
        return map;
    }
};

// Another kind of the same family, to compare across kinds.
class OtherRecord : public BaseModel {
public:
    using BaseModel::BaseModel;
};

// A kind that stops at the root.
class SkeletonOnly : public SkeletonModel {
public:
    using SkeletonModel::SkeletonModel;
    AnyMap toMap() const override { return AnyMap{{"id", id}}; }
    Json toJson() const override { return {{"id", id}}; }
};

// Berlin is one hour ahead of UTC on the March dates used here, so mixing up local and UTC times
// changes the result. The clock is the first member, so it is created before the log service and
// destroyed after it.
class RecordBases : public ::testing::Test {
protected:
    void SetUp() override {
        DateTime::setLocalTimeZoneForTesting("Europe/Berlin");
        // The call returns the instance that was active before, which is kept so that TearDown()
        // can put it back for other tests.
        previous_ = AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    void TearDown() override {
        AppLoggingService::replaceInstanceForTesting(previous_);
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }

    engine::ScopedVirtualClock clock_;
    std::shared_ptr<AppLoggingService> logs_ = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previous_;
};

TEST_F(RecordBases, DateOperations) {
    EXPECT_EQ(SkeletonModel::parseDateTime(std::nullopt), std::nullopt);
    EXPECT_EQ(SkeletonModel::parseDateTime(""), std::nullopt);
    // A text without a zone is read as local time, while the "Z" in the next one makes it UTC.
    EXPECT_EQ(SkeletonModel::parseDateTime("2024-03-05"), DateTime::local(2024, 3, 5));
    EXPECT_EQ(SkeletonModel::parseDateTime("2024-03-05T04:07:09Z"), DateTime::utc(2024, 3, 5, 4, 7, 9));
    EXPECT_THROW(SkeletonModel::parseDateTime("yesterday"), FormatException);
    EXPECT_THROW(SkeletonModel::parseDateTimeJson(Json(20240305)), TypeError);

    // The backend's own stamps take a shorter way to the same instant as the
    // general parse, carries and near misses of the form included.
    for (const char* text :
         {"2024-02-10T09:15:30.250Z", "2024-02-10T09:15:30Z", "2024-02-30T24:61:61.999Z", "0000-01-01T00:00:00Z",
          "9999-12-31T23:59:59.999Z", "2024-13-01T00:00:00Z", "2024-00-10T09:15:30Z", "2024-02-10T09:15:30.25Z",
          "2024-02-10T09:15:30.2500Z", "2024-02-10 09:15:30Z", "2024-02-10T09:15:30.250z", "2024-02-10T09:15:30+01:00",
          "+02024-02-10T09:15:30Z", "2024-02-10T09:15:30.2x0Z"}) {
        // The expected result comes from DateTime::parse itself and not from fixed values. An
        // empty result means that the general parse refused the text, and parseDateTimeText must
        // then refuse it as well.
        std::optional<DateTime> general;
        try {
            general = DateTime::parse(text);
        } catch (const FormatException&) {
        }
        if (!general) {
            EXPECT_THROW(SkeletonModel::parseDateTimeText(text), FormatException) << text;
            continue;
        }
        const auto read = SkeletonModel::parseDateTimeText(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->microsecondsSinceEpoch(), general->microsecondsSinceEpoch()) << text;
        // Equal instants are not enough: a UTC and a local value can denote the same moment, so
        // the flag is compared separately.
        EXPECT_EQ(read->isUtc(), general->isUtc()) << text;
    }

    EXPECT_EQ(SkeletonModel::formatDateTime(std::nullopt), std::nullopt);
    // Local times are written as the equivalent UTC time.
    EXPECT_EQ(SkeletonModel::formatDateTime(DateTime::local(2024, 3, 5, 5, 7, 9)), "2024-03-05T04:07:09.000Z");
    // Microseconds are written only when there are any: 120 ms and 456 µs give ".120456", while
    // the whole second above gives ".000".
    EXPECT_EQ(SkeletonModel::formatDateTime(DateTime::utc(2024, 3, 5, 4, 7, 9, 120, 456)),
              "2024-03-05T04:07:09.120456Z");
}

TEST_F(RecordBases, UpdateFromJsonHandlesPresentNullAndAbsentKeys) {
    const DateTime created = DateTime::utc(2024, 1, 1);
    CountingRecord r("r1", ProcessingStatus::queued, "old error", created, created);

    // A key with null is different from a missing key: null clears the optional times and the
    // message, while a missing key leaves its field as it was.
    r.updateFromJson({{"updatedAt", nullptr}, {"deletedAt", "2024-02-02T10:00:00Z"}, {"status", nullptr},
                      {"errorMessage", nullptr}});
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.createdAt, created);  // absent: unchanged
    EXPECT_EQ(r.updatedAt, std::nullopt);  // null: cleared
    EXPECT_EQ(r.deletedAt, DateTime::utc(2024, 2, 2, 10));
    EXPECT_EQ(r.status, ProcessingStatus::queued);  // null status: kept
    EXPECT_EQ(r.errorMessage, std::nullopt);  // null message: cleared

    r.updateFromJson({{"id", "r2"}, {"createdAt", ""}, {"status", "processing"}, {"errorMessage", "boom"}});
    EXPECT_EQ(r.id, "r2");
    EXPECT_EQ(r.createdAt, std::nullopt);  // empty text clears too
    EXPECT_EQ(r.status, ProcessingStatus::inProgress);
    EXPECT_EQ(r.errorMessage, "boom");

    r.updateFromJson({{"status", "NO_SUCH_STATE"}});
    // An unknown status text is not ignored as null is: it replaces the current inProgress with
    // notStarted.
    EXPECT_EQ(r.status, ProcessingStatus::notStarted);
}

TEST_F(RecordBases, UpdateFromJsonRaisesOnWrongTypesAndIsNotAtomic) {
    // The flag picks the expected exception: true for FormatException, false for TypeError.
    struct Case {
        Json json;
        bool format;
    };
    // A null id is an error although null clears other fields, because a record cannot be without
    // its id. The last row is not an object at all and fails as a type error.
    const Case cases[] = {
        {{{"id", nullptr}}, false},
        {{{"id", 42}}, false},
        {{{"createdAt", 17}}, false},
        {{{"status", 3}}, false},
        {{{"errorMessage", true}}, false},
        {{{"updatedAt", "not a time"}}, true},
        {Json::array(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.dump());
        // Each case gets a new record, since a failed update may already have changed some fields.
        CountingRecord r("r1");
        if (c.format) {
            EXPECT_THROW(r.updateFromJson(c.json), FormatException);
        } else {
            EXPECT_THROW(r.updateFromJson(c.json), TypeError);
        }
    }

    // Fields handled before the failing one keep their new values.
    CountingRecord r("r1");
    EXPECT_THROW(r.updateFromJson({{"id", "r9"}, {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "bad"}}),
                 FormatException);
    EXPECT_EQ(r.id, "r9");
    EXPECT_EQ(r.createdAt, DateTime::utc(2024, 1, 1));
}

TEST_F(RecordBases, MapFormsKeepKeyOrderAndLeaveOutUnsetValues) {
    OtherRecord bare("b1");
    EXPECT_EQ(bare.toJson(), Json({{"id", "b1"}}));
    // In this family the map form leaves unset values out, just as the JSON form does.
    EXPECT_EQ(bare.toMap().keys(), (std::vector<std::string>{"id"}));

    const DateTime created = DateTime::local(2024, 3, 5, 5, 7, 9);
    BaseModelWithStatus full("s1", ProcessingStatus::underReview, "e", created, std::nullopt,
                             DateTime::utc(2024, 3, 6));
    const Json json = full.toJson();
    // The local 05:07:09 is written as 04:07:09 UTC. The update time was passed as unset, so
    // "deletedAt" follows "createdAt" directly.
    EXPECT_EQ(json.dump(), R"({"id":"s1","status":"UNDER_REVIEW","errorMessage":"e",)"
                           R"("createdAt":"2024-03-05T04:07:09.000Z","deletedAt":"2024-03-06T00:00:00.000Z"})");
    const AnyMap map = full.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "status", "errorMessage", "createdAt", "deletedAt"}));
    // The in-memory form holds the values themselves.
    EXPECT_EQ(map.find("status")->asEnum<ProcessingStatus>(), ProcessingStatus::underReview);
    EXPECT_EQ(map.find("createdAt")->asDateTime(), created);
    // The map keeps the time as the local value it was given; the conversion to UTC belongs to the
    // JSON form.
    EXPECT_FALSE(map.find("createdAt")->asDateTime().isUtc());
}

TEST_F(RecordBases, LookupAnswersBaseKeysWithoutBuildingTheMap) {
    CountingRecord r("r1", ProcessingStatus::succeeded, std::nullopt, DateTime::utc(2024, 1, 1));
    r.note = "hello";

    EXPECT_EQ(r["id"], AnyValue("r1"));
    EXPECT_EQ(r["createdAt"], AnyValue(DateTime::utc(2024, 1, 1)));
    EXPECT_TRUE(r["updatedAt"].isNull());
    EXPECT_EQ(r["status"].asEnum<ProcessingStatus>(), ProcessingStatus::succeeded);
    EXPECT_TRUE(r["errorMessage"].isNull());
    // Unset base keys count as answered too: "updatedAt" and "errorMessage" gave null without a
    // fallback to the map.
    EXPECT_EQ(r.mapBuilds, 0);

    EXPECT_EQ(r["note"], AnyValue("hello"));
    EXPECT_TRUE(r["missing"].isNull());
    // The two lookups outside the base keys built the map once each, so the result is not kept
    // between calls. Repeated lookups of subclass keys cost a full build each time.
    EXPECT_EQ(r.mapBuilds, 2);
    EXPECT_TRUE(logs_->bufferedRecords().empty());  // a missing key is no error

    r.failMap = true;
    // The exception does not reach the caller. Lookup returns null and logs one error, so only the
    // log tells a failed build from a missing key.
    EXPECT_TRUE(r["note"].isNull());
    ASSERT_EQ(logs_->bufferedRecords().size(), 1u);
    EXPECT_EQ(logs_->bufferedRecords().back()["level"], "error");
    EXPECT_EQ(logs_->bufferedRecords().back()["message"],
              "Error accessing property note: std::runtime_error: map broke");
}

TEST_F(RecordBases, EqualityIsByIdAcrossTheBaseModelFamily) {
    CountingRecord lineItem("same");
    OtherRecord file("same");
    OtherRecord different("other");
    SkeletonOnly a("same");
    SkeletonOnly b("same");

    // The two records are of different classes, one with a status and one without, and still match
    // because only the id counts.
    EXPECT_TRUE(lineItem == file);
    EXPECT_TRUE(file == lineItem);
    EXPECT_FALSE(file == different);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);  // root-only kinds are equal only to themselves
    EXPECT_TRUE(a == file);  // the other side is of the family
    EXPECT_FALSE(file == a);
    EXPECT_FALSE(file.equals(nullptr));

    // Against JSON, only "id" is compared and extra keys are ignored. A missing id or a value that
    // is not an object gives false and does not raise.
    EXPECT_TRUE(file == Json({{"id", "same"}, {"x", 1}}));
    EXPECT_FALSE(file == Json({{"id", "other"}}));
    EXPECT_FALSE(file == Json({{"x", 1}}));
    EXPECT_FALSE(file == Json("same"));
}

TEST(ProcessingStatusText, FromStringAndWireTexts) {
    struct Case {
        std::optional<std::string> text;
        ProcessingStatus expected;
    };
    // Some values have a second accepted text: "PENDING" reads as queued, "processing" as
    // inProgress and "failed" as errored. Unknown texts such as "done" give notStarted.
    const Case cases[] = {
        {std::nullopt, ProcessingStatus::notStarted},   {"succeeded", ProcessingStatus::succeeded},
        {"Under_Review", ProcessingStatus::underReview}, {"PENDING", ProcessingStatus::queued},
        {"processing", ProcessingStatus::inProgress},    {"failed", ProcessingStatus::errored},
        {"", ProcessingStatus::notStarted},              {"done", ProcessingStatus::notStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        EXPECT_EQ(ProcessingStatus::fromString(c.text), c.expected);
    }
    // Every value reads back from its own wire text, in declaration order.
    const auto& all = ProcessingStatus::values();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The position in values() must equal the enumerator's number, so a status added in just
        // one of the two places, or in a different order, fails here.
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
        EXPECT_EQ(ProcessingStatus::fromString(std::string(all[i].wireText())), all[i]);
    }
    EXPECT_EQ(ProcessingStatus(ProcessingStatus::inPreProcessing).toJson(), "IN_PREPROCESSING");
    EXPECT_EQ(ProcessingStatus(ProcessingStatus::blocked).wireText(), "BLOCKED");
}

TEST(AnyValues, KeepKindsApartAndConvertToJson) {
    const Json wire = Json::parse(R"({"i":1,"d":1.0,"s":"x","b":false,"n":null,"l":[1,"a"],"m":{"z":1,"a":2}})");
    const AnyValue value = AnyValue::fromJson(wire);
    const AnyMap& map = value.asMap();
    EXPECT_TRUE(map.find("i")->isInt());
    EXPECT_TRUE(map.find("d")->isDouble());
    // 1 and 1.0 are different values because the kind is part of the comparison.
    EXPECT_NE(*map.find("i"), *map.find("d"));
    EXPECT_EQ(map.find("m")->asMap().keys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(value.toJson(), wire);
    // The accessors do not convert: asking for an int where a text is stored raises.
    EXPECT_THROW(map.find("s")->asInt(), TypeError);

    AnyMap withRecord;
    withRecord.set("time", DateTime::utc(2024, 3, 5));
    withRecord.set("status", ProcessingStatus(ProcessingStatus::draft));
    // Time, status and record are stored as they are and become JSON only in toJson(). The record
    // keeps its own type inside the map, which lets asRecordOf() return it as an OtherRecord
    // below.
    withRecord.set("child", OtherRecord("c1"));
    EXPECT_EQ(withRecord.toJson().dump(),
              R"({"time":"2024-03-05T00:00:00.000Z","status":"DRAFT","child":{"id":"c1"}})");
    EXPECT_EQ(withRecord.find("child")->asRecordOf<OtherRecord>()->id, "c1");
}

}  // namespace
