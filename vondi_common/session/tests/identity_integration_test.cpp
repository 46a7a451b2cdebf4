// The sign-in session over the real identity client, against the fake
// identity service and the loopback backend.
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/hosted_sign_in.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/frontend_log_relay.h"
#include "vondi_common/session/session_errors.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/file_upload_service.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace vondi;
using namespace vondi::session_testing;
using testing_support::FakeIdentity;
using testing_support::FakeIdentityFault;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

constexpr const char* annEmail = "ann@example.test";
constexpr const char* annPassword = "Correct-horse-1";
constexpr const char* bobEmail = "bob@example.test";
constexpr const char* bobPassword = "Battery-staple-2";

// Plays the browser on the hosted page: follows the authorize redirect to the loopback callback.
class HostedPageBrowser : public identity::UrlOpener, public std::enable_shared_from_this<HostedPageBrowser> {
public:
    engine::Future<void> open(std::string url) override {
        engine::unawaited(follow(shared_from_this(), std::move(url)));
        return engine::makeReadyFuture();
    }

    static engine::Future<void> follow(std::shared_ptr<HostedPageBrowser> self, std::string url) {
        http_io::Request authorize{"GET", url, {}, std::nullopt, std::nullopt, 0};
        const auto redirect = co_await http_io::send(self->session, authorize, {});
        http_io::Request callback{"GET", redirect.headers.at("location"), {}, std::nullopt, std::nullopt, 0};
        co_await http_io::send(self->session, callback, {});
    }

    http_io::Session session = http_io::createPlatformClient();
};

class IdentityIntegration : public SessionTest {
protected:
    FakeIdentity idp;
    std::shared_ptr<identity::InMemoryCredentialStore> credentials =
        std::make_shared<identity::InMemoryCredentialStore>();
    std::shared_ptr<identity::UserPoolClient> client;
    std::vector<std::string> events;
    std::optional<engine::Subscription> eventSubscription;
    std::optional<engine::ProviderSubscription> relay;
    std::string annSub;
    std::string bobSub;

    void SetUp() override {
        SessionTest::SetUp();
        annSub = idp.addUser({.email = annEmail,
                              .password = annPassword,
                              .attributes = {{"given_name", "Ann"}, {"family_name", "Lee"}, {"custom:postCode", "2000"}}});
        bobSub = idp.addUser({.email = bobEmail, .password = bobPassword, .attributes = {{"given_name", "Bob"}}});
        identity::UserPoolClientSettings settings;
        settings.serviceUrl = idp.serviceUrl();
        settings.userPoolId = FakeIdentity::userPoolId;
        settings.appClientId = FakeIdentity::appClientId;
        settings.hostedDomain = idp.hostedDomain();
        settings.redirectUri = "http://127.0.0.1:0/auth/callback";
        settings.scopes = {"openid", "email", "profile", "aws.cognito.signin.user.admin"};
        client = identity::UserPoolClient::create(settings, credentials);
        IdentityClient::setInstance(client);
        eventSubscription.emplace(
            client->authEvents().listen([this](const AuthHubEvent& event) { events.push_back(event.eventName); }));
        auth()->setupAuthListener();
        // As the application shell keeps it for the container's whole life.
        relay.emplace(container->listen(frontendLogRelayProvider, [](bool) {}));
        backend.on("GET", "/go-api/ping",
                   Reply::json(200, Json::object({{"ok", true}})).withHeader("Set-Cookie", "AWSALB=sticky-1; Path=/"));
    }

    void TearDown() override {
        relay.reset();
        eventSubscription.reset();
        SessionTest::TearDown();
    }

    // An interactive sign-in; waits until the session holds the backend user.
    void signInAs(const std::string& email, const std::string& password) {
        ASSERT_TRUE(runUntilComplete(client->signIn(email, password)).isSignedIn);
        ASSERT_TRUE(pumpUntil([&] {
            UserPtr user = auth()->currentUser();
            return user && user->email.value_or("") == email;
        })) << "the sign-in never loaded " << email;
    }

