// The user-level REST calls against a loopback backend.
#include "vondi_common/models/user.h"

#include "vondi_common/models/activity.h"
#include "vondi_common/models/assessment.h"

#include "engine/async/async.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/tests/fake_identity.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"

#include "vondi_common/models/tests/supplied_client.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using testing_support::failureText;

namespace {

// Compared as a whole with the failure text, so a change to the wording of that error must be made
// here too.
constexpr const char* kMissingContainer =
    "Global provider container not initialized. Call initializeGlobalProviderContainer() first.";

// Runs the calls over HTTP against a loopback backend, with a buffered log and a fake identity in
// place of the process-wide ones. Each source of credentials has its own token: "given-token" for
// a client passed in, "shared-token" for the shared client and "pool-access-token" for the
// signed-in session. The Authorization header therefore shows which path a call took.
class UserApi : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the virtual clock is in place
    // before the backend and the clients exist and outlives them.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
    std::shared_ptr<HttpClientWrapper> client = makeClient("given-token");

    void SetUp() override {
        // Reset first, so that the settings read next do not carry over an earlier test's changes.
        // Only the REST address is then replaced, and the rest keep their values.
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // A null container is the state before start-up. Calls that need the shared client fail in
        // this state, unless the test calls registerSharedClient().
        engine::initializeGlobalProviderContainer(nullptr);
        IdentityClient::setInstance(identity);
        // The replaced instance is kept because TearDown has to put it back; the log is
        // process-wide.
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    // Undoes SetUp's process-wide changes, in roughly the reverse order. The shared client source
    // is not restored here but by the destructor of "supplied", which runs after TearDown.
    void TearDown() override {
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        IdentityClient::setInstance(nullptr);
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    // Both of the client's token sources are the same function, which holds its own copy of the
    // token and answers at once with a ready future.
    static std::shared_ptr<HttpClientWrapper> makeClient(std::string token) {
        auto source = [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); };
        return std::make_shared<HttpClientWrapper>(source, source);
    }

    // The source stays in place until "supplied" is destroyed with the fixture. Tests of calls
    // that take their client as an argument do not need this.
    void registerSharedClient() {
        supplied.emplace(makeClient("shared-token"));
    }

    // Call this while exactly one request has been sent; tests that send more read
    // requests().back() instead. The count is checked with EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    const LoggedRequest& onlyRequest() {
        EXPECT_EQ(backend.requests().size(), 1u);
        return backend.requests().front();
    }

    // Matches level and message exactly. A record without one of the fields reads as an empty
    // string there, so it does not throw and simply fails to match.
    bool logged(const std::string& level, const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level && record.value("message", "") == message) return true;
        }
        return false;
    }
    // For messages whose end varies, such as those carrying an error or a stack. Gives the whole
    // text of the first match in buffer order, so the caller can check its end too.
    std::optional<std::string> loggedStartingWith(const std::string& prefix) const {
        for (const Json& record : logs->bufferedRecords()) {
            std::string message = record.value("message", "");
            // With a start position of 0, rfind can match only at the very beginning, so this is a
            // prefix test that does not search the rest of the message.
            if (message.rfind(prefix, 0) == 0) return message;
        }
        return std::nullopt;
    }

    // Builds a new object on each call. Two calls give different pointers with the same id, which
    // the tests of repeated and self invitations rely on.
    static UserPtr entity() {
        return std::make_shared<User>("e1", "office@acme.example", "Acme", std::nullopt, UserType::company);
    }
    static UserPtr invitee() {
        return std::make_shared<User>("u2", "bob@example.com", "Bob", std::nullopt, UserType::contractor);
    }
    // Declared last and so destroyed first, which puts the earlier shared source back while the
    // other members still exist.
    std::optional<SuppliedClient> supplied;
};

// create ----------------------------------------------------------------------

