#pragma once

// The dashboard's and the analytics screen's figures: this and last month's
// counts and working hours (kept, so the dashboard shows its last figures at
// once), the damage-type distribution, the server's analytics object and the
// two merged. A refresh-all bumps the two refresh counters; from then on
// every request of either figure asks the server to recompute.

#include "app/services/providers/dashboard_figures.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/utils/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

extern const engine::CounterProvider dashboardStatsRefreshProvider;
extern const engine::CounterProvider dashboardWorkingHoursRefreshProvider;

// One of the two kept figures, of the signed-in user; a failure after the
// build was superseded or the user signed out falls back to the empty figures
// without a log record.
template <typename S>
class DashboardFiguresNotifier : public engine::AsyncNotifier<S> {
protected:
    struct Route {
        const char* segment;
        const char* operationName;
        std::optional<engine::Duration> timeout;
        const char* statusFailure;
        const char* logPrefix;
        const char* failurePrefix;
    };

    engine::Future<S> build() override;
    virtual const Route& route() const = 0;
    virtual const engine::CounterProvider& refreshCounter() const = 0;

private:
    engine::Future<S> load(bool recompute,
                           engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client);
};

class DashboardStatsNotifier : public DashboardFiguresNotifier<DashboardStats> {
protected:
    const Route& route() const override;
    const engine::CounterProvider& refreshCounter() const override { return dashboardStatsRefreshProvider; }
};

class DashboardWorkingHoursNotifier : public DashboardFiguresNotifier<DashboardWorkingHours> {
protected:
    const Route& route() const override;
    const engine::CounterProvider& refreshCounter() const override { return dashboardWorkingHoursRefreshProvider; }
};

extern template class DashboardFiguresNotifier<DashboardStats>;
extern template class DashboardFiguresNotifier<DashboardWorkingHours>;

extern const engine::AsyncNotifierProvider<DashboardStatsNotifier> dashboardStatsProvider;
extern const engine::AsyncNotifierProvider<DashboardWorkingHoursNotifier> dashboardWorkingHoursProvider;

// Damage type to share; a failure is the one share {"No Data": 100}.
extern const engine::FutureProvider<std::map<std::string, double>> damageTypeDistributionProvider;
// The server's analytics object.
extern const engine::FutureProvider<vondi::Json> analyticsDataProvider;
// The analytics object with "damageDistribution" and the six counts set.
extern const engine::FutureProvider<vondi::Json> enhancedAnalyticsProvider;

}  // namespace quillory
