// The connected integrations against the fake backend: the two lists one at a
// time, the entries left out, the fallback to an integration's own default,
// failures, the changes and their reloads, overlapping loads, and a load that
// a user switch overtakes.
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::LoggedRequest;
using testing_support::Reply;

// The route handlers capture this fixture and read its reply members when a request arrives, so a
// test changes the next answer by assigning to integrations or instances, with no need to register
// the route again. A request already left pending is not touched by such an assignment.
class IntegrationsLoadTest : public SessionTest {
protected:
    // Three entries of which two are usable: xero is not configured. An ordinary load over these
    // defaults therefore ends with two lists, the number many tests below rely on.
    Reply integrations = Reply::json(200, Json::parse(R"({"integrations":[
        {"integrationId":"fergus","displayName":"Fergus","isConfigured":true},
        {"integrationId":"xero","displayName":"Xero","isConfigured":false},
        {"integrationId":"primeeco","displayName":"Prime","isConfigured":true,"isEnabled":true,"isDefault":true}]})"));
    // The primeeco list fails by default, so ordinary loads in these tests go through the fallback
    // as well as the normal path. Xero has no entry here, and instances.at would throw for it, so
    // a test that configures xero has to add its list first.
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
    // Requests to the integration routes, in the order the backend logged them. Traffic from
    // signing in and out is left out, so the counts and order compared in the tests reflect only
    // loads and changes.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : backend.requests()) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test, not a search anywhere in the path.
            if (r.path.rfind("/go-api/integrations", 0) == 0) out.push_back(r.method + " " + r.path);
        }
        return out;
    }
};

TEST_F(IntegrationsLoadTest, ListsConfiguredIntegrationsThenEachOnesInstancesInTurn) {
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    auto load = controller()->loadIntegrations();
    // Checked before anything is pumped: the flag has to be set by the call itself, not when the
    // first reply comes in.
    EXPECT_TRUE(state().isLoading);
    settle(load);

    // Unconfigured xero is never asked for; fergus is answered before primeeco is asked.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /go-api/integrations",
                                                 "GET /go-api/integrations/fergus/instances",
                                                 "GET /go-api/integrations/primeeco/instances"}));
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().error.has_value());
    ASSERT_EQ(state().integrations.size(), 2u);
    EXPECT_EQ(state().integrations.count("xero"), 0u);

    // Exact-case registry ids only: "FERGUS" and "acme" are left out.
    const auto fergus = state().getInstances("fergus");
    // One of the three entries in the reply survives: f-2 and f-3 carry an integrationId that
    // differs from the one asked for.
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
    EXPECT_EQ(prime[0]->instanceId(), "");
    auto warning = record("Failed to list instances for primeeco, using default");
    ASSERT_TRUE(warning.has_value());
    EXPECT_FALSE(warning->value("error", "").empty());
    auto loaded = record("Loaded integrations");
    ASSERT_TRUE(loaded.has_value());
    // Logged properties are compared as text. The two providers are fergus and primeeco, and the
    // total is f-1 plus the one fallback entry, so a fallback counts as an instance.
    EXPECT_EQ(loaded->value("providers", ""), "2");
    EXPECT_EQ(loaded->value("totalInstances", ""), "2");
}

TEST_F(IntegrationsLoadTest, AFailedListKeepsThePreviousIntegrationsBesideTheError) {
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    // A good load first, so that each failing load below has two lists to preserve.
    settle(controller()->loadIntegrations());
    ASSERT_EQ(state().integrations.size(), 2u);

    struct Case {
        const char* what;
        Reply reply;
    };
    // One case for each level at which the main list can go wrong: the status, the shape of the
    // body, and a single entry. A bad entry fails the whole load instead of being skipped, unlike
    // a failed instance list, which only costs that integration its accounts and falls back to its
    // own entry.
    const std::vector<Case> cases = {
        {"server error", Reply::json(403, Json::object({{"message", "no"}}))},
        {"not an object", Reply::json(200, Json::array())},
        {"a list entry that is no object", Reply::json(200, Json::parse(R"({"integrations":[1]})"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        integrations = c.reply;
        // The future itself completes normally even though the load failed; the failure shows only
        // in the state and the log.
        settle(controller()->loadIntegrations());
        EXPECT_FALSE(state().isLoading);
        ASSERT_TRUE(state().error.has_value());
        EXPECT_FALSE(state().error->empty());
        EXPECT_EQ(state().integrations.size(), 2u);
        EXPECT_TRUE(record("Failed to load integrations").has_value());
    }
}

TEST_F(IntegrationsLoadTest, AUserSwitchStartsAfreshAndIgnoresTheOldUsersLateReply) {
    instances["fergus"] = Reply::never();
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    auto load = controller()->loadIntegrations();
    ASSERT_TRUE(backend.waitForRequests(1));
    // The main list is answered at once, so the single pending request is the one for fergus's
    // accounts. The load is now stopped halfway, with isLoading set.
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; });
    ASSERT_EQ(backend.pendingCount(), 1u);
    EXPECT_TRUE(state().isLoading);

    settle(auth()->signOut());
    signIn(account("u2", "bob@example.com"));
    // The new user gets the initial state: the loading flag set by the first user's unfinished
    // load must not carry over.
    EXPECT_FALSE(state().isLoading);
    EXPECT_TRUE(state().integrations.empty());

    // The late reply holds a valid fergus account on purpose. If the old load still published, the
    // map would no longer be empty.
    backend.releasePending(Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"fergus","instanceId":"late","isEnabled":true}]})")));
    // Pumps until idle instead of settling the old load, because the test looks only at the state
    // and makes no claim about how that future ends.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(state().integrations.empty());
    EXPECT_FALSE(state().isLoading);
}

