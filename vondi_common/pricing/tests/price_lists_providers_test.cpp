// The cached price-list reads and the controller that makes them stale.
#include "vondi_common/pricing/price_lists_providers.h"

#include "engine/state/state.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/pricing/tests/pricing_fixture.h"
#include "vondi_common/providers/http_client_provider.h"

#include <map>

using namespace vondi;
using namespace vondi::pricing_testing;

namespace {

// The signed-in user as the session would switch it: the HTTP client provider
// hands out a new client whenever the token changes.
const auto currentToken = engine::stateProvider("testCurrentToken", [](engine::Ref&) { return std::string("t-A"); });

Json oneList(const std::string& id) {
    return Json::object({{"priceList", Json::object({{"id", id}, {"name", "List " + id}})}});
}

class PriceListsProviders : public PricingTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::vector<engine::Subscription> watching;

    void SetUp() override {
        PricingTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWith([](engine::Ref& ref) {
                return engine::makeReadyFuture(makeClient(ref.watch(currentToken)));
            })}});
        backend.on("GET", "/go-api/price-lists", [](const LoggedRequest& request) {
            const std::string customer = request.queryValue("customer").value_or("all");
            return Reply::json(200, Json::object({{"priceLists", Json::array({Json::object({{"id", customer}})})}}));
        });
        backend.on("GET", "/go-api/price-lists/:id",
                   [](const LoggedRequest& request) { return Reply::json(200, oneList(request.params.at("id"))); });
        backend.on("POST", "/go-api/price-lists", Reply::json(201, oneList("new")));
        backend.on("PATCH", "/go-api/price-lists/missing", Reply::json(404, Json::object({{"error", "no such list"}})));
        backend.on("PATCH", "/go-api/price-lists/:id",
                   [](const LoggedRequest& request) { return Reply::json(200, oneList(request.params.at("id"))); });
        backend.on("DELETE", "/go-api/price-lists/:id", Reply::empty(204));
    }
    void TearDown() override {
        watching.clear();
        container->dispose();
        PricingTest::TearDown();
    }

    template <typename P>
    void watch(const P& provider) {
        watching.push_back(container->listen(provider, [](const auto&) {}, {.fireImmediately = true}));
    }

    // GET requests per path and query, once the loop is quiet.
    std::map<std::string, int> fetches() {
        testing_support::pumpUntilIdle();
        std::map<std::string, int> out;
        for (const LoggedRequest& request : backend.requests()) {
            if (request.method == "GET") ++out[request.path + (request.rawQuery.empty() ? "" : "?" + request.rawQuery)];
        }
        return out;
    }

    // Waits until the backend has seen count requests in all.
    void awaitRequests(std::size_t count) { ASSERT_TRUE(backend.waitForRequests(count)); }

    std::shared_ptr<PriceListsController> controller() { return container->read(priceListsControllerProvider); }

    void watchTwoFiltersAndTwoDetails() {
        watch(priceListsProvider(PriceListFilters{}));
        watch(priceListsProvider(PriceListFilters{.customer = std::string("c-1")}));
        watch(priceListDetailProvider("pl1"));
        watch(priceListDetailProvider("pl2"));
        awaitRequests(4);
    }
};

TEST_F(PriceListsProviders, CreateFetchesEveryWatchedListAgainAndNoDetail) {
    watchTwoFiltersAndTwoDetails();
    EXPECT_EQ(runUntilComplete(controller()->create(Json::object({{"name", "New"}}))).id, "new");
    awaitRequests(7);
    EXPECT_EQ(fetches(), (std::map<std::string, int>{{"/go-api/price-lists", 2},
                                                     {"/go-api/price-lists?customer=c-1", 2},
                                                     {"/go-api/price-lists/pl1", 1},
                                                     {"/go-api/price-lists/pl2", 1}}));
}

TEST_F(PriceListsProviders, UpdateOrDeleteFetchesTheListsAndThatDetailAgain) {
    watchTwoFiltersAndTwoDetails();
    runUntilComplete(controller()->update("pl1", Json::object({{"name", "Renamed"}})));
    awaitRequests(8);
    runUntilComplete(controller()->del("pl1"));
    awaitRequests(12);
    EXPECT_EQ(fetches(), (std::map<std::string, int>{{"/go-api/price-lists", 3},
                                                     {"/go-api/price-lists?customer=c-1", 3},
                                                     {"/go-api/price-lists/pl1", 3},
                                                     {"/go-api/price-lists/pl2", 1}}));
}

TEST_F(PriceListsProviders, AFailedUpdateIsLoggedReportedRaisedAndInvalidatesNothing) {
    watchTwoFiltersAndTwoDetails();
    const auto before = fetches();
    try {
        runUntilComplete(controller()->update("missing", Json::object({{"name", "X"}})));
        FAIL() << "the update succeeded";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.code(), "HTTP_404");
    }
    EXPECT_EQ(backend.requests().size(), 5u);  // the PATCH only: nothing fetched again
    EXPECT_EQ(fetches(), before);

    const auto entries = loggedStartingWith("error", "Failed to update price list: ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].value("message", "").find("404"), std::string::npos) << entries[0].dump();
    std::size_t reports = 0;
    for (const Json& record : logs->bufferedRecords()) {
        if (record.dump().find(R"("context":"priceListsController.update")") != std::string::npos) ++reports;
    }
    EXPECT_EQ(reports, 1u);
}

TEST_F(PriceListsProviders, EqualFiltersShareOneFetch) {
    watch(priceListsProvider(PriceListFilters{.customer = std::string("c-1")}));
    watch(priceListsProvider(PriceListFilters{.customer = std::string("c-1")}));
    awaitRequests(1);
    EXPECT_EQ(fetches(), (std::map<std::string, int>{{"/go-api/price-lists?customer=c-1", 1}}));
    EXPECT_EQ(container->read(priceListsProvider(PriceListFilters{.customer = std::string("c-1")})).value()[0].id,
              "c-1");
}

TEST_F(PriceListsProviders, AChangeOfUserFetchesTheWatchedListsWithTheNewToken) {
    watch(priceListsProvider(PriceListFilters{}));
    awaitRequests(1);
    container->read(currentToken.notifier())->setState("t-B");
    awaitRequests(2);
    testing_support::pumpUntilIdle();
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer t-A");
    EXPECT_EQ(backend.requests()[1].header("Authorization"), "Bearer t-B");
}

}  // namespace
