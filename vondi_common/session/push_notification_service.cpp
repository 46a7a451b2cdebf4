#include "vondi_common/session/push_notification_service.h"

namespace vondi {

engine::Future<void> PushNotificationService::deregisterAndReset() { return engine::makeReadyFuture(); }

}  // namespace vondi
