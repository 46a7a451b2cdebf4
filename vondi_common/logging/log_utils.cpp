#include "vondi_common/logging/log_utils.h"

#include "vondi_common/logging/app_logging_service.h"

namespace vondi {

void LogUtils::logApiCall(const std::string& endpoint, const std::string& method, engine::Duration duration,
                          bool success, std::optional<int> statusCode) {
    try {
        auto& service = AppLoggingService::instance();
        if (service.isInitialized()) {
            Json properties = Json::object();
            properties["method"] = method;
            properties["endpoint"] = endpoint;
            service.trackDependency(method + " " + endpoint, duration, properties, statusCode, endpoint);
        }
        const std::string line = method + " " + endpoint + " - " + (success ? "SUCCESS" : "FAILED") + " (" +
                                 (statusCode ? std::to_string(*statusCode) : std::string("N/A")) + ")";
        if (success) {
            logInfo(line);
        } else {
            logError(line);
        }
    } catch (...) {
    }
}

void LogUtils::logPerformanceMetric(const std::string& metricName, double valueMs, const Json& properties) {
    try {
        auto& service = AppLoggingService::instance();
        if (!service.isInitialized()) return;
        Json all = Json::object();
        all["metricName"] = metricName;
        all[metricName] = valueMs;
        all["unit"] = "milliseconds";
        if (properties.is_object()) {
            for (const auto& [key, value] : properties.items()) all[key] = value;
        }
        service.trackEvent("PerformanceMetric", all);
    } catch (...) {
    }
}

}  // namespace vondi
