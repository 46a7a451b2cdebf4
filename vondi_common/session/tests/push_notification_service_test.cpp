// The push service on a platform without push messages.
#include "vondi_common/session/push_notification_service.h"

#include <gtest/gtest.h>

namespace {

using vondi::PushNotificationService;

// No loop runs in this test, so both futures must already be complete when the calls return.
TEST(PushNotificationService, DeregisterIsDoneAtOnceAndTheBackgroundHandlerFailsAtOnce) {
    const auto reset = PushNotificationService::deregisterAndReset();
    EXPECT_TRUE(reset.isDone());
    EXPECT_FALSE(reset.hasError());

    const auto handled = PushNotificationService::backgroundMessageHandler(vondi::Json::object({{"data", "x"}}));
    ASSERT_TRUE(handled.isDone());
    ASSERT_TRUE(handled.hasError());
    try {
        // value() rethrows the stored error. FAIL covers the case that nothing is thrown, and an
        // exception of another type leaves the block and fails the test.
        handled.value();
        FAIL() << "the handler must not succeed";
    } catch (const vondi::UnsupportedPlatformError& e) {
        EXPECT_STREQ(e.what(), "Push notification options are not configured for Linux.");
    }
}

}  // namespace
