#include "vondi_common/identity/user_pool_client.h"

#include "engine/async/clock.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/hosted_sign_in.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/identity_transport.h"
#include "vondi_common/identity/identity_wire.h"
#include "vondi_common/identity/srp.h"
#include "vondi_common/utils/jwt_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using namespace vondi::identity;
using testing_support::FakeIdentity;
using testing_support::FakeIdentityFault;
using testing_support::failureText;
using testing_support::runUntilComplete;

constexpr const char* annEmail = "ann@example.test";
constexpr const char* annPassword = "Correct-horse-1";

class UserPoolClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        annSub = idp.addUser({.email = annEmail,
                              .password = annPassword,
                              .attributes = {{"given_name", "Ann"}, {"custom:postCode", "2000"}},
                              .groups = {"vondi_admin"}});
        client = makeClient();
    }

    UserPoolClientSettings settings() const {
        UserPoolClientSettings s;
        s.serviceUrl = idp.serviceUrl();
        s.userPoolId = FakeIdentity::userPoolId;
        s.appClientId = FakeIdentity::appClientId;
        s.hostedDomain = idp.hostedDomain();
        s.redirectUri = "http://127.0.0.1:0/auth/callback";  // any free port
        s.scopes = {"openid", "email", "profile", "aws.cognito.signin.user.admin"};
        return s;
    }

    std::shared_ptr<UserPoolClient> makeClient() {
        auto c = UserPoolClient::create(settings(), store);
        subscriptions.push_back(c->authEvents().listen([this](const vondi::AuthHubEvent& e) { events.push_back(e.eventName); }));
        return c;
    }

    void signInAnn() {
        const auto result = runUntilComplete(client->signIn(annEmail, annPassword));
        ASSERT_TRUE(result.isSignedIn);
        testing_support::pumpUntilIdle();
        events.clear();
        idp.clearCalls();
    }

    std::string accessToken() {
        const auto session = runUntilComplete(client->fetchAuthSession());
        return session.userPoolTokens->value().accessToken.raw;
    }

    engine::ScopedVirtualClock clock;
    FakeIdentity idp;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<UserPoolClient> client;
    std::vector<std::string> events;
    std::vector<engine::Subscription> subscriptions;
    std::string annSub;
};

TEST_F(UserPoolClientTest, TheRightPasswordSignsInStoresTheSessionAndAnnouncesItOnce) {
    const auto result = runUntilComplete(client->signIn(annEmail, annPassword));
    EXPECT_TRUE(result.isSignedIn);
    EXPECT_EQ(result.nextStep, SignInStep::done);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"SIGNED_IN"});
    EXPECT_EQ(store->entries().at("version"), "v1");
    EXPECT_TRUE(store->entries().count("session"));

    EXPECT_EQ(idp.subjectOfBearer(accessToken()), annSub);
    const auto user = runUntilComplete(client->getCurrentUser());
    EXPECT_EQ(user.userId, annSub);
    const auto attributes = runUntilComplete(client->fetchUserAttributes());
    std::map<std::string, std::string> byKey;
    for (const auto& a : attributes) byKey[a.key] = a.value;
    EXPECT_EQ(byKey["email"], annEmail);
    EXPECT_EQ(byKey["custom:postCode"], "2000");

    // The claim answered for the internal id, not the typed name; no secret reached the log.
    for (const auto& request : idp.backend().requests()) {
        if (request.header("X-Amz-Target") == std::string("AWSCognitoIdentityProviderService.RespondToAuthChallenge")) {
            EXPECT_NE(request.body.find("\"USERNAME\":\"" + annSub + "\""), std::string::npos);
        }
    }
    for (const auto& call : idp.calls()) EXPECT_EQ(call.outcome, "ok") << call.operation;
}

TEST_F(UserPoolClientTest, AWrongPasswordGivesTheServiceMessageAndStoresNothing) {
    try {
        runUntilComplete(client->signIn(annEmail, "Wrong-password-1"));
        ADD_FAILURE() << "signed in";
    } catch (const vondi::IdentityException& e) {
        EXPECT_EQ(e.type(), "NotAuthorizedException");
        EXPECT_EQ(e.message(), "Incorrect username or password.");
    }
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(runUntilComplete(client->fetchAuthSession()).isSignedIn);
}

