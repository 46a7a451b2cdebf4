// A legacy stored object read through the program's storage client, against
// the loopback fakes of the identity pool and the storage service.
#include "vondi_common/models/s3_object.h"

#include "engine/async/clock.h"
#include "testing/fake_cloud_storage.h"
#include "testing/jwt_text.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/storage/cloud_storage_client.h"

#include <gtest/gtest.h>

namespace {

using namespace vondi;

// A signed-in session whose ID token names one user.
class SignedInIdentity : public IdentityClient {
public:
    // The token is kept as plain text and wrapped again on every fetch, so one instance can serve
    // repeated calls.
    explicit SignedInIdentity(std::string idToken) : idToken_(std::move(idToken)) {}
    // The bool argument has no name and no effect: whatever the caller asks for, the same session
    // comes back in a future that is already complete.
    engine::Future<AuthSession> fetchAuthSession(bool) override {
        AuthSession session;
        session.isSignedIn = true;
        // Only the ID token varies between instances. It has to equal the text the identity pool's
        // callback compares with, while the access token is a fixed filler.
        session.userPoolTokens.emplace(UserPoolTokens{JwtToken{"access"}, JwtToken{idToken_}});
        return engine::makeReadyFuture(std::move(session));
    }

private:
    std::string idToken_;
};

TEST(S3ObjectThroughTheStorageClient, ALegacyObjectsBytesComeBackThroughTheCloudClient) {
    engine::ScopedVirtualClock clock;
    Config::resetForTesting();
    const std::string token = testing_support::unsignedJwt(Json{{"sub", "user-1"}});
    // The callback accepts exactly one login, the token made above, and answers any other with no
    // user. It captures that string by reference, which holds because the string is declared
    // before the pool and so is destroyed after it.
    testing_support::FakeIdentityPool pool("cognito-idp.eu-west-2.amazonaws.com/eu-west-2_Pool",
                                           [&](std::string_view login) -> std::optional<std::string> {
                                               if (login != token) return std::nullopt;
                                               return "user-1";
                                           });
    testing_support::FakeStorage storage(pool);
    const std::string bucket = Config::bucket();
    storage.addBucket(bucket, "ap-southeast-2");
    // The explicit length keeps the embedded zero: 6 letters, 1 zero byte and 5 letters make 12.
    // Without it the literal would end at "legacy", and a read that cuts at a zero byte would go
    // unnoticed.
    storage.putObject(bucket, "content/sha256/abc", std::string("legacy\0bytes", 12));

    CloudStorageSettings settings;
    settings.identityPool = {pool.serviceUrl(), testing_support::FakeIdentityPool::identityPoolId, pool.loginProvider()};
    settings.bucket = bucket;
    settings.region = "ap-southeast-2";
    settings.endpoint = storage.endpoint();
    // Both clients are process-wide instances, so they are set before the object is read and
    // cleared again at the end.
    IdentityClient::setInstance(std::make_shared<SignedInIdentity>(token));
    StorageClient::setInstance(CloudStorageClient::create(settings));

    const S3Object stored("o1", bucket, "content/sha256/abc");
    const Bytes bytes = testing_support::runUntilComplete(stored.getBinary());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("legacy\0bytes", 12));
    // One check with outcome "ok" and one credentials call show that the bytes came through the
    // storage fake, without a second attempt.
    ASSERT_EQ(storage.checks().size(), 1u);
    EXPECT_EQ(storage.checks()[0].outcome, "ok");
    EXPECT_EQ(pool.callCount("GetCredentialsForIdentity"), 1u);

    StorageClient::setInstance(nullptr);
    IdentityClient::setInstance(nullptr);
    Config::resetForTesting();
}

}  // namespace
