// The dashboard's and the analytics screen's figures, through the providers.
#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/tests/lists/lists_fixture.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace quillory;
using namespace quillory::lists_testing;

namespace {

template <typename T>
engine::Future<void> settledOnly(engine::Future<T> load) {
    co_await load;
}

class Dashboard : public ListsTest {
protected:
    std::size_t dashboardRequests() const {
        std::size_t count = 0;
        for (const auto& request : backend.requests()) count += request.path.rfind("/go-api/dashboard/", 0) == 0;
        return count;
    }
};

TEST_F(Dashboard, SignedOutTheFiguresFailAndNothingIsSent) {
    EXPECT_THROW(watch(dashboardStatsProvider), engine::SignedOutError);
    EXPECT_THROW(watch(dashboardWorkingHoursProvider), engine::SignedOutError);
    container->read(dashboardStatsRefreshProvider.notifier())->increment();
    testing_support::pumpUntilIdle();
    EXPECT_THROW(container->read(dashboardStatsProvider.future()), engine::SignedOutError);
    EXPECT_EQ(dashboardRequests(), 0u);
}

TEST_F(Dashboard, FiguresTruncateCountsAndARefreshAllAsksForRecomputation) {
    backend.on("GET", "/go-api/dashboard/stats",
               Reply::json(200, Json::parse(R"({"assessmentsThisMonth":3.7,"assessmentsLastMonth":null,
                   "lineItemsThisMonth":12,"lineItemsLastMonth":-2.9,"filesImagesThisMonth":4})")));
    backend.on("GET", "/go-api/dashboard/working-hours",
               Reply::json(200, Json::parse(R"({"workingHoursThisMonth":12.5})")));
    signInAnn();
    watch(dashboardStatsProvider);
    watch(dashboardWorkingHoursProvider);
    const DashboardStats stats = settle(container->read(dashboardStatsProvider.future()));
    EXPECT_EQ(stats, (DashboardStats{3, 0, 12, -2, 4, 0}));
    const DashboardWorkingHours hours = settle(container->read(dashboardWorkingHoursProvider.future()));
    EXPECT_EQ(hours, (DashboardWorkingHours{12.5, 0}));
    ASSERT_EQ(requests("GET", "/go-api/dashboard/stats").size(), 1u);
    EXPECT_EQ(requests("GET", "/go-api/dashboard/stats")[0].rawQuery, "");

    // The dashboard's refresh-all bumps both counters.
    container->read(dashboardStatsRefreshProvider.notifier())->increment();
    container->read(dashboardWorkingHoursRefreshProvider.notifier())->increment();
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return requests("GET", "/go-api/dashboard/stats").size() == 2 &&
               requests("GET", "/go-api/dashboard/working-hours").size() == 2;
    }));
    EXPECT_EQ(requests("GET", "/go-api/dashboard/stats")[1].rawQuery, "refresh=true");
    EXPECT_EQ(requests("GET", "/go-api/dashboard/working-hours")[1].rawQuery, "refresh=true");
    // Every later request carries it, whatever starts it.
    container->invalidate(dashboardStatsProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return requests("GET", "/go-api/dashboard/stats").size() == 3; }));
    EXPECT_EQ(requests("GET", "/go-api/dashboard/stats")[2].rawQuery, "refresh=true");
}

