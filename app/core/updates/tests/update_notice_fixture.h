/*
 * Gives update notice tests a scripted feed and a container built from plain fields. A test sets
 * the fields, calls check(), and gets back the state that the finished check left. The feed, its
 * status and the hold flag are read at each request, so they may change between checks. The
 * installed version, platform and preferences are taken when the container is made; changing them
 * later has no effect until the container is reset.
 */
#pragma once

// The update notice over a loopback feed: a container whose installed
// version, platform, clock and preferences the test sets, and the warnings
// the check logs.

#include "app/core/updates/update_notice.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::update_notice_testing {

inline constexpr const char* kFeedPath = "/go-api/update-metadata";
inline const std::string kDownload = "https://quillory.example/download/quillory.deb";
inline const std::string kMirror = "https://api.quillory.example/files/quillory.deb";

// A version the test chooses; an empty one fails.
class FixedVersion : public InstalledVersionSource {
public:
    explicit FixedVersion(std::string version) : version_(std::move(version)) {}
    engine::Future<std::string> installedVersion() const override {
        // The failure travels in the future and is not thrown from the call, so the check meets it
        // when it awaits the version.
        if (version_.empty()) return engine::makeErrorFuture<std::string>(std::runtime_error("no package info"));
        return engine::makeReadyFuture(version_);
    }

private:
    std::string version_;
};

// An empty optional leaves its key out of the JSON altogether; downloadUrl is always written.
// Tests fill this with designated initializers, which must follow the order of these fields.
struct ChannelFeed {
    std::optional<std::string> latest;
    std::optional<std::string> minimum;
    std::string downloadUrl = kDownload;
    std::optional<std::string> fallbackUrl;
    std::optional<std::string> message;
    std::optional<std::string> releaseNotes;
};

// A feed with the one channel "direct".
inline std::string directFeed(const ChannelFeed& c) {
    vondi::Json channel = vondi::Json::object({{"downloadUrl", c.downloadUrl}});
    if (c.latest) channel["latestVersion"] = *c.latest;
    if (c.minimum) channel["minimumVersion"] = *c.minimum;
    if (c.fallbackUrl) channel["fallbackUrl"] = *c.fallbackUrl;
    if (c.message) channel["message"] = *c.message;
    if (c.releaseNotes) channel["releaseNotes"] = *c.releaseNotes;
    return vondi::Json::object({{"channels", vondi::Json::object({{"direct", channel}})}}).dump();
}

class UpdateNoticeFixture : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    // With 1.3.0 installed this default gives an optional update: above the minimum 1.0.0 and
    // below the latest 1.4.0.
    std::string feed = directFeed({.latest = "1.4.0", .minimum = "1.0.0"});
    int feedStatus = 200;
    bool holdFeed = false;  // requests wait for backend.releasePending
    std::string installed = "1.3.0";
    UpdateTargetPlatform platform = UpdateTargetPlatform::linux;
    // Held by the fixture and not by the container, so a stored dismissal would outlive a
    // container reset within one test.
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<engine::ProviderContainer> container;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        // The feed address is not overridden in the container; it leads to the loopback backend
        // through this setting, which must be in place before the first check.
        settings.prodRestUrl = backend.baseUrl();
        settings.updateWebHost = "quillory.example";
        settings.updateProdApiHost = "api.quillory.example";
        settings.updateTestApiHost = "api.test.quillory.example";
        vondi::Config::setDeploymentSettings(settings);
        // Captures the fixture and not the values, so a test can change the reply between two
        // checks without registering it again.
        backend.on("GET", kFeedPath, [this](const testing_support::LoggedRequest&) {
            if (holdFeed) return testing_support::Reply::never();
            return testing_support::Reply::text(feedStatus, feed, "application/json");
        });
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }

    void TearDown() override {
        // A test that never asked for state() has no container to dispose.
        if (container) container->dispose();
        // Lets leftover work finish while this test's log and settings are still installed; both
        // are put back only afterwards.
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    // The container, made on first use from the fields above.
    engine::ProviderContainer& state() {
        // Made lazily so that a test body can still change the fields after SetUp. The clock
        // override is a fixed instant, so availability doesn't depend on the day of the run.
        if (!container) {
            container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
                .overrides = {
                    installedVersionSourceProvider.overrideWithValue(std::make_shared<FixedVersion>(installed)),
                    updateNoticePlatformProvider.overrideWithValue(platform),
                    updateNoticeNowProvider.overrideWithValue([] { return vondi::DateTime::utc(2026, 3, 1, 12); }),
                    updateNoticePreferencesProvider.overrideWithValue(preferences),
                }});
        }
        return *container;
    }
    std::shared_ptr<UpdateNoticeController> controller() {
        return state().read(updateNoticeControllerProvider.notifier());
    }
    UpdateNoticeState notice() { return state().read(updateNoticeControllerProvider); }

    // Waits for the check to complete before reading, so the result is the final state and not one
    // from the middle of the check.
    UpdateNoticeState check() {
        testing_support::runUntilComplete(controller()->checkForUpdate());
        return notice();
    }

    // Empty when the key was never written, which is different from a stored false.
    std::optional<bool> stored(const std::string& key) {
        return testing_support::runUntilComplete(preferences->getBool(key));
    }

    // Matches the start of the message, so the check's own warnings can be told from those that
    // the feed fetch logs into the same buffer.
    std::vector<vondi::Json> warnings(const std::string& prefix) const {
        std::vector<vondi::Json> out;
        for (const vondi::Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == "warn" && record.value("message", "").starts_with(prefix)) {
                out.push_back(record);
            }
        }
        return out;
    }
};

}  // namespace quillory::update_notice_testing
