#pragma once

#include "engine/async/clock.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

// Reads the claims of a JSON web token without checking its signature: the
// client only needs to know when to ask for a fresh one. Never throws.
class JwtUtils {
public:
    // The payload as a JSON object; none for no token, a wrong shape or an undecodable payload.
    static std::optional<Json> parseToken(const std::optional<std::string>& token);
    // The "exp" claim (whole seconds since the epoch) as a UTC time.
    static std::optional<DateTime> getExpirationTime(const std::string& token);
    // True without an expiry, and from renewalMargin before it on (engine::Clock time).
    static bool isTokenExpired(const std::string& token);
    // How long before its expiry a token is renewed: 10 minutes, or half its
    // life ("exp" - "iat") when that is shorter.
    static engine::Duration renewalMargin(const std::string& token);
    // Time left until the expiry, zero once past; none without an expiry.
    static std::optional<engine::Duration> getTimeUntilExpiration(const std::string& token);
};

}  // namespace vondi