    // The wrapper httpClientProvider gives (without moving the virtual clock).
    std::shared_ptr<HttpClientWrapper> currentClient() {
        return runUntilComplete(container->read(httpClientProvider.future()));
    }

    engine::Future<HttpResponse> pingWith(const std::shared_ptr<HttpClientWrapper>& http) {
        return http->get(apiUrl({"ping"}));
    }

    void flushLogs() {
        runUntilComplete(logs->flush());
        pumpUntilIdle();
    }

    std::optional<std::string> verifiedSubject(const LoggedRequest& request) const {
        return idp.subjectOfBearer(request.header("Authorization").value_or(""));
    }

    std::string storedAccessToken() const {
        auto it = credentials->entries().find(identity::credentialSessionKey);
        if (it == credentials->entries().end()) return "";
        return Json::parse(it->second).value("accessToken", "");
    }

    // Every secret that crossed the wire so far or is stored: tokens, SRP values
    // and claims, passwords, the hosted page's code and verifier; identifiers
    // and the pool's own names left out.
    std::set<std::string> secretsSeen() {
        std::set<std::string> out;
        const std::set<std::string> plain = {"USERNAME", "username", "TIMESTAMP", "AuthFlow", "ChallengeName",
                                             "ClientId"};
        std::function<void(const Json&, const std::string&)> walk = [&](const Json& value, const std::string& key) {
            if (value.is_object()) {
                for (auto it = value.begin(); it != value.end(); ++it) walk(it.value(), it.key());
            } else if (value.is_string() && !plain.count(key)) {
                const std::string text = value.get<std::string>();
                if (text.size() >= 8) out.insert(text);
            }
        };
        for (const auto& request : idp.backend().requests()) {
            if (request.path == "/oauth2/token") {  // a form: the code and the PKCE verifier
                std::string_view rest = request.body;
                while (!rest.empty()) {
                    const std::string_view field = rest.substr(0, rest.find('&'));
                    rest.remove_prefix(std::min(rest.size(), field.size() + 1));
                    const auto eq = field.find('=');
                    const std::string_view key = field.substr(0, eq);
                    if (eq != std::string_view::npos && (key == "code" || key == "code_verifier")) {
                        out.insert(std::string(field.substr(eq + 1)));
                    }
                }
                continue;
            }
            try {
                walk(Json::parse(request.body), "");
            } catch (const std::exception&) {
            }
        }
        auto stored = credentials->entries().find(identity::credentialSessionKey);
        if (stored != credentials->entries().end()) walk(Json::parse(stored->second), "");
        for (const auto& request : backend.requests()) {
            const std::string bearer = request.header("Authorization").value_or("");
            if (bearer.rfind("Bearer ", 0) == 0) out.insert(bearer.substr(7));
        }
        return out;
    }
};

TEST_F(IdentityIntegration, PasswordSignInLoadsTheUserAndEveryRequestCarriesTheServicesToken) {
    signInAs(annEmail, annPassword);
    pumpUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"SIGNED_IN"});

    // The backend did not know the e-mail: the user is created under the service's id.
    const auto created = requests("POST", "/go-api/users");
    ASSERT_EQ(created.size(), 1u);
    const Json body = Json::parse(created[0].body);
    EXPECT_EQ(body.value("cognitoId", ""), annSub);
    EXPECT_EQ(body.value("email", ""), annEmail);
    EXPECT_EQ(body.value("firstName", ""), "Ann");
    EXPECT_EQ(body.value("postCode", ""), "2000");
    EXPECT_EQ(auth()->currentUser()->id, "created-1");

    auto http = currentClient();
    runUntilComplete(pingWith(http));
    runUntilComplete(pingWith(http));
    EXPECT_EQ(requests("GET", "/go-api/ping").back().header("Cookie"), "AWSALB=sticky-1");  // the wrapper's cookie

    flushLogs();
    const auto relayed = requests("POST", "/go-api/logs/frontend");
    ASSERT_FALSE(relayed.empty());
    for (const auto& request : relayed) EXPECT_FALSE(request.header("Cookie")) << "the relay sent a cookie";
    // Look-up, creation, pings and relay alike: a bearer the service signed for Ann.
    for (const auto& request : backend.requests()) {
        EXPECT_EQ(verifiedSubject(request), annSub) << request.method << " " << request.path;
    }
}