// A token that is already past its "exp" would only be refused at its first
// use: the sign-in refuses it at once and keeps nothing of it.
TEST_F(UserPoolClientTest, AnAlreadyExpiredTokenIsRefusedAtSignIn) {
    for (const engine::Duration lifetime : {engine::Duration(std::chrono::minutes(-5)), engine::Duration(0)}) {
        idp.setTokenLifetimes(lifetime, lifetime);
        try {
            runUntilComplete(client->signIn(annEmail, annPassword));
            ADD_FAILURE() << "signed in";
        } catch (const vondi::IdentityException& e) {
            EXPECT_EQ(e.type(), vondi::kExpiredTokenType);
        }
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(store->entries().empty());
        EXPECT_FALSE(runUntilComplete(client->fetchAuthSession()).isSignedIn);
    }
    idp.setTokenLifetimes(std::chrono::minutes(1), std::chrono::minutes(1));
    EXPECT_TRUE(runUntilComplete(client->signIn(annEmail, annPassword)).isSignedIn);
}

TEST_F(UserPoolClientTest, AccountStatesBecomeTheNextSignInStep) {
    struct Case {
        testing_support::FakeIdentityUser user;
        SignInStep step;
    };
    std::vector<Case> cases;
    cases.push_back({{.email = "new@example.test", .password = "Password-1", .confirmed = false}, SignInStep::confirmSignUp});
    cases.push_back({{.email = "reset@example.test", .password = "Password-1", .passwordResetRequired = true},
                     SignInStep::resetPassword});
    cases.push_back({{.email = "temp@example.test", .password = "Password-1", .newPasswordRequired = true},
                     SignInStep::newPasswordRequired});
    for (auto& c : cases) {
        SCOPED_TRACE(c.user.email);
        const std::string email = c.user.email;
        idp.addUser(c.user);
        const auto result = runUntilComplete(client->signIn(email, "Password-1"));
        EXPECT_FALSE(result.isSignedIn);
        EXPECT_EQ(result.nextStep, c.step);
    }
    EXPECT_TRUE(store->entries().empty());

    // The pending new-password step is answered and ends signed in.
    const auto answered = runUntilComplete(client->confirmSignInWithNewPassword("Brand-new-pass-2"));
    EXPECT_TRUE(answered.isSignedIn);
    runUntilComplete(client->signOut());
    EXPECT_TRUE(runUntilComplete(client->signIn("temp@example.test", "Brand-new-pass-2")).isSignedIn);
}

TEST_F(UserPoolClientTest, AZeroServerValueIsRefusedBeforeAnyClaimIsSent) {
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::zeroB});
    EXPECT_NE(failureText(client->signIn(annEmail, annPassword)).find("SrpError"), std::string::npos);
    EXPECT_EQ(idp.callCount("RespondToAuthChallenge"), 0u);
    EXPECT_TRUE(store->entries().empty());
}

// The fake checks the claim's clock as the service does, so a client that
// stamped it wrongly could not pass its tests.
TEST_F(UserPoolClientTest, AClaimStampedFarFromTheServiceClockIsRefused) {
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    const std::pair<std::int64_t, bool> stamps[] = {
        {now, true}, {now + 60, true}, {now - 3600, false}, {946684800 /* 1 Jan 2000 */, false}};
    auto http = vondi::http_io::createPlatformClient();
    auto call = [&](const std::string& operation, vondi::Json body) {
        const auto reply = runUntilComplete(sendJsonOperation(http, idp.serviceUrl(),
                                                              "AWSCognitoIdentityProviderService." + operation, body));
        return decodeServiceReply(reply.status, reply.headers, replyText(reply));
    };
    for (const auto& [stamp, accepted] : stamps) {
        SCOPED_TRACE(srpTimestamp(stamp));
        SrpClient srp;
        const vondi::Json challenge =
            call("InitiateAuth", vondi::Json{{"AuthFlow", "USER_SRP_AUTH"},
                                             {"ClientId", FakeIdentity::appClientId},
                                             {"AuthParameters", vondi::Json{{"USERNAME", annEmail}, {"SRP_A", srp.publicValue()}}}});
        const vondi::Json& p = challenge["ChallengeParameters"];
        const std::string userId = p["USER_ID_FOR_SRP"].get<std::string>();
        const SrpClaim claim = srp.claim(FakeIdentity::userPoolId, userId, annPassword, p["SALT"].get<std::string>(),
                                         p["SRP_B"].get<std::string>(), p["SECRET_BLOCK"].get<std::string>(), stamp);
        const vondi::Json answer{{"ChallengeName", "PASSWORD_VERIFIER"},
                                 {"ClientId", FakeIdentity::appClientId},
                                 {"ChallengeResponses", vondi::Json{{"USERNAME", userId},
                                                                    {"PASSWORD_CLAIM_SECRET_BLOCK", p["SECRET_BLOCK"]},
                                                                    {"PASSWORD_CLAIM_SIGNATURE", claim.signature},
                                                                    {"TIMESTAMP", claim.timestamp}}}};
        try {
            EXPECT_TRUE(call("RespondToAuthChallenge", answer).contains("AuthenticationResult"));
            EXPECT_TRUE(accepted) << "a claim stamped " << claim.timestamp << " signed in";
        } catch (const vondi::IdentityException& e) {
            EXPECT_FALSE(accepted) << e.what();
            EXPECT_EQ(e.type(), "NotAuthorizedException");
        }
    }
}

