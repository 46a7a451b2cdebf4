// Brand logos: the record's four calls and the state holder, against a loopback backend.
#include "vondi_common/session/brand_logos.h"

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/http_operations.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

// Exercises the brand logo calls over real HTTP against a loopback backend, and then the notifier
// that keeps the list on top of them. The static calls take no container and find their HTTP
// client through the global one, which SetUp installs and TearDown removes. Notifier tests first
// load a list, then change it and compare ids, names and order. Replies that are held back let a
// test look at the state while a request is still running.
Json logo(const std::string& id, const std::string& name) {
    return Json::object({{"id", id}, {"name", name}, {"imageUrl", "https://cdn.example/" + id + ".png"}});
}

// Turns each logo into "id:name", or the id alone when it has no name, so one comparison covers
// ids, names and order: l1 with the name Main gives "l1:Main".
std::vector<std::string> ids(const std::vector<BrandLogo>& logos) {
    std::vector<std::string> out;
    for (const BrandLogo& l : logos) out.push_back(l.id + (l.name ? ":" + *l.name : ""));
    return out;
}

class BrandLogos : public ::testing::Test {
protected:
    // Declared first, so it is built before the other members and destroyed after them; they run
    // on virtual time for their whole life.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    testing_support::HttpOperationLog httpLog;
    std::shared_ptr<engine::ProviderContainer> container;

    void SetUp() override {
        // Config is shared by the whole process, so it is reset here and again in TearDown to keep
        // one test's backend address out of the next.
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // Serves as both of the client's token sources, so requests carry "Bearer t-1" whichever
        // source is asked.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t-1")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token, true))}});
        engine::initializeGlobalProviderContainer(container);
    }
    void TearDown() override {
        // The container goes first, then the global reference to it, and the pump lets leftover
        // work finish while the backend and the clock still exist.
        container->dispose();
        engine::initializeGlobalProviderContainer(nullptr);
        testing_support::pumpUntilIdle();
        Config::resetForTesting();
    }

    // Watches the provider and waits for its first list.
    engine::Subscription loaded(Json logos) {
        // The reply has to be registered before listening, because listening is what starts the
        // first fetch.
        backend.on("GET", "/go-api/user/brand-logos", Reply::json(200, logos));
        auto watching = container->listen(brandLogosProvider, [](const auto&) {});
        runUntilComplete(container->read(brandLogosProvider.future()));
        // The caller must keep the subscription in a variable for as long as it needs the list; it
        // is what keeps the provider watched.
        return watching;
    }
    // Needs a loaded list, since value() is read without a check. Call it again after a change
    // instead of holding on to the reference.
    const BrandLogosState& state() { return container->read(brandLogosProvider).value(); }
    std::shared_ptr<BrandLogosNotifier> notifier() { return container->read(brandLogosProvider.notifier()); }
};

TEST_F(BrandLogos, TheFourCallsHaveTheirPathsVerbsAndBodies) {
    backend.on("GET", "/go-api/user/brand-logos", Reply::json(200, Json::array({logo("l1", "Main")})));
    backend.on("POST", "/go-api/user/brand-logos", Reply::json(201, logo("l2", "New")));
    backend.on("POST", "/go-api/user/brand-logos/:id/crop", Reply::json(200, logo("a/b", "Cropped")));
    // A body that is not JSON shows that the delete call does not try to parse its reply.
    backend.on("DELETE", "/go-api/user/brand-logos/:id", Reply::text(200, "ignored, not JSON"));

    EXPECT_EQ(ids(runUntilComplete(BrandLogo::list())), std::vector<std::string>{"l1:Main"});
    EXPECT_EQ(runUntilComplete(BrandLogo::create("img-1", "New")).id, "l2");
    // The edges are sent as a position and a size: x is left, y is top, width is 1 - 0 = 1.0 and
    // height is 0.75 - 0.25 = 0.5. The slash in the id must be encoded as %2F; otherwise it would
    // split the id into two path segments and miss the route.
    EXPECT_EQ(runUntilComplete(BrandLogo::crop({.left = 0, .top = 0.25, .right = 1, .bottom = 0.75}, "a/b")).name,
              "Cropped");
    runUntilComplete(BrandLogo::del("a/b"));

    const struct {
        const char* method;
        const char* path;
        const char* body;
    } expected[] = {
        {"GET", "/go-api/user/brand-logos", ""},
        {"POST", "/go-api/user/brand-logos", R"({"name":"New","imageId":"img-1"})"},
        {"POST", "/go-api/user/brand-logos/a%2Fb/crop", R"({"x":0.0,"y":0.25,"width":1.0,"height":0.5})"},
        {"DELETE", "/go-api/user/brand-logos/a%2Fb", ""},
    };
    // An ASSERT, because the loop below indexes four requests and would read past the end if there
    // were fewer.
    ASSERT_EQ(backend.requests().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const LoggedRequest& request = backend.requests()[i];
        EXPECT_EQ(request.method, expected[i].method);
        EXPECT_EQ(request.path, expected[i].path);
        EXPECT_EQ(request.body, expected[i].body);
        EXPECT_EQ(request.header("Authorization"), "Bearer t-1");
    }
    EXPECT_EQ(httpLog.operations(),
              (std::vector<std::string>{"listBrandLogos", "createBrandLogo", "cropBrandLogo", "deleteBrandLogo"}));
}

