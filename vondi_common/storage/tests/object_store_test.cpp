/*
 * Runs the object store router against a fake HTTP backend and an in-memory storage client, and
 * checks which of the two a read, preview, upload or prefetch ends up at. Brokered calls use the
 * HTTP client from the global provider container, and most signed URLs that are fetched point back
 * at the same backend, so its request list shows both steps in order. Legacy calls appear in the
 * storage client's call list. Config, storage client, log service, container and URL cache are
 * process-wide, so the fixture sets them up before a test and resets them afterwards.
 */
#include "vondi_common/storage/object_store.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/jwt_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// SetUp stores this name as both the production and the test bucket, so it is the legacy bucket
// whichever environment is active.
constexpr const char* kLegacyBucket = "legacy-files";
// Uploads below pass this one hash with differing bytes. What the tests check is that it appears
// unchanged in keys, paths and request bodies.
constexpr const char* kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The storage client the legacy store talks to, in memory.
class FakeStorageClient : public StorageClient {
public:
    // One record shape serves all three operations. An upload leaves bucket empty because
    // uploadData takes none, and expiresIn stays zero except for a presign.
    struct Call {
        std::string operation;
        std::string path;
        std::optional<StorageBucket> bucket;
        std::string contentType;
        engine::Duration expiresIn{0};
    };

    // Keyed by path alone, so a read in the wrong bucket would still find its object. The bucket
    // can be checked only through the recorded calls.
    std::map<std::string, Bytes> objects;
    std::vector<Call> calls;

    engine::Future<void> uploadData(std::string path, Bytes bytes, std::string contentType) override {
        calls.push_back({"upload", path, std::nullopt, contentType});
        objects[path] = std::move(bytes);
        return engine::makeReadyFuture();
    }
    engine::Future<Bytes> downloadData(std::string path, std::optional<StorageBucket> bucket) override {
        // Recorded before the lookup, so a read of a missing object counts as a call too.
        calls.push_back({"download", path, bucket, ""});
        auto it = objects.find(path);
        // A missing object comes back as a failed future, not as an exception thrown from the call
        // itself.
        if (it == objects.end()) return engine::makeErrorFuture<Bytes>(std::runtime_error("NoSuchKey"));
        return engine::makeReadyFuture(it->second);
    }
    engine::Future<std::string> presignedGetUrl(std::string path, std::optional<StorageBucket> bucket,
                                                engine::Duration expiresIn) override {
        // Signing does not look at the stored objects, so previews work for keys that were never
        // put there.
        calls.push_back({"presign", path, bucket, "", expiresIn});
        return engine::makeReadyFuture("https://legacy.storage.test/" + path + "?X-Amz-Signature=legacy");
    }
};

std::string makeToken() {
    // JWT counts exp in seconds. It lies 365 days past the base value: 1767225600 + 31536000 =
    // 1798761600.
    Json payload{{"sub", "user-1"}, {"exp", 1767225600 + 365 * 86400}};
    return testing_support::unsignedJwt(payload);
}

// Members are built from top to bottom and destroyed in reverse, so the virtual clock is in place
// before the backend exists and outlasts it.
class ObjectStoreTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::string token = makeToken();
    std::shared_ptr<FakeStorageClient> storage = std::make_shared<FakeStorageClient>();
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    std::unique_ptr<ObjectStoreRouter> router;
    std::map<std::string, Reply> scripted_;

    void SetUp() override {
        Config::resetForTesting();
        // A copy is taken, changed and stored again as a whole, so the settings not named here
        // keep their values. The reset above makes sure an earlier test's changes are not among
        // them.
        auto settings = Config::deploymentSettings();
        // Both environments point at the fake backend, so it does not matter which one the code
        // under test selects.
        settings.prodRestUrl = backend.baseUrl();
        settings.testRestUrl = backend.baseUrl();
        settings.prodBucket = kLegacyBucket;
        settings.testBucket = kLegacyBucket;
        Config::setDeploymentSettings(settings);
        StorageClient::setInstance(storage);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // A URL cached by an earlier test would save a broker call here and upset the request
        // counts.
        signedUrlCache().clear();
        // The legacy store comes first and the brokered store second. The legacy one is a shared
        // instance, while the brokered one is new for each test.
        router = std::make_unique<ObjectStoreRouter>(CloudObjectStore::shared(),
                                                     std::make_shared<BrokeredObjectStore>());
        registerClient();
    }
    void TearDown() override {
        router.reset();
        signedUrlCache().clear();
        // Dropping the container matters because its client holds callbacks that capture this
        // fixture and must not be called once the fixture is gone.
        engine::initializeGlobalProviderContainer(nullptr);
        StorageClient::setInstance(nullptr);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
    }

    void registerClient() {
        // Both callbacks capture the fixture and read the token at the time of the call, so the
        // client may be used only while the fixture lives.
        auto client = std::make_shared<HttpClientWrapper>(
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token)); },
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token)); });
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(client));
        engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
    }

    // The broker hands out signed URLs on the fake backend itself; the plain
    // client must still send them without credentials.
    void serveSignedDownloads(const std::string& content = "object-bytes") {
        // Registered directly because the URL depends on the key in the request. Since the first
        // matching route wins and scripted_ knows nothing of this one, a later script() call for
        // the same path would have no effect.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/signed/" + body.value("key", "") +
                                                     "?X-Amz-Signature=s3cr3t"},
                                         {"expiresIn", 3600}});
        });
        script("GET", "/signed/*", Reply::text(200, content, "application/octet-stream"));
    }

    // Routes match first-come, so a route scripted again answers with its newest reply.
    void script(const std::string& method, const std::string& path, Reply reply) {
        const std::string name = method + " " + path;
        // Must be worked out before the insert. Afterwards the name would always be found and the
        // route would never be registered with the backend.
        const bool known = scripted_.count(name) != 0;
        scripted_.insert_or_assign(name, std::move(reply));
        // The name is captured by value, since the handler outlives this call. It looks up the
        // current reply for each request, which is what lets a later script() change the answer.
        if (!known) backend.on(method, path, [this, name](const LoggedRequest&) { return scripted_.at(name); });
    }

    // Flattens the calls to text such as "download k1", so that operation, path and order are
    // compared in one go. Bucket and expiry are left out.
    std::vector<std::string> storageOperations() const {
        std::vector<std::string> out;
        for (const auto& call : storage->calls) out.push_back(call.operation + " " + call.path);
        return out;
    }

    bool logged(const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) return true;
        }
        return false;
    }
};

