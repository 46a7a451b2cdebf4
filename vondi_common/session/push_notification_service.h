#pragma once

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <stdexcept>

namespace vondi {

// A facility the platform does not offer.
class UnsupportedPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Push notifications have no desktop counterpart: the sign-out clean-up step
// completes at once and does nothing.
class PushNotificationService {
public:
    static engine::Future<void> deregisterAndReset();

    // Where background push messages would be handled. Never registered on
    // this platform, so nothing calls it; a call fails at once with
    // UnsupportedPlatformError.
    static engine::Future<void> backgroundMessageHandler(const Json& message);
};

}  // namespace vondi