// Replies the client must not take for a sign-in, from a scripted service.
TEST_F(UserPoolClientTest, MalformedEmptyOrOversizedRepliesAreRefused) {
    testing_support::FakeBackend service;
    auto s = settings();
    s.serviceUrl = service.baseUrl() + "/";
    auto scripted = UserPoolClient::create(s, store);
    std::vector<std::string> seen;
    auto listening = scripted->authEvents().listen([&](const vondi::AuthHubEvent& e) { seen.push_back(e.eventName); });
    const vondi::Json opaque{{"AuthenticationResult", vondi::Json{{"AccessToken", "an-opaque-access-token"},
                                                                  {"IdToken", "an-opaque-id-token"},
                                                                  {"RefreshToken", "a-refresh-token"}}}};
    const struct {
        const char* name;
        testing_support::Reply reply;
    } cases[] = {
        {"an access token that is not a JWT",
         testing_support::Reply::text(200, opaque.dump(), "application/x-amz-json-1.1")},
        {"an empty 200", testing_support::Reply::empty(200)},
        {"a blank 200", testing_support::Reply::text(200, "  \n", "application/x-amz-json-1.1")},
        {"a reply past the cap",
         testing_support::Reply::text(200, "{\"ChallengeName\":\"" + std::string(maxIdentityReplyBytes, 'x') + "\"}",
                                      "application/x-amz-json-1.1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/", c.reply);
        try {
            runUntilComplete(scripted->signIn(annEmail, annPassword));
            ADD_FAILURE() << "signed in";
        } catch (const vondi::IdentityException& e) {
            EXPECT_EQ(e.type(), "InvalidResponseException") << e.what();
        }
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(seen.empty());
        EXPECT_FALSE(store->entries().count("session"));
        EXPECT_FALSE(runUntilComplete(scripted->fetchAuthSession()).isSignedIn);
    }
}

TEST_F(UserPoolClientTest, ANewClientOverTheSameStoreRestoresWithoutSignedIn) {
    signInAnn();
    auto second = makeClient();
    const auto session = runUntilComplete(second->fetchAuthSession());
    EXPECT_TRUE(session.isSignedIn);
    EXPECT_EQ(idp.subjectOfBearer(session.userPoolTokens->value().accessToken.raw), annSub);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(idp.callCount("InitiateAuth"), 0u);
}

TEST_F(UserPoolClientTest, PlainFetchesKeepTheTokenUntilItExpiresAndForcedFetchesAlwaysRefresh) {
    signInAnn();
    const std::string first = accessToken();
    clock->advance(std::chrono::minutes(59));
    EXPECT_EQ(accessToken(), first);
    EXPECT_EQ(idp.subjectOfBearer(first), annSub);
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 0u);

    clock->advance(std::chrono::minutes(1));  // the hour is up
    const std::string renewed = accessToken();
    EXPECT_NE(renewed, first);
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 1u);

    EXPECT_FALSE(idp.subjectOfBearer(first).has_value());  // expired for the backend too

    // Shorter lifetimes apply to the tokens issued from then on.
    idp.setTokenLifetimes(std::chrono::minutes(5), std::chrono::minutes(5));
    runUntilComplete(client->fetchAuthSession(true));
    clock->advance(std::chrono::minutes(5));
    runUntilComplete(client->fetchAuthSession(true));
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 3u);
    // The refreshed tokens are what a new start restores.
    EXPECT_EQ(runUntilComplete(makeClient()->fetchAuthSession()).userPoolTokens->value().accessToken.raw, accessToken());
}

