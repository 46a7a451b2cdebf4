#pragma once

// A loopback backend, one HTTP client with a known token registered in the
// process-wide container, the labels the HTTP layer logged, and the logging
// service's records: what the shared package's small clients are tested with.

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/http_operations.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::client_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

inline constexpr const char* kToken = "client-token";
inline constexpr const char* kBucket = "configured-bucket";

class ClientTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    int tokenRefreshes = 0;
    std::shared_ptr<HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;
    // The HTTP layer's diagnostics lines, and the operation name each call handed it, in order.
    testing_support::HttpOperationLog httpLog;
    const std::vector<std::string>& labels = httpLog.operations();

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        settings.prodBucket = kBucket;
        Config::setDeploymentSettings(settings);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        http = std::make_shared<HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>(kToken)); },
            [this] {
                ++tokenRefreshes;
                return engine::makeReadyFuture(std::optional<std::string>(kToken));
            },
            /*enableLogging=*/true);
        startContainer();
    }

    void TearDown() override {
        endContainer();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
    }

    // A process-wide container whose shared HTTP client is `http`.
    void startContainer() {
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(http));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
    }
    void endContainer() {
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
    }

    // Runs the loop, moving virtual time on whenever nothing else happens.
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    template <typename T>
    std::string failureOf(const engine::Future<T>& future) {
        return testing_support::settledFailureText(*clock, future);
    }
    std::vector<LoggedRequest> requests(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path);
    }

    std::vector<std::string> messages(const std::string& level) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level) out.push_back(record.value("message", ""));
        }
        return out;
    }
    std::optional<Json> record(const std::string& message) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) return record;
        }
        return std::nullopt;
    }
    // Whether any record holds the text anywhere (message or property).
    bool anyRecordHolds(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace vondi::client_testing
