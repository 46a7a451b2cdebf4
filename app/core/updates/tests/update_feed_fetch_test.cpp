/*
 * Drives the update feed's HTTP fetch against a loopback backend, with time on a virtual clock.
 * The container's overrides supply the feed address and a plain client, and each test scripts
 * replies, fetches, then looks at the result, the logged requests and the buffered warnings. The
 * log service is a process-wide instance, so it is swapped in for a test and put back afterwards.
 * The signed-in test uses the session fixture instead, to compare the feed's request with those of
 * the shared client.
 */
#include "app/core/updates/update_metadata.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace update_feed_fetch_test {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

constexpr const char* feedPath = "/go-api/update-metadata";

// Copies the records whose level is "warn", in buffer order; a record without a level counts as no
// warning.
std::vector<Json> warningsIn(const vondi::AppLoggingService& logs) {
    std::vector<Json> out;
    for (const Json& record : logs.bufferedRecords()) {
        if (record.value("level", "") == "warn") out.push_back(record);
    }
    return out;
}

// The feed provider pointed at a loopback backend through the container's overrides.
class UpdateFeedFetch : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // The instance that was installed before the test, handed back in TearDown.
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::string feedUrl;

    void SetUp() override {
        // The swap comes before any fetch, so that warnings land in this test's own buffer and can
        // be counted.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        feedUrl = backend.baseUrl() + feedPath;
        engine::ProviderContainerOptions options;
        // The backend's address is known only at run time, so the feed address is put together
        // here and given to the container before the service is first read.
        options.overrides.push_back(updateMetadataFeedUriProvider.overrideWithValue(feedUrl));
        options.overrides.push_back(
            updateMetadataHttpClientProvider.overrideWithValue(vondi::http_io::createPlatformClient()));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
    }
    void TearDown() override {
        // The order matters: disposing the container comes first, then the loop runs until idle so
        // that leftover work finishes, and only then is the earlier log instance restored.
        // Restoring it sooner could send late records to the wrong log.
        container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    std::optional<UpdateMetadataFeed> fetch() {
        auto service = container->read(updateMetadataServiceProvider);
        // Settling on the virtual clock lets a fetch that runs into its time-out end without real
        // waiting.
        return testing_support::settleOnVirtualClock(*clock, service->fetchFeed());
    }
};

TEST_F(UpdateFeedFetch, PlainGetOfTheFeedIsRead) {
    backend.on("GET", feedPath,
               Reply::json(200, Json::parse(R"({"channels": {"direct": {"latestVersion": "1.4.0"}}})")));
    // The channels sit under "channels" here; the redirect test below serves them at the root, so
    // both shapes pass through a real fetch.
    const auto feed = fetch();
    ASSERT_TRUE(feed);
    ASSERT_NE(feed->channel("direct"), nullptr);
    EXPECT_EQ(feed->channel("direct")->latestVersion, "1.4.0");

    ASSERT_EQ(backend.requests().size(), 1u);
    const LoggedRequest& request = backend.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, feedPath);
    // The request must be bare: no query, no token, no cookie. A successful fetch also leaves no
    // warning behind.
    EXPECT_EQ(request.rawQuery, "");
    EXPECT_FALSE(request.header("Authorization"));
    EXPECT_FALSE(request.header("Cookie"));
    EXPECT_TRUE(warningsIn(*logs).empty());
}

TEST_F(UpdateFeedFetch, MovedFeedIsFollowed) {
    // The Location is a path without a host, so it has to be resolved against the address that
    // answered 302.
    backend.on("GET", feedPath, Reply::empty(302).withHeader("Location", "/static/update-metadata.json"));
    backend.on("GET", "/static/update-metadata.json",
               Reply::json(200, Json::parse(R"({"direct": {"latestVersion": "1.4.0"}})")));
    const auto feed = fetch();
    ASSERT_TRUE(feed);
    EXPECT_NE(feed->channel("direct"), nullptr);
    EXPECT_TRUE(warningsIn(*logs).empty());
}

