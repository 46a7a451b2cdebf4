#pragma once

// A loopback backend as the REST base, clients with a token of their own,
// and the logging service's records to look at: the set-up of a REST client's tests.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "testing/fake_backend.h"
#include "testing/http_operations.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using vondi::AppLoggingService;
using vondi::Config;
using vondi::HttpClientWrapper;
using vondi::Json;

class RestClientTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override {
        testing_support::pumpUntilIdle();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
    }

    static std::shared_ptr<HttpClientWrapper> makeClient(std::string token) {
        auto source = [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); };
        return std::make_shared<HttpClientWrapper>(source, source, /*enableLogging=*/true);
    }

    // The operation names of the requests the clients made.
    testing_support::HttpOperationLog httpLog;
    const std::vector<std::string>& operations = httpLog.operations();

    // Records of the given level whose message starts with prefix.
    std::vector<Json> loggedStartingWith(const std::string& level, const std::string& prefix) const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == level && record.value("message", "").rfind(prefix, 0) == 0) {
                out.push_back(record);
            }
        }
        return out;
    }
};

}  // namespace testing_support