// The bucket name is trimmed before it is compared, and a blank name counts as the legacy bucket.
TEST_F(ObjectStoreTest, ContentAddressingAndTheLegacyBucketTest) {
    EXPECT_EQ(contentAddressedKeyFor(kHash), std::string("content/sha256/") + kHash);
    EXPECT_TRUE(ObjectStoreRouter::isLegacyBucket(kLegacyBucket));
    EXPECT_TRUE(ObjectStoreRouter::isLegacyBucket(" legacy-files\t"));
    EXPECT_TRUE(ObjectStoreRouter::isLegacyBucket(""));
    EXPECT_TRUE(ObjectStoreRouter::isLegacyBucket("  "));
    EXPECT_FALSE(ObjectStoreRouter::isLegacyBucket("other-bucket"));
}

// A read stays on the legacy store only if the bucket is the legacy one or blank and the read
// carries no scope. A file id or a report id alone is enough to send it to the broker.
TEST_F(ObjectStoreTest, RouterChoosesTheStoreByBucketAndScope) {
    serveSignedDownloads("brokered");
    storage->objects["photos/p1.jpg"] = bytesOf("legacy");
    struct Case {
        std::string bucket;
        std::optional<std::string> fileId;
        std::optional<std::string> reportId;
        // Both stores hold an object under the same key but with different text, so the bytes that
        // come back tell which store answered.
        std::string expected;
    };
    const Case cases[] = {
        {kLegacyBucket, std::nullopt, std::nullopt, "legacy"},
        {"  ", std::nullopt, std::nullopt, "legacy"},
        {kLegacyBucket, std::string("f1"), std::nullopt, "brokered"},
        {kLegacyBucket, std::nullopt, std::string("r1"), "brokered"},
        {"other-bucket", std::nullopt, std::nullopt, "brokered"},
    };
    for (const Case& c : cases) {
        // With an empty cache a brokered read costs exactly two requests, the broker's POST and
        // the signed GET. A legacy read costs none.
        signedUrlCache().clear();
        const std::size_t before = backend.requests().size();
        Bytes bytes = runUntilComplete(router->getScopedBytes(c.bucket, "photos/p1.jpg", c.fileId, std::nullopt,
                                                              c.reportId));
        EXPECT_EQ(textOf(bytes), c.expected) << "bucket '" << c.bucket << "'";
        EXPECT_EQ(backend.requests().size() - before, c.expected == "legacy" ? 0u : 2u);
    }
    // An unscoped read of the configured bucket goes to the default bucket.
    ASSERT_FALSE(storage->calls.empty());
    // The first case named the configured bucket explicitly, yet the client was given no bucket.
    EXPECT_EQ(storage->calls.front().bucket, std::nullopt);
}

