/*
 * Gives each test its own backend, client and log, and swaps them into the process-wide
 * configuration, log, preferences and GLib handler for the length of the test. SetUp installs
 * these and starts a run; TearDown ends the run first and then undoes the swaps. A test may call
 * endRun and startRun itself to imitate a restart: provider state is lost, while preferences,
 * client and backend carry over.
 */
#pragma once

// A run's container over a loopback backend: one HTTP client with a known
// token, preferences in memory, the log records, and the operation names the
// HTTP layer was given.

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/preferences.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vondi::notification_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;

class NotificationTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::shared_ptr<HttpClientWrapper> client;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<std::string> labels;
    guint handler = 0;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        Preferences::setInstance(preferences);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        client = std::make_shared<HttpClientWrapper>(token, token, true);
        // The mask takes messages of every level in this domain, including fatal and recursive
        // ones. The handler keeps a raw pointer to the fixture, so TearDown must remove it.
        handler = g_log_set_handler(
            "Quillory-HTTP", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            &NotificationTest::captureLabel, this);
        startRun();
    }

    void TearDown() override {
        // The run ends while the log, preferences and handler are still installed, because work
        // finishing in the pump may use them.
        endRun();
        g_log_remove_handler("Quillory-HTTP", handler);
        Preferences::setInstance(nullptr);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
    }

    // A new container: the next start of the program.
    void startRun() {
        engine::ProviderContainerOptions options;
        // Every run gets the same client, so requests and labels keep accumulating across a
        // restart.
        options.overrides.push_back(httpClientProvider.overrideWithValue(client));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void endRun() {
        // The scope was built on the container and goes before it.
        scope.reset();
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
    }
    engine::Ref ref() const { return scope->ref(); }

    // Log records whose message starts with prefix.
    std::vector<std::string> messages(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const Json* message = record.findMember("message");
            if (message && message->is_string() && message->get<std::string>().rfind(prefix, 0) == 0) {
                out.push_back(message->get<std::string>());
            }
        }
        return out;
    }

    // "[HTTP] <operation>: <method> <url> -> ..."
    static void captureLabel(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        const std::string text = message ? message : "";
        const std::string prefix = "[HTTP] ";
        if (text.rfind(prefix, 0) != 0) return;
        // The label ends at the first colon followed by a space: "[HTTP] fetchX: GET ..." yields
        // "fetchX". The colon in a URL scheme has no space after it.
        const std::size_t end = text.find(": ", prefix.size());
        if (end == std::string::npos) return;
        static_cast<NotificationTest*>(self)->labels.push_back(text.substr(prefix.size(), end - prefix.size()));
    }
};

}  // namespace vondi::notification_testing
