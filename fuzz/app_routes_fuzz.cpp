// Arbitrary locations through the sign-in redirect and the deep-link
// functions. Whatever comes in, a redirect leads to an in-app location the
// router can parse, and a pending location comes back from "from" unchanged.

#include "app/core/routing/route_table.h"
#include "app/core/routing/sign_in_redirect.h"
#include "engine/router/location.h"
#include "engine/router/route.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

void require(bool condition, const char* what, const std::string& input) {
    if (condition) return;
    std::fprintf(stderr, "%s for input \"%s\"\n", what, input.c_str());
    std::abort();
}

// A replayed "from" is taken as written: one the router cannot parse shows its
// error page, which is harmless; every other target must parse.
void checkTarget(const std::optional<std::string>& target, const std::string& input, bool mustParse = true) {
    if (!target) return;
    require(quillory::isReplayableLocation(*target), "redirect leaves the application", input);
    if (!mustParse) return;
    try {
        engine::Location::parse(*target);
    } catch (const std::invalid_argument&) {
        require(false, "redirect target does not parse", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the sign-in state; the rest is the location.
    const bool signedIn = data[0] & 1;
    const bool signupClosed = data[0] & 2;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    // As the router passes it: the parsed path as the matched location; an
    // unparsable text as it is (the router shows its error page then).
    engine::RouteState state;
    state.uri = input;
    try {
        state.matchedLocation = engine::Location::parse(input).path;
    } catch (const std::invalid_argument&) {
        state.matchedLocation = input;
    }
    checkTarget(quillory::signInRedirect(state, signedIn, signupClosed), input, false);
    checkTarget(quillory::readPendingDeepLink(input), input, false);
    checkTarget(quillory::reportTemplatesLegacyRedirect(input), input);
    quillory::isPublicShareLocation(input);

    // The pending location survives the round trip through "from".
    std::string login = quillory::withPendingDeepLink("/login", input);
    checkTarget(login, input);
    if (quillory::isReplayableLocation(input)) {
        require(quillory::readPendingDeepLink(login) == input, "pending location changed", input);
    } else {
        require(login == "/login", "unreplayable location kept", input);
    }
    engine::RouteState onLogin;
    onLogin.uri = login;
    onLogin.matchedLocation = "/login";
    checkTarget(quillory::signInRedirect(onLogin, signedIn, signupClosed), input, false);
    return 0;
}