TEST_F(IntegrationsLoadTest, InstanceListsAreAskedForOneAtATime) {
    instances["fergus"] = Reply::never();
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    auto load = controller()->loadIntegrations();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Gives a second instance request every chance to go out. Without this, a load that asked for
    // both lists in parallel could pass the path check simply by being looked at too early.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /go-api/integrations",
                                                 "GET /go-api/integrations/fergus/instances"}));
    // A successful reply with no accounts is not a failure: it does not fall back to the
    // integration's own entry the way primeeco's refused list does.
    backend.releasePending(Reply::json(200, Json::parse(R"({"instances":[]})")));
    settle(load);
    EXPECT_EQ(paths().back(), "GET /go-api/integrations/primeeco/instances");
    // No account of fergus was built: no list for it at all.
    EXPECT_EQ(state().integrations.count("fergus"), 0u);
    EXPECT_EQ(state().integrations.begin()->first, "primeeco");
}

TEST_F(IntegrationsLoadTest, QueriesPreferTheDefaultAccountAndKeepLoadOrder) {
    // Xero comes before fergus, the reverse of alphabetical order, so a map sorted by key would
    // fail the order check below.
    integrations = Reply::json(200, Json::parse(R"({"integrations":[
        {"integrationId":"xero","isConfigured":true},{"integrationId":"fergus","isConfigured":true}]})"));
    // The default account is second and the first one is disabled. Getting x-2 from getIntegration
    // shows that the default flag outranks position.
    instances["xero"] = Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"xero","instanceId":"x-1","isEnabled":false},
        {"integrationId":"xero","instanceId":"x-2","isEnabled":true,"isDefault":true}]})"));
    // A lone account that is neither default nor enabled: getIntegration still returns it as the
    // first, while hasEnabledInstance says false.
    instances["fergus"] = Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"fergus","instanceId":"f-1","isEnabled":false}]})"));
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    // Subscribed before the load, so the same provider is seen going from null to x-2, which shows
    // that it follows the controller's state.
    auto xero = container->listen(integrationProvider("xero"), [](const IntegrationPtr&) {});
    EXPECT_EQ(container->read(integrationProvider("xero")), nullptr);
    settle(controller()->loadIntegrations());

    // Load order, not the ids' order.
    ASSERT_EQ(state().integrations.size(), 2u);
    EXPECT_EQ(state().integrations.begin()->first, "xero");
    EXPECT_EQ(state().getIntegration("xero")->instanceId(), "x-2");
    EXPECT_EQ(container->read(integrationProvider("xero"))->instanceId(), "x-2");
    EXPECT_EQ(state().getIntegration("fergus")->instanceId(), "f-1");
    EXPECT_EQ(state().getIntegration("myob"), nullptr);
    EXPECT_EQ(state().getInstance("xero", "x-1")->instanceId(), "x-1");
    EXPECT_EQ(state().getInstance("xero", "nope"), nullptr);
    EXPECT_EQ(state().getInstanceCount("xero"), 2u);
    EXPECT_EQ(state().getInstanceCount("myob"), 0u);
    EXPECT_TRUE(state().hasEnabledInstance("xero"));
    EXPECT_FALSE(state().hasEnabledInstance("fergus"));
    EXPECT_FALSE(state().hasEnabledInstance("myob"));
}