TEST_F(IdentityIntegration, ARestCallNineMinutesBeforeExpiryRefreshesOnceAndCarriesTheNewToken) {
    knowUser("u-ann", annEmail);
    idp.setTokenLifetimes(engine::minutes(20), engine::minutes(20));
    signInAs(annEmail, annPassword);
    auto http = currentClient();
    flushLogs();
    idp.clearCalls();
    const std::string before = storedAccessToken();

    clock->advance(engine::minutes(11));
    pumpUntilIdle();
    runUntilComplete(pingWith(http));
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 1u);
    const std::string renewed = storedAccessToken();
    EXPECT_NE(renewed, before);
    const auto ping = requests("GET", "/go-api/ping").back();
    EXPECT_EQ(ping.header("Authorization"), "Bearer " + renewed);
    EXPECT_EQ(verifiedSubject(ping), annSub);

    // The renewed token serves the next calls.
    runUntilComplete(pingWith(http));
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 1u);
    EXPECT_EQ(requests("GET", "/go-api/ping").back().header("Authorization"), "Bearer " + renewed);
}

// Tokens of ten minutes or less: renewal in the last 10 minutes would renew
// each token the moment it arrives. Renewed at half their life instead, once
// each, however many clients hold them.
TEST_F(IdentityIntegration, ShortLivedTokensAreRenewedOnceAtHalfTheirLife) {
    knowUser("u-ann", annEmail);
    idp.setTokenLifetimes(engine::seconds(600), engine::seconds(600));
    signInAs(annEmail, annPassword);
    auto http = currentClient();
    // A second holder of the same token, as the account operations keep one.
    auto other = HttpClientFactory::createRefreshableClient(
        false, [this] { return session_detail::optionalToken(auth()->getAccessToken()); }, storedAccessToken());
    flushLogs();
    idp.clearCalls();
    auto refreshes = [&] { return idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"); };

    // Busy for 50 s, then idle for 4 minutes with the log relay flushing every 5 s: nothing is renewed.
    for (int second = 0; second < 50; ++second) {
        runUntilComplete(pingWith(http));
        clock->advance(engine::seconds(1));
        pumpUntilIdle();
    }
    clock->advance(engine::minutes(4));
    pumpUntilIdle();
    flushLogs();
    EXPECT_EQ(refreshes(), 0u);

    // Past half its life: both holders and the relay ask, one renewal serves them all.
    clock->advance(engine::seconds(15));
    auto first = pingWith(http);
    auto second = pingWith(other);
    runUntilComplete(first);
    runUntilComplete(second);
    flushLogs();
    EXPECT_EQ(refreshes(), 1u);
    const std::string renewed = storedAccessToken();
    EXPECT_EQ(requests("GET", "/go-api/ping").back().header("Authorization"), "Bearer " + renewed);
    for (int i = 0; i < 20; ++i) runUntilComplete(pingWith(i % 2 ? http : other));
    EXPECT_EQ(refreshes(), 1u);

    // The renewed token lives its own 600 s: renewed once more at its half.
    clock->advance(engine::seconds(290));
    runUntilComplete(pingWith(http));
    EXPECT_EQ(refreshes(), 1u);
    clock->advance(engine::seconds(15));
    runUntilComplete(pingWith(other));
    runUntilComplete(pingWith(http));
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_EQ(verifiedSubject(requests("GET", "/go-api/ping").back()), annSub);
}

TEST_F(IdentityIntegration, ARevokedRefreshTokenEndsTheSessionAtOnce) {
    knowUser("u-ann", annEmail);
    signInAs(annEmail, annPassword);
    auto http = currentClient();
    flushLogs();
    idp.clearCalls();
    events.clear();

    idp.revokeRefreshTokens(annEmail);
    // No retry: the clock never moves here, so a retry's wait would never end.
    EXPECT_THROW(runUntilComplete(auth()->getAccessToken(true)), SignedOutException);
    ASSERT_TRUE(pumpUntil([&] {
        const auto& state = container->read(authControllerProvider);
        return !state.isLoading() && state.hasValue() && state.value() == nullptr;
    }));
    pumpUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"SESSION_EXPIRED"});
    EXPECT_EQ(idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH"), 1u);
    EXPECT_FALSE(credentials->entries().count(identity::credentialSessionKey));
    EXPECT_TRUE(http->retired());
    EXPECT_FALSE(logs->hasRelaySender());
    EXPECT_THROW(runUntilComplete(container->read(httpClientProvider.future())), AuthRequiredException);
    // The sign-in page is told why it is shown, until the next sign-in.
    EXPECT_EQ(container->read(signInNoticeProvider), std::optional<std::string>(kSessionEndedNotice));
    signInAs(annEmail, annPassword);
    EXPECT_EQ(container->read(signInNoticeProvider), std::nullopt);
}

