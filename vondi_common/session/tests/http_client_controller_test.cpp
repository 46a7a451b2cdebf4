// The one HTTP client of the signed-in user.
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/http_client_controller.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

// Checks how the shared HTTP client wrapper follows the session: it is refused when nobody is
// signed in, kept for the same user, and retired on a user switch or sign-out. The tests sign in
// through the fixture, take the wrapper with sharedClient(), change the session or move the
// virtual clock, and then compare the wrapper, the controller's stored token and the bearer
// headers logged by the fake backend.
class HttpClientProvision : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        backend.on("GET", "/go-api/ping", Reply::json(200, Json::object({{"ok", true}})));
        // Both addresses are known to the backend, so a sign-in normally loads u-ann or u-bob, the
        // ids the tests wait for.
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
    }
    engine::Future<HttpResponse> ping(const std::shared_ptr<HttpClientWrapper>& client) {
        return client->get(apiUrl({"ping"}));
    }
};

TEST_F(HttpClientProvision, SignedOutGivesAuthRequiredAndIsNotRetried) {
    auto awaited = container->read(httpClientProvider.future());
    try {
        settle(awaited);
        FAIL() << "nobody is signed in";
    } catch (const AuthRequiredException& e) {
        EXPECT_EQ(e.message(), "Cannot create HTTP client: User not authenticated");
    }
    // The count is taken after the first failure, so a retry scheduled within the next five
    // virtual minutes would raise it.
    const auto builds = httpController()->buildCount();
    clock->advance(engine::minutes(5));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(httpController()->buildCount(), builds);
    // Zero fetches means the build failed before asking the identity service for a token.
    EXPECT_EQ(identity->fetches, 0);
    // An expected failure: the observer leaves no record of it.
    EXPECT_FALSE(loggedStartingWith("Provider failed"));
}

TEST_F(HttpClientProvision, SameUserAndTokenKeepTheSameWrapper) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto first = sharedClient();
    auto controller = auth();
    // Setting the same user again notifies the providers, yet must not replace a wrapper that
    // clients already hold.
    controller->setData(controller->currentUser());  // a profile reload: same user
    auto second = sharedClient();
    EXPECT_EQ(second, first);
    EXPECT_FALSE(first->retired());
    settle(ping(second));
    EXPECT_EQ(subjectOf(requests("GET", "/go-api/ping").back().header("Authorization")), "cognito-ann");
}

TEST_F(HttpClientProvision, AnotherUserWhileTheFirstWaitsForItsTokenRetiresTheFirstWrapper) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto annClient = sharedClient();
    // Listened to, as every REST client's holder would keep it.
    auto keep = container->listen(httpClientProvider, [](const auto&) {});

    // Ann's next build waits on the identity service for a fresh token.
    clock->advance(engine::minutes(55));
    identity->fetchGate = std::make_shared<engine::Completer<void>>();
    // A second handle on the gate, so the test can open it later whatever happens to the identity
    // fake's own member.
    auto gate = identity->fetchGate;
    auth()->setData(auth()->currentUser());
    // Reads the controller's future, not the provider's, to hold on to this particular build and
    // see how it ends once overtaken.
    auto annBuild = container->read(httpClientControllerProvider.future());
    testing_support::pumpUntilIdle();
    // Proves that the build is parked at the gate; without this the user switch would overlap
    // nothing.
    ASSERT_FALSE(annBuild.isDone());

    // Bob signs in meanwhile.
    identity->signIn(account("cognito-bob", "bob@example.com"));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        auto user = auth()->currentUser();
        return user && user->id == "u-bob";
    }));
    // Marks the log before the gate opens, so whatever Ann's released build sends falls inside the
    // range checked below.
    const std::size_t switchedAt = backend.requests().size();
    gate->complete();
    auto bobClient = sharedClient();
    EXPECT_NE(bobClient, annClient);
    // Ann's overtaken build never hands out her wrapper: Ann's session ended when Bob's began.
    EXPECT_THROW(settle(annBuild), AuthRequiredException);
    // Ann's late result must not overwrite the stored token after the switch.
    EXPECT_EQ(httpController()->storedToken(), store->accessToken);
    EXPECT_TRUE(annClient->retired());
    // A retired wrapper fails its calls instead of sending them with the new user's token.
    EXPECT_EQ(failureOf(ping(annClient)), "Authenticated principal changed");
    settle(ping(bobClient));
    for (std::size_t i = switchedAt; i < backend.requests().size(); ++i) {
        EXPECT_NE(subjectOf(backend.requests()[i].header("Authorization")), "cognito-ann") << backend.requests()[i].path;
    }
    EXPECT_EQ(subjectOf(requests("GET", "/go-api/ping").back().header("Authorization")), "cognito-bob");
}