TEST_F(UserApi, CreatePostsTheInputWithADefaultType) {
    backend.on("POST", "/go-api/users",
               Reply::json(201, {{"id", "u1"}, {"email", "ann@example.com"}, {"userType", "CONTRACTOR"}}));
    // create() writes the default type into the caller's own object, so the input has to be a
    // named variable. The null userType becomes "CONTRACTOR" in place, and the key order stays the
    // same.
    Json input = {{"email", "ann@example.com"}, {"userType", nullptr}, {"firstName", "Ann"}};
    UserPtr user = runUntilComplete(User::create(input, client));
    EXPECT_EQ(user->id, "u1");
    EXPECT_EQ(input.dump(), R"({"email":"ann@example.com","userType":"CONTRACTOR","firstName":"Ann"})");

    const LoggedRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, input.dump());
    EXPECT_EQ(request.header("Authorization"), "Bearer given-token");
    EXPECT_TRUE(logged("info", "Creating user profile"));

    // A type that is already set is sent as it is.
    Json company = {{"email", "office@acme.example"}, {"userType", "COMPANY"}};
    runUntilComplete(User::create(company, client));
    EXPECT_EQ(backend.requests().back().body, R"({"email":"office@acme.example","userType":"COMPANY"})");
}

// A success status is not enough: without a body there is no user to build, and the call fails
// with a TypeError instead of giving a null user.
TEST_F(UserApi, CreateFailsOnAnEmptyReply) {
    backend.on("POST", "/go-api/users", Reply::empty(201));
    Json input = Json::object();
    EXPECT_THROW(runUntilComplete(User::create(input, client)), TypeError);
}

// A reply nested deeper than any of ours is refused on reading, before a copy
// or a log line of it could overflow the stack.
TEST_F(UserApi, OverdeepRepliesAreRefused) {
    registerSharedClient();
    // 600 opening and 600 closing brackets, so the text is well-formed JSON and its depth is the
    // only ground for refusing it.
    const std::string pad = std::string(600, '[') + std::string(600, ']');
    const std::string deepObject = R"({"id":"x","pad":)" + pad + "}";
    backend.on("POST", "/go-api/users", Reply::text(201, deepObject, "application/json"));
    backend.on("GET", "/go-api/users/by-email", Reply::text(200, deepObject, "application/json"));
    backend.on("PATCH", "/go-api/users/u1", Reply::text(200, deepObject, "application/json"));
    backend.on("POST", "/go-api/account/activities", Reply::text(201, deepObject, "application/json"));
    // Wrapped in a list because getAssessments() expects one. With an object here the call could
    // fail for its shape instead of its depth.
    backend.on("POST", "/go-api/assessments", Reply::text(200, "[" + pad + "]", "application/json"));
    backend.on("POST", "/go-api/user-roles/invite", Reply::text(201, deepObject, "application/json"));

    auto user = std::make_shared<User>("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    Json input = Json::object();
    EXPECT_THROW(runUntilComplete(User::create(input, client)), FormatException);
    EXPECT_THROW(runUntilComplete(User::getByEmail("ann@example.com", client)), FormatException);
    EXPECT_THROW(runUntilComplete(user->update(Json{{"firstName", "Anne"}})), FormatException);
    EXPECT_THROW(runUntilComplete(user->createActivity(Json{{"action", "USER_LOGGED_IN"}})), FormatException);
    EXPECT_THROW(runUntilComplete(user->getAssessments()), FormatException);
    EXPECT_THROW(runUntilComplete(entity()->addUser(invitee())), FormatException);
    // The refusal comes before anything is applied, so the user keeps its name and gains no
    // activity.
    EXPECT_EQ(user->firstName, "Ann");
    EXPECT_TRUE(user->activities.empty());
}

// getByEmail ------------------------------------------------------------------

TEST_F(UserApi, GetByEmailQueriesTheEncodedAddress) {
    // A raw "+" in a query string is commonly read as a space, so it has to travel as %2B. The raw
    // query is checked as well as the decoded value, since the decoded one alone would not show
    // how it was sent.
    backend.on("GET", "/go-api/users/by-email", Reply::json(200, {{"id", "u1"}, {"email", "a+b@example.com"}}));
    UserPtr user = runUntilComplete(User::getByEmail("a+b@example.com", client));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, "a+b@example.com");
    const LoggedRequest& request = onlyRequest();  // no country: no defaults look-up
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.rawQuery, "email=a%2Bb%40example.com");
    EXPECT_EQ(request.queryValue("email"), "a+b@example.com");
}