TEST_F(IdentityIntegration, AnotherUserSigningInWhileTheFirstWaitsForARefreshNeverSendsTheFirstUsersToken) {
    knowUser("u-ann", annEmail);
    knowUser("u-bob", bobEmail);
    idp.setTokenLifetimes(engine::minutes(15), engine::minutes(15));
    signInAs(annEmail, annPassword);
    auto annClient = currentClient();
    auto keep = container->listen(httpClientProvider, [](const auto&) {});  // as REST clients' holders do
    flushLogs();

    // 7 minutes left, past half its life: Ann's next call refreshes first, and the service takes its time.
    clock->advance(engine::minutes(8));
    pumpUntilIdle();
    idp.clearCalls();
    idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::delay, .delay = engine::seconds(20)});
    auto annPing = pingWith(annClient);
    ASSERT_TRUE(pumpUntil([&] { return idp.callCount("InitiateAuth", "REFRESH_TOKEN_AUTH") == 1; }));

    // Bob signs in meanwhile.
    ASSERT_TRUE(runUntilComplete(client->signIn(bobEmail, bobPassword)).isSignedIn);
    const std::size_t switchedAt = backend.requests().size();
    ASSERT_TRUE(pumpUntil([&] {
        UserPtr user = auth()->currentUser();
        return user && user->id == "u-bob";
    }));
    // Bob's own forced refresh while Ann's is still out neither waits on hers nor fails with it.
    auto bobToken = auth()->getAccessToken(true);
    ASSERT_TRUE(pumpUntil([&] { return bobToken.isDone(); })) << "Bob's refresh waited on Ann's";
    EXPECT_EQ(idp.subjectOfBearer(runUntilComplete(bobToken)), bobSub);
    auto bobClient = currentClient();
    EXPECT_NE(bobClient, annClient);
    EXPECT_TRUE(annClient->retired());
    EXPECT_FALSE(annPing.isDone());

    flushLogs();                          // nothing of ours in flight while the clock jumps
    clock->advance(engine::seconds(20));  // Ann's refresh is answered now, too late
    EXPECT_EQ(testing_support::failureText(annPing), "Authenticated principal changed");
    runUntilComplete(pingWith(bobClient));
    EXPECT_EQ(verifiedSubject(requests("GET", "/go-api/ping").back()), bobSub);
    // Ann's late tokens replaced nothing.
    EXPECT_EQ(idp.subjectOfBearer(storedAccessToken()), bobSub);
    EXPECT_EQ(auth()->currentUser()->id, "u-bob");

    logInfo("after the switch");
    flushLogs();
    ASSERT_GT(backend.requests().size(), switchedAt);
    for (std::size_t i = switchedAt; i < backend.requests().size(); ++i) {
        const auto& request = backend.requests()[i];
        // Read without the signature check too: an expired token of Ann's must not pass unseen.
        EXPECT_NE(subjectOf(request.header("Authorization")), annSub) << request.method << " " << request.path;
    }
}