// The broker has to know who asks and for what, while the signed URL carries its own permission.
// The token therefore goes to the first request and must be absent from the second.
TEST_F(ObjectStoreTest, BrokeredDownloadSendsScopeToTheBrokerAndNoCredentialsToStorage) {
    serveSignedDownloads();
    Bytes bytes = runUntilComplete(router->getScopedBytes("other-bucket", "docs/a b.pdf", std::string("f1"),
                                                          std::string("i1"), std::string("r1")));
    EXPECT_EQ(textOf(bytes), "object-bytes");

    ASSERT_EQ(backend.requests().size(), 2u);
    const LoggedRequest& broker = backend.requests()[0];
    EXPECT_EQ(broker.path, "/go-api/s3-objects/download-url");
    // Compared as text, so the order of the fields counts as well. The disposition is sent as
    // "inline" although the caller gave none.
    EXPECT_EQ(broker.body, R"({"bucket":"other-bucket","key":"docs/a b.pdf","disposition":"inline",)"
                           R"("assessmentFileId":"f1","assessmentImageId":"i1","reportId":"r1"})");
    EXPECT_EQ(broker.header("Authorization"), "Bearer " + token);

    const LoggedRequest& signedGet = backend.requests()[1];
    EXPECT_EQ(signedGet.method, "GET");
    EXPECT_FALSE(signedGet.headers.has("Authorization"));
    EXPECT_FALSE(signedGet.headers.has("Cookie"));

    // A second read of the same object and scope reuses the cached URL.
    runUntilComplete(router->getScopedBytes("other-bucket", "docs/a b.pdf", std::string("f1"), std::string("i1"),
                                            std::string("r1")));
    // Still one broker call after two reads, because bucket, key and all three ids are the same.
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/download-url").size(), 1u);
}

// A broker's 404 is taken to mean that there is no broker for the object. The legacy store can
// stand in for its own bucket, but for another bucket the caller has to see the error.
TEST_F(ObjectStoreTest, NotFoundFromTheBrokerFallsBackOnlyForTheLegacyBucket) {
    storage->objects["k1"] = bytesOf("legacy");
    script("POST", "/go-api/s3-objects/download-url", Reply::json(404, Json{{"error", "no broker"}}));

    // The file id is needed here: without a scope this read would go straight to the legacy store
    // and never meet the 404.
    EXPECT_EQ(textOf(runUntilComplete(router->getScopedBytes(kLegacyBucket, "k1", std::string("f1")))), "legacy");

    try {
        runUntilComplete(router->getScopedBytes("other-bucket", "k1", std::string("f1")));
        FAIL() << "expected the 404 to reach the caller";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "HTTP_404");
    }
    // The single download belongs to the first read, so the failed read of the other bucket did
    // not touch the legacy store.
    EXPECT_EQ(storageOperations(), (std::vector<std::string>{"download k1"}));

    // Previews follow the same rule.
    PreviewUrlOptions scoped;
    scoped.assessmentImageId = "i1";
    EXPECT_EQ(runUntilComplete(router->previewUrl(kLegacyBucket, "k1", scoped)).url,
              "https://legacy.storage.test/k1?X-Amz-Signature=legacy");
    EXPECT_THROW(runUntilComplete(router->previewUrl("other-bucket", "k1", scoped)), ApiError);
}

// The fallback covers the broker's answer and not the download after it. Once a signed URL has
// been issued, a refusal by the storage is final.
TEST_F(ObjectStoreTest, AFailedSignedGetIsNotRetriedOnTheLegacyStore) {
    // The object exists in the legacy store on purpose: a wrong fallback would succeed and run
    // into the FAIL below.
    storage->objects["k1"] = bytesOf("legacy");
    script("POST", "/go-api/s3-objects/download-url",
               Reply::json(200, Json{{"url", backend.baseUrl() + "/signed/k1"}, {"expiresIn", 3600}}));
    script("GET", "/signed/*", Reply::text(403, "AccessDenied"));
    try {
        runUntilComplete(router->getScopedBytes(kLegacyBucket, "k1", std::string("f1")));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& error) {
        // The message names the object by bucket and key and gives the status, but not the signed
        // URL.
        EXPECT_STREQ(error.what(), "Failed to download s3://legacy-files/k1: HTTP 403");
    }
    EXPECT_TRUE(storage->calls.empty());
}

TEST_F(ObjectStoreTest, SignedUrlsOfOtherSchemesAreRefused) {
    script("POST", "/go-api/s3-objects/download-url",
               Reply::json(200, Json{{"url", "file:///etc/passwd"}, {"expiresIn", 3600}}));
    EXPECT_THROW(runUntilComplete(router->getScopedBytes("other-bucket", "k1")), ArgumentError);
    // The one request is the broker call. The scheme is checked before anything is fetched.
    EXPECT_EQ(backend.requests().size(), 1u);
}

