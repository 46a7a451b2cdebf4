// The texts of failed calendar calls and the reading of a sign-in start reply.
#include "vondi_common/calendar/calendar_connection.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/mailbox/api/sending_identities.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vondi {
namespace {

// Passed in by the test as the text of last resort, so a result equal to it means that nothing
// more specific was found.
constexpr const char* kFallback = "Could not start calendar sign-in.";
constexpr const char* kReconnect = "This calendar needs to be reconnected before it can change.";

// Wraps an ApiError as an exception_ptr, the form calendarErrorMessage takes. The body is the
// server's raw reply; left empty, it offers no server text to read.
std::exception_ptr api(std::string message, std::optional<std::string> code, std::string body = "") {
    return std::make_exception_ptr(ApiError(std::move(message), std::move(code), ApiErrorCause(std::move(body))));
}

TEST(CalendarErrorMessage, EachKindOfFailureGivesItsText) {
    // The order of the checks shows in these cases. The reauthorisation marker wins wherever it
    // stands, so an HTTP_500 whose message contains it still asks to reconnect. A 409 alone does
    // not: "version clash" is passed on. A 429 hides the server's "slow" behind a fixed text.
    // Otherwise the server's text comes first, then the error's own message if not blank, then the
    // fallback. StateError and runtime_error give the fallback, not their own words.
    const struct {
        const char* name;
        std::exception_ptr error;
        std::string expected;
    } cases[] = {
        {"reason names the reconnection", api("Conflict", "HTTP_400", R"({"reason":"calendar_reauth_required"})"),
         kReconnect},
        {"message names it", api("token gone: calendar_reauth_required", "HTTP_500"), kReconnect},
        {"code is it", api("x", "calendar_reauth_required"), kReconnect},
        {"409 with a reauth reason", api("Conflict", "HTTP_409", R"({"error":"needs_reauth"})"), kReconnect},
        {"409 without one", api("Conflict", "HTTP_409", R"({"error":"version clash"})"), "version clash"},
        {"throttled", api("Too many", "HTTP_429", R"({"error":"slow"})"), "Busy, retrying shortly."},
        {"refused", std::make_exception_ptr(AuthorizationError("nope", "FORBIDDEN")),
         "Only the organizer can change this event."},
        {"server error", api("HTTP error 500", "HTTP_500", R"({"error":"Provider offline"})"), "Provider offline"},
        {"server message", api("HTTP error 400", "HTTP_400", R"({"message":"Bad provider"})"), "Bad provider"},
        {"blank server texts", api("Gateway hiccup", "HTTP_502", R"({"error":"  ","message":""})"), "Gateway hiccup"},
        {"its own message", api("Network down", "NETWORK_ERROR"), "Network down"},
        {"a blank one", api("   ", "NETWORK_ERROR"), kFallback},
        {"a state error", std::make_exception_ptr(StateError("Google calendar sign-in is not available.")),
         kFallback},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), kFallback},
        {"no error", nullptr, kFallback},
    };
    for (const auto& c : cases) {
        // The case name is printed on failure, since many of the expected texts are the same.
        EXPECT_EQ(calendarErrorMessage(c.error, kFallback), c.expected) << c.name;
    }
}

// Parsing must not throw whatever the reply holds, so a caller can test for an empty authUrl
// instead of catching.
TEST(SendingIdentityOAuthStart, ReadsTheAddressAndStateAndToleratesAnythingElse) {
    // The fields are read independently: a missing state leaves authUrl intact. A number or null
    // counts as absent, and an array, broken JSON or an empty body leaves both empty.
    const struct {
        const char* body;
        std::string authUrl;
        std::string state;
    } cases[] = {
        {R"({"authUrl":"https://accounts.test/o","state":"s-1"})", "https://accounts.test/o", "s-1"},
        {R"({"authUrl":"https://accounts.test/o"})", "https://accounts.test/o", ""},
        {R"({"authUrl":7,"state":null})", "", ""},
        {R"(["https://accounts.test/o"])", "", ""},
        {"not json", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto read = SendingIdentityOAuthStart::fromBody(c.body);
        EXPECT_EQ(read.authUrl, c.authUrl) << c.body;
        EXPECT_EQ(read.state, c.state) << c.body;
    }
}

}  // namespace
}  // namespace vondi
