#include "vondi_common/logging/app_logging_initializer.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/date_time.h"

#include <cstdio>
#include <optional>

namespace vondi {

namespace {

std::optional<std::string>& rememberedVersion() {
    static std::optional<std::string> version;
    return version;
}

// Telemetry of one crash; never throws.
void reportCrash(const std::exception_ptr& error, const std::string& stackText, bool fatal) {
    try {
        auto service = AppLoggingService::instanceShared();
        if (!service->isInitialized()) return;
        Json properties = Json::object();
        properties["platform"] = "linux";
        properties["buildMode"] = "release";
        properties["timestamp"] = DateTime::nowUtc().toIso8601String();
        service->trackException(error, stackText, properties, fatal);
        if (fatal) {
            auto flushing = service->flush();
            flushing.onComplete([flushing] { flushing.ignoreError(); });
        }
    } catch (...) {
        // Reporting a crash must never make another one.
    }
}

}  // namespace

bool AppLoggingInitializer::isIgnoredError(const std::string& text) {
    if (text.find("_assertEventIsRegular") != std::string::npos) return true;
    return text.find("hardware_keyboard.dart") != std::string::npos && text.find("physical key") != std::string::npos;
}

void AppLoggingInitializer::handleUncaughtError(const std::exception_ptr& error, const std::string& stackText,
                                                engine::ErrorOrigin origin) {
    try {
        const std::string text = engine::describeException(error);
        if (isIgnoredError(text)) return;
        switch (origin) {
            case engine::ErrorOrigin::toolkit:
                std::fprintf(stderr, "══╡ EXCEPTION CAUGHT BY THE TOOLKIT ╞══\n%s\n%s\n", text.c_str(),
                             stackText.c_str());
                reportCrash(error, stackText, false);
                return;
            case engine::ErrorOrigin::platform:
                logCritical("Uncaught platform error: " + text, Json::object({{"stackTrace", stackText}}));
                reportCrash(error, stackText, true);
                return;
            case engine::ErrorOrigin::zone:
                logCritical("Uncaught zone error: " + text, Json::object({{"stackTrace", stackText}}));
                reportCrash(error, stackText, true);
                return;
        }
    } catch (...) {
        // Swallowed: see reportCrash.
    }
}

void AppLoggingInitializer::enableCrashReporting(const std::function<void()>& body) {
    engine::setUncaughtErrorHandler(engine::UncaughtErrorHandler(
        [](std::exception_ptr error, const std::string& stackText, engine::ErrorOrigin origin) {
            handleUncaughtError(error, stackText, origin);
        }));
    engine::installGlibExceptionHandler();
    if (!body) return;
    try {
        body();
    } catch (...) {
        handleUncaughtError(std::current_exception(), engine::captureStackText(), engine::ErrorOrigin::zone);
    }
}

void AppLoggingInitializer::initialize() {
    (void)LoggingConfig::current();
    AppLoggingService::instance().initialize(rememberedVersion().value_or("unknown"));
}

void AppLoggingInitializer::setApplicationVersion(const std::string& version) {
    rememberedVersion() = version;
    AppLoggingService::instance().setAppVersion(version);
}

}  // namespace vondi
