#pragma once

// The sign-in screen's own forms in place of the authenticator's standard
// ones: sign-in and reset-password resolve the account user name from the
// typed e-mail first; sign-up names the account by its normalised e-mail.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/utils/auth_utils.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

class AuthenticatorState;
class IdentityException;

inline constexpr engine::Duration kResolveUsernameLimit = std::chrono::seconds(3);
inline constexpr engine::Duration kSignInLimit = std::chrono::seconds(30);

// The account user name the backend knows for email, asked without a token
// and within 3 s; the trimmed e-mail as typed when there is none. Never fails.
engine::Future<std::string> resolveCognitoUsername(std::string email);

inline constexpr const char* kNoConnectionText =
    "Unable to connect to the service. Please check your connection and try again.";
inline constexpr const char* kServiceUnavailableText =
    "The sign-in service is unavailable right now. Please try again later.";
inline constexpr const char* kSomethingWentWrongText = "Something went wrong. Please try again.";
inline constexpr const char* kSessionExpiredText =
    "Your session has expired. Check this device's date and time, then sign in again.";

// The text a form shows for a failure of the identity operations. Transport
// and protocol failures become one of the plain texts above (their
// detail belongs in the log); the service's own refusals keep its message.
std::string friendlyAuthError(std::exception_ptr error);
// The plain text for a transport or protocol failure; none for the service's own refusals.
std::optional<std::string> plainIdentityFailureText(const IdentityException& error);

// Widgets named "signin-…", "signup-…" and "reset-…" (email, password,
// submit, error …).
Gtk::Widget* createResolvingSignInForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state,
                                       std::vector<AuthProvider> socialProviders);
Gtk::Widget* createNormalizingSignUpForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state);
Gtk::Widget* createResolvingResetPasswordForm(engine::Ref ref, std::shared_ptr<AuthenticatorState> state);

}  // namespace vondi
