// The price-list client against a loopback backend.
#include "vondi_common/pricing/price_lists_api.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/pricing/tests/pricing_fixture.h"
#include "vondi_common/utils/errors.h"

using namespace vondi;
using namespace vondi::pricing_testing;

namespace {

Json listJson(const std::string& id, const std::string& name) {
    return Json::object({{"id", id}, {"name", name}, {"priceBasis", "SELL"}});
}

class PriceListsApiTest : public PricingTest {
protected:
    PriceListsApi api{makeClient("t-1")};
};

TEST_F(PriceListsApiTest, ListSendsTheCustomerOnlyWhenThereIsOne) {
    backend.on("GET", "/go-api/price-lists",
               Reply::json(200, Json::object({{"priceLists", Json::array({listJson("pl1", "Trade"), 7, "x",
                                                                          listJson("pl2", "Retail")})}})));
    const struct {
        PriceListFilters filters;
        const char* rawQuery;
    } cases[] = {
        {PriceListFilters{}, ""},
        {PriceListFilters{.customer = std::string()}, ""},
        {PriceListFilters{.customer = std::string("c-1")}, "customer=c-1"},
        {PriceListFilters{.customer = std::string("a&b c")}, "customer=a%26b%20c"},
    };
    for (const auto& c : cases) {
        const std::vector<PriceList> lists = runUntilComplete(api.list(c.filters));
        ASSERT_EQ(lists.size(), 2u);  // non-objects skipped
        EXPECT_EQ(lists[1].name, "Retail");
        const LoggedRequest& request = backend.requests().back();
        EXPECT_EQ(request.path, "/go-api/price-lists");
        EXPECT_EQ(request.rawQuery, c.rawQuery);
        EXPECT_EQ(request.header("Authorization"), "Bearer t-1");
        EXPECT_EQ(operations.back(), "listPriceLists");
    }
}

TEST_F(PriceListsApiTest, EachCallHasItsPathVerbAndBody) {
    const Json one = Json::object({{"priceList", listJson("a/b c", "Trade")}});
    backend.on("GET", "/go-api/price-lists/:id", Reply::json(200, one));
    backend.on("POST", "/go-api/price-lists", Reply::json(201, one));
    backend.on("PATCH", "/go-api/price-lists/:id", Reply::json(200, one));
    backend.on("DELETE", "/go-api/price-lists/:id", Reply::text(200, "not json at all"));

    EXPECT_EQ(runUntilComplete(api.get("a/b c")).id, "a/b c");
    const Json body = Json::object({{"name", "Trade"}, {"priority", 3}, {"customerIds", Json::array({"c-1"})}});
    EXPECT_EQ(runUntilComplete(api.create(body)).priceBasis, PriceBasis::sell);
    EXPECT_EQ(runUntilComplete(api.update("a/b c", Json::object({{"name", "New"}}))).name, "Trade");
    runUntilComplete(api.del("a/b c"));

    const auto& requests = backend.requests();
    ASSERT_EQ(requests.size(), 4u);
    const struct {
        const char* method;
        const char* path;
        const char* body;
    } expected[] = {
        {"GET", "/go-api/price-lists/a%2Fb%20c", ""},
        {"POST", "/go-api/price-lists", R"({"name":"Trade","priority":3,"customerIds":["c-1"]})"},
        {"PATCH", "/go-api/price-lists/a%2Fb%20c", R"({"name":"New"})"},
        {"DELETE", "/go-api/price-lists/a%2Fb%20c", ""},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].path, expected[i].path);
        EXPECT_EQ(requests[i].body, expected[i].body) << expected[i].method;
    }
    EXPECT_EQ(operations, (std::vector<std::string>{"getPriceList", "createPriceList", "updatePriceList",
                                                    "deletePriceList"}));
}

TEST_F(PriceListsApiTest, MalformedRepliesFailAfterTheRequest) {
    // An empty object is no lists for list, but no list for get.
    backend.on("GET", "/go-api/price-lists", Reply::json(200, Json::object()));
    EXPECT_TRUE(runUntilComplete(api.list({})).empty());
    backend.on("GET", "/go-api/price-lists/:id", Reply::json(200, Json::object()));
    EXPECT_THROW(runUntilComplete(api.get("p")), TypeError);

    const struct {
        Reply reply;
        bool format;  // else a type error
    } listReplies[] = {
        {Reply::json(200, Json::object({{"priceLists", "many"}})), false},
        {Reply::json(200, Json::object({{"priceLists", Json::object()}})), false},
        {Reply::json(200, Json::array()), false},
        {Reply::empty(200), false},
        {Reply::text(200, "{", "application/json"), true},
    };
    for (const auto& c : listReplies) {
        FakeBackend server;
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = server.baseUrl();
        Config::setDeploymentSettings(settings);
        server.on("GET", "/go-api/price-lists", c.reply);
        server.on("POST", "/go-api/price-lists", c.reply);
        if (c.format) {
            EXPECT_THROW(runUntilComplete(api.list({})), FormatException) << c.reply.body;
            EXPECT_THROW(runUntilComplete(api.create(Json::object())), FormatException);
        } else {
            EXPECT_THROW(runUntilComplete(api.list({})), TypeError) << c.reply.body;
            EXPECT_THROW(runUntilComplete(api.create(Json::object())), TypeError);
        }
        EXPECT_EQ(server.requests().size(), 2u);
    }
}

TEST_F(PriceListsApiTest, HttpFailuresAreApiErrors) {
    backend.on("PATCH", "/go-api/price-lists/:id", Reply::json(404, Json::object({{"error", "gone"}})));
    EXPECT_THROW(runUntilComplete(api.update("p", Json::object())), ApiError);
    EXPECT_EQ(backend.requests().size(), 1u);
}

}  // namespace
