#pragma once

// A run's state container with the session's options, a scripted identity,
// a loopback backend that knows users by e-mail, and the logging service's
// records to look at.

#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/session/tests/scripted_identity.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class ProviderContainer;
}

namespace vondi {
class AppLoggingService;
class AuthController;
class HttpClientController;
class HttpClientWrapper;
}  // namespace vondi

namespace vondi::session_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

class SessionTest : public ::testing::Test {
protected:
    SessionTest();
    ~SessionTest() override;

    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs;
    std::shared_ptr<AppLoggingService> previousLogs;
    std::shared_ptr<ScriptedStore> store;
    std::shared_ptr<ScriptedIdentity> identity;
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

    void SetUp() override;
    void TearDown() override;

    // A new run over the same credential store (the next start of the program).
    void startRun();
    void endRun();

    std::shared_ptr<AuthController> auth();
    std::shared_ptr<HttpClientController> httpController();
    std::shared_ptr<HttpClientWrapper> sharedClient();

    void serveUsers();

    static ScriptedAccount account(std::string userId, std::string email);

    void knowUser(const std::string& id, const std::string& email);

    // Listener set up, then an interactive sign-in; waits for the user.
    void signIn(const ScriptedAccount& who);

    // Runs the loop, moving virtual time on whenever nothing else happens.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    template <typename T>
    std::string failureOf(const engine::Future<T>& future) {
        return testing_support::settledFailureText(*clock, future);
    }
    std::vector<LoggedRequest> requests(const std::string& method, const std::string& path) const;

    std::vector<Json> records(const std::string& level) const;
    std::optional<Json> record(const std::string& message) const;
    bool loggedStartingWith(const std::string& prefix) const;

    // The records each relay POST carried, in order.
    std::vector<Json> relayBatches() const;

    // The "sub" claim of a bearer header's token.
    static std::string subjectOf(const std::optional<std::string>& authorization);
};

}  // namespace vondi::session_testing
