#pragma once

#include "engine/async/future.h"

namespace vondi {

// Push notifications have no desktop counterpart: the sign-out clean-up step
// completes at once and does nothing.
class PushNotificationService {
public:
    static engine::Future<void> deregisterAndReset();
};

}  // namespace vondi