TEST_F(IdentityIntegration, SignOutRecordsTheActivityEmptiesTheStoreAndTheRelayNeverCarriesSecrets) {
    signInAs(annEmail, annPassword);  // unknown e-mail: created
    runUntilComplete(auth()->getAccessToken(true));
    EXPECT_EQ(testing_support::failureText(auth()->changePassword("Wrong-pass-9", "N3w-pass-99")),
              "Failed to change password: Incorrect username or password.");
    flushLogs();

    runUntilComplete(auth()->signOut());
    pumpUntilIdle();
    const auto activities = requests("POST", "/go-api/account/activities");
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(Json::parse(activities[0].body),
              Json::object({{"action", "USER_LOGGED_OUT"}, {"description", "User logged out"}}));
    EXPECT_EQ(verifiedSubject(activities[0]), annSub);
    // No credential is left; only the store's format marker stays.
    EXPECT_EQ(credentials->entries(), (std::map<std::string, std::string>{{"version", "v1"}}));
    EXPECT_EQ(idp.callCount("RevokeToken"), 1u);
    EXPECT_EQ(auth()->currentUser(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"SIGNED_IN", "SIGNED_OUT"}));

    // Detached: nothing more is posted, whatever is logged or however long it waits.
    EXPECT_FALSE(logs->hasRelaySender());
    const std::size_t posted = requests("POST", "/go-api/logs/frontend").size();
    logInfo("after sign-out");
    clock->advance(engine::seconds(12));
    pumpUntilIdle();
    EXPECT_EQ(requests("POST", "/go-api/logs/frontend").size(), posted);

    // The next sign-in, through the hosted page this time, posts what waited (the sign-out's own records among them).
    idp.setHostedPageUser(annEmail);
    ASSERT_TRUE(runUntilComplete(client->signInWithHostedPage("", std::make_shared<HostedPageBrowser>())).isSignedIn);
    ASSERT_TRUE(pumpUntil([&] { return auth()->currentUser() != nullptr; }));
    EXPECT_EQ(idp.callCount("Token", "authorization_code"), 1u);
    flushLogs();
    std::string relayed;
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) relayed += request.body + "\n";
    ASSERT_NE(relayed.find("after sign-out"), std::string::npos);
    ASSERT_NE(relayed.find("User data loaded successfully"), std::string::npos);
    for (const Json& record : logs->bufferedRecords()) relayed += record.dump() + "\n";

    EXPECT_EQ(relayed.find(annEmail), std::string::npos);
    EXPECT_EQ(relayed.find("ann%40example.test"), std::string::npos);
    EXPECT_NE(relayed.find("a***@example.test"), std::string::npos);
    const std::set<std::string> secrets = secretsSeen();
    for (const char* password : {annPassword, "Wrong-pass-9", "N3w-pass-99"}) {
        EXPECT_EQ(relayed.find(password), std::string::npos) << password;
    }
    ASSERT_GT(secrets.size(), 5u);
    for (const auto& secret : secrets) {
        EXPECT_EQ(relayed.find(secret), std::string::npos) << secret;
        // A JWT's payload or a long value's middle, should a record hold only a fragment of it.
        const auto dot = secret.find('.');
        if (dot != std::string::npos && secret.size() > dot + 21) {
            EXPECT_EQ(relayed.find(secret.substr(dot + 1, 20)), std::string::npos) << secret;
        } else if (secret.size() >= 40) {
            EXPECT_EQ(relayed.find(secret.substr(secret.size() / 2 - 10, 20)), std::string::npos) << secret;
        }
    }
}


