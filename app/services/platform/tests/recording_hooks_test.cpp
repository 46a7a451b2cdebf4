/*
 * Checks how a recording delivery holds the platform awake and how calls from the platform side
 * reach the application. A counting platform records the starts and stops that nested holds cause.
 * For channel tests a connected pair of messengers is made: one end is the application's default,
 * the other plays the platform and sends method calls. The fixture swaps in its own log service,
 * since several outcomes can be seen only as log lines. Tests on the shared instances check that
 * these do nothing on the desktop.
 */
#include "app/services/platform/recording_delivery.h"
#include "app/services/platform/recording_mobile_hooks.h"

#include "engine/async/future.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/embedding/value.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::runUntilComplete;

// Counts calls instead of doing anything; the budget is what remainingSeconds answers, and the
// negative default means no budget is granted.
class CountingPlatform : public DeliveryPlatform {
public:
    int starts = 0;
    int stops = 0;
    double budget = -1.0;
    void start() override { ++starts; }
    void stop() override { ++stops; }
    engine::Future<double> remainingSeconds() override { co_return budget; }
};

class RecordingHooksTest : public ::testing::Test {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    // Both ends stay null in tests that never call connectMessenger, which is why TearDown tests
    // them first.
    FlBinaryMessenger* platformEnd = nullptr;
    FlBinaryMessenger* appEnd = nullptr;

