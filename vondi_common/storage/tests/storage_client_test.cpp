#include "vondi_common/storage/cloud_storage_client.h"
#include "vondi_common/storage/object_store.h"
#include "vondi_common/storage/signed_url_cache.h"

#include "engine/async/clock.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/signature_v4.h"
#include "vondi_common/storage/storage_wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vondi;
using testing_support::FakeIdentity;
using testing_support::FakeIdentityPool;
using testing_support::FakeStorage;
using testing_support::runUntilComplete;

constexpr const char* bucket = "quillory-test-files";
constexpr const char* region = "ap-southeast-2";

// The service's published worked examples (GET with a range, PUT, presigned GET).
constexpr const char* exampleKeyId = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* exampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
constexpr const char* exampleHost = "examplebucket.s3.amazonaws.com";
constexpr const char* exampleDate = "20130524T000000Z";
constexpr const char* exampleScope = "20130524/us-east-1/s3/aws4_request";
constexpr const char* emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* putBodyHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";

struct WorkedExample {
    const char* name;
    std::string method;
    std::string path;
    // Decoded for the client, as sent for the fake.
    std::vector<std::pair<std::string, std::string>> query;
    std::string rawQuery;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash;
    std::string canonicalRequest;
    std::string signature;
};

const std::vector<WorkedExample>& headerExamples() {
    static const std::vector<WorkedExample> examples{
        {"GET /test.txt",
         "GET",
         "/test.txt",
         {},
         "",
         {{"Host", exampleHost}, {"Range", "bytes=0-9"}, {"x-amz-content-sha256", emptyHash}, {"x-amz-date", exampleDate}},
         emptyHash,
         std::string("GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
                     "x-amz-content-sha256:") + emptyHash + "\nx-amz-date:20130524T000000Z\n\n"
                     "host;range;x-amz-content-sha256;x-amz-date\n" + emptyHash,
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT /test$file.text",
         "PUT",
         "/test%24file.text",
         {},
         "",
         {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
          {"Host", exampleHost},
          {"x-amz-date", exampleDate},
          {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
          {"x-amz-content-sha256", putBodyHash}},
         putBodyHash,
         std::string("PUT\n/test%24file.text\n\ndate:Fri, 24 May 2013 00:00:00 GMT\n"
                     "host:examplebucket.s3.amazonaws.com\nx-amz-content-sha256:") + putBodyHash +
             "\nx-amz-date:20130524T000000Z\nx-amz-storage-class:REDUCED_REDUNDANCY\n\n"
             "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n" + putBodyHash,
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        // A query name without a value signs as "name=".
        {"GET /?lifecycle",
         "GET",
         "/",
         {{"lifecycle", ""}},
         "lifecycle",
         {{"Host", exampleHost}, {"x-amz-date", exampleDate}, {"x-amz-content-sha256", emptyHash}},
         emptyHash,
         std::string("GET\n/\nlifecycle=\nhost:examplebucket.s3.amazonaws.com\nx-amz-content-sha256:") + emptyHash +
             "\nx-amz-date:20130524T000000Z\n\nhost;x-amz-content-sha256;x-amz-date\n" + emptyHash,
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        // Parameters sign sorted, whatever order they come in.
        {"GET /?max-keys=2&prefix=J",
         "GET",
         "/",
         {{"prefix", "J"}, {"max-keys", "2"}},
         "prefix=J&max-keys=2",
         {{"Host", exampleHost}, {"x-amz-date", exampleDate}, {"x-amz-content-sha256", emptyHash}},
         emptyHash,
         std::string("GET\n/\nmax-keys=2&prefix=J\nhost:examplebucket.s3.amazonaws.com\nx-amz-content-sha256:") +
             emptyHash + "\nx-amz-date:20130524T000000Z\n\nhost;x-amz-content-sha256;x-amz-date\n" + emptyHash,
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    return examples;
}

constexpr const char* presignedExampleQuery =
    "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
    "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host";
constexpr const char* presignedExampleSignature = "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404";

TEST(SignatureV4, BothSignersGiveThePublishedHeaderExamples) {
    for (const auto& example : headerExamples()) {
        SCOPED_TRACE(example.name);
        sigv4::Request request{example.method, example.path, example.query, example.headers, example.payloadHash};
        EXPECT_EQ(sigv4::canonicalRequest(request), example.canonicalRequest);
        EXPECT_EQ(sigv4::authorizationHeader({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3"),
                  std::string("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
                              "SignedHeaders=") + sigv4::signedHeaderNames(request) + ",Signature=" + example.signature);

        testing_support::Headers received;
        for (const auto& [name, value] : example.headers) received.add(name, value);
        const auto fake = testing_support::fake_sigv4::sign(exampleSecret, example.method, example.path,
                                                            example.rawQuery, received,
                                                            sigv4::signedHeaderNames(request), example.payloadHash,
                                                            exampleDate, exampleScope);
        EXPECT_EQ(fake.canonicalRequest, example.canonicalRequest);
        EXPECT_EQ(fake.signature, example.signature);
    }
}

TEST(SignatureV4, BothSignersGiveThePublishedPresignedExample) {
    sigv4::Request request{"GET", "/test.txt", {}, {{"Host", exampleHost}}, ""};
    EXPECT_EQ(sigv4::presignedQuery({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3", 86400),
              std::string(presignedExampleQuery) + "&X-Amz-Signature=" + presignedExampleSignature);

    testing_support::Headers received;
    received.add("Host", exampleHost);
    const auto fake = testing_support::fake_sigv4::sign(exampleSecret, "GET", "/test.txt",
                                                        std::string(presignedExampleQuery) + "&X-Amz-Signature=ignored",
                                                        received, "host", "UNSIGNED-PAYLOAD", exampleDate, exampleScope);
    EXPECT_EQ(fake.signature, presignedExampleSignature);

    // Seven days at most; the session token joins the signed query.
    EXPECT_THROW(sigv4::presignedQuery({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3", 604801),
                 std::invalid_argument);
    const std::string withToken =
        sigv4::presignedQuery({exampleKeyId, exampleSecret, "tok/en+="}, request, exampleDate, "us-east-1", "s3", 60);
    EXPECT_NE(withToken.find("&X-Amz-Security-Token=tok%2Fen%2B%3D&X-Amz-SignedHeaders=host&X-Amz-Signature="),
              std::string::npos);
}

TEST(SignatureV4, EncodingAndDates) {
    EXPECT_EQ(sigv4::uriEncode("a b/ä~*", true), "a%20b/%C3%A4~%2A");
    EXPECT_EQ(sigv4::uriEncode("a/b", false), "a%2Fb");
    EXPECT_EQ(sigv4::amzDate(1369353600), exampleDate);
    EXPECT_EQ(sigv4::amzDate(951868799), "20000229T235959Z");
}

// ---------------------------------------------------------------------------
// The client against the loopback fakes

constexpr const char* annEmail = "ann@example.test";
constexpr const char* bobEmail = "bob@example.test";
constexpr const char* password = "Correct-horse-1";

Bytes asBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class StorageClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        annSub = idp.addUser({.email = annEmail, .password = password});
        bobSub = idp.addUser({.email = bobEmail, .password = password});
        storage.addBucket(bucket, region);
        storage.addBucket("quillory-other", "us-west-2");
        identity::UserPoolClientSettings users;
        users.serviceUrl = idp.serviceUrl();
        users.userPoolId = FakeIdentity::userPoolId;
        users.appClientId = FakeIdentity::appClientId;
        users.hostedDomain = idp.hostedDomain();
        users.redirectUri = "http://127.0.0.1:0/auth/callback";
        userPool = identity::UserPoolClient::create(users, std::make_shared<identity::InMemoryCredentialStore>());
        IdentityClient::setInstance(userPool);
        signIn(annEmail);
        client = CloudStorageClient::create(settings());
    }

    void TearDown() override {
        IdentityClient::setInstance(nullptr);
        StorageClient::setInstance(nullptr);
    }

    CloudStorageSettings settings() const {
        CloudStorageSettings s;
        s.identityPool = {pool.serviceUrl(), FakeIdentityPool::identityPoolId, pool.loginProvider()};
        s.bucket = bucket;
        s.region = region;
        s.endpoint = storage.endpoint();
        return s;
    }

    void signIn(const char* email) {
        ASSERT_TRUE(runUntilComplete(userPool->signIn(email, password)).isSignedIn);
        testing_support::pumpUntilIdle();
    }

    // Nothing reached either service since the last look.
    std::size_t requestsSent() {
        return pool.backend().requests().size() + storage.backend().requests().size();
    }

    http_io::Reply fetch(const std::string& url) {
        http_io::Request request;
        request.method = "GET";
        request.url = url;
        return runUntilComplete(http_io::send(http_io::createPlatformClient(), std::move(request), {}));
    }

    // The key id the last storage request was signed with.
    std::string lastKeyId() {
        const auto& request = storage.backend().requests().back();
        const std::string authorization = request.header("Authorization").value_or("");
        const auto start = authorization.find("Credential=") + 11;
        return authorization.substr(start, authorization.find('/', start) - start);
    }

    engine::ScopedVirtualClock clock;
    FakeIdentity idp;
    FakeIdentityPool pool{idp};
    FakeStorage storage{pool};
    std::shared_ptr<identity::UserPoolClient> userPool;
    std::shared_ptr<CloudStorageClient> client;
    std::string annSub;
    std::string bobSub;
};

TEST_F(StorageClientTest, AnUploadReadsBackByteForByte) {
    Bytes bytes;
    // A body of a few megabytes is signed from a worker thread; both sign alike.
    for (const std::size_t size : {std::size_t{70000}, (std::size_t{3} << 20) + 1}) {
        bytes.clear();
        for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 7) % 256));
        const std::string key = "uploads/ann/räksmörgås & co+1.bin";
        runUntilComplete(client->uploadData(key, bytes, "application/x-test"));

        EXPECT_EQ(storage.object(bucket, key), asText(bytes));
        EXPECT_EQ(storage.contentTypeOf(bucket, key), "application/x-test");
        const auto& put = storage.backend().requests().back();
        EXPECT_EQ(put.method, "PUT");
        EXPECT_EQ(put.path, "/quillory-test-files/uploads/ann/r%C3%A4ksm%C3%B6rg%C3%A5s%20%26%20co%2B1.bin");
        EXPECT_EQ(put.header("x-amz-content-sha256"), identity::toHex(identity::sha256(asText(bytes))));
    }
    const std::string key = "uploads/ann/räksmörgås & co+1.bin";

    EXPECT_EQ(runUntilComplete(client->downloadData(key, std::nullopt)), bytes);
    // Another bucket is signed for its own region.
    storage.putObject("quillory-other", "shared/a.txt", "other bytes");
    EXPECT_EQ(asText(runUntilComplete(client->downloadData("shared/a.txt", StorageBucket{"quillory-other", "us-west-2"}))),
              "other bytes");
    for (const auto& check : storage.checks()) EXPECT_EQ(check.outcome, "ok") << check.method << " " << check.key;
}

TEST_F(StorageClientTest, AwkwardKeysTravelAsGivenInBothForms) {
    // What the HTTP layer might rewrite in a path: reserved characters, '~', doubled and leading slashes.
    const std::string keys[] = {"a~b", "a//b", "/lead", "100%.txt", "q?x#y", "a=b&c;d", "(x)!*'", "a/..."};
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        runUntilComplete(client->uploadData(key, asBytes("v:" + key), "text/plain"));
        EXPECT_EQ(storage.object(bucket, key), "v:" + key);
        EXPECT_EQ(asText(runUntilComplete(client->downloadData(key, std::nullopt))), "v:" + key);
        const auto reply = fetch(runUntilComplete(client->presignedGetUrl(key, std::nullopt, std::chrono::minutes(5))));
        EXPECT_EQ(reply.status, 200) << storage.checks().back().outcome;
        EXPECT_EQ(asText(reply.body), "v:" + key);
    }
}

TEST_F(StorageClientTest, APresignedAddressWorksUntilItExpiresOnTheServiceClock) {
    storage.putObject(bucket, "reports/r1.pdf", "%PDF-1.7 report");
    const std::string url = runUntilComplete(client->presignedGetUrl("reports/r1.pdf", std::nullopt, std::chrono::minutes(10)));
    EXPECT_EQ(url.rfind(storage.endpoint() + "/quillory-test-files/reports/r1.pdf?", 0), 0u) << url;
    EXPECT_NE(url.find("X-Amz-Expires=600"), std::string::npos);
    EXPECT_NE(url.find("X-Amz-Security-Token=" + sigv4::uriEncode(pool.issued().back().sessionToken, false)),
              std::string::npos);
    EXPECT_TRUE(storage.backend().requests().empty());  // signing sends nothing to the store

    auto reply = fetch(url);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), "%PDF-1.7 report");
    clock->advance(std::chrono::minutes(9) + std::chrono::seconds(59));
    EXPECT_EQ(fetch(url).status, 200);
    clock->advance(std::chrono::seconds(2));
    reply = fetch(url);
    EXPECT_EQ(reply.status, 403);
    EXPECT_NE(std::string(reply.body.begin(), reply.body.end()).find("Request has expired"), std::string::npos);

    // The fake checks the signature itself: another key under the same signature is refused.
    const std::string fresh = runUntilComplete(client->presignedGetUrl("reports/r1.pdf", std::nullopt, std::chrono::minutes(10)));
    EXPECT_EQ(fetch(fresh).status, 200);
    std::string tampered = fresh;
    tampered.replace(tampered.find("r1.pdf"), 6, "r2.pdf");
    EXPECT_EQ(fetch(tampered).status, 403);
    EXPECT_EQ(storage.checks().back().outcome, "SignatureDoesNotMatch");
}

// Temporary credentials that end before the address would: the store reports
// their end, and the cache never hands out an address that already died.
TEST_F(StorageClientTest, AnAddressSignedWithShortLivedCredentialsIsNeverServedDead) {
    storage.putObject(bucket, "photos/p1.jpg", "jpeg bytes");
    pool.setCredentialLifetime(std::chrono::minutes(20));
    StorageClient::setInstance(client);
    SignedUrlCache cache;
    int loads = 0;
    auto preview = [&] {
        return runUntilComplete(cache.getOrLoad("", "photos/p1.jpg", "inline", "", std::nullopt, std::nullopt,
                                                std::nullopt, [&] {
                                                    ++loads;
                                                    return CloudObjectStore::shared()->previewUrl("", "photos/p1.jpg");
                                                }));
    };
    const DateTime start = DateTime::nowUtc();
    const SignedReadUrl first = preview();
    EXPECT_EQ(first.expiresAt, start.add(std::chrono::minutes(20)));
    const PresignedUrl direct = runUntilComplete(client->presignedGet("photos/p1.jpg", std::nullopt, std::chrono::hours(24)));
    EXPECT_EQ(direct.expiresAtMicros, start.add(std::chrono::minutes(20)).microsecondsSinceEpoch());

    // Reused while well inside both lives...
    clock->advance(std::chrono::minutes(9));
    EXPECT_EQ(preview().url, first.url);
    EXPECT_EQ(loads, 1);
    // ...never within the margin of the credentials' end, though the address says a day.
    clock->advance(std::chrono::minutes(2));
    const SignedReadUrl renewed = preview();
    EXPECT_EQ(loads, 2);
    EXPECT_NE(renewed.url, first.url);
    // The old address is dead with its keys; the one the cache hands out works.
    clock->advance(std::chrono::minutes(10));
    EXPECT_NE(fetch(first.url).status, 200);
    EXPECT_EQ(fetch(preview().url).status, 200);
}

TEST_F(StorageClientTest, CredentialsAreFetchedOnceThenNearExpiryAndForAnotherUser) {
    storage.putObject(bucket, "a.txt", "a");
    // Three calls at once share one fetch.
    auto upload = client->uploadData("b.txt", asBytes("b"), "text/plain");
    auto download = client->downloadData("a.txt", std::nullopt);
    auto presign = client->presignedGetUrl("a.txt", std::nullopt, std::chrono::hours(1));
    runUntilComplete(upload);
    runUntilComplete(download);
    runUntilComplete(presign);
    EXPECT_EQ(pool.callCount("GetId"), 1u);
    EXPECT_EQ(pool.callCount("GetCredentialsForIdentity"), 1u);
    ASSERT_EQ(pool.issued().size(), 1u);
    EXPECT_EQ(pool.issued()[0].subject, annSub);

    // Kept until five minutes before the hour's end, then fetched again for the same identity.
    clock->advance(std::chrono::minutes(54) + std::chrono::seconds(59));
    runUntilComplete(client->downloadData("a.txt", std::nullopt));
    EXPECT_EQ(pool.callCount("GetCredentialsForIdentity"), 1u);
    clock->advance(std::chrono::seconds(2));
    runUntilComplete(client->downloadData("a.txt", std::nullopt));
    EXPECT_EQ(pool.callCount("GetId"), 1u);
    EXPECT_EQ(pool.callCount("GetCredentialsForIdentity"), 2u);
    EXPECT_EQ(lastKeyId(), pool.issued().back().accessKeyId);

    // Another user: a new identity and credentials of their own.
    runUntilComplete(userPool->signOut());
    signIn(bobEmail);
    runUntilComplete(client->downloadData("a.txt", std::nullopt));
    EXPECT_EQ(pool.callCount("GetId"), 2u);
    EXPECT_EQ(pool.callCount("GetCredentialsForIdentity"), 3u);
    EXPECT_EQ(pool.issued().back().subject, bobSub);
    EXPECT_NE(pool.issued().back().identityId, pool.issued().front().identityId);
    EXPECT_EQ(lastKeyId(), pool.issued().back().accessKeyId);
}

// The fake pool must refuse what the service refuses, or a client sending the wrong token would pass.
TEST_F(StorageClientTest, ThePoolTakesTheIdTokenAsLoginNotTheAccessToken) {
    const AuthSession session = runUntilComplete(userPool->fetchAuthSession());
    const UserPoolTokens tokens = session.userPoolTokens->value();
    const std::pair<std::string, int> logins[] = {{tokens.idToken.raw, 200}, {tokens.accessToken.raw, 400}};
    for (const auto& [login, status] : logins) {
        Json body{{"IdentityPoolId", FakeIdentityPool::identityPoolId}};
        body["Logins"] = Json{{pool.loginProvider(), login}};
        const std::string text = body.dump();
        http_io::Request request;
        request.method = "POST";
        request.url = pool.serviceUrl();
        request.headers = {{"Content-Type", "application/x-amz-json-1.1"}, {"X-Amz-Target", "AWSCognitoIdentityService.GetId"}};
        request.body = Bytes(text.begin(), text.end());
        const auto reply = runUntilComplete(http_io::send(http_io::createPlatformClient(), std::move(request), {}));
        EXPECT_EQ(reply.status, status) << asText(reply.body);
    }
}

TEST_F(StorageClientTest, SignedOutOrUnaddressableNothingIsSent) {
    runUntilComplete(userPool->signOut());
    const std::size_t before = requestsSent();
    const std::function<engine::Future<void>()> signedOutCalls[] = {
        [&] { return client->uploadData("a.txt", asBytes("a"), "text/plain"); },
        [&]() -> engine::Future<void> { co_await client->downloadData("a.txt", std::nullopt); },
        [&]() -> engine::Future<void> { co_await client->presignedGetUrl("a.txt", std::nullopt, std::chrono::minutes(1)); },
    };
    for (const auto& call : signedOutCalls) EXPECT_THROW(runUntilComplete(call()), SignedOutException);
    EXPECT_EQ(requestsSent(), before);

    signIn(annEmail);
    const std::size_t signedIn = requestsSent();
    struct Case {
        const char* name;
        std::function<engine::Future<void>()> call;
    };
    const Case refused[] = {
        {"empty key", [&] { return client->uploadData("", asBytes("a"), "text/plain"); }},
        {"dot-dot segment", [&] { return client->uploadData("a/../b", asBytes("a"), "text/plain"); }},
        {"dot segment", [&]() -> engine::Future<void> { co_await client->downloadData("./b", std::nullopt); }},
        {"bad bucket",
         [&]() -> engine::Future<void> { co_await client->downloadData("b", StorageBucket{"Bad_Bucket", region}); }},
        {"bad region",
         [&]() -> engine::Future<void> { co_await client->downloadData("b", StorageBucket{bucket, "eu/west"}); }},
        {"eight days",
         [&]() -> engine::Future<void> { co_await client->presignedGetUrl("b", std::nullopt, std::chrono::hours(24 * 8)); }},
        {"line break in the content type",
         [&] { return client->uploadData("b", asBytes("a"), "text/plain\r\nx-amz-acl: public-read"); }},
    };
    for (const auto& c : refused) EXPECT_THROW(runUntilComplete(c.call()), std::invalid_argument) << c.name;
    EXPECT_EQ(requestsSent(), signedIn);
}

TEST_F(StorageClientTest, ErrorsCarryTheServiceCodeAndNoSecret) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<engine::Future<void>()> call;
        std::string code;
    };
    const Case cases[] = {
        {"missing object", [] {},
         [&]() -> engine::Future<void> { co_await client->downloadData("missing.txt", std::nullopt); }, "NoSuchKey"},
        {"unknown bucket", [] {},
         [&]() -> engine::Future<void> { co_await client->downloadData("a", StorageBucket{"quillory-gone", region}); },
         "NoSuchBucket"},
        {"wrong region", [] {},
         [&]() -> engine::Future<void> { co_await client->downloadData("a", StorageBucket{"quillory-other", region}); },
         "AuthorizationHeaderMalformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        try {
            runUntilComplete(c.call());
            ADD_FAILURE() << "no failure";
        } catch (const StorageServiceException& e) {
            EXPECT_EQ(e.code(), c.code);
            const auto issued = pool.issued().back();
            const std::string text = e.what();
            EXPECT_NE(text.find(c.code), std::string::npos) << text;
            for (const std::string& secret : {issued.accessKeyId, issued.secretAccessKey, issued.sessionToken}) {
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
            }
            EXPECT_EQ(text.find("Signature"), std::string::npos) << text;
        }
    }

    // The identity pool's refusal keeps its type; a later call tries again.
    CloudStorageSettings fresh = settings();
    auto second = CloudStorageClient::create(fresh);
    pool.injectError("GetCredentialsForIdentity", "NotAuthorizedException", "Token is not from a supported provider.");
    try {
        runUntilComplete(second->downloadData("missing.txt", std::nullopt));
        ADD_FAILURE() << "no failure";
    } catch (const IdentityException& e) {
        EXPECT_EQ(e.type(), "NotAuthorizedException");
        EXPECT_EQ(e.message(), "Token is not from a supported provider.");
    }
    storage.putObject(bucket, "here.txt", "here");
    EXPECT_EQ(asText(runUntilComplete(second->downloadData("here.txt", std::nullopt))), "here");
}

TEST(CloudStorageSettingsTest, AddressesComeFromTheDocumentAndPlainHttpOnlyToLoopback) {
    IdentityConfiguration document;
    document.pools.region = "eu-west-2";
    document.pools.userPoolId = "eu-west-2_Pool";
    document.pools.identityPoolId = "eu-west-2:pool";
    document.pools.identityPoolServiceUrl = "https://cognito-identity.eu-west-2.amazonaws.com/";
    document.storage.region = "ap-southeast-2";
    document.storageBucket = "quillory-test-files";
    const auto s = CloudStorageSettings::fromConfiguration(document);
    EXPECT_EQ(s.identityPool.loginProvider, "cognito-idp.eu-west-2.amazonaws.com/eu-west-2_Pool");
    EXPECT_EQ(s.identityPool.identityPoolId, "eu-west-2:pool");
    EXPECT_EQ(s.bucket, "quillory-test-files");
    EXPECT_EQ(s.region, "ap-southeast-2");
    EXPECT_NO_THROW(makeCloudStorageClient(document));

    struct Case {
        std::string identityPoolUrl;
        std::string endpoint;
        bool accepted;
    };
    const Case cases[] = {
        {"https://cognito-identity.eu-west-2.amazonaws.com/", "", true},
        {"http://127.0.0.1:9/", "http://127.0.0.1:9", true},
        {"http://localhost:9/", "https://storage.example/base/", true},
        {"http://cognito-identity.example/", "", false},
        {"https://cognito-identity.example/", "http://storage.example", false},
        {"https://cognito-identity.example/", "ftp://storage.example", false},
    };
    for (const auto& c : cases) {
        CloudStorageSettings settings = s;
        settings.identityPool.serviceUrl = c.identityPoolUrl;
        settings.endpoint = c.endpoint;
        if (c.accepted) {
            EXPECT_NO_THROW(CloudStorageClient::create(settings)) << c.identityPoolUrl << " " << c.endpoint;
        } else {
            EXPECT_THROW(CloudStorageClient::create(settings), std::invalid_argument) << c.identityPoolUrl << " " << c.endpoint;
        }
    }
}

TEST_F(StorageClientTest, WithoutAnEndpointTheServiceAddressesEachBucket) {
    CloudStorageSettings aws = settings();
    aws.endpoint.clear();
    auto direct = CloudStorageClient::create(aws);
    const std::string hosted = runUntilComplete(direct->presignedGetUrl("a b.txt", std::nullopt, std::chrono::minutes(1)));
    EXPECT_EQ(hosted.rfind("https://quillory-test-files.s3.ap-southeast-2.amazonaws.com/a%20b.txt?", 0), 0u) << hosted;
    const std::string dotted = runUntilComplete(
        direct->presignedGetUrl("a.txt", StorageBucket{"files.quillory.example", "us-west-2"}, std::chrono::minutes(1)));
    EXPECT_EQ(dotted.rfind("https://s3.us-west-2.amazonaws.com/files.quillory.example/a.txt?", 0), 0u) << dotted;
    EXPECT_NE(dotted.find("%2Fus-west-2%2Fs3%2Faws4_request"), std::string::npos);
}

TEST(StorageReplies, ErrorDocumentsAndCredentialReplies) {
    struct Case {
        int status;
        std::string body;
        std::string code;
        std::string message;
    };
    const Case cases[] = {
        {404, "<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message></Error>",
         "NoSuchKey", "The specified key does not exist."},
        {403, "<Error><Code>Bad Code<x></Code></Error>", "HTTP_403", "The storage service answered with status 403"},
        {503, "", "HTTP_503", "The storage service answered with status 503"},
        {400, "<Error><Code>X</Code><Message>line\nbreak\x01</Message></Error>", "X", "linebreak"},
    };
    for (const auto& c : cases) {
        try {
            storage_wire::checkStorageReply(c.status, c.body);
            ADD_FAILURE() << c.body;
        } catch (const StorageServiceException& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_NO_THROW(storage_wire::checkStorageReply(204, "<Error><Code>NoSuchKey</Code></Error>"));

    const std::map<std::string, std::string> none;
    const auto good = storage_wire::decodeCredentialsReply(
        200, none,
        R"({"IdentityId":"x","Credentials":{"AccessKeyId":"A","SecretKey":"S","SessionToken":"T","Expiration":1.7E9}})");
    EXPECT_EQ(good.expiration, 1700000000);
    EXPECT_EQ(good.credentials.sessionToken, "T");
    const char* malformed[] = {
        R"({"IdentityId":"x"})",
        R"({"Credentials":{"AccessKeyId":"A","SecretKey":"S","SessionToken":"T"}})",
        R"({"Credentials":{"AccessKeyId":"A","SecretKey":"S","SessionToken":"T","Expiration":1e300}})",
        R"({"Credentials":{"AccessKeyId":"","SecretKey":"S","SessionToken":"T","Expiration":1}})",
    };
    for (const char* body : malformed) {
        try {
            storage_wire::decodeCredentialsReply(200, none, body);
            ADD_FAILURE() << body;
        } catch (const IdentityException& e) {
            EXPECT_EQ(e.type(), "InvalidResponseException") << body;
        }
    }
    EXPECT_EQ(storage_wire::decodeIdentityIdReply(200, none, R"({"IdentityId":"eu-west-2:1"})"), "eu-west-2:1");
    EXPECT_THROW(storage_wire::decodeIdentityIdReply(400, none, R"({"__type":"NotAuthorizedException","message":"m"})"),
                 IdentityException);
}

}  // namespace