// Progress reports the total received so far, not the size of the latest chunk, and gives a total
// only when the length is known.
TEST_F(ObjectStoreTest, ProgressFollowsTheStreamedBodyAndTheLegacyRead) {
    script("POST", "/go-api/s3-objects/download-url",
               Reply::json(200, Json{{"url", backend.baseUrl() + "/signed/big"}, {"expiresIn", 3600}}));
    // Three bytes arrive at once and four more after 10 ms, without an announced length. The
    // reports run from 3 to 7 with no total.
    script("GET", "/signed/*",
               Reply::eventStream({{engine::Duration(0), "abc"}, {engine::milliseconds(10), "defg"}}));
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> progress;
    auto onProgress = [&](std::int64_t received, std::optional<std::int64_t> total) {
        progress.emplace_back(received, total);
    };
    auto download = router->getScopedBytesWithProgress("other-bucket", "big", std::string("f1"), std::nullopt,
                                                       std::nullopt, onProgress);
    // The first chunk must be reported before the clock moves. Otherwise both chunks could arrive
    // together and the first report would not be 3.
    testing_support::pumpUntil([&] { return !progress.empty(); });
    clock->advance(engine::milliseconds(10));
    EXPECT_EQ(textOf(runUntilComplete(download)), "abcdefg");
    // At least two, since the number of reports in between is left open. Only the first and the
    // last are fixed.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), (std::pair<std::int64_t, std::optional<std::int64_t>>{3, std::nullopt}));
    EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::optional<std::int64_t>>{7, std::nullopt}));

    // A reply that announces its length reports it as the total.
    script("POST", "/go-api/s3-objects/download-url",
               Reply::json(200, Json{{"url", backend.baseUrl() + "/sized/x"}, {"expiresIn", 3600}}));
    script("GET", "/sized/*", Reply::text(200, "12345", "application/octet-stream"));
    progress.clear();
    // A different key from the one before, so the URL cached for "big" cannot answer and the newly
    // scripted one is fetched.
    runUntilComplete(router->getScopedBytesWithProgress("other-bucket", "x", std::string("f1"), std::nullopt,
                                                        std::nullopt, onProgress));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::optional<std::int64_t>>{5, 5}));

    storage->objects["old"] = bytesOf("legacy!");
    progress.clear();
    runUntilComplete(router->getScopedBytesWithProgress(kLegacyBucket, "old", std::nullopt, std::nullopt,
                                                        std::nullopt, onProgress));
    // The legacy client hands over the object in one piece, so there is a single report with
    // received and total both 7.
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>{{7, 7}}));
}

// The caller is told that the URL lasts 3600 seconds although it is signed for 86400, so a URL
// used up to its reported expiry still has 23 hours left.
TEST_F(ObjectStoreTest, LegacyPreviewIsSignedForADayReportedForAnHourAndNotCached) {
    const DateTime start = DateTime::nowUtc();
    SignedReadUrl first = runUntilComplete(router->previewUrl(kLegacyBucket, "k1"));
    runUntilComplete(router->previewUrl(kLegacyBucket, "k1"));
    EXPECT_EQ(first.url, "https://legacy.storage.test/k1?X-Amz-Signature=legacy");
    // An exact comparison works because the virtual clock does not advance between taking the
    // start time and signing.
    EXPECT_EQ(first.expiresAt, start.add(engine::seconds(3600)));
    // Two previews of the same object lead to two signings, which shows that the unscoped legacy
    // URL is not cached.
    ASSERT_EQ(storage->calls.size(), 2u);
    EXPECT_EQ(storage->calls[0].expiresIn, engine::seconds(86400));
    EXPECT_TRUE(backend.requests().empty());

    // Another bucket's legacy URL names that bucket and its region.
    runUntilComplete(CloudObjectStore::shared()->signedUrl("other-bucket", "k2"));
    EXPECT_EQ(storage->calls.back().bucket, (StorageBucket{"other-bucket", "ap-southeast-2"}));
}

// The expiry may come as a point in time or as a number of seconds. A reply from which neither the
// URL nor an expiry can be read is a format error.
TEST_F(ObjectStoreTest, BrokeredPreviewSendsItsOptionsAndReadsEitherExpiry) {
    struct Case {
        Json reply;
        std::optional<DateTime> expiresAt;  // none: the reply is malformed
    };
    const DateTime now = DateTime::nowUtc();
    // A textual expiresAt wins over expiresIn. One that is not text is passed over, and the
    // seconds are cut to whole ones: 90.7 gives 90. The last three fail on a numeric url, on
    // seconds given as text and on a number too large for a duration.
    const Case cases[] = {
        {Json{{"url", "https://s/1"}, {"expiresAt", "2026-01-01T02:00:00Z"}, {"expiresIn", 10}},
         DateTime::utc(2026, 1, 1, 2)},
        {Json{{"url", "https://s/2"}, {"expiresAt", 5}, {"expiresIn", 90.7}}, now.add(engine::seconds(90))},
        {Json{{"url", 7}, {"expiresIn", 10}}, std::nullopt},
        {Json{{"url", "https://s/3"}, {"expiresIn", "10"}}, std::nullopt},
        {Json{{"url", "https://s/4"}, {"expiresIn", 1e300}}, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        script("POST", "/go-api/s3-objects/download-url", Reply::json(200, c.reply));
        PreviewUrlOptions options;
        options.disposition = "attachment";
        options.filename = "Plan 1.pdf";
        // The report id sends the preview to the broker. The bucket is the legacy one, so without
        // a scope the scripted reply would never be asked for.
        options.reportId = "r1";
        // Every case gets its own key, k0 to k4. With a shared key the URL cached by the first
        // case could answer the later ones.
        auto preview = router->previewUrl(kLegacyBucket, "k" + std::to_string(n++), options);
        if (c.expiresAt) {
            EXPECT_EQ(runUntilComplete(preview).expiresAt, *c.expiresAt) << c.reply.dump();
        } else {
            EXPECT_THROW(runUntilComplete(preview), FormatException) << c.reply.dump();
        }
    }
    // Options that were set appear in the body, and the file and image ids, which were not, are
    // left out altogether instead of being sent as null.
    EXPECT_EQ(backend.requests().front().body,
              R"({"bucket":"legacy-files","key":"k0","disposition":"attachment","filename":"Plan 1.pdf",)"
              R"("reportId":"r1"})");
}

TEST_F(ObjectStoreTest, BrokerCallsNeedTheGlobalContainer) {
    // The HTTP client is looked up in the container at call time, so removing the container after
    // the router was built still makes the call fail.
    engine::initializeGlobalProviderContainer(nullptr);
    try {
        runUntilComplete(router->previewUrl("other-bucket", "k1"));
        FAIL() << "expected a state error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Global provider container not initialized."), std::string::npos);
    }
}

