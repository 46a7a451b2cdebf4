/*
 * Checks how a stored-object record is read and written as JSON, and how it fetches its bytes and
 * signed addresses. The record tests need only the configuration. The call tests run against a
 * loopback backend on a virtual clock, where a download first asks the broker for a signed address
 * and then reads the bytes from it. Configuration, signed addresses, the file cache, the log
 * service and the provider container are process-wide, so the fixtures reset them around each
 * test. Request counts on the backend tell whether an answer came from memory, from a cache or
 * from the network.
 */
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"

#include "vondi_common/models/tests/supplied_client.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <optional>

#include <functional>
#include <stdexcept>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {


// Runs the read and turns its outcome into text, so that one comparison checks both the kind and
// the message of the exception. E is caught first and gives its bare message; another standard
// exception gets a "wrong kind: " prefix, and a read that succeeds gives "no failure", so neither
// can match an expected message by accident.
template <typename E>
std::string failure(const std::function<void()>& read) {
    try {
        read();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong kind: ") + e.what();
    }
    return "no failure";
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The configuration is reset on both sides of a test because one test here empties the configured
// buckets, which would otherwise reach the tests that follow.
class S3ObjectRecord : public ::testing::Test {
protected:
    void SetUp() override { Config::resetForTesting(); }
    void TearDown() override { Config::resetForTesting(); }
};

TEST_F(S3ObjectRecord, RoundTripKeepsWriterOrderAndTimesInUtc) {
    // Reading happens under a zone that is not UTC, to show that the local zone does not leak into
    // the times. The input 12:00 at +01:00 must come out as 11:00Z, and 10:00Z must stay 10:00Z.
    DateTime::setLocalTimeZoneForTesting("Europe/Berlin");
    const Json json = parse(R"({"pageIndex":2,"key":"a/b.pdf","id":"s1","bucket":"bkt",)"
                            R"("sourceFileId":"f0","totalPages":9,"size":1024,"fileHash":"h",)"
                            R"("contentType":"application/pdf","url":"https://x/y",)"
                            R"("updatedAt":"2024-03-01T12:00:00+01:00","createdAt":"2024-03-01T10:00:00Z"})");
    const S3Object object = S3Object::fromJson(json);
    // The override is process-wide too, and the fixture does not undo it, so it is lifted here,
    // before the first expectation.
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
    EXPECT_EQ(object.toJson().dump(),
              R"({"id":"s1","bucket":"bkt","key":"a/b.pdf","url":"https://x/y","contentType":"application/pdf",)"
              R"("fileHash":"h","size":1024,"totalPages":9,"sourceFileId":"f0","pageIndex":2,)"
              R"("createdAt":"2024-03-01T10:00:00.000Z","updatedAt":"2024-03-01T11:00:00.000Z"})");
    // A null size is treated like an absent one: writing the object back leaves the key out
    // instead of writing null.
    EXPECT_EQ(S3Object::fromJson(parse(R"({"id":"s1","bucket":"b","key":"k","size":null})")).toJson().dump(),
              R"({"id":"s1","bucket":"b","key":"k"})");
}

TEST_F(S3ObjectRecord, MapHoldsTheAlwaysPresentKeysAsNull) {
    const S3Object sparse = S3Object::fromJson(parse(R"({"id":"s1","bucket":"b","key":"k"})"));
    const AnyMap map = sparse.toMap();
    // The map differs from the JSON form. Url, contentType, fileHash and size appear only when
    // set, while the last six keys are present even when null, so a sparse record has 3 + 6 = 9
    // keys and the full one below has 13.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "bucket", "key", "totalPages", "sourceFileId", "pageIndex",
                                                    "createdAt", "updatedAt", "deletedAt"}));
    EXPECT_TRUE(map.find("pageIndex")->isNull());
    // The index operator also answers for a key the map leaves out, and gives null for it.
    EXPECT_TRUE(sparse["url"].isNull());

    const S3Object full = S3Object::fromJson(
        parse(R"({"id":"s1","bucket":"b","key":"k","url":"u","contentType":"c","fileHash":"h","size":3,)"
              R"("totalPages":1,"createdAt":"2024-03-01T10:00:00Z"})"));
    EXPECT_EQ(full.toMap().keys(),
              (std::vector<std::string>{"id", "bucket", "key", "url", "contentType", "fileHash", "size", "totalPages",
                                        "sourceFileId", "pageIndex", "createdAt", "updatedAt", "deletedAt"}));
    // Values keep their own types in the map; the creation time stays a time and is not turned
    // into text.
    EXPECT_TRUE(full["size"].isInt());
    EXPECT_TRUE(full["createdAt"].isDateTime());
}

