/*
 * Checks the reading, writing and map forms of several record kinds: stored objects, edit logs,
 * records that keep the JSON they received, and remote UI documents. The tests feed literals to
 * fromJson and compare dumped text, map keys or the kind of failure, with expectFailure also
 * matching the start of the message. They all run on one fixture, which fixes the local time zone
 * and resets Config before and after each test, since both are static state that outlives a single
 * test. Remote UI documents also have a second entry point that reports bad input as an empty
 * optional instead of throwing.
 */
#include "vondi_common/config/config.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

using namespace vondi;

namespace {

class NeighbourRecords : public ::testing::Test {
protected:
    // Berlin is one or two hours ahead of UTC, so a local time mistaken for UTC, or the reverse,
    // shows up as a shifted hour.
    void SetUp() override {
        DateTime::setLocalTimeZoneForTesting("Europe/Berlin");
        Config::resetForTesting();
    }
    // Undoing both settings here keeps a test that changes them, such as the one that clears the
    // buckets, from affecting whichever test runs next in the process.
    void TearDown() override {
        Config::resetForTesting();
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }
};

// Runs read and expects the given failure kind with a message starting with prefix.
template <typename E>
void expectFailure(const std::function<void()>& read, const std::string& prefix, const std::string& label) {
    // E is caught ahead of std::exception, which would otherwise take the exceptions derived from
    // it and report them as the wrong kind. An empty prefix matches every message, because
    // substr(0, 0) is empty, so callers pass "" to check the kind alone. A class derived from E
    // also passes.
    try {
        read();
        ADD_FAILURE() << label << ": no failure";
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << label;
    } catch (const std::exception& e) {
        ADD_FAILURE() << label << ": wrong failure kind: " << e.what();
    }
}

// ---- S3Object

TEST_F(NeighbourRecords, S3ObjectRoundTripPutsKeysInWriterOrderAndTimesInUtc) {
    // The input keys are shuffled so that the expected text can only come from the writer's own
    // order. Times are converted as well: 12:00 at +01:00 is written as 11:00 with a Z.
    const Json json = Json::parse(R"({"pageIndex":2,"key":"a/b.pdf","id":"s1","bucket":"bkt",)"
                                  R"("sourceFileId":"f0","totalPages":9,"size":1024,"fileHash":"h",)"
                                  R"("contentType":"application/pdf","url":"https://x/y",)"
                                  R"("updatedAt":"2024-03-01T12:00:00+01:00","createdAt":"2024-03-01T10:00:00Z"})");
    const S3Object object = S3Object::fromJson(json);
    EXPECT_EQ(object.toJson().dump(),
              R"({"id":"s1","bucket":"bkt","key":"a/b.pdf","url":"https://x/y","contentType":"application/pdf",)"
              R"("fileHash":"h","size":1024,"totalPages":9,"sourceFileId":"f0","pageIndex":2,)"
              R"("createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-01T11:00:00.000Z"})");
    EXPECT_EQ(object.toMap().keys(), (std::vector<std::string>{"id", "bucket", "key", "url", "contentType", "fileHash",
                                                               "size", "totalPages", "sourceFileId", "pageIndex",
                                                               "createdAt", "updatedAt"}));
    // The size has to stay an integer in the map form, not turn into a double.
    EXPECT_TRUE(object["size"].isInt());
}

TEST_F(NeighbourRecords, S3ObjectMissingBucketTakesTheEnvironmentsAndScopeIdsStayOutOfJson) {
    // A null bucket is treated like a missing one and filled from Config. The expected value is
    // asked of Config too, so the test follows the configured settings instead of repeating a
    // name.
    S3Object object = S3Object::fromJson(Json::parse(R"({"id":"s1","key":"k","bucket":null})"));
    EXPECT_EQ(object.bucket, Config::bucket());
    EXPECT_FALSE(object.bucket.empty());
    // These three ids live only in memory. They are set after the read, and the exact text below
    // shows that none of them reaches the JSON.
    object.assessmentFileId = "file-1";
    object.assessmentImageId = "image-1";
    object.reportId = "report-1";
    EXPECT_EQ(object.toJson().dump(), R"({"id":"s1","bucket":")" + Config::bucket() + R"(","key":"k"})");
}

TEST_F(NeighbourRecords, S3ObjectReaderErrors) {
    struct Case {
        const char* json;
        const char* prefix;
    };
    // Prefixes that end in a space stop just before the echoed input. The last row shows that an
    // empty bucket is an error and is not replaced from Config; only null or absence brings in the
    // default.
    const Case argumentErrors[] = {
        {R"(null)", "S3Object JSON cannot be null"},
        {R"({"key":"k"})", R"(S3Object id cannot be null. Received JSON: {"key":"k"})"},
        {R"({"id":null,"key":"k"})", "S3Object id cannot be null. Received JSON: "},
        {R"({"id":"s1"})", R"(S3Object key cannot be null. Received JSON: {"id":"s1"})"},
        {R"({"id":"s1","key":null,"bucket":"b"})", "S3Object key cannot be null. Received JSON: "},
        {R"({"id":"s1","key":"k","bucket":""})", "S3Object bucket cannot be null or empty. Database bucket: "},
    };
    for (const Case& c : argumentErrors) {
        expectFailure<ArgumentError>([&] { S3Object::fromJson(Json::parse(c.json)); }, c.prefix, c.json);
    }
    // Here the value is present but of the wrong type, which is a TypeError and not an
    // ArgumentError. A size of 1.5 belongs here too: it is a number, but not a whole one.
    const char* typeErrors[] = {
        R"([])",
        R"({"id":5,"key":"k"})",
        R"({"id":"s1","key":"k","bucket":7})",
        R"({"id":"s1","key":"k","size":1.5})",
        R"({"id":"s1","key":"k","url":false})",
        R"({"id":"s1","key":"k","createdAt":12})",
    };
    for (const char* json : typeErrors) {
        expectFailure<TypeError>([&] { S3Object::fromJson(Json::parse(json)); }, "", json);
    }
    expectFailure<FormatException>(
        [] { S3Object::fromJson(Json::parse(R"({"id":"s1","key":"k","updatedAt":"yesterday"})")); }, "", "time");
}

TEST_F(NeighbourRecords, S3ObjectWithoutBucketFailsWhenTheEnvironmentHasNone) {
    // Both buckets are cleared so that the result does not depend on which environment is active.
    // With nothing to fall back on, the read fails and the message shows the absent bucket as
    // null.
    DeploymentSettings settings = Config::deploymentSettings();
    settings.testBucket.clear();
    settings.prodBucket.clear();
    Config::setDeploymentSettings(settings);
    expectFailure<ArgumentError>([] { S3Object::fromJson(Json::parse(R"({"id":"s1","key":"k"})")); },
                                 "S3Object bucket cannot be null or empty. Database bucket: null", "no bucket");
}

// ---- EditLog

TEST_F(NeighbourRecords, EditLogWritesTimesAsHeldAndReadsItsUser) {
    // The input order differs from the writer's here as well, and the null deletedAt should
    // disappear from the output.
    const EditLogPtr log = EditLog::fromJson(Json::parse(
        R"({"deletedAt":null,"user":{"id":"u1","email":"a@b.c"},"createdAt":"2024-05-06T07:08:09",)"
        R"("updatedAt":"2024-05-06T07:08:09+02:00","id":"e1"})"));
    ASSERT_TRUE(log->user);
    EXPECT_EQ(log->user->id, "u1");
    const Json out = log->toJson();
    // Keys are collected by iterating, so the comparison checks their order as well as their
    // presence.
    std::vector<std::string> keys;
    for (const auto& [key, value] : out.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user", "createdAt", "updatedAt"}));
    // The nested user has to match what the user's own writer gives.
    EXPECT_EQ(out["user"], log->user->toJson());
    // A local time stays local; a zoned one was read as UTC.
    EXPECT_EQ(out["createdAt"], "2024-05-06T07:08:09.000");
    // 07:08:09 at +02:00 is 05:08:09 in UTC, and the trailing Z marks it as such. The createdAt
    // text had no offset, so it is written without a Z.
    EXPECT_EQ(out["updatedAt"], "2024-05-06T05:08:09.000Z");
    EXPECT_EQ(log->toMap().keys(), (std::vector<std::string>{"id", "user", "createdAt", "updatedAt"}));
}

TEST_F(NeighbourRecords, EditLogDefaultsAndErrors) {
    struct Case {
        const char* json;
        const char* out;
    };
    // An edit log is lenient about gaps: a missing or null id becomes empty text, and an empty
    // time counts as no time. A user whose id is null is dropped whole, so the email "x" is lost
    // with it.
    const Case reads[] = {
        {R"({})", R"({"id":""})"},
        {R"({"id":null,"user":null})", R"({"id":""})"},
        {R"({"id":"e1","user":{"id":null,"email":"x"}})", R"({"id":"e1"})"},
        {R"({"id":"e1","createdAt":""})", R"({"id":"e1"})"},
    };
    for (const Case& c : reads) EXPECT_EQ(EditLog::fromJson(Json::parse(c.json))->toJson().dump(), c.out) << c.json;

    // A wrong type still fails. A user given as plain text is an error, while a user object with a
    // null id is merely dropped above.
    const char* typeErrors[] = {R"("e1")", R"({"id":3})", R"({"id":"e1","user":"u1"})", R"({"id":"e1","createdAt":1})"};
    for (const char* json : typeErrors) {
        expectFailure<TypeError>([&] { EditLog::fromJson(Json::parse(json)); }, "", json);
    }
    expectFailure<FormatException>([] { EditLog::fromJson(Json::parse(R"({"id":"e1","deletedAt":"soon"})")); }, "",
                                   "time");
}

// ---- Records kept as received

const char* const kReceived =
    R"({"id":"r1","name":"Hall","rate":5.0,"count":3,"tags":["a",{"x":null}],"createdAt":"2024-01-02T03:04:05+01:00",)"
    R"("nested":{"deep":[1,2.5,true]},"deletedAt":null})";

TEST_F(NeighbourRecords, ReceivedRecordsRoundTripByteExactAndReadTheirTimes) {
    // Each reader is wrapped to return a shared pointer to the common base, so that one loop can
    // run the same checks on every kind. Address::fromJson returns a value, which is why it is
    // moved into a shared pointer first.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<const ReceivedRecord>(const Json&)>>>
        readers = {
            {"Assessment", [](const Json& j) { return Assessment::fromJson(j); }},
            {"Property", [](const Json& j) { return Property::fromJson(j); }},
            {"Report", [](const Json& j) { return Report::fromJson(j); }},
            {"Policy", [](const Json& j) { return Policy::fromJson(j); }},
            {"Address", [](const Json& j) { return std::make_shared<Address>(Address::fromJson(j)); }},
            {"Message", [](const Json& j) { return Message::fromJson(j); }},
        };
    for (const auto& [name, read] : readers) {
        const auto record = read(Json::parse(kReceived));
        // The text holds details that a rebuild from typed fields could lose: 5.0 must not become
        // 5, the null deletedAt must remain, and the +01:00 offset must not be turned into UTC.
        EXPECT_EQ(record->toJson().dump(), kReceived) << name;
        EXPECT_EQ(record->id, "r1") << name;
        const AnyMap map = record->toMap();
        // The difference between 5.0 and 3 has to survive in the map form too, as a double and an
        // integer.
        EXPECT_TRUE(map.find("rate")->isDouble()) << name;
        EXPECT_TRUE(map.find("count")->isInt()) << name;
        EXPECT_EQ(map.find("tags")->asList().size(), 2u) << name;
    }
    // The records that read their times hold them as times; a message keeps them as text.
    const auto assessment = Assessment::fromJson(Json::parse(kReceived));
    // 03:04:05 at +01:00 is held as 02:04:05 UTC, even though writing the record gives back the
    // text it received.
    EXPECT_EQ(assessment->createdAt, DateTime::utc(2024, 1, 2, 2, 4, 5));
    // The map form puts id and createdAt first and the other keys after them in received order.
    // The null deletedAt is left out, unlike in the JSON.
    EXPECT_EQ(assessment->toMap().keys(), (std::vector<std::string>{"id", "createdAt", "name", "rate", "count", "tags",
                                                                    "nested"}));
    const auto message = Message::fromJson(Json::parse(R"({"id":"m1","createdAt":"not a time","text":"hi"})"));
    EXPECT_EQ(message->toJson().dump(), R"({"id":"m1","createdAt":"not a time","text":"hi"})");
    EXPECT_EQ(message->toMap().find("createdAt")->asString(), "not a time");
}

TEST_F(NeighbourRecords, ReceivedRecordsWriteChangedIdAndTimesInPlace) {
    // Covers the three ways a field can differ from the received JSON: a changed id is rewritten
    // where it stood, a cleared createdAt loses its key, and a new updatedAt is added at the end.
    const auto policy = Policy::fromJson(Json::parse(R"({"id":"p1","createdAt":"2024-01-02T03:04:05Z","n":1})"));
    policy->id = "p2";
    policy->createdAt.reset();
    policy->updatedAt = DateTime::utc(2025, 6, 7);
    EXPECT_EQ(policy->toJson().dump(), R"({"id":"p2","n":1,"updatedAt":"2025-06-07T00:00:00.000Z"})");

    // An update overwrites the keys it brings and leaves the others alone, so the id stays p2 and
    // n keeps its place. deletedAt came in as text and keeps that text without milliseconds, while
    // updatedAt was set in code and is written with .000, after the received keys.
    policy->updateFromJson(Json::parse(R"({"n":2,"extra":"x","deletedAt":"2025-06-08T00:00:00Z"})"));
    EXPECT_EQ(policy->toJson().dump(),
              R"({"id":"p2","n":2,"extra":"x","deletedAt":"2025-06-08T00:00:00Z","updatedAt":"2025-06-07T00:00:00.000Z"})");

    // Built in code: the base keys only.
    EXPECT_EQ(Report("rep").toJson().dump(), R"({"id":"rep"})");
    // A record built without an id writes no id key at all, rather than an empty one.
    EXPECT_EQ(Property().toJson().dump(), R"({})");
}

TEST_F(NeighbourRecords, ReceivedRecordsEqualByIdAcrossKinds) {
    const auto assessment = Assessment::fromJson(Json::parse(R"({"id":"x","a":1})"));
    const auto report = Report::fromJson(Json::parse(R"({"id":"x","b":2})"));
    // The extra keys a and b differ and so do the classes, yet the records are equal because only
    // the id counts. A bare JSON object with the same id compares equal as well.
    EXPECT_TRUE(*assessment == *report);
    EXPECT_TRUE(*assessment == Json::parse(R"({"id":"x"})"));
}

TEST_F(NeighbourRecords, ReceivedRecordReaderErrors) {
    struct Case {
        const char* json;
        bool idRequired;  // fails only where "id" must be present
        bool format;      // FormatException rather than TypeError
    };
    // The first five rows must fail for every reader in the list below. The last two, with the id
    // missing or null, fail only for readers marked as requiring it, which here is Address alone.
    const Case cases[] = {
        {R"([1])", false, false},
        {R"("r1")", false, false},
        {R"({"id":7})", false, false},
        {R"({"id":"r1","updatedAt":3})", false, false},
        {R"({"id":"r1","updatedAt":"31/12/2024"})", false, true},
        {R"({"name":"no id"})", true, false},
        {R"({"id":null})", true, false},
    };
    const std::vector<std::pair<bool, std::function<void(const Json&)>>> readers = {
        {false, [](const Json& j) { Assessment::fromJson(j); }},
        {false, [](const Json& j) { Property::fromJson(j); }},
        {false, [](const Json& j) { Report::fromJson(j); }},
        {false, [](const Json& j) { Policy::fromJson(j); }},
        {true, [](const Json& j) { Address::fromJson(j); }},
    };
    for (const Case& c : cases) {
        for (const auto& [requiresId, read] : readers) {
            // This test has to come first: a row without an id is valid input for the readers that
            // do not need one. For Address the same row falls through to the TypeError branch,
            // since its format flag is false.
            if (c.idRequired && !requiresId) {
                EXPECT_NO_THROW(read(Json::parse(c.json))) << c.json;
            } else if (c.format) {
                expectFailure<FormatException>([&] { read(Json::parse(c.json)); }, "", c.json);
            } else {
                expectFailure<TypeError>([&] { read(Json::parse(c.json)); }, "", c.json);
            }
        }
    }
    // A message needs its id, but not well-formed times.
    for (const char* json : {R"({})", R"({"id":null})", R"({"id":1})", R"([])"}) {
        expectFailure<TypeError>([&] { Message::fromJson(Json::parse(json)); }, "", json);
    }
}

// ---- RemoteUiDocument

const char* const kEnvelope =
    R"({"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"c1","source":"src",)"
    R"("compiledBlob":"AAEC","compiledSHA256":"ab","bindings":["b"],"events":[],"widgets":["w1","w2"],)"
    R"("datasets":{"rows":[{"n":1.0}]}})";

TEST_F(NeighbourRecords, RemoteUiDocumentRoundTripAndEmptyParts) {
    // The envelope includes an empty events list and the double 1.0 inside datasets, so the round
    // trip also shows that neither is dropped or rewritten.
    const RemoteUiDocument document = RemoteUiDocument::fromJson(Json::parse(kEnvelope));
    EXPECT_EQ(document.toJson().dump(), kEnvelope);
    EXPECT_EQ(document.widgets, (std::vector<std::string>{"w1", "w2"}));

    // Missing and null lists both read as empty and are written as []. A missing datasets is
    // different: its key stays out of the output.
    Json bare = Json::parse(kEnvelope);
    bare.erase("datasets");
    bare.erase("bindings");
    bare["events"] = nullptr;
    EXPECT_EQ(RemoteUiDocument::fromJson(bare).toJson().dump(),
              R"({"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"c1",)"
              R"("source":"src","compiledBlob":"AAEC","compiledSHA256":"ab","bindings":[],"events":[],)"
              R"("widgets":["w1","w2"]})");
}

