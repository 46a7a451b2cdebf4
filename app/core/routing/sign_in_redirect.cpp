/*
 * Decides where a navigation ends up from the matched path, the sign-in state and whether signup
 * is closed. signInRedirect sends a signed-out visitor to the sign-in page with the wanted
 * location encoded in the query, and reads it back from there once a user is present. Writing and
 * reading pass the same replay check, so a location that fails it is neither stored nor followed.
 * Nothing is kept between calls: the address itself carries the pending location.
 */
#include "app/core/routing/sign_in_redirect.h"

#include "engine/router/location.h"
#include "engine/router/route.h"

#include <map>
#include <stdexcept>

namespace quillory {

bool isReplayableLocation(std::string_view location) {
    if (location.empty() || location.front() != '/') return false;
    if (location.size() > 1 && (location[1] == '/' || location[1] == '\\')) return false;
    return true;
}

std::string withPendingDeepLink(const std::string& target, std::string_view pending) {
    if (!isReplayableLocation(pending)) return target;
    const char* joiner = target.find('?') == std::string::npos ? "?" : "&";
    return target + joiner + "from=" + engine::encodeQueryComponent(pending);
}

std::optional<std::string> readPendingDeepLink(std::string_view location) {
    std::map<std::string, std::string> query;
    try {
        query = engine::Location::parse(location).queryParameters();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    auto it = query.find("from");
    if (it == query.end() || !isReplayableLocation(it->second)) return std::nullopt;
    return it->second;
}

bool isPublicShareLocation(std::string_view location) {
    if (!location.starts_with("/s/")) return false;
    auto ref = location.substr(3);
    return ref.starts_with("recordpub_") || ref.starts_with("reportpub_");
}

bool isSignedIn(const engine::AsyncValue<vondi::UserPtr>* state) {
    if (!state || state->isLoading()) return false;
    const vondi::UserPtr* user = state->valueOrNull();
    return user && *user;
}

std::optional<std::string> signInRedirect(const engine::RouteState& state, bool signedIn, bool signupClosed) {
    const std::string& matched = state.matchedLocation;
    if (matched == "/ovrin") return std::string("/ovrin/today");
    if (signedIn && (matched == "/login" || matched == "/signup")) {
        // A "from" that is absent or not replayable falls back: "/login?from=%2Frecords" gives
        // "/records", "/login?from=%2F%2Fx" gives "/dashboard".
        return readPendingDeepLink(state.uri).value_or("/dashboard");
    }
    if (matched == "/signup") {
        if (signupClosed) return std::string("/login");
        return std::nullopt;
    }
    if (matched.starts_with("/auth/callback")) return std::nullopt;
    if (isPublicShareLocation(matched)) return std::nullopt;
    // The exception for "/login" keeps the sign-in page from redirecting to itself.
    if (!signedIn && matched != "/login") return withPendingDeepLink("/login", state.uri);
    return std::nullopt;
}

}  // namespace quillory