// --- uploads ---------------------------------------------------------------

TEST_F(ObjectStoreTest, ExistingContentIsNotSentAgain) {
    // This record has neither bucket nor key, so the result falls back to the configured bucket
    // and the key derived from the hash.
    const Json existing = Json{{"id", "s9"}, {"contentType", "image/png"}};
    script("POST", "/go-api/s3-objects/upload-intent", Reply::json(200, Json{{"existing", existing}}));
    StoredObject stored = runUntilComplete(router->putBytes(bytesOf("png"), "image/png", kHash));
    EXPECT_EQ(stored.bucket, kLegacyBucket);
    EXPECT_EQ(stored.key, contentAddressedKeyFor(kHash));
    EXPECT_EQ(stored.existing, existing);
    // The intent is the only request: the bytes are not sent when the broker already has the
    // content.
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].body,
              std::string(R"({"fileHash":")") + kHash + R"(","contentType":"image/png","size":3})");

    // When the existing record does name its place, that place is used instead of the derived one.
    script("POST", "/go-api/s3-objects/upload-intent",
               Reply::json(200, Json{{"existing", Json{{"id", "s9"}, {"bucket", "b2"}, {"key", "k2"}}}}));
    stored = runUntilComplete(router->putBytes(bytesOf("png"), "image/png", kHash));
    EXPECT_EQ(stored.bucket, "b2");
    EXPECT_EQ(stored.key, "k2");
}