TEST_F(S3ObjectRecord, ReaderFailuresComeInOrder) {
    const std::string bucket = Config::bucket();
    // The last case below quotes the configured bucket. It must not be empty, or that case could
    // not show that an empty bucket in the record fails even though a configured one exists.
    ASSERT_FALSE(bucket.empty());
    struct Case {
        const char* json;
        std::string message;
    };
    // Most inputs have several faults at once, and the message tells which check came first. For
    // {"id":5,"bucket":""} the id has the wrong type and the bucket is empty, yet the missing key
    // is reported, so a wrong type is noticed only after the presence checks.
    const Case cases[] = {
        {"null", "S3Object JSON cannot be null"},
        // The id is looked at before the key and the bucket, presence before type.
        {R"({"bucket":""})", R"(S3Object id cannot be null. Received JSON: {"bucket":""})"},
        {R"({"id":null,"key":null})", R"(S3Object id cannot be null. Received JSON: {"id":null,"key":null})"},
        {R"({"id":5,"bucket":""})", R"(S3Object key cannot be null. Received JSON: {"id":5,"bucket":""})"},
        {R"({"id":5,"key":7,"bucket":""})",
         "S3Object bucket cannot be null or empty. Database bucket: , Config.bucket: " + bucket +
             R"(. Received JSON: {"id":5,"key":7,"bucket":""})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure<ArgumentError>([&] { S3Object::fromJson(parse(c.json)); }), c.message) << c.json;
    }
    // Here nothing required is missing, so the type decides. Numbers are not rounded and texts are
    // not converted: 1.5 is no size and "2" is no page index. The first input fails because the
    // top level is not an object.
    for (const char* json : {R"([])", R"({"id":5,"key":"k"})", R"({"id":"s1","key":7})",
                             R"({"id":"s1","key":"k","bucket":7})", R"({"id":"s1","key":"k","size":1.5})",
                             R"({"id":"s1","key":"k","pageIndex":"2"})", R"({"id":"s1","key":"k","url":false})",
                             R"({"id":"s1","key":"k","createdAt":12})"}) {
        EXPECT_THROW(S3Object::fromJson(parse(json)), TypeError) << json;
    }
    // A time that is text but cannot be parsed is a format failure, unlike the number 12 above,
    // which is a type failure.
    EXPECT_THROW(S3Object::fromJson(parse(R"({"id":"s1","key":"k","updatedAt":"yesterday"})")), FormatException);
}

TEST_F(S3ObjectRecord, QuotedJsonCarriesNoLinks) {
    // The key is left out to force the failure that quotes the whole JSON. Signed addresses grant
    // access by themselves, so neither the host nor the signature may reach a message that can end
    // up in a log.
    const std::string message = failure<ArgumentError>([] {
        S3Object::fromJson(parse(R"({"id":"s1","url":"https://store.example/k?X-Amz-Signature=abc"})"));
    });
    EXPECT_EQ(message.rfind("S3Object key cannot be null. Received JSON: ", 0), 0u) << message;
    EXPECT_EQ(message.find("X-Amz-Signature"), std::string::npos) << message;
    EXPECT_EQ(message.find("store.example"), std::string::npos) << message;
}

TEST_F(S3ObjectRecord, MissingBucketTakesTheConfiguredOne) {
    for (const char* json : {R"({"id":"s1","key":"k"})", R"({"id":"s1","key":"k","bucket":null})"}) {
        S3Object object = S3Object::fromJson(parse(json));
        EXPECT_EQ(object.bucket, Config::bucket()) << json;
        // The scope ids live only in memory: they are set here to show that writing the object
        // leaves them out, so a record read back from its own JSON has lost them.
        object.assessmentFileId = "file-1";
        object.reportId = "report-1";
        EXPECT_EQ(object.toJson().dump(), R"({"id":"s1","bucket":")" + Config::bucket() + R"(","key":"k"})");
    }

    DeploymentSettings settings = Config::deploymentSettings();
    // Both buckets are emptied, so the fallback has nothing to offer whichever of them the
    // configuration picks. The message then says "null" for the absent bucket, where an empty text
    // in the record leaves the place blank.
    settings.testBucket.clear();
    settings.prodBucket.clear();
    Config::setDeploymentSettings(settings);
    EXPECT_EQ(failure<ArgumentError>([] { S3Object::fromJson(parse(R"({"id":"s1","key":"k"})")); }),
              R"(S3Object bucket cannot be null or empty. Database bucket: null, Config.bucket: . )"
              R"(Received JSON: {"id":"s1","key":"k"})");
}

TEST_F(S3ObjectRecord, AMovedFromObjectStaysUsable) {
    S3Object source("s1", "b", "k");
    const S3Object target = std::move(source);
    EXPECT_EQ(target.cachedBytes(), std::nullopt);
    // The source is read after the move on purpose. A moved-from record must still answer as an
    // idle one, with no bytes and no running download, instead of failing.
    EXPECT_EQ(source.cachedBytes(), std::nullopt);
    EXPECT_FALSE(source.isDownloading());
}

// ---- Server calls and bytes against a loopback backend

class S3ObjectCalls : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    // Holds the log service that was in place before the test, so that TearDown can put it back.
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // The backend's address goes into the settings before the client is created and before any
        // request is made, so calls go to the loopback server.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        registerClient();
    }
    void TearDown() override {
        // Work still queued runs first, while the log, the caches and the container are in place.
        // If they were taken away earlier, a late callback would meet a half-removed environment
        // or leave its traces for the next test.
        testing_support::pumpUntilIdle();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        FileCacheService::resetForTesting();
        signedUrlCache().clear();
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    void registerClient() {
        // The same provider serves both constructor arguments, and its future is already complete,
        // so obtaining a token adds no waiting to a test.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        auto client = std::make_shared<HttpClientWrapper>(token, token);
        supplied.emplace(client);
    }

    // The broker hands out a loopback address per key; the bytes live under /blob/<key>.
    void brokerSignsUrls() {
        // The reply is built per request from the key in the body, so key "k1" gets the base
        // address followed by "/blob/k1". A test then registers that path itself and decides how
        // the bytes arrive.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            const std::string key = body.value("key", "");
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
        });
    }

    // An object outside the configured bucket, so its bytes always go through the broker.
    static S3Object object(const std::string& key = "k1") {
        S3Object object("s1", "other-bucket", key);
        object.assessmentFileId = "file-1";
        object.fileHash = "abc123";
        // The size matches the six bytes of "abcdef" that the tests serve. Progress reports are
        // expected to carry it as the total, for example 3 of 6 after the first half.
        object.size = 6;
        return object;
    }

    std::vector<Json> recordsStartingWith(const std::string& prefix) const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. A record without a message counts as an empty text and is left out.
            if (record.value("message", "").rfind(prefix, 0) == 0) out.push_back(record);
        }
        return out;
    }
    // Optional, so that it can be built after the settings are in place and dropped by the test
    // that runs without a client.
    std::optional<SuppliedClient> supplied;
};

