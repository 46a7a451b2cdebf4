/*
 * Builds the surroundings of a session test: a loopback backend, a scripted identity client and a
 * separate logging service take the places of the global ones before a container starts. The
 * container reaches them through those globals, so they are set first and restored only after it
 * has ended. Credentials live in the store, outside the container, so ending a run and starting
 * another acts like a restart of the program. The helpers drive a sign-in through the real
 * controller and read back requests and buffered records.
 */
#include "vondi_common/session/tests/session_fixture.h"

#include "engine/state/state.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/utils/jwt_utils.h"

namespace vondi::session_testing {

// The identity client is given the fixture's store, which is declared before it and so is already
// built.
SessionTest::SessionTest()
    : logs(std::make_shared<AppLoggingService>()),
      store(std::make_shared<ScriptedStore>()),
      identity(std::make_shared<ScriptedIdentity>(store)) {}

SessionTest::~SessionTest() = default;

void SessionTest::SetUp() {
    Config::resetForTesting();
    auto settings = Config::deploymentSettings();
    // Sends the session's REST calls to the loopback backend. The settings are copied, changed and
    // set back as a whole.
    settings.prodRestUrl = backend.baseUrl();
    Config::setDeploymentSettings(settings);
    IdentityClient::setInstance(identity);
    previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
    logs->initialize("test");
    serveUsers();
    startRun();
}

void SessionTest::TearDown() {
    // The run ends while the test's logs and identity are still installed, so whatever the
    // disposal triggers does not reach the restored ones.
    endRun();
    AppLoggingService::replaceInstanceForTesting(previousLogs);
    IdentityClient::setInstance(nullptr);
    Config::resetForTesting();
}

void SessionTest::startRun() {
    container = std::make_shared<engine::ProviderContainer>(sessionContainerOptions());
    engine::initializeGlobalProviderContainer(container);
}

void SessionTest::endRun() {
    // A test may have ended its run already; the check lets TearDown call this again.
    if (container) container->dispose();
    engine::initializeGlobalProviderContainer(nullptr);
    container.reset();
    // Lets work that was already queued finish before the next run or the end of the test.
    testing_support::pumpUntilIdle();
}

std::shared_ptr<AuthController> SessionTest::auth() { return container->read(authControllerProvider.notifier()); }

std::shared_ptr<HttpClientController> SessionTest::httpController() {
    return container->read(httpClientControllerProvider.notifier());
}

std::shared_ptr<HttpClientWrapper> SessionTest::sharedClient() {
    // Rethrows the provider's failure, such as AuthRequiredException when nobody is signed in.
    return settle(container->read(httpClientProvider.future()));
}

void SessionTest::serveUsers() {
    // The handlers read the fixture's members at each request, so a test can change users and
    // replies after SetUp.
    backend.on("GET", "/go-api/users/by-email", [this](const LoggedRequest& request) {
        if (gatewayNotFound) {
            return Reply::text(404, "<html><h1>V1 API - Unified API Gateway</h1>Not Found</html>", "text/html");
        }
        auto it = knownUsers.find(request.queryValue("email").value_or(""));
        if (it == knownUsers.end()) return Reply::json(404, Json::object({{"error", "user not found"}}));
        return Reply::json(200, it->second);
    });
    backend.on("POST", "/go-api/users", [this](const LoggedRequest& request) {
        Json body = Json::parse(request.body);
        Json user = Json::object({{"id", "created-" + std::to_string(++createdUsers)}, {"email", body["email"]}});
        // Remembered, so the next look-up of the same address finds "created-1" and does not lead
        // to a second user.
        knownUsers[body["email"].get<std::string>()] = user;
        return Reply::json(201, user);
    });
    backend.on("POST", "/go-api/account/activities", [](const LoggedRequest& request) {
        Json body = Json::parse(request.body);
        return Reply::json(201, Json::object({{"id", "act-1"}, {"action", body["action"]}}));
    });
    backend.on("POST", "/go-api/logs/frontend", [this](const LoggedRequest&) {
        // Noted before a reply is chosen, so refused posts count as well.
        relayTimes.push_back(engine::Clock::current().monotonicNow());
        if (relayReplies.empty()) return Reply::json(200, Json::object());
        Reply reply = relayReplies.front();
        relayReplies.pop_front();
        return reply;
    });
}

ScriptedAccount SessionTest::account(std::string userId, std::string email) {
    ScriptedAccount a;
    a.userId = std::move(userId);
    a.username = email;
    // The address is used twice, so it is copied here and above; the password stays the struct's
    // default.
    a.attributes = {{"email", email}, {"given_name", "Ann"}, {"family_name", "Lee"}};
    return a;
}

void SessionTest::knowUser(const std::string& id, const std::string& email) {
    knownUsers[email] = Json::object({{"id", id}, {"email", email}, {"firstName", "Ann"}});
}

void SessionTest::signIn(const ScriptedAccount& who) {
    auto controller = auth();
    // The listener comes first, or the "SIGNED_IN" event could pass before anyone hears it.
    controller->setupAuthListener();
    identity->signIn(who);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& state = container->read(authControllerProvider);
        // A null user means signed out and does not end the wait, but an error does, so a test can
        // look at a failed load. When the wait itself fails, ASSERT leaves only this helper and
        // the test goes on.
        return !state.isLoading() && (state.hasError() || (state.hasValue() && state.value() != nullptr));
    })) << "the sign-in never loaded a user";
}

std::vector<LoggedRequest> SessionTest::requests(const std::string& method, const std::string& path) const {
    return backend.requestsTo(method, path);
}

std::vector<Json> SessionTest::records(const std::string& level) const {
    std::vector<Json> out;
    // Looks only at records in the buffer, not at those a relay has posted.
    for (const Json& record : logs->bufferedRecords()) {
        if (record.value("level", "") == level) out.push_back(record);
    }
    return out;
}

std::optional<Json> SessionTest::record(const std::string& message) const {
    for (const Json& record : logs->bufferedRecords()) {
        if (record.value("message", "") == message) return record;
    }
    return std::nullopt;
}

bool SessionTest::loggedStartingWith(const std::string& prefix) const {
    for (const Json& record : logs->bufferedRecords()) {
        // Searching backwards from position 0 can match only at the very start of the message.
        if (record.value("message", "").rfind(prefix, 0) == 0) return true;
    }
    return false;
}

std::vector<Json> SessionTest::relayBatches() const {
    std::vector<Json> out;
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) out.push_back(Json::parse(request.body));
    return out;
}

std::string SessionTest::subjectOf(const std::optional<std::string>& authorization) {
    // Without a bearer header or a readable token the result is empty, which equals no user's id.
    // The 7 below is the length of "Bearer ".
    if (!authorization || authorization->rfind("Bearer ", 0) != 0) return "";
    auto claims = JwtUtils::parseToken(authorization->substr(7));
    return claims ? claims->value("sub", "") : "";
}

}  // namespace vondi::session_testing