// In proxy mode the bytes go to the backend itself under the hash. The PUT therefore carries the
// token, unlike a PUT to a presigned target.
TEST_F(ObjectStoreTest, ProxyModeSendsTheBytesThroughTheBackend) {
    script("POST", "/go-api/s3-objects/upload-intent",
               Reply::json(200, Json{{"bucket", "b1"}, {"key", "content/sha256/x"}, {"mode", "proxy"}}));
    script("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(204));
    // The payload ends in a control byte, which has to reach the backend unchanged.
    StoredObject stored = runUntilComplete(router->putBytes(bytesOf("raw\x01"), "image/jpeg", kHash));
    EXPECT_EQ(stored.bucket, "b1");
    // The key is the one the intent named, not one computed from the hash.
    EXPECT_EQ(stored.key, "content/sha256/x");
    EXPECT_FALSE(stored.existing);

    ASSERT_EQ(backend.requests().size(), 2u);
    const LoggedRequest& put = backend.requests()[1];
    EXPECT_EQ(put.path, std::string("/go-api/s3-objects/upload-proxy/") + kHash);
    EXPECT_EQ(put.body, "raw\x01");
    EXPECT_EQ(put.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(put.header("Authorization"), "Bearer " + token);
}

// A presigned PUT carries the headers listed with its target and no credentials of the app. A
// missing mode and the mode "direct" are handled alike.
TEST_F(ObjectStoreTest, PresignedTargetGetsOnlyItsOwnHeaders) {
    struct Case {
        Json upload;
        std::optional<std::string> mode;
        // Empty means that the header must be absent from the PUT.
        std::optional<std::string> expectedHeader;
    };
    const std::string target = backend.baseUrl() + "/bucket/upload?X-Amz-Signature=sig";
    const Case cases[] = {
        {Json{{"url", target}, {"headers", Json{{"x-amz-acl", "private"}}}}, std::nullopt, std::string("private")},
        {Json{{"url", target}}, std::string("direct"), std::nullopt},
    };
    script("PUT", "/bucket/upload", Reply::empty(200));
    for (const Case& c : cases) {
        Json reply{{"bucket", "b1"}, {"key", "k1"}, {"upload", c.upload}};
        // Without a mode the field is left out of the reply entirely, so the first case tests a
        // missing field and not a null one.
        if (c.mode) reply["mode"] = *c.mode;
        script("POST", "/go-api/s3-objects/upload-intent", Reply::json(200, reply));
        const std::size_t before = backend.requests().size();
        StoredObject stored = runUntilComplete(router->putBytes(bytesOf("data"), "application/pdf", kHash));
        EXPECT_EQ(stored.key, "k1");
        // Two requests per upload: the intent at index before and the PUT right after it.
        ASSERT_EQ(backend.requests().size(), before + 2);
        const LoggedRequest& put = backend.requests()[before + 1];
        EXPECT_EQ(put.method, "PUT");
        EXPECT_EQ(put.body, "data");
        EXPECT_EQ(put.header("x-amz-acl"), c.expectedHeader);
        EXPECT_FALSE(put.headers.has("Authorization"));
        EXPECT_FALSE(put.headers.has("Cookie"));
    }
}

// Every fault in the intent's reply has a message of its own, and none of them leads to the legacy
// store. Only a 404 does that.
TEST_F(ObjectStoreTest, UploadFailuresCarryTheirReasons) {
    script("PUT", "/bucket/upload", Reply::text(403, "<Error>SignatureDoesNotMatch</Error>"));
    struct Case {
        Json reply;
        std::string message;
    };
    // The first case is refused by the storage and quotes its reply. The others must fail before
    // any PUT: a missing target, a scheme other than http or https, a missing bucket, a header
    // name with a space and a header value with a line break, which would start a header of its
    // own. Had a PUT to the scripted path been sent, the 403 message would appear instead.
    const Case cases[] = {
        {Json{{"bucket", "b1"}, {"key", "k1"}, {"upload", Json{{"url", backend.baseUrl() + "/bucket/upload"}}}},
         "Upload rejected by storage provider: HTTP 403 <Error>SignatureDoesNotMatch</Error>"},
        {Json{{"bucket", "b1"}, {"key", "k1"}}, std::string("upload-intent returned no upload target for ") + kHash},
        {Json{{"bucket", "b1"}, {"key", "k1"}, {"upload", Json{{"url", "ftp://storage.test/x"}}}},
         "Storage address must use http or https"},
        {Json{{"key", "k1"}, {"upload", Json{{"url", backend.baseUrl() + "/bucket/upload"}}}},
         "upload-intent reply without bucket or key"},
        {Json{{"bucket", "b1"},
              {"key", "k1"},
              {"upload", Json{{"url", backend.baseUrl() + "/bucket/upload"}, {"headers", Json{{"x amz", "1"}}}}}},
         "upload-intent upload header is not a valid HTTP header"},
        {Json{{"bucket", "b1"},
              {"key", "k1"},
              {"upload", Json{{"url", backend.baseUrl() + "/bucket/upload"},
                              {"headers", Json{{"x-amz-acl", "private\r\nHost: elsewhere"}}}}}},
         "upload-intent upload header is not a valid HTTP header"},
    };
    for (const Case& c : cases) {
        script("POST", "/go-api/s3-objects/upload-intent", Reply::json(200, c.reply));
        try {
            runUntilComplete(router->putBytes(bytesOf("data"), "application/pdf", kHash));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "expected a failure for " << c.reply.dump();
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    EXPECT_TRUE(storage->calls.empty());
}

// A 404 at either step of a brokered upload sends the bytes to the legacy store under the key
// derived from the hash.
TEST_F(ObjectStoreTest, UploadFallsBackToTheLegacyStoreWhenTheBrokerIsMissing) {
    script("POST", "/go-api/s3-objects/upload-intent", Reply::json(404, Json{{"error", "not found"}}));
    StoredObject stored = runUntilComplete(router->putBytes(bytesOf("data"), "image/png", kHash));
    EXPECT_EQ(stored.bucket, kLegacyBucket);
    EXPECT_EQ(stored.key, contentAddressedKeyFor(kHash));
    EXPECT_FALSE(stored.existing);
    ASSERT_EQ(storage->calls.size(), 1u);
    // The fallback passes on the caller's content type along with the bytes.
    EXPECT_EQ(storage->calls[0].operation, "upload");
    EXPECT_EQ(storage->calls[0].contentType, "image/png");
    EXPECT_EQ(textOf(storage->objects[contentAddressedKeyFor(kHash)]), "data");
    EXPECT_TRUE(logged("[ObjectStore] upload-intent unavailable; falling back to CloudObjectStore"));

    // So does a 404 of the proxy PUT, with the very bytes the proxy was sent
    // (held once, not used up by the failed try); other failures pass on.
    script("POST", "/go-api/s3-objects/upload-intent",
               Reply::json(200, Json{{"bucket", "b1"}, {"key", "k1"}, {"mode", "proxy"}}));
    script("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::json(404, Json{{"error", "gone"}}));
    // Passing a shared pointer to constant bytes lets both attempts read the same buffer. If the
    // proxy PUT moved the bytes out, the legacy store would receive an empty object.
    auto held = std::make_shared<const Bytes>(bytesOf("more"));
    runUntilComplete(router->putBytes(held, "image/png", kHash));
    EXPECT_EQ(storage->calls.size(), 2u);
    // The last backend request is the failed proxy PUT, so the bytes were sent once there and once
    // to the legacy store.
    EXPECT_EQ(backend.requests().back().body, "more");
    EXPECT_EQ(textOf(storage->objects[contentAddressedKeyFor(kHash)]), "more");
    EXPECT_EQ(textOf(*held), "more");

    // A 400 means that the broker is present and refuses the request. It reaches the caller, and
    // the count of legacy calls stays at two.
    script("POST", "/go-api/s3-objects/upload-intent", Reply::json(400, Json{{"error", "bad hash"}}));
    EXPECT_THROW(runUntilComplete(router->putBytes(bytesOf("data"), "image/png", kHash)), ApiError);
    EXPECT_EQ(storage->calls.size(), 2u);
}

TEST_F(ObjectStoreTest, WithoutAStorageClientTheLegacyStoreFailsClearly) {
    // The router was built while a client was still set, so the legacy store has to look the
    // client up when it is used.
    StorageClient::setInstance(nullptr);
    try {
        runUntilComplete(router->getScopedBytes(kLegacyBucket, "k1"));
        FAIL() << "expected a failure";
    } catch (const StorageClientMissing& error) {
        EXPECT_STREQ(error.what(), "No storage client configured");
    }
}

// --- prefetch --------------------------------------------------------------

// Answers a batch with one signed URL per item, after a delay on the clock.
Reply batchReply(const LoggedRequest& request, engine::Duration delay = engine::Duration(0)) {
    const Json body = Json::parse(request.body);
    Json items = Json::array();
    // Answers in the order of the request. A reply item carries no key of its own, so its position
    // is what ties it to the request.
    for (const Json& item : body["items"]) {
        items.push_back(Json{{"status", 200},
                             {"url", "https://s/" + item["key"].get<std::string>()},
                             {"expiresIn", 3600}});
    }
    Reply reply = Reply::json(200, Json{{"items", items}});
    // The delay runs on the virtual clock, so a delayed reply stays out until the test advances
    // the clock.
    reply.after(delay);
    return reply;
}

// 250 different scoped requests go out as batches of 100, 100 and 50. The duplicate is sent once,
// and the unscoped request is not sent at all.
TEST_F(ObjectStoreTest, PrefetchBatchesScopedRequestsAndFeedsTheCache) {
    std::vector<PreviewPrefetchRequest> requests;
    for (int i = 0; i < 250; ++i) {
        requests.push_back({std::string("f") + std::to_string(i), std::nullopt, "other-bucket",
                            "k" + std::to_string(i)});
    }
    requests.push_back(requests[3]);                                   // a duplicate
    requests.push_back({std::nullopt, std::nullopt, "other-bucket", "unscoped"});  // dropped

    // Registered directly, since the reply has to be built from the items of each batch.
    backend.on("POST", "/go-api/s3-objects/download-urls",
               [](const LoggedRequest& request) { return batchReply(request, engine::seconds(1)); });
    auto prefetch = router->prefetchPreviewUrls(requests);
    // The batches run concurrently: all three are at the server before any is answered.
    ASSERT_TRUE(backend.waitForRequests(3));
    // Moved only after all three requests have arrived. Batches sent one after another would never
    // get that far, as the first reply is waiting for the clock.
    clock->advance(engine::seconds(1));
    runUntilComplete(prefetch);
    // The batches may reach the server in any order: each is a run of the
    // requests in their given order, together each scoped request once.
    std::vector<Json> batches;
    for (const auto& request : backend.requests()) batches.push_back(Json::parse(request.body)["items"]);
    // Orders the batches by the number in their first key: "k200" without its first letter gives
    // 200, so the batches line up as k0, k100, k200.
    std::sort(batches.begin(), batches.end(), [](const Json& a, const Json& b) {
        return std::stoi(a[0]["key"].get<std::string>().substr(1)) < std::stoi(b[0]["key"].get<std::string>().substr(1));
    });
    std::vector<std::size_t> sizes;
    std::vector<std::string> keys;
    for (const Json& batch : batches) {
        sizes.push_back(batch.size());
        for (const Json& item : batch) keys.push_back(item["key"].get<std::string>());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
    std::vector<std::string> expected;
    for (int i = 0; i < 250; ++i) expected.push_back("k" + std::to_string(i));
    // Equality with the full list shows at once that nothing is missing, repeated or out of order
    // within a batch.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(batches[0][0].dump(),
              R"({"bucket":"other-bucket","key":"k0","disposition":"inline","assessmentFileId":"f0"})");
    // Checks the last request of the shortest batch, so the cache was filled from the final batch
    // too.
    EXPECT_TRUE(signedUrlCache().hasFreshOrPending(std::string("f249"), std::nullopt, "other-bucket", "k249"));

    // Cached now: neither a second prefetch nor a preview asks again.
    runUntilComplete(router->prefetchPreviewUrls(requests));
    PreviewUrlOptions options;
    // The scope is part of what the cache looks up, so the preview must name f7, the file id under
    // which k7 was prefetched.
    options.assessmentFileId = "f7";
    EXPECT_EQ(runUntilComplete(router->previewUrl("other-bucket", "k7", options)).url, "https://s/k7");
    EXPECT_EQ(backend.requests().size(), 3u);

    // Only unscoped requests: no call at all.
    runUntilComplete(router->prefetchPreviewUrls({{std::nullopt, std::nullopt, "other-bucket", "u"}}));
    EXPECT_EQ(backend.requests().size(), 3u);
}

// Entries succeed or fail one by one. A status must be the number 200, so the text "200" is denied
// just like the 403.
TEST_F(ObjectStoreTest, PrefetchEntriesThatAreNotPlainSuccessesAreDenied) {
    script("POST", "/go-api/s3-objects/download-urls",
               Reply::json(200, Json{{"items", Json::array({
                                                   Json{{"status", 200}, {"url", "https://s/a"}, {"expiresIn", 60 * 60}},
                                                   Json{{"status", "200"}, {"url", "https://s/b"}, {"expiresIn", 3600}},
                                                   Json{{"status", 403}, {"error", "not yours"}},
                                               })}}));
    std::vector<PreviewPrefetchRequest> requests{{std::string("f1"), std::nullopt, "b", "a"},
                                                 {std::string("f1"), std::nullopt, "b", "b"},
                                                 {std::nullopt, std::string("i1"), "b", "c"}};
    try {
        runUntilComplete(router->prefetchPreviewUrls(requests));
        FAIL() << "expected the first denial";
    } catch (const ApiError& error) {
        // The denial that is thrown is the first in request order: the second entry, with code
        // HTTP_200, and not the 403 after it.
        EXPECT_EQ(error.message(), "Preview URL denied");
        EXPECT_EQ(error.code(), "HTTP_200");
    }
    // The good entry stays cached although the prefetch as a whole threw. The denied ones leave
    // nothing pending, so a later preview can ask for them again.
    EXPECT_TRUE(signedUrlCache().hasFreshOrPending(std::string("f1"), std::nullopt, "b", "a"));
    EXPECT_FALSE(signedUrlCache().hasFreshOrPending(std::string("f1"), std::nullopt, "b", "b"));
    EXPECT_FALSE(signedUrlCache().hasFreshOrPending(std::nullopt, std::string("i1"), "b", "c"));

    // One item fewer than asked fails every request of the batch.
    signedUrlCache().clear();
    script("POST", "/go-api/s3-objects/download-urls",
               Reply::json(200, Json{{"items", Json::array({Json{{"status", 200}, {"url", "https://s/a"},
                                                                 {"expiresIn", 3600}}})}}));
    try {
        runUntilComplete(router->prefetchPreviewUrls(requests));
        FAIL() << "expected a format error";
    } catch (const FormatException& error) {
        EXPECT_STREQ(error.what(), "download-urls returned the wrong item count");
    }
    // Items are matched by position, so with one item for three requests there is no telling whose
    // it is. Not even that good entry is cached.
    EXPECT_EQ(signedUrlCache().cachedCount(), 0u);
}

// When the batch endpoint answers 404, each request is put to the single endpoint instead, with
// that endpoint's usual fallback for the legacy bucket.
TEST_F(ObjectStoreTest, PrefetchWithoutTheBatchEndpointResolvesEachRequest) {
    script("POST", "/go-api/s3-objects/download-urls", Reply::json(404, Json{{"error", "no batch"}}));
    backend.on("POST", "/go-api/s3-objects/download-url", [](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const std::string key = body["key"];
        // A 410 and not a 404, because a 404 is the answer that can lead to the legacy store.
        if (key == "denied") return Reply::json(410, Json{{"error", "not yours"}});
        if (key == "old") return Reply::json(404, Json{{"error", "no broker"}});
        return Reply::json(200, Json{{"url", "https://s/" + key}, {"expiresIn", 3600}});
    });
    std::vector<PreviewPrefetchRequest> requests{{std::string("f1"), std::nullopt, "other", "ok"},
                                                 {std::string("f1"), std::nullopt, kLegacyBucket, "old"},
                                                 {std::string("f1"), std::nullopt, "other", "denied"}};
    try {
        runUntilComplete(router->prefetchPreviewUrls(requests));
        FAIL() << "expected the denial";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "HTTP_410");
        EXPECT_EQ(error.message(), "not yours");
    }
    // One call per request, so the denial did not keep the others from being resolved.
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/download-url").size(), 3u);
    PreviewUrlOptions options;
    options.assessmentFileId = "f1";
    EXPECT_EQ(runUntilComplete(router->previewUrl("other", "ok", options)).url, "https://s/ok");
    // The legacy-bucket object got the legacy store's URL.
    EXPECT_EQ(runUntilComplete(router->previewUrl(kLegacyBucket, "old", options)).url,
              "https://legacy.storage.test/old?X-Amz-Signature=legacy");
    // The count has not moved, so both previews came from the cache. The legacy store's URL is
    // cached here because it was obtained for a scoped request, unlike that of an unscoped legacy
    // preview.
    EXPECT_EQ(backend.requestsTo("/go-api/s3-objects/download-url").size(), 3u);
}

}  // namespace
