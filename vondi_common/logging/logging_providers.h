#pragma once

#include "engine/state/state.h"
#include "vondi_common/logging/app_logging_service.h"

#include <memory>
#include <string>

namespace vondi {

// What views log through their reference to the state container.
class LoggingMethods {
public:
    explicit LoggingMethods(std::shared_ptr<AppLoggingService> service) : service_(std::move(service)) {}

    // An info entry that skips the level filter.
    void info(const std::string& message, const Json& properties = Json::object()) const {
        service_->trackTrace(message, properties, Severity::information);
    }
    AppLoggingService& service() const { return *service_; }

private:
    std::shared_ptr<AppLoggingService> service_;
};

inline const auto appLoggingServiceProvider =
    engine::provider("appLoggingServiceProvider", [](engine::Ref&) { return AppLoggingService::instanceShared(); })
        .autoDispose();

inline const auto loggingMethodsProvider =
    engine::provider("loggingMethodsProvider", [](engine::Ref& ref) {
        return LoggingMethods(ref.watch(appLoggingServiceProvider));
    }).autoDispose();

// ref.log in views: the logging methods of the container.
inline LoggingMethods log(engine::Ref& ref) { return ref.read(loggingMethodsProvider); }

}  // namespace vondi
