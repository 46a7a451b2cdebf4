/*
 * Both functions return futures that are already settled, so the handler's error arrives through
 * its future and not as a throw.
 */
#include "vondi_common/session/push_notification_service.h"

namespace vondi {

engine::Future<void> PushNotificationService::deregisterAndReset() { return engine::makeReadyFuture(); }

engine::Future<void> PushNotificationService::backgroundMessageHandler(const Json&) {
    return engine::makeErrorFuture<void>(
        UnsupportedPlatformError("Push notification options are not configured for Linux."));
}

}  // namespace vondi
