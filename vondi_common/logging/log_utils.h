#pragma once

#include "engine/async/clock.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

class LogUtils {
public:
    // A dependency record for the call, then the line
    // "METHOD endpoint - SUCCESS|FAILED (status|N/A)" at info or error.
    static void logApiCall(const std::string& endpoint, const std::string& method, engine::Duration duration,
                           bool success, std::optional<int> statusCode = std::nullopt);
    // An event "PerformanceMetric" carrying the metric's value in milliseconds.
    static void logPerformanceMetric(const std::string& metricName, double valueMs,
                                     const Json& properties = Json::object());
};

}  // namespace vondi