// A whole session as the program lives it, through the fakes: Ann signs in,
// uploads a photo (the storage refuses the first try and says why in its XML,
// the registration's reply echoes her address and token), an error is
// logged, she signs out, Bob signs in and signs out. No record, relayed or
// still waiting, and no diagnostics line holds a secret, an e-mail address, a
// signed storage address, a token or the home folder's path.
TEST_F(IdentityIntegration, ACapturedSessionLogsNoSecretAddressTokenOrHomePath) {
    std::vector<std::string> printed;
    logs->setDiagnosticsPrinter([&](const std::string& line) { printed.push_back(line); });
    const std::string home = g_get_home_dir();
    const std::string signature = "5d41402abc4b2a76b9719d911017c592ae9f0c1b";
    const std::string sessionToken = "IQoJb3JpZ2luX2VjEXAMPLEsessionFromTheBroker77";
    const std::string signedQuery = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=ASIAFAKEKEY7%2F20260101%2Feu%2Fs3"
                                    "&X-Amz-Security-Token=" + sessionToken + "&X-Amz-SignedHeaders=host&X-Amz-Signature=" +
                                    signature;
    const std::string signedAddress = backend.baseUrl() + "/store/files/photo.jpg?" + signedQuery;
    // The library installs its own source when it loads: the later tests of this program read it.
    struct RestoreSource {
        SharedHttpClientSource previous;
        ~RestoreSource() { setSharedHttpClientSource(std::move(previous)); }
    } restore{setSharedHttpClientSource([this] { return container->read(httpClientProvider.future()); })};
    backend.on("POST", "/go-api/s3-objects/upload-intent", [&](const LoggedRequest& request) {
        const Json intent = Json::parse(request.body);
        return Reply::json(200, Json::object({{"bucket", "user-bucket"},
                                              {"key", "files/" + intent.value("fileHash", "")},
                                              {"upload", Json::object({{"url", signedAddress}})}}));
    });
    int puts = 0;
    backend.on("PUT", "/store/files/photo.jpg", [&](const LoggedRequest&) {
        if (++puts > 1) return Reply::empty(200);
        return Reply::text(403,
                           "<Error><Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>ASIAFAKEKEY7</AWSAccessKeyId>"
                           "<SignatureProvided>" + signature + "</SignatureProvided><RequestId>r1</RequestId></Error>",
                           "application/xml");
    });
    backend.on("POST", "/go-api/user/files", [&](const LoggedRequest& request) {
        // A reply that echoes what it was sent: the caller, the token and the signed address.
        return Reply::json(200, Json::object({{"error", "not registered for " + std::string(annEmail)},
                                              {"request", request.header("Authorization").value_or("")},
                                              {"upload", signedAddress}}));
    });

    signInAs(annEmail, annPassword);
    const std::string photoPath = home + "/Pictures/Site visit/IMG_0042.jpg";
    auto photo = LocalPlatformFile::fromBytes(Bytes(2048, 0x5A), "IMG_0042.jpg", photoPath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr failure;
        try {
            runUntilComplete(FileUploadService::uploadUserFile(currentClient(), photo));
        } catch (...) {
            failure = std::current_exception();
        }
        // As the screens report a failed upload: the error, and the file it was.
        if (failure) logError(failure, "Upload of " + photoPath + " failed", Json::object({{"path", photoPath}}));
    }
    EXPECT_EQ(puts, 2);
    logWarning("Could not reach " + signedAddress + " for ann@example.test");
    flushLogs();
    runUntilComplete(auth()->signOut());
    pumpUntilIdle();
    signInAs(bobEmail, bobPassword);
    logInfo("Bob opened " + home + "/Documents/plan.pdf");
    flushLogs();
    runUntilComplete(auth()->signOut());
    pumpUntilIdle();

    std::string everything;
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) everything += request.body + "\n";
    ASSERT_NE(everything.find("IMG_0042.jpg"), std::string::npos) << "the upload's records were relayed";
    for (const Json& record : logs->bufferedRecords()) everything += record.dump() + "\n";
    for (const std::string& line : printed) everything += line + "\n";

    for (const std::string& address : {std::string(annEmail), std::string(bobEmail), std::string("ann%40example.test")}) {
        EXPECT_EQ(everything.find(address), std::string::npos) << address;
    }
    EXPECT_EQ(everything.find(signature), std::string::npos);
    EXPECT_EQ(everything.find(sessionToken), std::string::npos);
    EXPECT_EQ(everything.find("ASIAFAKEKEY7"), std::string::npos);
    EXPECT_EQ(everything.find(signedQuery), std::string::npos);
    if (home.size() > 1) EXPECT_EQ(everything.find(home + "/"), std::string::npos);
    EXPECT_NE(everything.find("~/Pictures/Site visit/IMG_0042.jpg"), std::string::npos);
    for (const char* password : {annPassword, bobPassword}) EXPECT_EQ(everything.find(password), std::string::npos);
    const std::set<std::string> secrets = secretsSeen();
    ASSERT_GT(secrets.size(), 5u);
    for (const auto& secret : secrets) {
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
        const auto dot = secret.find('.');
        if (dot != std::string::npos && secret.size() > dot + 21) {
            EXPECT_EQ(everything.find(secret.substr(dot + 1, 20)), std::string::npos) << secret;
        }
    }
}