TEST_F(S3ObjectCalls, CreatePostsTheBodyAndReadsTheReply) {
    // The replies are used in order: the first create gets a record, the second an array. A
    // success status is not enough, because the second reply must fail as a type error.
    backend.onSequence("POST", "/go-api/s3-objects",
                       {Reply::json(201, parse(R"({"id":"s9","bucket":"b","key":"content/sha256/abc","size":3})")),
                        Reply::json(200, Json::array())});
    Json body = parse(R"({"bucket":"b","key":"content/sha256/abc","contentType":"text/plain","size":3,)"
                      R"("fileHash":"abc"})");
    const S3Object created = runUntilComplete(S3Object::create(body));
    EXPECT_EQ(created.id, "s9");
    EXPECT_EQ(created.size, 3);
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests().front().method, "POST");
    EXPECT_EQ(Json::parse(backend.requests().front().body), body);
    EXPECT_EQ(backend.requests().front().header("Authorization"), "Bearer token-1");

    EXPECT_THROW(runUntilComplete(S3Object::create(body)), TypeError);
}

TEST_F(S3ObjectCalls, GetByHashGivesTheRecordOrNoneAfterOneRequest) {
    backend.on("GET", "/go-api/s3-objects/by-hash/abc",
               Reply::json(200, parse(R"({"id":"s1","bucket":"b","key":"content/sha256/abc"})")));
    backend.on("GET", "/go-api/s3-objects/by-hash/missing", Reply::json(404, Json{{"message", "not found"}}));
    backend.on("GET", "/go-api/s3-objects/by-hash/broken", Reply::json(503, Json::object()));

    const std::optional<S3Object> found = runUntilComplete(S3Object::getByHash("abc"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, "content/sha256/abc");

    // A 404 is an answer and not a failure: it gives no record, without an exception and after a
    // single request.
    EXPECT_EQ(runUntilComplete(S3Object::getByHash("missing")), std::nullopt);
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/by-hash/missing").size(), 1u);

    // A server error is not retried either: one attempt, then the failure.
    EXPECT_THROW(runUntilComplete(S3Object::getByHash("broken")), ServerError);
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/by-hash/broken").size(), 1u);

    // The hash is one path segment however it is written.
    EXPECT_EQ(runUntilComplete(S3Object::getByHash("a/b?c")), std::nullopt);
    EXPECT_EQ(backend.requests().back().path, "/go-api/s3-objects/by-hash/a%2Fb%3Fc");
}

TEST_F(S3ObjectCalls, WithoutTheGlobalContainerNothingIsSent) {
    engine::initializeGlobalProviderContainer(nullptr);
    supplied.reset();
    // The call stands outside the try block on purpose. It must return a future even without a
    // container, and the failure must show only when that future is run.
    auto lookup = S3Object::getByHash("abc");
    try {
        runUntilComplete(lookup);
        ADD_FAILURE() << "succeeded without a container";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(),
                     "Global provider container not initialized. Call initializeGlobalProviderContainer() first.");
    }
    Json body = Json::object();
    EXPECT_THROW(runUntilComplete(S3Object::create(body)), std::logic_error);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(S3ObjectCalls, ConcurrentCallersShareOneDownloadAndItsProgress) {
    brokerSignsUrls();
    // The stream opens empty and stays open, so the test decides when bytes arrive and can look at
    // the download while it is half done.
    backend.on("GET", "/blob/k1", Reply::eventStream({}, false));
    const S3Object first = object();
    // Copies of one read object share its download.
    const S3Object second = first;

    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> heardFirst, heardSecond;
    auto a = first.getBinary([&](std::int64_t received, std::optional<std::int64_t> total) {
        heardFirst.emplace_back(received, total);
    });
    // Pieces can be pushed only once the request has reached the backend. The second wait, for the
    // first report, makes sure there is progress for the late caller to hear.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.streams().size() == 1; }));
    backend.streams()[0]->push("abc");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !heardFirst.empty(); }));
    EXPECT_TRUE(second.isDownloading());

    auto b = second.getBinary([&](std::int64_t received, std::optional<std::int64_t> total) {
        heardSecond.emplace_back(received, total);
    });
    // The late listener hears the progress reached so far at once.
    ASSERT_EQ(heardSecond.size(), 1u);
    EXPECT_EQ(heardSecond[0], (std::pair<std::int64_t, std::optional<std::int64_t>>(3, 6)));

    backend.streams()[0]->push("def");
    backend.streams()[0]->close();
    EXPECT_EQ(text(runUntilComplete(a)), "abcdef");
    EXPECT_EQ(text(runUntilComplete(b)), "abcdef");
    // Two callers, one request for the bytes: the second call joined the running download through
    // the state that copies share.
    EXPECT_EQ(backend.requestsTo("/blob/k1").size(), 1u);
    EXPECT_EQ(heardFirst.front(), heardSecond.front());
    EXPECT_EQ(heardFirst.back(), (std::pair<std::int64_t, std::optional<std::int64_t>>(6, 6)));
    EXPECT_EQ(heardSecond.back(), heardFirst.back());

    // The scope travelled with the request for the signed address.
    const auto signing = backend.requestsTo("/go-api/s3-objects/download-url");
    ASSERT_EQ(signing.size(), 1u);
    EXPECT_EQ(Json::parse(signing[0].body).value("assessmentFileId", ""), "file-1");

    // Loaded: the next call answers at once with one report of the full length.
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> later;
    auto c = first.getBinary([&](std::int64_t r, std::optional<std::int64_t> t) { later.emplace_back(r, t); });
    // The future is complete before the loop runs again, so bytes already held are handed out
    // without any event. The request count stays at one.
    EXPECT_TRUE(c.isDone());
    EXPECT_EQ(text(c.value()), "abcdef");
    EXPECT_EQ(later, (std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>{{6, 6}}));
    EXPECT_EQ(text(*second.cachedBytes()), "abcdef");
    EXPECT_EQ(backend.requestsTo("/blob/k1").size(), 1u);

    // An object read afresh starts idle.
    EXPECT_EQ(S3Object::fromJson(first.toJson()).cachedBytes(), std::nullopt);
}