    void SetUp() override {
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override {
        // The default is cleared before the references are dropped, so no later channel picks up a
        // messenger that is gone.
        engine::setDefaultBinaryMessenger(nullptr);
        if (platformEnd) fl_binary_messenger_shutdown(platformEnd);
        if (platformEnd) g_object_unref(platformEnd);
        if (appEnd) g_object_unref(appEnd);
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    // The application end becomes the default messenger, as the entry sets it.
    void connectMessenger() {
        // The pair hands over one reference for each end; TearDown releases them.
        fl_binary_messenger_new_pair(&platformEnd, &appEnd);
        engine::setDefaultBinaryMessenger(appEnd);
    }

    // Sends from the platform end and runs the loop until the application's handler has replied,
    // so the effects of the call can be checked right after it returns.
    engine::Value callFromPlatform(const char* channel, const std::string& method,
                                   const engine::Value& args = {}) {
        engine::MethodChannel sender(channel, platformEnd);
        return runUntilComplete(sender.invokeMethod(method, args));
    }

    // Index into the log buffer where lines() begins; 0 covers the whole test, and a table test
    // moves it forward for each row.
    std::size_t mark = 0;

    // The lines of that level logged since the last mark.
    std::vector<std::string> lines(const std::string& level) const {
        std::vector<std::string> out;
        const auto& records = logs->bufferedRecords();
        for (std::size_t i = mark; i < records.size(); ++i) {
            if (records[i].value("level", "") == level) out.push_back(records[i].value("message", ""));
        }
        return out;
    }
};

// Three holds overlap, yet the platform must see a single start and a single stop.
TEST_F(RecordingHooksTest, OverlappingHoldsTalkToThePlatformOnceAroundTheOutermost) {
    auto platform = std::make_shared<CountingPlatform>();
    RecordingDelivery delivery(platform);
    engine::Completer<int> first;
    engine::Completer<void> second;

    // Stays open until the test completes first, so the test decides when this hold ends.
    auto outer = delivery.hold([&] { return first.future(); });
    // A hold whose action takes another hold: together with outer that makes the count 3.
    auto inner = delivery.hold([&]() -> engine::Future<void> {
        co_await delivery.hold([&] { return second.future(); });
    });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(delivery.nestingCount(), 3);
    EXPECT_EQ(platform->starts, 1);

    // Ends the hold that was taken first. The count goes from 3 to 2 and the platform is not
    // stopped, so what counts is the last hold to end, not the first one taken.
    first.complete(7);
    EXPECT_EQ(runUntilComplete(outer), 7);
    EXPECT_EQ(delivery.nestingCount(), 2);
    EXPECT_EQ(platform->stops, 0);

    // Frees the innermost hold, which lets the hold around it finish too: 2 goes to 0 and the one
    // stop follows.
    second.complete();
    runUntilComplete(inner);
    EXPECT_EQ(delivery.nestingCount(), 0);
    EXPECT_EQ(platform->starts, 1);
    EXPECT_EQ(platform->stops, 1);
}

TEST_F(RecordingHooksTest, AFailingActionReleasesTheHoldAndPassesTheFailureOn) {
    auto platform = std::make_shared<CountingPlatform>();
    RecordingDelivery delivery(platform);
    // The co_return is never reached, but it makes the lambda a coroutine, so the throw is stored
    // in its future instead of leaving the call at once.
    auto failing = delivery.hold([]() -> engine::Future<std::string> {
        throw std::runtime_error("storage refused");
        co_return "";
    });
    EXPECT_EQ(testing_support::failureText(failing), "storage refused");
    // The failure must not leave the count raised, or the platform would never be told to stop.
    EXPECT_EQ(delivery.nestingCount(), 0);
    EXPECT_EQ(platform->stops, 1);

    // The next hold starts the platform again.
    runUntilComplete(delivery.hold([]() -> engine::Future<void> { co_return; }));
    EXPECT_EQ(platform->starts, 2);
    EXPECT_EQ(platform->stops, 2);
}

// A negative budget means none was granted and logs nothing. Zero is a real answer and is logged,
// and 12.34 is shown with one decimal as 12.3.
TEST_F(RecordingHooksTest, TheBudgetLeftIsLoggedOnlyWhenThePlatformGrantsOne) {
    struct Case {
        double budget;
        std::vector<std::string> info;
    };
    const std::vector<Case> cases = {
        {-1.0, {}},
        {12.34, {"[RecordingDelivery] Delivery finished with 12.3s of background budget left"}},
        {0.0, {"[RecordingDelivery] Delivery finished with 0.0s of background budget left"}},
    };
    for (const auto& c : cases) {
        // Moves the mark past the earlier rows, so lines() sees only what this row logs.
        mark = logs->bufferedRecords().size();
        auto platform = std::make_shared<CountingPlatform>();
        platform->budget = c.budget;
        RecordingDelivery delivery(platform);
        runUntilComplete(delivery.hold([]() -> engine::Future<void> { co_return; }));
        EXPECT_EQ(lines("info"), c.info) << c.budget;
    }
}

// Uses the shared instance with its own platform: remainingSeconds gives -1, the action's result 3
// still comes through, and nothing is logged.
TEST_F(RecordingHooksTest, TheDesktopHoldIsInert) {
    RecordingDelivery& delivery = RecordingDelivery::instance();
    EXPECT_EQ(runUntilComplete(delivery.remainingSeconds()), -1.0);
    EXPECT_EQ(runUntilComplete(delivery.hold([]() -> engine::Future<int> { co_return 3; })), 3);
    EXPECT_EQ(delivery.nestingCount(), 0);
    EXPECT_TRUE(logs->bufferedRecords().empty());
}

// The handler is set up by the first hold, not by the constructor, so a hold has to run before the
// platform's calls are heard.
TEST_F(RecordingHooksTest, TheDeliveryChannelLogsThePlatformsCalls) {
    connectMessenger();
    RecordingDelivery delivery(std::make_shared<CountingPlatform>());
    EXPECT_FALSE(delivery.handlerRegistered());
    runUntilComplete(delivery.hold([]() -> engine::Future<void> { co_return; }));
    EXPECT_TRUE(delivery.handlerRegistered());

    // Each call is answered with null, also the one with an unknown method name, which adds no
    // error or warning line.
    EXPECT_TRUE(callFromPlatform(RecordingDelivery::kChannelName, "onDeliveryExpiring").isNull());
    EXPECT_TRUE(callFromPlatform(RecordingDelivery::kChannelName, "onDeliveryStartFailed",
                                 engine::Value("no foreground permission"))
                    .isNull());
    EXPECT_TRUE(callFromPlatform(RecordingDelivery::kChannelName, "somethingElse").isNull());
    EXPECT_EQ(lines("error"), (std::vector<std::string>{
                                  "[RecordingDelivery] Background budget expired mid-delivery — the recording is "
                                  "safe on disk and will be retried on next launch"}));
    EXPECT_EQ(lines("warn"),
              (std::vector<std::string>{
                  "[RecordingDelivery] Android delivery service failed to start: no foreground permission"}));
}

// Each platform method must run its own callback, in the order the calls were sent.
TEST_F(RecordingHooksTest, NowPlayingCallsReachTheirCallbacks) {
    connectMessenger();
    IosRecordingNowPlaying hooks;
    std::vector<std::string> calls;
    std::vector<std::optional<bool>> resumes;
    hooks.setCallbacks([&] { calls.push_back("began"); },
                       [&](std::optional<bool> shouldResume) {
                           calls.push_back("ended");
                           resumes.push_back(shouldResume);
                       },
                       [&] { calls.push_back("pause"); }, [&] { calls.push_back("resume"); }, nullptr);
    EXPECT_TRUE(hooks.handlerRegistered());

    const char* channel = IosRecordingNowPlaying::kChannelName;
    callFromPlatform(channel, "onRemotePause");
    callFromPlatform(channel, "onRemoteResume");
    callFromPlatform(channel, "onRemoteStop");  // no callback: skipped
    callFromPlatform(channel, "onInterruptionBegan");
    // Three forms of the same call: no arguments gives nullopt, a map with true gives true, and a
    // map without the key gives false. The first is logged as "null".
    callFromPlatform(channel, "onInterruptionEnded");
    callFromPlatform(channel, "onInterruptionEnded", engine::Value::map({{"shouldResume", true}}));
    callFromPlatform(channel, "onInterruptionEnded", engine::Value::map({}));
    callFromPlatform(channel, "onSomethingElse");

    // Six entries for eight calls: the stop without a callback and the unknown method leave no
    // trace.
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume", "began", "ended", "ended", "ended"}));
    EXPECT_EQ(resumes, (std::vector<std::optional<bool>>{std::nullopt, true, false}));
    EXPECT_EQ(lines("info"), (std::vector<std::string>{
                                 "[VoiceRecording] Audio interruption ended (shouldResume=null)",
                                 "[VoiceRecording] Audio interruption ended (shouldResume=true)",
                                 "[VoiceRecording] Audio interruption ended (shouldResume=false)",
                             }));
}

// Asking for permission answers true at once, and start, pause and stop can be called without
// leaving a log line.
TEST_F(RecordingHooksTest, TheRecordingNotificationIsInertOnTheDesktop) {
    auto& notifications = AndroidRecordingNotifications::instance();
    notifications.setCallbacks([] {}, [] {}, [] {});
    EXPECT_TRUE(runUntilComplete(notifications.requestPermissionIfNeeded()));
    notifications.start();
    notifications.pause();
    notifications.stop();
    EXPECT_TRUE(logs->bufferedRecords().empty());
}

}  // namespace
}  // namespace quillory