TEST_F(IdentityIntegration, ASignInOrSignOutWhileTheFirstUsersLoadIsPendingOvertakesIt) {
    knowUser("u-ann", annEmail);
    knowUser("u-bob", bobEmail);
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::optional<std::string> endsWith;  // the user id; none: signed out
        std::optional<std::string> subject;   // whom the shared client's token names
    };
    const std::vector<Case> cases = {
        {"Bob signs in",
         [&] { ASSERT_TRUE(runUntilComplete(client->signIn(bobEmail, bobPassword)).isSignedIn); }, "u-bob", bobSub},
        {"Ann signs out", [&] { runUntilComplete(auth()->signOut()); }, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ann's load waits on her attributes meanwhile.
        idp.clearCalls();
        idp.injectFault("GetUser", {.kind = FakeIdentityFault::Kind::delay, .delay = engine::seconds(5)});
        ASSERT_TRUE(runUntilComplete(client->signIn(annEmail, annPassword)).isSignedIn);
        ASSERT_TRUE(pumpUntil([&] { return idp.callCount("GetUser") == 1; }));
        c.meanwhile();
        const std::size_t switchedAt = backend.requests().size();
        pumpUntilIdle();

        clock->advance(engine::seconds(5));
        pumpUntil([&] {
            UserPtr user = auth()->currentUser();
            return c.endsWith ? user && user->id == *c.endsWith : user != nullptr;
        }, std::chrono::milliseconds(c.endsWith ? 10000 : 1000));
        flushLogs();
        UserPtr user = auth()->currentUser();
        EXPECT_EQ(user ? std::optional<std::string>(user->id) : std::nullopt, c.endsWith);
        if (c.subject) {
            runUntilComplete(pingWith(currentClient()));
            EXPECT_EQ(verifiedSubject(requests("GET", "/go-api/ping").back()), c.subject);
        } else {
            EXPECT_THROW(runUntilComplete(container->read(httpClientProvider.future())), AuthRequiredException);
        }
        for (std::size_t i = switchedAt; i < backend.requests().size(); ++i) {
            const auto& request = backend.requests()[i];
            EXPECT_NE(subjectOf(request.header("Authorization")), annSub) << request.method << " " << request.path;
        }
        runUntilComplete(client->signOut());
        pumpUntilIdle();
    }
}

}  // namespace