TEST_F(S3ObjectCalls, ADownloadOutlivesTheRecordThatStartedIt) {
    brokerSignsUrls();
    backend.on("GET", "/blob/k1", Reply::eventStream({}, false));
    std::vector<std::int64_t> heard;
    // The record exists only inside this lambda and is gone before the first byte arrives. The
    // running download must therefore keep what it needs itself. The listener refers to a vector
    // outside the lambda, which lives until the end of the test.
    engine::Future<Bytes> pending = [&] {
        const S3Object stored = object();
        return stored.getBinary([&](std::int64_t received, std::optional<std::int64_t>) { heard.push_back(received); });
    }();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.streams().size() == 1; }));
    backend.streams()[0]->push("abc");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !heard.empty(); }));
    backend.streams()[0]->push("def");
    backend.streams()[0]->close();
    EXPECT_EQ(text(runUntilComplete(pending)), "abcdef");
    EXPECT_EQ(heard.front(), 3);
    EXPECT_EQ(heard.back(), 6);
}

TEST_F(S3ObjectCalls, FailedDownloadIsLoggedOnceAndTheNextCallTriesAgain) {
    brokerSignsUrls();
    // The first request for the bytes fails and the second succeeds, so a failure that was
    // remembered would show in the last read.
    backend.onSequence("GET", "/blob/k1",
                       {Reply::text(500, "boom"),
                        Reply::text(200, "abcdef", "application/octet-stream")});
    const S3Object stored = object();
    auto a = stored.getBinary();
    // The second call comes before the loop has run, so it joins the first download. Both must end
    // with the same error, and the log must hold one record for the download, not one per caller.
    auto b = stored.getBinary();
    std::string errorA, errorB;
    try {
        runUntilComplete(a);
    } catch (const std::exception& e) {
        errorA = e.what();
    }
    try {
        runUntilComplete(b);
    } catch (const std::exception& e) {
        errorB = e.what();
    }
    EXPECT_FALSE(errorA.empty());
    EXPECT_EQ(errorA, errorB);
    EXPECT_FALSE(stored.isDownloading());

    const auto failures = recordsStartingWith("[S3Object] download failed: ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].value("level", ""), "error");
    EXPECT_EQ(failures[0].value("s3ObjectId", ""), "s1");
    EXPECT_EQ(failures[0].value("bucket", ""), "other-bucket");
    EXPECT_TRUE(failures[0].contains("key"));
    EXPECT_EQ(failures[0].value("fileHash", ""), "abc123");

    // The failed attempt left nothing behind: a new call starts a new download, which makes two
    // requests in all.
    EXPECT_EQ(text(runUntilComplete(stored.getBinary())), "abcdef");
    EXPECT_EQ(backend.requestsTo("/blob/k1").size(), 2u);
}

TEST_F(S3ObjectCalls, AFailingListenerDoesNotStopTheOthers) {
    brokerSignsUrls();
    backend.on("GET", "/blob/k1", Reply::eventStream({}, false));
    const S3Object stored = object();
    int thrown = 0;
    std::vector<std::int64_t> heard;
    // The failing listener is registered before the working one. If its exception ended the round
    // of reports, the second listener would hear nothing.
    auto a = stored.getBinary([&](std::int64_t, std::optional<std::int64_t>) {
        ++thrown;
        throw std::runtime_error("listener broke");
    });
    auto b = stored.getBinary([&](std::int64_t received, std::optional<std::int64_t>) { heard.push_back(received); });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.streams().size() == 1; }));
    backend.streams()[0]->push("abc");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !heard.empty(); }));
    backend.streams()[0]->push("def");
    backend.streams()[0]->close();
    EXPECT_EQ(text(runUntilComplete(a)), "abcdef");
    EXPECT_EQ(text(runUntilComplete(b)), "abcdef");
    EXPECT_EQ(heard.front(), 3);
    EXPECT_EQ(heard.back(), 6);
    // The listener throws at least once for each of the two pieces, so it stays registered after
    // its first failure. Its own caller still gets the bytes, and no download failure is logged.
    EXPECT_GE(thrown, 2);
    // Repeats of one warning are folded by the log, so at least one record.
    EXPECT_FALSE(recordsStartingWith("[S3Object] download progress listener failed: ").empty());
    EXPECT_TRUE(recordsStartingWith("[S3Object] download failed").empty());
}

