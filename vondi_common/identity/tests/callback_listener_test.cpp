#include "vondi_common/identity/hosted_sign_in.h"

#include "engine/async/abort.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/identity_client.h"

#include <gtest/gtest.h>

namespace {

using namespace vondi::identity;
using testing_support::runUntilComplete;

struct Page {
    int status = 0;
    std::string body;
};

Page get(const std::string& url) {
    vondi::http_io::Request request;
    request.method = "GET";
    request.url = url;
    const auto reply =
        runUntilComplete(vondi::http_io::send(vondi::http_io::createPlatformClient(), request, {}));
    return {reply.status, std::string(reply.body.begin(), reply.body.end())};
}

TEST(LoopbackCallbackListenerTest, AcceptsOnlyTheMatchingStateThenCloses) {
    auto listener = LoopbackCallbackListener::start(0, "expected-state");
    EXPECT_EQ(listener->boundAddress(), "127.0.0.1");
    ASSERT_GT(listener->port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(listener->port());

    const Page forged = get(base + "/auth/callback?code=stolen&state=other");
    EXPECT_EQ(forged.status, 400);
    const Page elsewhere = get(base + "/favicon.ico");
    EXPECT_EQ(elsewhere.status, 404);
    EXPECT_TRUE(listener->isOpen());
    EXPECT_FALSE(listener->code().isDone());

    const Page accepted = get(base + "/auth/callback?code=the-code&state=expected-state");
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.body.find("<script"), std::string::npos);
    EXPECT_EQ(runUntilComplete(listener->code()), "the-code");
    EXPECT_FALSE(listener->isOpen());
}

TEST(LoopbackCallbackListenerTest, AnErrorCallbackOrACloseEndsTheWait) {
    auto denied = LoopbackCallbackListener::start(0, "s");
    get("http://127.0.0.1:" + std::to_string(denied->port()) + "/auth/callback?error=access_denied&state=s");
    EXPECT_EQ(testing_support::failureText(denied->code()), "access_denied: The sign-in was not completed");

    auto cancelled = LoopbackCallbackListener::start(0, "s");
    cancelled->close("The sign-in was cancelled");
    EXPECT_THROW(runUntilComplete(cancelled->code()), engine::AbortedError);
    EXPECT_FALSE(cancelled->isOpen());
}

TEST(PkceTest, ChallengeIsTheS256OfTheVerifier) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkceChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const PkcePair pair = makePkcePair();
    EXPECT_EQ(pair.verifier.size(), 43u);
    EXPECT_NE(pair.verifier, makePkcePair().verifier);
    EXPECT_NE(makeOAuthState(), makeOAuthState());
}

TEST(PkceTest, SocialProvidersMapToTheHostedPageNames) {
    EXPECT_EQ(hostedPageProviderName("GOOGLE"), "Google");
    EXPECT_EQ(hostedPageProviderName("APPLE"), "SignInWithApple");
    EXPECT_EQ(hostedPageProviderName("login_with_amazon"), "LoginWithAmazon");
    EXPECT_EQ(hostedPageProviderName("MYSPACE"), "");
}

}  // namespace
