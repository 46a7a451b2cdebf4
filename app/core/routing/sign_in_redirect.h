#pragma once

// Keeps signed-out users on the sign-in page and remembers where they wanted
// to go: the requested location travels as "from" of "/login".

#include "engine/state/async_value.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {
struct RouteState;
}

namespace quillory {

// Only an in-app location is replayed: it starts with "/" but not "//" nor "/\"
// (both would leave the application as protocol-relative addresses).
bool isReplayableLocation(std::string_view location);

// target with "from" set to pending (query-encoded) when pending is replayable, else target.
std::string withPendingDeepLink(const std::string& target, std::string_view pending);
// The decoded "from" of the location when it is replayable; none otherwise (also for a malformed location).
std::optional<std::string> readPendingDeepLink(std::string_view location);

// "/s/" followed by a "recordpub_" or "reportpub_" ref.
bool isPublicShareLocation(std::string_view location);

// Signed in: a user value, and not loading (a reload counts as signed out).
bool isSignedIn(const engine::AsyncValue<vondi::UserPtr>* state);

// The redirect every navigation passes, given what it reads of the world:
// the location to go to instead, or none to stay.
std::optional<std::string> signInRedirect(const engine::RouteState& state, bool signedIn, bool signupClosed);

}  // namespace quillory