TEST_F(HttpClientProvision, AnotherUserSigningInOverTheFirstNeverGetsTheFirstUsersWrapper) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto annClient = sharedClient();
    auto keep = container->listen(httpClientProvider, [](const auto&) {});
    gatewayNotFound = true;  // Bob's load fails
    identity->signIn(account("cognito-bob", "bob@example.com"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->read(authControllerProvider).hasError(); }));
    EXPECT_EQ(auth()->currentUser(), nullptr);  // not Ann with Bob's token
    EXPECT_TRUE(annClient->retired());
    EXPECT_THROW(settle(container->read(httpClientProvider.future())), AuthRequiredException);
    for (const auto& request : requests("GET", "/go-api/users/by-email")) {
        // Ann's own sign-in may have logged look-ups under her token, so only those for Bob's
        // address are checked.
        if (request.queryValue("email") == "bob@example.com") {
            EXPECT_EQ(subjectOf(request.header("Authorization")), "cognito-bob");
        }
    }
}

TEST_F(HttpClientProvision, RestCallInTheLastTenMinutesRefreshesOnceAndCarriesTheNewToken) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto client = sharedClient();
    // Copied by value, because the refresh replaces the store's token.
    const std::string before = store->accessToken;
    clock->advance(engine::minutes(51));
    settle(ping(client));
    EXPECT_EQ(identity->refreshes, 1);
    EXPECT_NE(store->accessToken, before);
    // The ping itself carries the renewed token, so the refresh finished before the request was
    // sent.
    EXPECT_EQ(requests("GET", "/go-api/ping").back().header("Authorization"), "Bearer " + store->accessToken);
    EXPECT_EQ(httpController()->storedToken(), store->accessToken);
}

TEST_F(HttpClientProvision, RefresherFailureForgetsTheStoredToken) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto client = sharedClient();
    // Guards the later check: a token that was never stored would also look forgotten.
    ASSERT_TRUE(httpController()->storedToken());
    identity->refreshRevoked = true;
    clock->advance(engine::minutes(51));
    EXPECT_NE(failureOf(ping(client)), "<no failure>");
    EXPECT_FALSE(httpController()->storedToken());
    EXPECT_TRUE(loggedStartingWith("❌ Token refresh failed: "));
    // With the refresh failed, the call is dropped rather than sent with the old token.
    EXPECT_TRUE(requests("GET", "/go-api/ping").empty());
}

TEST_F(HttpClientProvision, SignOutRetiresTheWrapper) {
    signIn(account("cognito-ann", "ann@example.com"));
    auto client = sharedClient();
    settle(auth()->signOut());
    // Lets the providers react to the sign-out before the old wrapper is inspected.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(client->retired());
    EXPECT_FALSE(client->currentToken());
    EXPECT_EQ(failureOf(ping(client)), "Authenticated principal changed");
    try {
        // A fresh read after sign-out fails just as it does before any sign-in, instead of
        // returning the retired wrapper.
        settle(container->read(httpClientProvider.future()));
        FAIL() << "signed out";
    } catch (const AuthRequiredException&) {
    }
}

}  // namespace