TEST_F(NeighbourRecords, TryParseRemoteUiDocumentNeverFails) {
    const RemoteUiDocument expected = RemoteUiDocument::fromJson(Json::parse(kEnvelope));
    // Returns the valid envelope with one key changed. A discarded value serves as the sign to
    // remove the key, because null has to remain available as a real value for the row "surface as
    // null".
    auto altered = [](const char* key, Json value) {
        Json json = Json::parse(kEnvelope);
        if (value.is_discarded()) {
            json.erase(key);
        } else {
            json[key] = std::move(value);
        }
        return json;
    };
    const Json missing(Json::value_t::discarded);
    struct Case {
        const char* label;
        Json value;
        bool gives;
    };
    // The later rows each change one key of a valid envelope, so a refusal can only come from that
    // key. The version must be an integer: 1.0 is refused although it is whole, and the largest
    // unsigned 64-bit value is refused because it exceeds the signed range. A list is not
    // unwrapped even when its only element is valid.
    const Case cases[] = {
        {"map", Json::parse(kEnvelope), true},
        {"text", Json(std::string(kEnvelope)), true},
        {"text with blanks", Json("  " + std::string(kEnvelope) + "\n"), true},
        {"null", Json(nullptr), false},
        {"blank text", Json(" \t\n "), false},
        {"empty text", Json(""), false},
        {"not JSON", Json("{version:"), false},
        {"JSON list text", Json("[1,2]"), false},
        {"number", Json(5), false},
        {"list", Json::array({Json::parse(kEnvelope)}), false},
        {"missing source", altered("source", missing), false},
        {"version as text", altered("version", "1"), false},
        {"version as double", altered("version", 1.0), false},
        {"version out of range", altered("version", std::numeric_limits<std::uint64_t>::max()), false},
        {"surface as null", altered("surface", nullptr), false},
        {"widget not text", altered("widgets", Json::array({1})), false},
        {"events not a list", altered("events", "e"), false},
        {"datasets not a map", altered("datasets", Json::array()), false},
    };
    for (const Case& c : cases) {
        // Declared outside the macro so that it can be inspected afterwards. If the call did
        // throw, it would stay empty and the next check would still run.
        std::optional<RemoteUiDocument> parsed;
        EXPECT_NO_THROW(parsed = tryParseRemoteUiDocument(c.value)) << c.label;
        EXPECT_EQ(parsed.has_value(), c.gives) << c.label;
        if (parsed) {
            // Whether the envelope arrived as an object, as text or as text with blanks around it,
            // the result must be the same document.
            EXPECT_EQ(*parsed, expected) << c.label;
        }
    }

    // A document that is already parsed comes back equal to itself. The AnyValue forms follow the
    // same rules as the JSON ones: a map or a text is read, while a number or an empty value gives
    // nullopt.
    EXPECT_EQ(tryParseRemoteUiDocument(expected), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue::fromJson(Json::parse(kEnvelope))), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue(std::string(kEnvelope))), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue(3)), std::nullopt);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue()), std::nullopt);
}

}  // namespace
