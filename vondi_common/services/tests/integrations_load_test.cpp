// Loading the connected integrations against the fake backend: the two lists
// one at a time, the entries left out, the fallback to an integration's own
// default, failures, and a load that a user switch overtakes.
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Feeds the controller from two tables, one reply for the list of integrations and one per id for
// its instances, both looked up when a request arrives so that a test can change them between
// loads. A load reads the list first and then asks for the instances of the configured ids. Its
// outcome, good or bad, lands in the controller's state, which the tests read back, while paths
// shows the requests in the order they were sent.
class IntegrationsLoadTest : public SessionTest {
protected:
    Reply integrations = Reply::json(200, Json::parse(R"({"integrations":[
        {"integrationId":"fergus","displayName":"Fergus","isConfigured":true},
        {"integrationId":"xero","displayName":"Xero","isConfigured":false},
        {"integrationId":"primeeco","displayName":"Prime","isConfigured":true,"isEnabled":true,"isDefault":true}]})"));
    // Needs an entry for every id that a load will ask about, since the route uses at(). There is
    // none for xero, which is not configured and so not asked.
    std::map<std::string, Reply> instances = {
        {"fergus", Reply::json(200, Json::parse(R"({"instances":[
            {"integrationId":"fergus","instanceId":"f-1","displayName":"Fergus A","isEnabled":true,"isDefault":true},
            {"integrationId":"FERGUS","instanceId":"f-2","displayName":"Upper","isEnabled":true},
            {"integrationId":"acme","instanceId":"f-3","displayName":"Other","isEnabled":true}]})"))},
        {"primeeco", Reply::json(400, Json::object({{"message", "down"}}))},
    };

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        knowUser("u2", "bob@example.com");
        backend.on("GET", "/go-api/integrations", [this](const LoggedRequest&) { return integrations; });
        backend.on("GET", "/go-api/integrations/:id/instances", [this](const LoggedRequest& request) {
            return instances.at(request.params.at("id"));
        });
        signIn(account("u1", "ann@example.com"));
    }
    std::shared_ptr<IntegrationsController> controller() {
        return container->read(integrationsControllerProvider.notifier());
    }
    const IntegrationsState& state() { return container->read(integrationsControllerProvider); }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : backend.requests()) {
            // The prefix has no closing slash, so the request for the list itself is counted along
            // with those below it.
            if (r.path.rfind("/go-api/integrations", 0) == 0) out.push_back(r.method + " " + r.path);
        }
        return out;
    }
};

TEST_F(IntegrationsLoadTest, ListsConfiguredIntegrationsThenEachOnesInstancesInTurn) {
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    auto load = controller()->loadIntegrations();
    // Checked before settle runs the loop, so the flag must be raised by the call itself and not
    // by the first reply.
    EXPECT_TRUE(state().isLoading);
    settle(load);

    // Unconfigured xero is never asked for; fergus is answered before primeeco is asked.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /go-api/integrations",
                                                 "GET /go-api/integrations/fergus/instances",
                                                 "GET /go-api/integrations/primeeco/instances"}));
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().error.has_value());
    // Fergus and primeeco remain, the latter although its own instance list was refused.
    ASSERT_EQ(state().integrations.size(), 2u);
    EXPECT_EQ(state().integrations.count("xero"), 0u);

    // Exact-case registry ids only: "FERGUS" and "acme" are left out.
    const auto fergus = state().getInstances("fergus");
    ASSERT_EQ(fergus.size(), 1u);
    EXPECT_EQ(fergus[0]->instanceId(), "f-1");
    EXPECT_EQ(fergus[0]->displayName(), "Fergus A");
    EXPECT_TRUE(fergus[0]->isEnabled());
    EXPECT_TRUE(fergus[0]->isDefault());

    // The failed instance list falls back to the integration's own entry.
    const auto prime = state().getInstances("primeeco");
    ASSERT_EQ(prime.size(), 1u);
    EXPECT_EQ(prime[0]->id(), "primeeco");
    EXPECT_EQ(prime[0]->displayName(), "Prime");
    EXPECT_TRUE(prime[0]->isEnabled());
    // The fallback entry has no instance id, and its id is the plain integration id.
    EXPECT_EQ(prime[0]->instanceId(), "");
    // The refused instance list stays out of the state's error and shows up as this warning
    // instead.
    auto warning = record("Failed to list instances for primeeco, using default");
    ASSERT_TRUE(warning.has_value());
    EXPECT_FALSE(warning->value("error", "").empty());
    auto loaded = record("Loaded integrations");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->value("providers", 0), 2);
    // One accepted Fergus instance and one Prime fallback make 2, as the entries left out are not
    // counted.
    EXPECT_EQ(loaded->value("totalInstances", 0), 2);
}

TEST_F(IntegrationsLoadTest, AFailedListKeepsThePreviousIntegrationsBesideTheError) {
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    // A good load has to come first, so that there is something for the failed ones to keep.
    settle(controller()->loadIntegrations());
    ASSERT_EQ(state().integrations.size(), 2u);

    struct Case {
        const char* what;
        Reply reply;
    };
    // The last two rows answer 200 with the wrong shape and must end just like the refused
    // request.
    const std::vector<Case> cases = {
        {"server error", Reply::json(403, Json::object({{"message", "no"}}))},
        {"not an object", Reply::json(200, Json::array())},
        {"a list entry that is no object", Reply::json(200, Json::parse(R"({"integrations":[1]})"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        integrations = c.reply;
        // Settles without throwing even though the load fails: the failure is found in the state.
        settle(controller()->loadIntegrations());
        EXPECT_FALSE(state().isLoading);
        ASSERT_TRUE(state().error.has_value());
        EXPECT_FALSE(state().error->empty());
        EXPECT_EQ(state().integrations.size(), 2u);
        EXPECT_TRUE(record("Failed to load integrations").has_value());
    }
}

TEST_F(IntegrationsLoadTest, AUserSwitchStartsAfreshAndIgnoresTheOldUsersLateReply) {
    // Holds the Fergus request open, so the load is stuck after the list and before primeeco is
    // asked.
    instances["fergus"] = Reply::never();
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    auto load = controller()->loadIntegrations();
    ASSERT_TRUE(backend.waitForRequests(1));
    // Runs the loop until the list is answered and the instance request hangs. Switching users
    // earlier would not test a late reply.
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; });
    ASSERT_EQ(backend.pendingCount(), 1u);
    EXPECT_TRUE(state().isLoading);

    settle(auth()->signOut());
    signIn(account("u2", "bob@example.com"));
    // The new user has not asked for a load, so the old one's loading flag must not carry over.
    EXPECT_FALSE(state().isLoading);
    EXPECT_TRUE(state().integrations.empty());

    // The late entry is a valid, enabled Fergus instance, so it would appear in the state if the
    // old load could still write there.
    backend.releasePending(Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"fergus","instanceId":"late","isEnabled":true}]})")));
    // The late reply has to be worked through before the checks, or they would pass merely because
    // nothing had happened yet.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(state().integrations.empty());
    EXPECT_FALSE(state().isLoading);
}

}  // namespace
}  // namespace vondi
