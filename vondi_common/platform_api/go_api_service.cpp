#include "vondi_common/platform_api/go_api_service.h"

#include "engine/async/clock.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/address.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// The address without its query (which holds what the user typed).
std::string addressSearchEndpointForLog(const std::string& url) {
    return redactUrl(std::string_view(url).substr(0, url.find_first_of("?#")));
}

}  // namespace

GoApiService::GoApiService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<Address>> GoApiService::addressSearch(std::string query) {
    auto http = http_;
    const engine::Duration started = engine::Clock::current().monotonicNow();
    std::string url = apiUrl({"addresses", "search"}, {{"q", query}});
    const std::string endpoint = addressSearchEndpointForLog(url);
    const std::string queryLength = std::to_string(query.size());
    logInfo("Starting address search", Json::object({{"queryLength", queryLength}, {"endpoint", endpoint}}));

    std::exception_ptr failure;
    try {
        GetOptions options;
        options.operationName = "addressSearch";
        options.loggedUrl = endpoint;  // the typed address stays out of the client's own line too
        HttpResponse reply = co_await http->get(std::move(url), std::move(options));
        const engine::Duration elapsed = engine::Clock::current().monotonicNow() - started;
        LogUtils::logApiCall(endpoint, "GET", elapsed, reply.statusCode >= 200 && reply.statusCode <= 299,
                             reply.statusCode);
        std::vector<Address> addresses = Address::listFromSearchReply(reply.json());
        const auto durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        logInfo("Address search completed successfully",
                Json::object({{"queryLength", queryLength},
                              {"resultCount", std::to_string(addresses.size())},
                              {"duration", std::to_string(durationMs)}}));
        co_return addresses;
    } catch (...) {
        failure = std::current_exception();
    }
    ApiErrorDetails details;
    details.duration = engine::Clock::current().monotonicNow() - started;
    CentralizedErrorHandler::instance().handleApiError(endpoint, failure, std::move(details));
    std::rethrow_exception(failure);
}

}  // namespace vondi