TEST_F(UserApi, GetByEmailGivesNoneForAnUnknownAddress) {
    // A 404 with the backend's own JSON error means that there is no such user, so the result is
    // null and not an exception.
    backend.on("GET", "/go-api/users/by-email", Reply::json(404, {{"error", "not found"}}));
    EXPECT_EQ(runUntilComplete(User::getByEmail("nobody@example.com", client)), nullptr);
}

// The same status with the gateway's HTML page means that the request never reached the user
// service. Reading that as null would make an existing user look unknown, so it has to surface as
// an error.
TEST_F(UserApi, GetByEmailPassesTheGatewaysOwnNotFoundPageOn) {
    backend.on("GET", "/go-api/users/by-email",
               Reply::text(404, "<html><title>V1 API - Unified API Gateway</title>Not Found</html>", "text/html"));
    auto lookup = User::getByEmail("ann@example.com", client);
    // Caught by hand instead of with EXPECT_THROW because the error's code is checked as well as
    // its type.
    try {
        runUntilComplete(lookup);
        FAIL() << "a misrouted backend must not read as an unknown user";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "HTTP_404");
    }
}

// The user has a country, a rate and a currency but no tax name or symbol, so a second request
// fetches the defaults for NZ. They fill only the gaps: the rate stays 0.1 although the default is
// 0.15, and the currency stays AUD. That second request goes through the same client as the first.
TEST_F(UserApi, GetByEmailFillsMissingTaxSettingsFromTheCountry) {
    backend.on("GET", "/go-api/users/by-email",
               Reply::json(200, {{"id", "u1"}, {"country", "NZ"}, {"taxRate", 0.1}, {"currency", "AUD"}}));
    backend.on("GET", "/go-api/default-configs/NZ",
               Reply::json(200, {{"id", "d1"}, {"country", "NZ"}, {"taxRate", 0.15}, {"taxName", "GST"},
                                 {"currency", "NZD"}, {"currencySymbol", "$"}}));
    UserPtr user = runUntilComplete(User::getByEmail("ann@example.com", client));
    EXPECT_EQ(user->taxRate, 0.1);  // kept
    EXPECT_EQ(user->taxName, "GST");
    EXPECT_EQ(user->currency, "AUD");  // kept
    EXPECT_EQ(user->currencySymbol, "$");
    ASSERT_EQ(backend.requestsTo("/go-api/default-configs/NZ").size(), 1u);
    EXPECT_EQ(backend.requestsTo("/go-api/default-configs/NZ")[0].header("Authorization"), "Bearer given-token");
}

TEST_F(UserApi, GetByEmailSkipsOrSurvivesTheDefaults) {
    // The replies are handed out in order, one to each look-up. The first user has a tax rate and
    // a tax name but no currency, and that does not trigger a look-up of the defaults.
    backend.onSequence("GET", "/go-api/users/by-email",
                       {Reply::json(200, {{"id", "u1"}, {"country", "NZ"}, {"taxRate", 0.1}, {"taxName", "VAT"}}),
                        Reply::json(200, {{"id", "u2"}, {"country", "ZZ"}})});
    backend.on("GET", "/go-api/default-configs/ZZ", Reply::json(404, Json::object()));

    UserPtr complete = runUntilComplete(User::getByEmail("ann@example.com", client));
    EXPECT_EQ(complete->taxName, "VAT");
    EXPECT_EQ(backend.requests().size(), 1u);  // nothing missing: no look-up

    // The 404 for the country's defaults is absorbed: the user comes back with its tax fields
    // unset. The total of 3 is one request for the first user and two for this one.
    UserPtr unknownCountry = runUntilComplete(User::getByEmail("bob@example.com", client));
    EXPECT_FALSE(unknownCountry->taxName || unknownCountry->taxRate);
    EXPECT_EQ(backend.requests().size(), 3u);
}