TEST_F(IntegrationsLoadTest, ChangesReloadAfterSuccessAndKeepTheErrorAfterAFailure) {
    // The handlers hold this by reference, so each pass of the loop sets the answer for its own
    // change. It has to be assigned before the change is started.
    Reply changeReply = Reply::empty(200);
    backend.on("DELETE", "/go-api/integrations/:id/instances/:inst", [&](const LoggedRequest&) { return changeReply; });
    backend.on("POST", "/go-api/integrations/:id/instances/:inst/default",
               [&](const LoggedRequest&) { return changeReply; });
    backend.on("POST", "/go-api/integrations/:id/instances", [&](const LoggedRequest&) { return changeReply; });
    backend.on("DELETE", "/go-api/integrations/fergus", [&](const LoggedRequest&) { return changeReply; });
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    settle(controller()->loadIntegrations());

    // Each action is a callable, not a started future, so that the request goes out inside the
    // loop, after its reply is set and the earlier requests are counted.
    const struct {
        const char* what;
        std::function<engine::Future<void>()> act;
        Reply reply;
        const char* logged;
        bool fails;
    } cases[] = {
        {"set default", [&] { return controller()->setDefaultInstance("fergus", "f-1"); }, Reply::empty(200),
         "Set default integration instance", false},
        {"delete fails", [&] { return controller()->deleteInstance("fergus", "f-1"); },
         Reply::json(400, Json::object({{"message", "boom"}})), "Failed to delete integration instance", true},
        {"disable fails", [&] { return controller()->disableIntegration(); },
         Reply::json(400, Json::object({{"message", "boom"}})), "Failed to disable integration", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changeReply = c.reply;
        // The count runs on across the cases. The first load makes 3 requests; setting the default
        // takes it from 3 to 7, the failed delete from 7 to 8, and the failed disable from 8 to 9.
        const std::size_t before = paths().size();
        auto change = c.act();
        EXPECT_TRUE(state().isLoading);
        if (c.fails) {
            // The failure has to reach the caller as well as the state, so a screen can react to
            // the change it started.
            EXPECT_NE(failureOf(change), "<no failure>");
            EXPECT_FALSE(state().isLoading);
            ASSERT_TRUE(state().error.has_value());
            // No reload after a failure.
            EXPECT_EQ(paths().size(), before + 1);
            auto logged = record(c.logged);
            ASSERT_TRUE(logged.has_value());
            EXPECT_FALSE(logged->value("error", "").empty());
            EXPECT_TRUE(logged->contains("stackTrace"));
        } else {
            settle(change);
            EXPECT_FALSE(state().isLoading);
            EXPECT_FALSE(state().error.has_value());
            EXPECT_EQ(paths().size(), before + 4);  // the change, then the list and two instance lists
            EXPECT_EQ(record(c.logged)->value("instanceId", ""), "f-1");
        }
        // Two lists either way: reloaded after a success, kept from before after a failure.
        EXPECT_EQ(state().integrations.size(), 2u);
    }
}

TEST_F(IntegrationsLoadTest, AConnectionTestAnswersFalseOnFailureAndLeavesTheState) {
    Reply test = Reply::json(200, Json::object({{"success", true}}));
    backend.on("GET", "/go-api/integrations/:id/test", [&](const LoggedRequest&) { return test; });
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    settle(controller()->loadIntegrations());
    // Xero is unconfigured and not among the loaded lists, yet the test is sent: it does not
    // depend on what the state holds.
    EXPECT_TRUE(settle(controller()->testConnection("xero", std::string("x-1"))));
    EXPECT_EQ(record("Integration connection test")->value("success", ""), "true");
    test = Reply::drop();
    // Unlike the changes, a failed connection test is not rethrown and leaves no error behind; the
    // caller just gets false.
    EXPECT_FALSE(settle(controller()->testConnection("xero")));
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().error.has_value());
    EXPECT_EQ(state().integrations.size(), 2u);
}

// A load started before a change's reload but answered after it puts back nothing.
TEST_F(IntegrationsLoadTest, TheLatestStartedLoadWins) {
    backend.on("POST", "/go-api/integrations/:id/instances", [](const LoggedRequest&) { return Reply::empty(201); });
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    instances["fergus"] = Reply::never();
    auto older = controller()->loadIntegrations();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Only requests made from now on see this reply. The older load's request stays pending, so
    // the reload after the create can overtake it.
    instances["fergus"] = Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"fergus","instanceId":"f-new","isEnabled":true}]})"));
    auto created = controller()->createInstance("fergus", "New", nullptr);
    settle(created);
    // The older load is still waiting here, so the flag follows the latest load and is not held up
    // by one that was overtaken.
    EXPECT_FALSE(state().isLoading);
    ASSERT_EQ(state().getInstanceCount("fergus"), 1u);
    EXPECT_EQ(state().getInstances("fergus")[0]->instanceId(), "f-new");

    backend.releasePending(Reply::json(200, Json::parse(R"({"instances":[
        {"integrationId":"fergus","instanceId":"f-old","isEnabled":true}]})")));
    // The overtaken load still completes for whoever awaits it; only its result, f-old, is
    // dropped.
    settle(older);
    EXPECT_EQ(state().getInstances("fergus")[0]->instanceId(), "f-new");
    EXPECT_FALSE(state().isLoading);
}

TEST_F(IntegrationsLoadTest, AChangeForThePreviousUserPublishesNothingForTheNext) {
    backend.on("DELETE", "/go-api/integrations/:id/instances/:inst", [](const LoggedRequest&) { return Reply::never(); });
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    settle(controller()->loadIntegrations());
    auto change = controller()->deleteInstance("fergus", "f-1");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    settle(auth()->signOut());
    signIn(account("u2", "bob@example.com"));
    // The delete succeeds, which would normally lead to a reload. With the user switched in
    // between, the next user's state has to stay empty and not loading.
    backend.releasePending(Reply::empty(200));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(state().integrations.empty());
    EXPECT_FALSE(state().isLoading);
}

}  // namespace
}  // namespace vondi
