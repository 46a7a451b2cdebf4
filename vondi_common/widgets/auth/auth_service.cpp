/*
 * Implements the forms' AuthService by passing calls on to a UserPoolClient, and adds a way to
 * open the hosted sign-in page, the page's name for a provider, and "no user" in place of a
 * signed-out exception. defaultAuthService ties this to the shared IdentityClient instance, so
 * services made one after another can use the same client.
 */
#include "vondi_common/widgets/auth/auth_service.h"

#include "engine/state/providers.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/identity/hosted_sign_in.h"
#include "vondi_common/utils/text.h"

#include <stdexcept>
#include <utility>

namespace vondi {

namespace {

class LauncherUrlOpener : public identity::UrlOpener {
public:
    // A launch that reports false becomes an exception, so the caller cannot mistake it for an
    // opened page. plainIdentityFailureText does not list "LaunchFailed", so friendlyAuthError
    // shows the exception's own message.
    engine::Future<void> open(std::string url) override {
        const bool opened = co_await url_launcher::launchUrl(std::move(url));
        if (!opened) throw IdentityException("LaunchFailed", "No application could open the sign-in page");
    }
};

std::string hostedName(AuthProvider provider) {
    return identity::hostedPageProviderName(lowerAscii(authProviderLabel(provider)));
}

// The co_await has to stand inside the try for the signed-out case to be caught; other failures
// pass on to the caller. Taking the shared_ptr by value keeps the client alive while this
// coroutine is suspended, even if the service object goes first.
engine::Future<std::optional<AuthUser>> userOrNone(std::shared_ptr<identity::UserPoolClient> client) {
    try {
        co_return co_await client->getCurrentUser();
    } catch (const SignedOutException&) {
        co_return std::nullopt;
    }
}

}  // namespace

UserPoolAuthService::UserPoolAuthService(std::shared_ptr<identity::UserPoolClient> client,
                                         std::shared_ptr<identity::UrlOpener> opener)
    : client_(std::move(client)), opener_(std::move(opener)) {
    // Tests the member, since the parameter has been moved from. A null opener is allowed;
    // signInWithProvider then makes one for the call.
    if (!client_) throw std::invalid_argument("UserPoolAuthService needs a client");
}

engine::Future<identity::SignInResult> UserPoolAuthService::signIn(std::string username, std::string password,
                                                                   engine::AbortSignal cancel) {
    return client_->signIn(std::move(username), std::move(password), std::move(cancel));
}

engine::Future<identity::SignUpResult> UserPoolAuthService::signUp(std::string username, std::string password,
                                                                   std::vector<AuthUserAttribute> attributes) {
    return client_->signUp(std::move(username), std::move(password), std::move(attributes));
}

engine::Future<identity::SignUpResult> UserPoolAuthService::confirmSignUp(std::string username, std::string code) {
    return client_->confirmSignUp(std::move(username), std::move(code));
}

engine::Future<identity::CodeDelivery> UserPoolAuthService::resendSignUpCode(std::string username) {
    return client_->resendSignUpCode(std::move(username));
}

engine::Future<identity::CodeDelivery> UserPoolAuthService::resetPassword(std::string username) {
    return client_->resetPassword(std::move(username));
}

engine::Future<void> UserPoolAuthService::confirmResetPassword(std::string username, std::string newPassword,
                                                               std::string code) {
    return client_->confirmResetPassword(std::move(username), std::move(newPassword), std::move(code));
}

engine::Future<identity::SignInResult> UserPoolAuthService::signInWithProvider(AuthProvider provider,
                                                                               engine::AbortSignal cancel) {
    return client_->signInWithHostedPage(hostedName(provider), opener_ ? opener_ : makeLauncherUrlOpener(),
                                         std::move(cancel));
}

engine::Future<std::optional<AuthUser>> UserPoolAuthService::currentUser() { return userOrNone(client_); }

engine::Stream<AuthHubEvent> UserPoolAuthService::authEvents() { return client_->authEvents(); }

std::shared_ptr<identity::UrlOpener> makeLauncherUrlOpener() { return std::make_shared<LauncherUrlOpener>(); }

std::shared_ptr<AuthService> defaultAuthService() {
    // The cast gives null both when no instance is set and when it is of another kind; either way
    // a new client is made and installed in its place. setInstance gets its copy before client is
    // moved into the service.
    auto client = std::dynamic_pointer_cast<identity::UserPoolClient>(IdentityClient::instance());
    if (!client) {
        client = identity::createUserPoolClientForCurrentEnvironment();
        IdentityClient::setInstance(client);
    }
    return std::make_shared<UserPoolAuthService>(std::move(client), makeLauncherUrlOpener());
}

// Gives a null service unless overridden, so a reader must test for null before use.
const engine::Provider<std::shared_ptr<AuthService>> loginAuthServiceOverrideProvider =
    engine::provider("loginAuthServiceOverrideProvider", [](engine::Ref&) { return std::shared_ptr<AuthService>(); });

}  // namespace vondi
