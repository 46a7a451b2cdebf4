#pragma once

// One container on a loopback backend with a signed-in HTTP client, an
// in-memory preferences store, a fresh log and the virtual clock.

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace takeoff_testing {

class TakeoffStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        vondi::Preferences::setInstance(store);
        logs = std::make_shared<vondi::AppLoggingService>();
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        start();
    }

    void TearDown() override {
        stop();
        vondi::Preferences::setInstance(nullptr);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    void start(std::vector<engine::Override> overrides = {}) {
        stop();
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("takeoff-token")); };
        auto http = std::make_shared<vondi::HttpClientWrapper>(token, token);
        overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        container = std::make_unique<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("takeoff-user");
    }
    void stop() {
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
    }

    // Messages of the log records of a level ("warn", "error").
    std::vector<std::string> logged(const std::string& level) const {
        std::vector<std::string> out;
        for (const auto& record : logs->bufferedRecords()) {
            if (record.value("level", std::string()) == level) out.push_back(record.value("message", std::string()));
        }
        return out;
    }
    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) out.push_back(request.method + " " + request.path + (request.rawQuery.empty() ? "" : "?" + request.rawQuery));
        return out;
    }

    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();
    std::shared_ptr<vondi::AppLoggingService> logs;
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::unique_ptr<engine::ProviderContainer> container;
};

}  // namespace takeoff_testing