TEST_F(Dashboard, RoutesThatNeverAnswerFailAfterThreeAttemptsOfTheirTimeOut) {
    backend.on("GET", "/go-api/dashboard/stats", Reply::never());
    backend.on("GET", "/go-api/dashboard/working-hours", Reply::never());
    signInAnn();
    struct Row {
        const char* what;
        std::function<engine::Future<void>()> load;
        const char* path;
        long seconds;
        std::string failure;
        std::string logged;
    };
    const std::vector<Row> rows = {
        {"stats",
         [&] { return settledOnly(container->read(dashboardStatsProvider.future())); },
         "/go-api/dashboard/stats", 93, "Failed to load dashboard stats: ", "Error fetching dashboard stats: "},
        {"working hours",
         [&] { return settledOnly(container->read(dashboardWorkingHoursProvider.future())); },
         "/go-api/dashboard/working-hours", 363, "Failed to load dashboard working hours: ",
         "Error fetching dashboard working hours: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const engine::Duration started = clock->monotonicNow();
        const std::string failure = failureOf(row.load());
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(clock->monotonicNow() - started).count();
        EXPECT_EQ(failure.rfind(row.failure, 0), 0u) << failure;
        EXPECT_EQ(requests("GET", row.path).size(), 3u);
        EXPECT_EQ(took, row.seconds);
        EXPECT_TRUE(loggedStartingWith(row.logged));
    }
}

TEST_F(Dashboard, AFailureAfterSignOutIsDroppedWithoutARecord) {
    backend.on("GET", "/go-api/dashboard/stats", [](const LoggedRequest&) { return Reply::never(); });
    signInAnn();
    std::vector<engine::AsyncValue<DashboardStats>> seen;
    keep.push_back(container->listen(dashboardStatsProvider,
                                     [&](const engine::AsyncValue<DashboardStats>& next) { seen.push_back(next); }));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    settle(auth()->signOut());
    backend.releasePending(Reply::json(500, Json::object({{"error", "late"}})));
    for (int i = 0; i < 20; ++i) {
        testing_support::pumpUntilIdle();
        clock->advanceToNextTimer();
    }
    EXPECT_THROW(container->read(dashboardStatsProvider), engine::SignedOutError);
    EXPECT_FALSE(loggedStartingWith("Error fetching dashboard stats"));
    for (const auto& value : seen) EXPECT_FALSE(value.hasError()) << value.errorText();
}

TEST_F(Dashboard, AnalyticsMergeTheFiguresAndAFailingDistributionIsNoData) {
    backend.on("GET", "/go-api/dashboard/stats",
               Reply::json(200, Json::parse(R"({"assessmentsThisMonth":5,"filesImagesLastMonth":2})")));
    backend.on("GET", "/go-api/dashboard/analytics",
               Reply::json(200, Json::parse(R"({"revenue":10,"assessmentsThisMonth":99})")));
    backend.on("GET", "/go-api/dashboard/damage-type-distribution", Reply::json(400, Json::object({{"error", "no"}})));
    signInAnn();
    watch(enhancedAnalyticsProvider);
    const Json merged = settle(container->read(enhancedAnalyticsProvider.future()));
    EXPECT_EQ(merged.dump(),
              R"({"revenue":10,"assessmentsThisMonth":5,"damageDistribution":{"No Data":100.0},)"
              R"("assessmentsLastMonth":0,"lineItemsThisMonth":0,"lineItemsLastMonth":0,)"
              R"("filesImagesThisMonth":0,"filesImagesLastMonth":2})");
    EXPECT_TRUE(loggedStartingWith("Error fetching damage type distribution: "));
}

TEST_F(Dashboard, FailingAnalyticsFailTheMergedObject) {
    backend.on("GET", "/go-api/dashboard/stats", Reply::json(200, Json::object()));
    backend.on("GET", "/go-api/dashboard/damage-type-distribution",
               Reply::json(200, Json::parse(R"({"distribution":{"IMPACT":60,"FIRE":null}})")));
    backend.on("GET", "/go-api/dashboard/analytics", Reply::json(400, Json::object({{"error", "denied"}})));
    signInAnn();
    watch(enhancedAnalyticsProvider);
    EXPECT_EQ(failureOf(container->read(enhancedAnalyticsProvider.future())),
              "Failed to load enhanced analytics: Failed to load analytics data: ValidationError: denied (code: VALIDATION_ERROR)");
    EXPECT_EQ(settle(container->read(damageTypeDistributionProvider.future())),
              (std::map<std::string, double>{{"FIRE", 0.0}, {"IMPACT", 60.0}}));
}

}  // namespace