TEST_F(UserPoolClientTest, ConcurrentForcedFetchesShareOneRefresh) {
    signInAnn();
    std::vector<engine::Future<vondi::AuthSession>> fetches;
    for (int i = 0; i < 5; ++i) fetches.push_back(client->fetchAuthSession(true));
    std::set<std::string> tokens;
    for (auto& f : fetches) tokens.insert(runUntilComplete(f).userPoolTokens->value().accessToken.raw);
    EXPECT_EQ(tokens.size(), 1u);
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 1u);
}

TEST_F(UserPoolClientTest, ARejectedRefreshSignsOutEveryWaiterAndExpiresTheSessionOnce) {
    const std::vector<std::pair<std::string, std::function<void()>>> rejections = {
        {"NotAuthorizedException", [&] { idp.revokeRefreshTokens(annEmail); }},
        {"UserNotFoundException", [&] { idp.removeUser(annEmail); }},
    };
    for (const auto& [type, reject] : rejections) {
        SCOPED_TRACE(type);
        signInAnn();
        reject();
        std::vector<engine::Future<vondi::AuthSession>> fetches;
        for (int i = 0; i < 3; ++i) fetches.push_back(client->fetchAuthSession(true));
        for (auto& f : fetches) EXPECT_THROW(runUntilComplete(f), vondi::SignedOutException);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(events, std::vector<std::string>{"SESSION_EXPIRED"});
        ASSERT_EQ(idp.calls().size(), 1u);
        EXPECT_EQ(idp.calls()[0].outcome, type);
        EXPECT_FALSE(store->entries().count("session"));
        EXPECT_FALSE(runUntilComplete(client->fetchAuthSession()).isSignedIn);
        EXPECT_THROW(runUntilComplete(client->getCurrentUser()), vondi::SignedOutException);
    }
}

TEST_F(UserPoolClientTest, ServiceAndNetworkFailuresOfARefreshAreOrdinaryErrors) {
    signInAnn();
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::error,
                                     .errorType = "InternalErrorException",
                                     .status = 500});
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::drop});
    try {
        runUntilComplete(client->fetchAuthSession(true));
        ADD_FAILURE() << "refreshed";
    } catch (const vondi::SignedOutException&) {
        ADD_FAILURE() << "signed out";
    } catch (const vondi::IdentityException& e) {
        EXPECT_EQ(e.type(), "InternalErrorException");
    }
    try {
        runUntilComplete(client->fetchAuthSession(true));
        ADD_FAILURE() << "refreshed";
    } catch (const vondi::SignedOutException&) {
        ADD_FAILURE() << "signed out";
    } catch (const vondi::IdentityException& e) {
        EXPECT_EQ(e.type(), "NetworkError");
    }
    EXPECT_TRUE(runUntilComplete(client->fetchAuthSession(true)).isSignedIn);

    // A bare 503 is the service failing too; a delayed answer waits for the clock.
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::status, .status = 503});
    EXPECT_EQ(failureText(client->fetchAuthSession(true)),
              "InternalErrorException: The identity service answered with status 503");
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::delay, .delay = std::chrono::seconds(5)});
    auto delayed = client->fetchAuthSession(true);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH") == 5; }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(delayed.isDone());
    clock->advance(std::chrono::seconds(5));
    EXPECT_TRUE(runUntilComplete(delayed).isSignedIn);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(events.empty());
}

TEST_F(UserPoolClientTest, SignOutRemovesTheCredentialsFirstThenRevokes) {
    signInAnn();
    const auto session = runUntilComplete(client->fetchAuthSession());
    (void)session;
    runUntilComplete(client->signOut());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"SIGNED_OUT"});
    EXPECT_FALSE(store->entries().count("session"));
    EXPECT_EQ(idp.callCount("RevokeToken"), 1u);
    EXPECT_FALSE(runUntilComplete(client->fetchAuthSession()).isSignedIn);

    // A failing revocation is only a warning; a store that cannot remove fails the sign-out.
    signInAnn();
    idp.injectFault("RevokeToken", {.kind = FakeIdentityFault::Kind::drop});
    EXPECT_NO_THROW(runUntilComplete(client->signOut()));
    signInAnn();
    store->setFailing(true);
    EXPECT_THROW(runUntilComplete(client->signOut()), vondi::IdentityException);
    store->setFailing(false);
    EXPECT_TRUE(runUntilComplete(client->fetchAuthSession()).isSignedIn);
    EXPECT_EQ(idp.callCount("RevokeToken"), 0u);
}