TEST_F(S3ObjectCalls, EmptyDownloadIsReturnedButNotHeld) {
    brokerSignsUrls();
    backend.on("GET", "/blob/k1", Reply::text(200, "", "application/octet-stream"));
    const S3Object stored = object();
    EXPECT_TRUE(runUntilComplete(stored.getBinary()).empty());
    // Empty bytes do not count as loaded, so nothing is kept and the second call goes to the
    // backend again, giving two requests.
    EXPECT_EQ(stored.cachedBytes(), std::nullopt);
    EXPECT_TRUE(runUntilComplete(stored.getBinary()).empty());
    EXPECT_EQ(backend.requestsTo("/blob/k1").size(), 2u);
}

TEST_F(S3ObjectCalls, FileCacheServesARecordReadAfresh) {
    // GLib replaces the six X characters with a unique suffix and returns a string that the caller
    // must release with g_free.
    gchar* directory = g_dir_make_tmp("s3-object-test-XXXXXX", nullptr);
    ASSERT_NE(directory, nullptr);
    runUntilComplete(FileCacheService::init(std::string(directory)));
    ASSERT_TRUE(FileCacheService::isOpen());
    brokerSignsUrls();
    backend.on("GET", "/blob/k1", Reply::text(200, "abcdef", "application/octet-stream"));

    EXPECT_EQ(text(runUntilComplete(object().getBinary())), "abcdef");
    // The bytes may be returned before the file is written. Without this wait the second read
    // could come too early, miss the cache and make another request.
    ASSERT_TRUE(testing_support::pumpUntil([] { return FileCacheService::count() == 1; }));

    std::vector<std::int64_t> heard;
    // Going through JSON gives a record with no bytes in memory, so only the file can answer
    // without a request. Its listener hears one report of the full length, 6, instead of piecewise
    // progress.
    const S3Object again = S3Object::fromJson(object().toJson());
    EXPECT_EQ(text(runUntilComplete(again.getBinary([&](std::int64_t r, auto) { heard.push_back(r); }))), "abcdef");
    EXPECT_EQ(heard, std::vector<std::int64_t>{6});
    EXPECT_EQ(backend.requestsTo("/blob/k1").size(), 1u);

    // The cache is closed before its directory is removed, so that it is not left open on deleted
    // files.
    FileCacheService::resetForTesting();
    gchar* command = g_strdup_printf("rm -rf '%s'", directory);
    EXPECT_EQ(system(command), 0);
    g_free(command);
    g_free(directory);
}

