// The overlay pool holder against a loopback backend, on the HTTP client the
// container hands out.
#include "app/services/providers/overlay_pool_notifier.h"

#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

using namespace quillory;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

// The id is reused in the subject, so "p1" gets the subject "0xp1" and proposals stay distinct in
// both fields.
Json proposal(const std::string& id, const std::string& state = "PROPOSED") {
    return Json{{"id", id}, {"subjectType", "OVERLAY"}, {"subjectUid", "0x" + id}, {"state", state}};
}

// Keeps the order of the pool, so comparisons against this list check the order as well as the
// ids.
std::vector<std::string> ids(const std::vector<PooledOverlayChange>& pool) {
    std::vector<std::string> out;
    for (const auto& change : pool) out.push_back(change.id);
    return out;
}

// Each test changes what the list route answers next, calls the notifier, and then looks at both
// the state and the requests sent. The pool under test is the one for "as-1".
class OverlayPool : public ::testing::Test {
protected:
    // Declared first, so virtual time is in place before the backend and container exist and
    // outlasts them both.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    // What the pool list answers next.
    std::shared_ptr<Json> pool = std::make_shared<Json>(Json::array({proposal("p1"), proposal("p2")}));
    // Held by shared pointer, like the pool body, because the route's handler keeps its own copy
    // of the pointer. Writing through it changes the next answer without registering the route
    // again.
    std::shared_ptr<int> poolStatus = std::make_shared<int>(200);

    void SetUp() override {
        // The configuration is global to the process, so it is reset before and after each test to
        // keep this backend's address from reaching another one.
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("pool-token")); };
        auto http = std::make_shared<vondi::HttpClientWrapper>(token, token);
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
        // The fixed token's user, as the user-scoped pool sees it.
        container->setUserScope("pool-user");
        // Status and body are read through the pointers at each request, not fixed at
        // registration.
        backend.on("GET", "/go-api/pm/projects/as-1/proposals",
                   [pool = pool, status = poolStatus](const LoggedRequest&) { return Reply::json(*status, *pool); });
    }
    void TearDown() override {
        // The container goes first, while the configuration and the backend its holders were using
        // are still there.
        container.reset();
        vondi::Config::resetForTesting();
    }

    std::vector<PooledOverlayChange> loaded() {
        return runUntilComplete(container->read(overlayPoolProvider("as-1").future()));
    }
    std::shared_ptr<OverlayPoolNotifier> notifier() { return container->read(overlayPoolProvider("as-1").notifier()); }
    // Reads the state as it stands without waiting, so call it once a load or refresh has
    // completed.
    std::vector<std::string> current() { return ids(container->read(overlayPoolProvider("as-1")).value()); }
    // Method and path in order of arrival. The query is left out, so the limit parameter does not
    // appear in the expected lines.
    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) out.push_back(request.method + " " + request.path);
        return out;
    }
};

// Besides the content and its order, this pins the limit sent with the request and the token taken
// from the HTTP client.
TEST_F(OverlayPool, LoadsThePoolOfItsAssessment) {
    EXPECT_EQ(ids(loaded()), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(backend.requests().front().queryValue("limit"), "200");
    EXPECT_EQ(backend.requests().front().header("Authorization"), "Bearer pool-token");
}

TEST_F(OverlayPool, ReloadsAfterApplyAndAfterDiscard) {
    const auto first = loaded();
    // A partly failed decision: one change is applied and "p2" is refused with its own error, yet
    // the request as a whole succeeds with 200.
    backend.on("POST", "/go-api/pm/projects/as-1/proposals/decisions",
               Reply::json(200, {{"appliedCount", 1},
                                 {"results", Json::array({Json{{"proposalId", "p2"}, {"error", "locked"}}})}}));

    *pool = Json::array({proposal("p2"), proposal("p1", "APPROVED")});
    // The new list is set beforehand because apply() reloads before it completes. "p2" has an
    // entry in the map and is sent as ADJUST with "7", while "p1" has none and is sent as APPROVE.
    // From the reload only "p2" stays, as "p1" comes back APPROVED.
    const OverlayPoolApplyResult applied = runUntilComplete(notifier()->apply(first, {{"p2", "7"}}));
    EXPECT_EQ(applied.appliedCount, 1);
    EXPECT_EQ(applied.errors.at("p2"), "locked");
    EXPECT_EQ(current(), std::vector<std::string>{"p2"}) << "the server's list as reloaded, failures included";
    // Request 0 is the first load, so 1 is the decision and 2 its reload. That makes the discard
    // below request 3. The body is compared as text, so the order of its keys matters.
    EXPECT_EQ(backend.requests()[1].body,
              R"({"decisions":[{"proposalId":"p1","gesture":"APPROVE"},{"proposalId":"p2","gesture":"ADJUST","adjustedValue":"7"}]})");

    *pool = Json::array();
    runUntilComplete(notifier()->discard({first[1]}));
    EXPECT_TRUE(current().empty());
    EXPECT_EQ(backend.requests()[3].body, R"({"decisions":[{"proposalId":"p2","gesture":"REJECT"}]})");
    EXPECT_EQ(requestLines(), (std::vector<std::string>{
                                  "GET /go-api/pm/projects/as-1/proposals",
                                  "POST /go-api/pm/projects/as-1/proposals/decisions",
                                  "GET /go-api/pm/projects/as-1/proposals",
                                  "POST /go-api/pm/projects/as-1/proposals/decisions",
                                  "GET /go-api/pm/projects/as-1/proposals",
                              }));
}

// The refusal reaches the caller as an exception. Two requests, the load and the decision, show
// that no reload followed, and the pool keeps both proposals.
TEST_F(OverlayPool, AFailedDecisionReloadsNothing) {
    const auto first = loaded();
    backend.on("POST", "/go-api/pm/projects/as-1/proposals/decisions", Reply::json(403, {{"error", "not yours"}}));
    EXPECT_THROW(runUntilComplete(notifier()->discard(first)), vondi::AuthorizationError);
    EXPECT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(current(), (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(OverlayPool, AFailedReloadBecomesTheState) {
    loaded();
    *pool = Json("not a list");
    // The refresh completes normally even though the reply has the wrong shape.
    runUntilComplete(notifier()->refresh());
    EXPECT_TRUE(current().empty()) << "a reply that is not a list is an empty pool";

    // A 404 is final at once: the state holds the error beside the last pool.
    *poolStatus = 404;
    *pool = Json{{"error", "no such project"}};
    // The failure does not come out of refresh() as an exception, unlike a refused decision, so it
    // has to be looked for in the state.
    runUntilComplete(notifier()->refresh());
    const auto& failed = container->read(overlayPoolProvider("as-1"));
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.isLoading());

    *poolStatus = 200;
    *pool = Json::array({proposal("p3")});
    // An error does not stick: the next good reply replaces it, and the pool shows "p3" alone.
    runUntilComplete(notifier()->refresh());
    EXPECT_EQ(current(), std::vector<std::string>{"p3"});
}

}  // namespace