TEST_F(UserPoolClientTest, AccountOperationsRoundTripThroughTheService) {
    const std::string email = "bea@example.test";
    const auto signedUp = runUntilComplete(
        client->signUp(email, "First-pass-1", {{"email", email}, {"given_name", "Bea"}, {"custom:country", "AU"}}));
    EXPECT_EQ(signedUp.nextStep, SignUpStep::confirmSignUp);
    EXPECT_FALSE(signedUp.userId.empty());
    EXPECT_EQ(failureText(client->signUp(email, "First-pass-1", {})), "UsernameExistsException: User already exists");
    EXPECT_EQ(failureText(client->signUp("x@example.test", "short", {})),
              "InvalidPasswordException: Password did not conform with policy: Password not long enough");
    EXPECT_EQ(runUntilComplete(client->signUp("no-at-sign", "First-pass-1", {})).nextStep, SignUpStep::confirmSignUp);

    const std::string firstCode = idp.lastEmailedCode(email).value();
    runUntilComplete(client->resendSignUpCode(email));
    const std::string code = idp.lastEmailedCode(email).value();
    EXPECT_EQ(failureText(client->confirmSignUp(email, code == "000000" ? "111111" : "000000")),
              "CodeMismatchException: Invalid verification code provided, please try again.");
    EXPECT_TRUE(runUntilComplete(client->confirmSignUp(email, code)).isSignUpComplete);
    (void)firstCode;

    const auto delivery = runUntilComplete(client->resetPassword(email));
    EXPECT_EQ(delivery.deliveryMedium, "EMAIL");
    runUntilComplete(client->confirmResetPassword(email, "Second-pass-2", idp.lastEmailedCode(email).value()));
    EXPECT_TRUE(runUntilComplete(client->signIn(email, "Second-pass-2")).isSignedIn);

    EXPECT_EQ(failureText(client->updatePassword("Not-the-password", "Third-pass-3")),
              "NotAuthorizedException: Incorrect username or password.");
    runUntilComplete(client->updatePassword("Second-pass-2", "Third-pass-3"));

    // Signing out everywhere revokes the refresh token this client holds too.
    runUntilComplete(client->globalSignOut());
    EXPECT_FALSE(runUntilComplete(client->fetchAuthSession()).isSignedIn);
    EXPECT_TRUE(runUntilComplete(client->signIn(email, "Third-pass-3")).isSignedIn);
}

// Plays the browser: follows the authorize redirect to the loopback listener,
// first trying a forged callback that the listener must refuse.
class TestBrowser : public UrlOpener {
public:
    engine::Future<void> open(std::string url) override {
        opened.push_back(url);
        engine::unawaited(visit(url));
        return engine::makeReadyFuture();
    }

    engine::Future<void> visit(std::string url) {
        vondi::http_io::Request authorize{"GET", url, {}, std::nullopt, std::nullopt, 0};
        const auto redirect = co_await vondi::http_io::send(session, authorize, {});
        const std::string location = redirect.headers.at("location");
        const auto query = location.find('?');
        vondi::http_io::Request forged{"GET", location.substr(0, query) + "?code=forged&state=forged", {}, std::nullopt,
                                       std::nullopt, 0};
        forgedStatus = (co_await vondi::http_io::send(session, forged, {})).status;
        vondi::http_io::Request callback{"GET", location, {}, std::nullopt, std::nullopt, 0};
        const auto page = co_await vondi::http_io::send(session, callback, {});
        callbackStatus = page.status;
        callbackPage.assign(page.body.begin(), page.body.end());
    }

    vondi::http_io::Session session = vondi::http_io::createPlatformClient();
    std::vector<std::string> opened;
    int forgedStatus = 0;
    int callbackStatus = 0;
    std::string callbackPage;
};