TEST_F(S3ObjectCalls, PreviewAddressUsesTheScopeAndCanBeDropped) {
    brokerSignsUrls();
    S3Object stored = object();
    stored.assessmentImageId = "image-1";
    stored.reportId = "report-1";

    const SignedReadUrl url = runUntilComplete(stored.previewUrl());
    EXPECT_EQ(url.url, backend.baseUrl() + "/blob/k1");
    // The same scope and options are asked for twice, and the signing count stays at one, so the
    // second address comes from the cache.
    runUntilComplete(stored.previewUrl());
    auto signing = backend.requestsTo("/go-api/s3-objects/download-url");
    ASSERT_EQ(signing.size(), 1u);
    const Json body = Json::parse(signing[0].body);
    EXPECT_EQ(body.value("assessmentFileId", ""), "file-1");
    EXPECT_EQ(body.value("assessmentImageId", ""), "image-1");
    EXPECT_EQ(body.value("reportId", ""), "report-1");
    EXPECT_EQ(body.value("disposition", ""), "inline");

    // Given scope ids win over the object's own.
    S3PreviewUrlOptions options;
    // A different scope, disposition and file name need an address of their own, so the earlier
    // one is not reused and the count rises to two.
    options.assessmentFileId = "file-2";
    options.disposition = "attachment";
    options.filename = "plan.pdf";
    runUntilComplete(stored.previewUrl(options));
    signing = backend.requestsTo("/go-api/s3-objects/download-url");
    ASSERT_EQ(signing.size(), 2u);
    EXPECT_EQ(Json::parse(signing[1].body).value("assessmentFileId", ""), "file-2");
    EXPECT_EQ(Json::parse(signing[1].body).value("filename", ""), "plan.pdf");

    // Drops the address kept for the object's own file id. The next call with the first options
    // must sign again; had the entry survived, the count would have stayed at two.
    stored.invalidatePreviewUrl("file-1");
    runUntilComplete(stored.previewUrl());
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/download-url").size(), 3u);
}

}  // namespace