// Runs each reply against its own server, log and service, so that "one request" and "one warning"
// are counts for that case alone. A failure comes back as an empty optional, not as an exception.
TEST_F(UpdateFeedFetch, EveryFailureGivesNoFeedAndOneWarning) {
    struct Case {
        const char* name;
        Reply reply;
        // Only the start is compared, because messages ending in a colon go on with the text of
        // the underlying error.
        std::string message;  // a prefix
        // Empty means that the warning must not have the field at all. It is a string, so 404 is
        // expected as "404".
        std::optional<std::string> statusCode;
    };
    const std::vector<Case> cases = {
        {"404", Reply::json(404, Json::object({{"error", "not found"}})),
         "Update metadata fetch returned non-200 status", "404"},
        {"500", Reply::text(500, "oops"), "Update metadata fetch returned non-200 status", "500"},
        {"JSON array", Reply::json(200, Json::parse(R"([{"direct": {}}])")),
         "Update metadata feed root is not a JSON object", std::nullopt},
        {"not JSON", Reply::text(200, "<html>maintenance</html>", "text/html"),
         "Update metadata feed JSON parse failed: ", std::nullopt},
        {"connection closed", Reply::drop(), "Update metadata fetch failed: ", std::nullopt},
        {"held past the time-out", Reply::never(), "Update metadata fetch failed: ", std::nullopt},
        // 200 and its headers at once, then a body that never ends: the limit covers the whole reply.
        {"body held past the time-out", Reply::eventStream({{std::chrono::seconds(1), R"({"direct": )"}}, false),
         "Update metadata fetch failed: ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend server;
        server.on("GET", feedPath, c.reply);
        auto logs = std::make_shared<vondi::AppLoggingService>();
        // Nested inside the fixture's own swap: previous is the fixture's log, and it goes back
        // before the first assertion. An ASSERT that leaves the test early therefore can't leave
        // this case's log installed.
        auto previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        const std::string url = server.baseUrl() + feedPath;
        // Built by hand because the container's service is tied to the fixture's backend; only the
        // HTTP client is shared.
        UpdateMetadataService service(container->read(updateMetadataHttpClientProvider), url);
        const auto started = clock->monotonicNow();
        const auto feed = testing_support::settleOnVirtualClock(*clock, service.fetchFeed());
        const auto waited = clock->monotonicNow() - started;
        vondi::AppLoggingService::replaceInstanceForTesting(previous);

        EXPECT_FALSE(feed);
        EXPECT_EQ(server.requestsTo("GET", feedPath).size(), 1u);  // never retried
        const auto warnings = warningsIn(*logs);
        ASSERT_EQ(warnings.size(), 1u);
        // rfind from position 0 can match only at the start, so a result of 0 means "starts with".
        // The full message is printed when it doesn't.
        EXPECT_EQ(warnings[0].value("message", "").rfind(c.message, 0), 0u) << warnings[0].value("message", "");
        EXPECT_EQ(warnings[0].value("feedUrl", ""), url);
        if (c.statusCode) {
            EXPECT_EQ(warnings[0].value("statusCode", ""), *c.statusCode);
        } else {
            EXPECT_FALSE(warnings[0].contains("statusCode"));
        }
        // Replies that never finish must use up the whole limit to the tick, which the virtual
        // clock makes exact. The stream's one chunk doesn't restart the limit. The other cases,
        // the dropped connection included, must end before it.
        if (c.reply.kind == Reply::Kind::Never || c.reply.kind == Reply::Kind::EventStream) {
            EXPECT_EQ(waited, UpdateMetadataService::fetchTimeout);
        } else {
            EXPECT_LT(waited, UpdateMetadataService::fetchTimeout);
        }
    }
}

// Signed in, the shared client carries a token and the sticky cookie; the feed
// request, on its own client, carries neither.
class UpdateFeedSignedIn : public vondi::session_testing::SessionTest {};

TEST_F(UpdateFeedSignedIn, FeedRequestCarriesNoTokenOrCookie) {
    backend.on("GET", "/go-api/ping", Reply::json(200, Json::object()).withHeader("Set-Cookie", "AWSALB=sticky-1; Path=/"));
    backend.on("GET", feedPath, Reply::json(200, Json::parse(R"({"direct": {"latestVersion": "1.4.0"}})")));
    knowUser("u-ann", "ann@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    auto shared = sharedClient();
    // Two pings are needed: the reply to the first sets the cookie, and the second is the first
    // request that can send it back.
    settle(shared->get(backend.baseUrl() + "/go-api/ping"));
    settle(shared->get(backend.baseUrl() + "/go-api/ping"));
    const auto pings = requests("GET", "/go-api/ping");
    // These checks stop the test if the shared client carries no token or cookie, since their
    // absence from the feed request would then prove nothing.
    ASSERT_EQ(pings.size(), 2u);
    ASSERT_TRUE(pings[1].header("Authorization"));  // the shared client's own requests do carry both
    ASSERT_EQ(pings[1].header("Cookie"), "AWSALB=sticky-1");

    // No overrides here: the program's own feed address and client.
    const auto feed = settle(container->read(updateMetadataServiceProvider)->fetchFeed());
    ASSERT_TRUE(feed);
    EXPECT_NE(feed->channel("direct"), nullptr);
    const auto fetched = requests("GET", feedPath);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].rawQuery, "");
    EXPECT_FALSE(fetched[0].header("Authorization"));
    EXPECT_FALSE(fetched[0].header("Cookie"));
}

}  // namespace update_feed_fetch_test
}  // namespace quillory