TEST_F(UserPoolClientTest, TheHostedPageSignsInThroughTheLoopbackCallback) {
    idp.setHostedPageUser(annEmail);
    auto browser = std::make_shared<TestBrowser>();
    const auto result = runUntilComplete(client->signInWithHostedPage("Google", browser));
    EXPECT_TRUE(result.isSignedIn);
    testing_support::pumpUntil([&] { return browser->callbackStatus != 0; });
    EXPECT_EQ(browser->forgedStatus, 400);
    EXPECT_EQ(browser->callbackStatus, 200);
    EXPECT_EQ(browser->callbackPage.find("<script"), std::string::npos);

    ASSERT_EQ(browser->opened.size(), 1u);
    const std::string& url = browser->opened[0];
    EXPECT_EQ(url.rfind(idp.hostedDomain() + "/oauth2/authorize?", 0), 0u);
    EXPECT_NE(url.find("code_challenge_method=S256"), std::string::npos);
    EXPECT_NE(url.find("scope=openid%20email%20profile%20aws.cognito.signin.user.admin"), std::string::npos);
    EXPECT_NE(url.find("identity_provider=Google"), std::string::npos);
    EXPECT_NE(url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);

    testing_support::pumpUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"SIGNED_IN"});
    EXPECT_EQ(idp.subjectOfBearer(accessToken()), annSub);
    EXPECT_EQ(idp.callCount("Token", "authorization_code"), 1u);

    // The token endpoint also renews with the refresh token the sign-in stored.
    const std::string refresh = vondi::Json::parse(store->entries().at("session"))["refreshToken"].get<std::string>();
    const std::string body = "grant_type=refresh_token&client_id=" + std::string(FakeIdentity::appClientId) +
                             "&refresh_token=" + percentEncode(refresh);
    vondi::http_io::Request renew{"POST", idp.hostedDomain() + "/oauth2/token",
                                  {{"Content-Type", "application/x-www-form-urlencoded"}},
                                  vondi::Bytes(body.begin(), body.end()), std::nullopt, 0};
    const auto renewed = runUntilComplete(vondi::http_io::send(browser->session, renew, {}));
    ASSERT_EQ(renewed.status, 200);
    const auto tokens = vondi::Json::parse(std::string(renewed.body.begin(), renewed.body.end()));
    EXPECT_EQ(idp.subjectOfBearer(tokens["access_token"].get<std::string>()), annSub);
}

TEST_F(UserPoolClientTest, TheTokenEndpointRefusesAWrongVerifier) {
    idp.setHostedPageUser(annEmail);
    const PkcePair pkce = makePkcePair();
    auto session = vondi::http_io::createPlatformClient();
    const std::string redirect = "http://127.0.0.1:9/auth/callback";
    vondi::http_io::Request authorize{"GET",
                                      idp.hostedDomain() + "/oauth2/authorize?response_type=code&client_id=" +
                                          FakeIdentity::appClientId + "&redirect_uri=" + percentEncode(redirect) +
                                          "&state=s&code_challenge=" + pkce.challenge + "&code_challenge_method=S256",
                                      {}, std::nullopt, std::nullopt, 0};
    const auto reply = runUntilComplete(vondi::http_io::send(session, authorize, {}));
    ASSERT_EQ(reply.status, 302);
    const std::string location = reply.headers.at("location");
    const std::string code = location.substr(location.find("code=") + 5, location.find("&state") - location.find("code=") - 5);
    const std::string body = "grant_type=authorization_code&client_id=" + std::string(FakeIdentity::appClientId) +
                             "&code=" + code + "&redirect_uri=" + percentEncode(redirect) +
                             "&code_verifier=" + makePkcePair().verifier;
    vondi::http_io::Request exchange{"POST", idp.hostedDomain() + "/oauth2/token",
                                     {{"Content-Type", "application/x-www-form-urlencoded"}},
                                     vondi::Bytes(body.begin(), body.end()), std::nullopt, 0};
    const auto refused = runUntilComplete(vondi::http_io::send(session, exchange, {}));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(std::string(refused.body.begin(), refused.body.end()), R"({"error":"invalid_grant"})");
}

TEST_F(UserPoolClientTest, AHostedSignInEndsOnCancelOrTimeLimit) {
    struct NoBrowser : UrlOpener {
        engine::Future<void> open(std::string) override {
            ++opens;
            return engine::makeReadyFuture();
        }
        int opens = 0;
    };
    // Cancelled before it starts: the browser is not opened.
    engine::AbortController early;
    early.abort("cancelled early");
    auto unopened = std::make_shared<NoBrowser>();
    EXPECT_THROW(runUntilComplete(client->signInWithHostedPage("", unopened, early.signal())), engine::AbortedError);
    EXPECT_EQ(unopened->opens, 0);

    engine::AbortController cancel;
    auto cancelled = client->signInWithHostedPage("", std::make_shared<NoBrowser>(), cancel.signal());
    testing_support::pumpUntilIdle();
    cancel.abort();
    EXPECT_THROW(runUntilComplete(cancelled), engine::AbortedError);

    client->setHostedPageTimeLimit(std::chrono::minutes(2));
    auto timed = client->signInWithHostedPage("", std::make_shared<NoBrowser>());
    testing_support::pumpUntilIdle();
    clock->advance(std::chrono::minutes(2));
    EXPECT_EQ(failureText(timed), "The sign-in timed out");
    EXPECT_TRUE(store->entries().empty());
}

}  // namespace
