#pragma once

// Record calls that the backend takes with the signed-in user's own access
// token instead of through the shared client: one attempt, no retry, no
// cookies, no status mapping. They still go through the one HTTP layer, and
// the address must come from apiUrl, so the token only reaches the REST origin.

#include "engine/async/future.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

// The user-pool access token of the identity client's current session.
// Raises TypeError for a session that is not a user-pool one, StateError
// when it holds no tokens, and the identity client's own errors.
engine::Future<std::string> identityAccessToken();

struct BearerRequestOptions {
    // Off: "Authorization" is the only header the call sets.
    bool jsonContentType = true;
    // None: no limit of its own. Passing it fails with engine::TimeoutError.
    std::optional<engine::Duration> timeout{};
};

// Sends method to url once with "Authorization: Bearer <token>" and, by
// default, "Content-Type: application/json" (also without a body: the
// record calls of this kind all name it), and the JSON body when given.
// Redirects come back as the 3xx reply. Fails only when no reply arrives.
engine::Future<http_io::Reply> sendWithBearer(std::string method, std::string url, std::string token,
                                              std::optional<Json> body = std::nullopt,
                                              BearerRequestOptions options = {});

}  // namespace vondi
