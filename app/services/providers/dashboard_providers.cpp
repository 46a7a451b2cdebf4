#include "app/services/providers/dashboard_providers.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/dashboard_api.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

namespace quillory {

using vondi::Json;

const engine::CounterProvider dashboardStatsRefreshProvider = engine::counterProvider("dashboardStatsRefreshProvider");
const engine::CounterProvider dashboardWorkingHoursRefreshProvider =
    engine::counterProvider("dashboardWorkingHoursRefreshProvider");

template <typename S>
engine::Future<S> DashboardFiguresNotifier<S>::build() {
    const int refreshes = this->ref().watch(refreshCounter());
    auto client = this->ref().watch(vondi::httpClientProvider.future());
    return load(refreshes > 0, client);
}

template <typename S>
engine::Future<S> DashboardFiguresNotifier<S>::load(bool recompute,
                                                    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client) {
    auto self = this->shared_from_this();
    const auto build = this->ref().currentBuild();
    const Route& path = route();
    std::exception_ptr failure;
    std::string stackText;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        if (!build.current()) co_return S::empty();
        vondi::QueryParameters query;
        if (recompute) query.emplace_back("refresh", "true");
        vondi::GetOptions options{.operationName = path.operationName, .timeout = path.timeout};
        vondi::HttpResponse reply = co_await http->get(vondi::apiUrl({"dashboard", path.segment}, query), options);
        if (reply.statusCode < 200 || reply.statusCode >= 300) {
            throw std::runtime_error(path.statusFailure + std::to_string(reply.statusCode));
        }
        if (!build.current()) co_return S::empty();
        co_return S::fromJson(replyObject(reply));
    } catch (...) {
        failure = std::current_exception();
        stackText = engine::detail::stackTextForCurrentException();
    }
    if (!build.current()) co_return S::empty();
    const std::string text = vondi::errorText(failure);
    vondi::logError(path.logPrefix + text + ", " + stackText);
    throw std::runtime_error(path.failurePrefix + text);
}

template class DashboardFiguresNotifier<DashboardStats>;
template class DashboardFiguresNotifier<DashboardWorkingHours>;

auto DashboardStatsNotifier::route() const -> const Route& {
    static const Route stats{"stats",
                             "dashboardStats",
                             std::nullopt,
                             "Dashboard stats request failed: ",
                             "Error fetching dashboard stats: ",
                             "Failed to load dashboard stats: "};
    return stats;
}

auto DashboardWorkingHoursNotifier::route() const -> const Route& {
    static const Route hours{"working-hours",
                             "dashboardWorkingHours",
                             engine::Duration(std::chrono::seconds(120)),
                             "Dashboard working hours request failed: ",
                             "Error fetching dashboard working hours: ",
                             "Failed to load dashboard working hours: "};
    return hours;
}

const engine::AsyncNotifierProvider<DashboardStatsNotifier> dashboardStatsProvider =
    engine::asyncNotifierProvider<DashboardStatsNotifier>("dashboardStatsProvider").userScoped();
const engine::AsyncNotifierProvider<DashboardWorkingHoursNotifier> dashboardWorkingHoursProvider =
    engine::asyncNotifierProvider<DashboardWorkingHoursNotifier>("dashboardWorkingHoursProvider").userScoped();

const engine::FutureProvider<std::map<std::string, double>> damageTypeDistributionProvider =
    engine::futureProvider("damageTypeDistributionProvider",
                           [](engine::Ref& ref) -> engine::Future<std::map<std::string, double>> {
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               try {
                                   auto http = co_await client;
                                   co_return co_await DashboardApi(http).getDamageTypeDistribution();
                               } catch (...) {
                                   vondi::logError("Error fetching damage type distribution: " +
                                                   vondi::errorText(std::current_exception()));
                               }
                               co_return std::map<std::string, double>{{"No Data", 100.0}};
                           })
        .autoDispose().userScoped();

const engine::FutureProvider<Json> analyticsDataProvider =
    engine::futureProvider("analyticsDataProvider",
                           [](engine::Ref& ref) -> engine::Future<Json> {
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               std::exception_ptr failure;
                               try {
                                   auto http = co_await client;
                                   co_return co_await DashboardApi(http).getAnalytics();
                               } catch (...) {
                                   failure = std::current_exception();
                               }
                               throw std::runtime_error("Failed to load analytics data: " +
                                                        vondi::errorText(failure));
                           })
        .autoDispose().userScoped();

const engine::FutureProvider<Json> enhancedAnalyticsProvider =
    engine::futureProvider(
        "enhancedAnalyticsProvider",
        [](engine::Ref& ref) -> engine::Future<Json> {
            auto analytics = ref.watch(analyticsDataProvider.future());
            auto distribution = ref.watch(damageTypeDistributionProvider.future());
            auto stats = ref.watch(dashboardStatsProvider.future());
            std::exception_ptr failure;
            try {
                Json merged = co_await analytics;
                std::map<std::string, double> shares = co_await distribution;
                DashboardStats counts = co_await stats;
                if (!merged.is_object()) merged = Json::object();
                Json shareObject = Json::object();
                for (const auto& [name, share] : shares) shareObject[name] = share;
                merged["damageDistribution"] = std::move(shareObject);
                merged["assessmentsThisMonth"] = counts.assessmentsThisMonth;
                merged["assessmentsLastMonth"] = counts.assessmentsLastMonth;
                merged["lineItemsThisMonth"] = counts.lineItemsThisMonth;
                merged["lineItemsLastMonth"] = counts.lineItemsLastMonth;
                merged["filesImagesThisMonth"] = counts.filesImagesThisMonth;
                merged["filesImagesLastMonth"] = counts.filesImagesLastMonth;
                co_return merged;
            } catch (...) {
                failure = std::current_exception();
            }
            throw std::runtime_error("Failed to load enhanced analytics: " + vondi::errorText(failure));
        })
        .autoDispose().userScoped();

}  // namespace quillory
