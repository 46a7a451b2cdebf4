// The cost-code list client the edit dialog reads: its query and its page.

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/settings/api/cost_codes_api.h"

#include <gtest/gtest.h>

namespace quillory::dialog_testing {
namespace {

using files_testing::SignedInTest;
using vondi::CostCodesApi;
using vondi::Json;
using vondi::session_testing::Reply;

using Query = std::vector<std::pair<std::string, std::string>>;

class CostCodesApiTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        signInAnn();
    }
};

TEST_F(CostCodesApiTest, SendsOnlyTheGivenFilters) {
    backend.on("GET", "/go-api/cost-codes", Reply::json(200, Json::object()));
    auto api = settle(container->read(vondi::costCodesApiProvider.future()));
    const struct {
        std::optional<bool> active;
        vondi::CostCodesQuery query;
        Query sent;
    } cases[] = {
        {true, {}, {{"offset", "0"}, {"limit", "500"}, {"active", "true"}}},
        {false,
         {.costType = vondi::CostType::labour, .offset = 20, .search = "  tim ber "},
         {{"offset", "20"}, {"limit", "500"}, {"q", "tim ber"}, {"costType", "LABOUR"}, {"active", "false"}}},
        {std::nullopt, {.search = "   "}, {{"offset", "0"}, {"limit", "500"}}},
    };
    for (const auto& c : cases) {
        const auto page = settle(api->list(c.active, 500, c.query));
        EXPECT_TRUE(page.costCodes.empty());
        EXPECT_EQ(page.total, 0);
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/cost-codes").back().query, c.sent);
    }
}

TEST(CostCodesPageTest, ReadsTheCodesAndTotal) {
    const auto page = CostCodesApi::decodePage(Json::parse(
        R"({"costCodes":[{"id":"a","code":"1","costType":"PLANT"},{"uid":"b","code":"2"}],"total":7})"));
    ASSERT_EQ(page.costCodes.size(), 2u);
    EXPECT_EQ(page.costCodes[1].id, "b");
    EXPECT_EQ(page.costCodes[0].costType, vondi::CostType::plant);
    EXPECT_EQ(page.total, 7);
    EXPECT_THROW(CostCodesApi::decodePage(Json::parse(R"({"costCodes":{}})")), std::exception);
}

}  // namespace
}  // namespace quillory::dialog_testing