TEST_F(UserApi, GetByEmailWithoutAClientUsesTheSharedOne) {
    backend.on("GET", "/go-api/users/by-email", Reply::json(200, {{"id", "u1"}, {"country", "AU"}}));
    backend.on("GET", "/go-api/default-configs/AU", Reply::json(200, {{"id", "d"}, {"country", "AU"}, {"taxName", "GST"}}));
    registerSharedClient();
    UserPtr user = runUntilComplete(User::getByEmail("ann@example.com"));
    EXPECT_EQ(user->taxName, "GST");
    ASSERT_EQ(backend.requests().size(), 2u);
    // The user look-up and the defaults look-up both have to use the shared client.
    for (const auto& request : backend.requests()) EXPECT_EQ(request.header("Authorization"), "Bearer shared-token");
}

// Every call that reads the shared client fails alike before start-up registered the container.
TEST_F(UserApi, SharedClientCallsNeedTheGlobalContainer) {
    // The container is still the null one from SetUp, since registerSharedClient() is not called.
    // Each call has to fail before it sends anything or changes the user.
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    EXPECT_EQ(failureText(User::getByEmail("ann@example.com")), kMissingContainer);
    EXPECT_EQ(failureText(user.update(Json{{"firstName", "Anne"}})), kMissingContainer);
    EXPECT_EQ(failureText(user.createActivity(Json{{"action", "USER_LOGGED_IN"}})), kMissingContainer);
    EXPECT_EQ(failureText(user.getAssessments()), kMissingContainer);
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_EQ(user.firstName, "Ann");
    EXPECT_TRUE(user.activities.empty());
}

// update ----------------------------------------------------------------------

TEST_F(UserApi, UpdatePatchesAndAppliesTheReply) {
    registerSharedClient();
    backend.on("PATCH", "/go-api/users/:id",
               Reply::json(200, {{"id", "u/1"}, {"firstName", "Anne"}, {"address", nullptr}}));
    // The slash in the id has to be escaped as %2F, or it would split the path into one more
    // segment and address another resource.
    auto user = std::make_shared<User>("u/1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    user->address = "1 Main St";

    // The second argument names the fields to clear. Only its keys count, in their order, so "old
    // value" and null both end up as plain names. The resulting list replaces the "remove" that
    // the caller put among the changes.
    Json reply = runUntilComplete(user->update(Json{{"firstName", "Anne"}, {"remove", "ignored"}},
                                               Json{{"address", "old value"}, {"telephone", nullptr}}));
    EXPECT_EQ(reply.dump(), R"({"id":"u/1","firstName":"Anne","address":null})");
    const LoggedRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.path, "/go-api/users/u%2F1");
    EXPECT_EQ(request.body, R"({"firstName":"Anne","remove":["address","telephone"]})");
    EXPECT_EQ(user->firstName, "Anne");
    // The reply, not the request, is what changes the user: its null address clears the local one.
    EXPECT_FALSE(user->address.has_value());
}

TEST_F(UserApi, UpdateBodies) {
    registerSharedClient();
    backend.on("PATCH", "/go-api/users/u1", Reply::json(200, {{"id", "u1"}, {"address", nullptr}}));
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    user.address = "1 Main St";

    // With false as the last argument the request is still sent but the reply is not applied, so
    // the address stays although the reply holds null for it.
    runUntilComplete(user.update(std::nullopt, Json{{"address", "1 Main St"}}, false));
    EXPECT_EQ(backend.requests().back().body, R"({"remove":["address"]})");
    EXPECT_EQ(user.address, "1 Main St");  // not applied

    // An empty set of removals adds no "remove" key, so the body is an empty object. The reply is
    // applied by default, which now clears the address.
    runUntilComplete(user.update(std::nullopt, Json::object()));
    EXPECT_EQ(backend.requests().back().body, "{}");
    EXPECT_FALSE(user.address.has_value());
}

