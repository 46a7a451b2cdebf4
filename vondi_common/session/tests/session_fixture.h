#pragma once

// A run's state container with the session's options, a scripted identity,
// a loopback backend that knows users by e-mail, and the logging service's
// records to look at.

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/jwt_utils.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/scripted_identity.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::session_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

class SessionTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::shared_ptr<ScriptedIdentity> identity = std::make_shared<ScriptedIdentity>(store);
    std::shared_ptr<engine::ProviderContainer> container;
    // Users the backend knows, by e-mail; an unknown one is created on POST.
    std::map<std::string, Json> knownUsers;
    int createdUsers = 0;
    // The API gateway answers the user look-up with its own 404 page.
    bool gatewayNotFound = false;
    // Replies of the log relay's endpoint, in order; then 200.
    std::deque<Reply> relayReplies;
    // When each relay POST arrived (virtual time).
    std::vector<engine::Duration> relayTimes;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        IdentityClient::setInstance(identity);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        serveUsers();
        startRun();
    }

    void TearDown() override {
        endRun();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        IdentityClient::setInstance(nullptr);
        Config::resetForTesting();
    }

    // A new run over the same credential store (the next start of the program).
    void startRun() {
        container = std::make_shared<engine::ProviderContainer>(sessionContainerOptions());
        engine::initializeGlobalProviderContainer(container);
    }
    void endRun() {
        if (container) container->dispose();
        engine::initializeGlobalProviderContainer(nullptr);
        container.reset();
        testing_support::pumpUntilIdle();
    }

    std::shared_ptr<AuthController> auth() { return container->read(authControllerProvider.notifier()); }
    std::shared_ptr<HttpClientController> httpController() {
        return container->read(httpClientControllerProvider.notifier());
    }
    std::shared_ptr<HttpClientWrapper> sharedClient() {
        return settle(container->read(httpClientProvider.future()));
    }

    void serveUsers() {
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
            knownUsers[body["email"].get<std::string>()] = user;
            return Reply::json(201, user);
        });
        backend.on("POST", "/go-api/account/activities", [](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            return Reply::json(201, Json::object({{"id", "act-1"}, {"action", body["action"]}}));
        });
        backend.on("POST", "/go-api/logs/frontend", [this](const LoggedRequest&) {
            relayTimes.push_back(engine::Clock::current().monotonicNow());
            if (relayReplies.empty()) return Reply::json(200, Json::object());
            Reply reply = relayReplies.front();
            relayReplies.pop_front();
            return reply;
        });
    }

    static ScriptedAccount account(std::string userId, std::string email) {
        ScriptedAccount a;
        a.userId = std::move(userId);
        a.username = email;
        a.attributes = {{"email", email}, {"given_name", "Ann"}, {"family_name", "Lee"}};
        return a;
    }

    void knowUser(const std::string& id, const std::string& email) {
        knownUsers[email] = Json::object({{"id", id}, {"email", email}, {"firstName", "Ann"}});
    }

    // Listener set up, then an interactive sign-in; waits for the user.
    void signIn(const ScriptedAccount& who) {
        auto controller = auth();
        controller->setupAuthListener();
        identity->signIn(who);
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            const auto& state = container->read(authControllerProvider);
            return !state.isLoading() && (state.hasError() || (state.hasValue() && state.value() != nullptr));
        })) << "the sign-in never loaded a user";
    }

    // Runs the loop, moving virtual time on whenever nothing else happens.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    template <typename T>
    std::string failureOf(const engine::Future<T>& future) {
        return testing_support::settledFailureText(*clock, future);
    }
    std::vector<LoggedRequest> requests(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path);
    }

    std::vector<Json> records(const std::string& level) const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record);
        }
        return out;
    }
    std::optional<Json> record(const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) return record;
        }
        return std::nullopt;
    }
    bool loggedStartingWith(const std::string& prefix) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "").rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // The records each relay POST carried, in order.
    std::vector<Json> relayBatches() const {
        std::vector<Json> out;
        for (const auto& request : requests("POST", "/go-api/logs/frontend")) out.push_back(Json::parse(request.body));
        return out;
    }

    // The "sub" claim of a bearer header's token.
    static std::string subjectOf(const std::optional<std::string>& authorization) {
        if (!authorization || authorization->rfind("Bearer ", 0) != 0) return "";
        auto claims = JwtUtils::parseToken(authorization->substr(7));
        return claims ? claims->value("sub", "") : "";
    }
};

}  // namespace vondi::session_testing