TEST_F(BrandLogos, ListRepliesAndMalformedReplies) {
    // An empty body and a JSON null both count as an empty list. In the third reply the 5 is not
    // an object and is skipped, without losing the logo next to it.
    const struct {
        Reply reply;
        std::vector<std::string> logos;
    } lists[] = {
        {Reply::empty(200), {}},
        {Reply::json(200, Json()), {}},
        {Reply::json(200, Json::array({logo("l1", "Main"), 5})), {"l1:Main"}},
    };
    for (const auto& c : lists) {
        FakeBackend server;
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = server.baseUrl();
        // The HTTP client was built in SetUp, so reaching this case's server depends on the
        // address being read anew for each call.
        Config::setDeploymentSettings(settings);
        server.on("GET", "/go-api/user/brand-logos", c.reply);
        EXPECT_EQ(ids(runUntilComplete(BrandLogo::list())), c.logos) << c.reply.body;
    }
    // The servers of the loop are gone by now, so the address has to point back to the fixture's
    // backend.
    auto settings = Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    Config::setDeploymentSettings(settings);
    // Each reply has a wrong shape: an object where a list belongs, nothing where a logo belongs
    // and a list where a logo belongs. Unlike the stray list element above, these must fail.
    backend.on("GET", "/go-api/user/brand-logos", Reply::json(200, Json::object({{"logos", Json::array()}})));
    backend.on("POST", "/go-api/user/brand-logos", Reply::empty(201));
    backend.on("POST", "/go-api/user/brand-logos/:id/crop", Reply::json(200, Json::array()));
    EXPECT_THROW(runUntilComplete(BrandLogo::list()), TypeError);
    EXPECT_THROW(runUntilComplete(BrandLogo::create("img", "n")), TypeError);
    EXPECT_THROW(runUntilComplete(BrandLogo::crop({}, "l1")), TypeError);

    // A logo without an id names the map it got.
    try {
        BrandLogo::fromJson(Json::object({{"name", "No id"}}));
        FAIL() << "read a logo without id";
    } catch (const ArgumentError& error) {
        const std::string message = error.what();
        // rfind with position 0 tests for a prefix. Start and end are checked separately, so the
        // text between them is left open.
        EXPECT_EQ(message.rfind("BrandLogo id cannot be null. Received JSON: ", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(R"({"name":"No id"})")) << message;
    }
}

TEST_F(BrandLogos, WithoutAContainerTheCallsFailAndSendNothing) {
    // The fixture's container still exists; what is missing is the global reference through which
    // the static calls look for it.
    engine::initializeGlobalProviderContainer(nullptr);
    const std::string missing = engine::kGlobalContainerMissingMessage;
    EXPECT_EQ(testing_support::failureText(BrandLogo::list()), missing);
    EXPECT_EQ(testing_support::failureText(BrandLogo::create("img", "n")), missing);
    EXPECT_EQ(testing_support::failureText(BrandLogo::crop({}, "l1")), missing);
    EXPECT_EQ(testing_support::failureText(BrandLogo::del("l1")), missing);
    // The checks above compare the text; this one pins the exception type, which callers can
    // catch.
    EXPECT_THROW(runUntilComplete(BrandLogo::del("l1")), engine::StateError);
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(BrandLogos, MutationsChangeTheListInPlace) {
    auto watching = loaded(Json::array({logo("l1", "One"), logo("l2", "Two")}));
    backend.on("POST", "/go-api/user/brand-logos", Reply::json(201, logo("l3", "Three")));
    backend.on("POST", "/go-api/user/brand-logos/:id/crop", Reply::json(200, logo("l2", "Two cropped")));
    backend.on("DELETE", "/go-api/user/brand-logos/:id", Reply::empty(204));

    EXPECT_EQ(runUntilComplete(notifier()->createBrandLogo("img-3", "Three")).id, "l3");
    // A new logo goes to the front, not to the end where the backend's order might suggest it.
    EXPECT_EQ(ids(state().logos), (std::vector<std::string>{"l3:Three", "l1:One", "l2:Two"}));
    runUntilComplete(notifier()->cropBrandLogo({.left = 0.1, .top = 0.1, .right = 0.9, .bottom = 0.9}, "l2"));
    // The cropped logo takes the place of the old one with the same id, so the order stays and the
    // name comes from the reply.
    EXPECT_EQ(ids(state().logos), (std::vector<std::string>{"l3:Three", "l1:One", "l2:Two cropped"}));
    // An id that is not in the list is still sent to the backend, and the list stays as it was
    // once the reply arrives.
    runUntilComplete(notifier()->deleteBrandLogo("unknown"));
    EXPECT_EQ(backend.requests().back().path, "/go-api/user/brand-logos/unknown");
    EXPECT_EQ(ids(state().logos), (std::vector<std::string>{"l3:Three", "l1:One", "l2:Two cropped"}));
    runUntilComplete(notifier()->deleteBrandLogo("l1"));
    EXPECT_EQ(ids(state().logos), (std::vector<std::string>{"l3:Three", "l2:Two cropped"}));
    EXPECT_FALSE(state().isMutating);
}

TEST_F(BrandLogos, AMutationInFlightIsMarkedAndAFailureLeavesTheList) {
    auto watching = loaded(Json::array({logo("l1", "One"), logo("l2", "Two")}));
    // The request is held open until releasePending, which gives the test time to look at the
    // state in between.
    backend.on("DELETE", "/go-api/user/brand-logos/:id", Reply::never());
    auto deleting = notifier()->deleteBrandLogo("l1");
    // The first request was the list, the second is the deletion. Waiting for it makes sure the
    // mutation is really under way before the flag is read.
    ASSERT_TRUE(backend.waitForRequests(2));
    EXPECT_TRUE(state().isMutating);
    EXPECT_EQ(state().logos.size(), 2u);  // still shown while it runs

    // 403 is not retried, so the failure arrives at once.
    backend.releasePending(Reply::json(403, Json::object({{"error", "not yours"}})));
    EXPECT_THROW(runUntilComplete(deleting), ApiError);
    // The flag has to be cleared on the failure path as well, or the state would look busy for
    // good.
    EXPECT_FALSE(state().isMutating);
    EXPECT_EQ(ids(state().logos), (std::vector<std::string>{"l1:One", "l2:Two"}));
}

TEST_F(BrandLogos, BeforeTheFirstListAMutationStillRunsButPublishesNothing) {
    // The list never arrives, so the provider stays loading for the whole test.
    backend.on("GET", "/go-api/user/brand-logos", Reply::never());
    backend.on("POST", "/go-api/user/brand-logos", Reply::json(201, logo("l3", "Three")));
    auto watching = container->listen(brandLogosProvider, [](const auto&) {});
    ASSERT_TRUE(backend.waitForRequests(1));
    // The caller still gets the created logo. Publishing it would show a list with l3 alone, as if
    // the backend had no other logos.
    EXPECT_EQ(runUntilComplete(notifier()->createBrandLogo("img-3", "Three")).id, "l3");
    EXPECT_TRUE(container->read(brandLogosProvider).isLoading());
    EXPECT_FALSE(container->read(brandLogosProvider).hasValue());
}

}  // namespace