// addUser ---------------------------------------------------------------------

TEST_F(UserApi, AddUserInvitesAndKeepsTheNewRole) {
    // The reply does not include the invited user, so the new role has to get it from the argument
    // of addUser().
    backend.on("POST", "/go-api/user-roles/invite",
               Reply::json(201, {{"id", "r9"}, {"role", "USER"}, {"userRoleType", "ENTITY"}, {"status", "PENDING"}}));
    UserPtr company = entity();
    UserPtr bob = invitee();
    runUntilComplete(company->addUser(bob));

    const LoggedRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/go-api/user-roles/invite");
    // The invitation is authorised with the token from the identity session, so neither the shared
    // client nor the fixture's own is needed.
    EXPECT_EQ(request.header("Authorization"), "Bearer pool-access-token");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body, R"({"entityId":"e1","targetEmail":"bob@example.com","role":"USER"})");

    ASSERT_EQ(company->userRoles.size(), 1u);
    EXPECT_EQ(company->userRoles[0]->id, "r9");
    // Compares pointers: the role holds the very object that was passed in, not a copy of it.
    EXPECT_EQ(company->userRoles[0]->user, bob);
    EXPECT_EQ(company->userRoles[0]->status, UserRoleStatus::pending);
    // The log shows only the first letter of the address before the "@", while the request body
    // carries it in full.
    EXPECT_TRUE(logged("info", "addUser: invited b***@example.com to entity e1"));
}

// The role holds one invitee() and the call passes another, so the match cannot rest on pointer
// identity. Inviting someone already there ends quietly, before a token is fetched.
TEST_F(UserApi, AddUserOfSomeoneAlreadyThereSendsNothing) {
    UserPtr company = entity();
    auto role = std::make_shared<UserRole>("r1");
    role->user = invitee();
    company->userRoles.push_back(role);

    runUntilComplete(company->addUser(invitee()));
    EXPECT_EQ(company->userRoles.size(), 1u);
    EXPECT_EQ(identity->fetches, 0);
    EXPECT_TRUE(backend.requests().empty());
}

// The second entity() is a different object for the same account. Unlike inviting an existing
// member, this is an error, but it is also found before a token is fetched or a request sent.
TEST_F(UserApi, InvitingOneselfFails) {
    UserPtr company = entity();
    EXPECT_EQ(failureText(company->addUser(entity())), "This user already has access to this entity");
    EXPECT_EQ(identity->fetches, 0);
    EXPECT_TRUE(backend.requests().empty());
}

// A refusal leaves two log lines: one with the status and the response body, and one for the
// failed call as a whole with the masked address. The text between the prefix and the end of the
// second is not pinned down.
TEST_F(UserApi, AddUserRejectedIsLoggedAndPassedOn) {
    backend.on("POST", "/go-api/user-roles/invite", Reply::text(403, "not your entity"));
    UserPtr company = entity();
    EXPECT_EQ(failureText(company->addUser(invitee())), "Failed to invite user: HTTP 403");
    EXPECT_TRUE(company->userRoles.empty());
    EXPECT_TRUE(logged("error", "addUser: HTTP 403 — not your entity"));
    auto failure = loggedStartingWith("addUser: error inviting b***@example.com: ");
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->ends_with("Failed to invite user: HTTP 403")) << *failure;
}

