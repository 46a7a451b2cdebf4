#include "vondi_common/platform_api/account_data_api.h"
#include "vondi_common/platform_api/bim_previews_api.h"
#include "vondi_common/platform_api/go_api_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/activity.h"
#include "vondi_common/models/address.h"
#include "vondi_common/uploads/tests/client_fixture.h"

using namespace vondi;
using namespace vondi::client_testing;

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

class PlatformApiTest : public ClientTest {};

TEST(BimPreviewViewTest, WireTextsAndLabelsInOrder) {
    std::vector<std::string> texts, labels;
    for (BimPreviewView view : BimPreviewView::values) {
        texts.emplace_back(view.value());
        labels.emplace_back(view.label());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"iso", "top", "north", "south", "east", "west"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"ISO", "Top", "North", "South", "East", "West"}));
}

TEST_F(PlatformApiTest, PreviewSendsViewAloneOrWithGlobalIdsAndGivesTheBytes) {
    backend.on("GET", "/go-api/assessment-files/:id/bim-preview", Reply::text(200, "PNGDATA", "image/png"));
    EXPECT_EQ(settle(BimPreviewsApi(http).getPreview("f/1", BimPreviewView::north)),
              (Bytes{'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
    settle(BimPreviewsApi(http).getPreview("f2", BimPreviewView::iso, {"a", "b"}));
    ASSERT_EQ(backend.requests().size(), 2u);
    EXPECT_EQ(backend.requests()[0].path, "/go-api/assessment-files/f%2F1/bim-preview");
    EXPECT_EQ(backend.requests()[0].query, (Query{{"view", "north"}}));
    EXPECT_EQ(backend.requests()[1].query, (Query{{"view", "iso"}, {"global_ids", "a,b"}}));
    EXPECT_EQ(labels, (std::vector<std::string>{"getBimPreview", "getBimPreview"}));
    EXPECT_THROW(settle(BimPreviewsApi(http).getPreview("", BimPreviewView::iso)), std::invalid_argument);
    EXPECT_EQ(backend.requests().size(), 2u);
}

TEST_F(PlatformApiTest, PreviewWaitsUpTo120SecondsPerAttempt) {
    backend.on("GET", "/go-api/assessment-files/slow/bim-preview",
               Reply::text(200, "late", "image/png").after(std::chrono::seconds(110)));
    backend.on("GET", "/go-api/assessment-files/stuck/bim-preview",
               Reply::text(200, "late", "image/png").after(std::chrono::seconds(130)));
    EXPECT_EQ(settle(BimPreviewsApi(http).getPreview("slow", BimPreviewView::top)).size(), 4u);
    EXPECT_NE(failureOf(BimPreviewsApi(http).getPreview("stuck", BimPreviewView::top)).find("(code: TIMEOUT)"),
              std::string::npos);
}

TEST_F(PlatformApiTest, AddressSearchDecodesAddressesAndLogsNoTypedText) {
    const std::string typed = "12 Secret Lane, Hobart";
    backend.onSequence("GET", "/go-api/addresses/search",
                       {Reply::json(200, Json::parse(R"({"addresses":[{"id":"ad1"},{"id":"ad2"}]})")),
                        Reply::json(200, Json::object())});
    auto found = settle(GoApiService(http).addressSearch(typed));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(backend.requests().at(0).queryValue("q"), typed);
    EXPECT_EQ(labels.at(0), "addressSearch");

    EXPECT_TRUE(settle(GoApiService(http).addressSearch(typed)).empty());
    auto starting = record("Starting address search");
    ASSERT_TRUE(starting);
    EXPECT_EQ((*starting)["endpoint"], backend.baseUrl() + "/go-api/addresses/search");
    EXPECT_EQ((*starting)["queryLength"], std::to_string(typed.size()));
    std::vector<std::string> counts;
    for (const Json& r : logs->bufferedRecords()) {
        if (r.value("message", "") == "Address search completed successfully") {
            counts.push_back(r.value("resultCount", ""));
        }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"2", "0"}));
    EXPECT_FALSE(anyRecordHolds("Secret"));
    EXPECT_FALSE(anyRecordHolds("Hobart"));
    for (const auto& line : httpLog.lines()) EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
}

TEST_F(PlatformApiTest, RejectedTokenEveryTimeRefreshesBeforeEachRetryAndRecordsTokenExpired) {
    backend.on("GET", "/go-api/addresses/search", Reply::json(401, Json::object({{"error", "expired"}})));
    EXPECT_THROW(settle(GoApiService(http).addressSearch("9 Private Road")), AuthenticationError);
    EXPECT_EQ(backend.requests().size(), 3u);
    EXPECT_EQ(tokenRefreshes, 2);
    bool recorded = false;
    for (const Json& r : logs->bufferedRecords()) {
        if (r.value("errorCode", "") == "TOKEN_EXPIRED" &&
            r.value("endpoint", "") == backend.baseUrl() + "/go-api/addresses/search") {
            recorded = true;
        }
    }
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(anyRecordHolds("Private"));
}

TEST_F(PlatformApiTest, AddressReplyOfTheWrongShapeIsATypeErrorRecordedAndRaised) {
    backend.onSequence("GET", "/go-api/addresses/search",
                       {Reply::json(200, Json::array()), Reply::json(200, Json::parse(R"({"addresses":{}})"))});
    EXPECT_THROW(settle(GoApiService(http).addressSearch("x")), TypeError);
    EXPECT_THROW(settle(GoApiService(http).addressSearch("x")), TypeError);
    EXPECT_FALSE(messages("error").empty());
}

TEST_F(PlatformApiTest, CreateActivityPostsTheBodyAndDecodesTheReply) {
    backend.onSequence("POST", "/go-api/account/activities",
                       {Reply::json(201, Json::parse(R"({"id":"act-1","action":"USER_LOGGED_IN"})")),
                        Reply::empty(201)});
    Json body = Json::object({{"action", "USER_LOGGED_IN"}, {"description", "Signed in"}});
    ActivityPtr activity = settle(AccountDataApi(http).createActivity(body));
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->id, "act-1");
    EXPECT_EQ(Json::parse(backend.requests().at(0).body), body);
    EXPECT_EQ(labels.at(0), "createActivity");
    EXPECT_THROW(settle(AccountDataApi(http).createActivity(body)), TypeError);
}

}  // namespace