TEST_F(UserApi, AddUserNeedsAUserPoolToken) {
    UserPtr company = entity();

    // The session is there, but its token slot holds an exception instead of tokens. That
    // exception has to reach the caller with its own text, after being logged.
    identity->session.userPoolTokens = UserPoolTokensResult(std::make_exception_ptr(std::runtime_error("tokens gone")));
    EXPECT_EQ(failureText(company->addUser(invitee())), "tokens gone");
    auto failure = loggedStartingWith("addUser: error inviting b***@example.com: ");
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->ends_with("tokens gone")) << *failure;

    // The token slot still holds the exception from above, so getting a TypeError shows that the
    // kind of session is checked before the tokens are read.
    identity->session.kind = AuthSession::Kind::other;
    EXPECT_THROW(runUntilComplete(company->addUser(invitee())), TypeError);

    // Without an identity client the call fails with an error type of its own, which tells missing
    // set-up from a session of the wrong kind.
    IdentityClient::setInstance(nullptr);
    EXPECT_THROW(runUntilComplete(company->addUser(invitee())), IdentityClientMissing);

    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(company->userRoles.empty());
}

// createActivity --------------------------------------------------------------

TEST_F(UserApi, CreateActivityPostsAndKeepsTheActivity) {
    registerSharedClient();
    backend.on("POST", "/go-api/account/activities",
               Reply::json(201, {{"id", "a1"}, {"action", "USER_LOGGED_OUT"}, {"user", {{"id", "u1"}}}}));
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    Json input = {{"action", "USER_LOGGED_OUT"}, {"description", "User logged out"}};
    // The returned activity and the one added to the user are the same object, so a change through
    // one is seen through the other.
    ActivityPtr activity = runUntilComplete(user.createActivity(input));

    EXPECT_EQ(activity->action, ActivityAction::userLoggedOut);
    ASSERT_EQ(user.activities.size(), 1u);
    EXPECT_EQ(user.activities[0], activity);
    const LoggedRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, input.dump());
}

// The failure is both logged and thrown, and no activity is added. The stack differs from run to
// run, so only the start of the message and the presence of the stack heading are checked.
TEST_F(UserApi, CreateActivityFailureIsLoggedWithItsStack) {
    registerSharedClient();
    backend.on("POST", "/go-api/account/activities", Reply::json(500, {{"error", "down"}}));
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    EXPECT_THROW(runUntilComplete(user.createActivity(Json{{"action", "USER_LOGGED_IN"}})), ServerError);
    EXPECT_TRUE(user.activities.empty());
    auto message = loggedStartingWith("[User.createActivity] FAILED to create activity: ");
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("\nStack trace: "), std::string::npos);
}

// getAssessments --------------------------------------------------------------

TEST_F(UserApi, GetAssessmentsPostsTheQuery) {
    registerSharedClient();
    backend.on("POST", "/go-api/assessments", Reply::json(200, Json::parse(R"([{"id":"as1"},{"id":"as2"}])")));
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    // Called without arguments, this asks for 30 assessments from offset 0, and projectManagement
    // kinds are excluded in both calls.
    auto assessments = runUntilComplete(user.getAssessments());
    ASSERT_EQ(assessments.size(), 2u);
    EXPECT_EQ(assessments[1]->id, "as2");
    EXPECT_EQ(onlyRequest().body,
              R"({"first":30,"offset":0,"userEmail":"ann@example.com","excludeProjectManagement":true})");

    // A user without an email sends no "userEmail" key at all, rather than a null one.
    User noEmail("u2", std::nullopt, std::nullopt, std::nullopt, UserType::contractor);
    runUntilComplete(noEmail.getAssessments(10, 20));
    EXPECT_EQ(backend.requests().back().body, R"({"first":10,"offset":20,"excludeProjectManagement":true})");
}

TEST_F(UserApi, GetAssessmentsNeedsAList) {
    registerSharedClient();
    // The first reply is no list; the second is a list, but its element is a string instead of an
    // object. Both fail the whole call, so a bad element is not skipped.
    backend.onSequence("POST", "/go-api/assessments",
                       {Reply::json(200, Json::object()), Reply::json(200, Json::array({"as1"}))});
    User user("u1", "ann@example.com", "Ann", std::nullopt, UserType::contractor);
    EXPECT_THROW(runUntilComplete(user.getAssessments()), TypeError);
    EXPECT_THROW(runUntilComplete(user.getAssessments()), TypeError);
}

}  // namespace
