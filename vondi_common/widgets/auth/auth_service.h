#pragma once

// The identity operations the sign-in screen and its authenticator use, as
// one replaceable adapter: the program's is the user-pool client; tests and
// the login screen's override provider can put another in its place.

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/state/providers.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/auth_utils.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::identity {
class UrlOpener;
}

namespace vondi {

class AuthService {
public:
    virtual ~AuthService() = default;

    // cancel gives the sign-in up: once it fires, nothing the sign-in obtains signs anyone in.
    virtual engine::Future<identity::SignInResult> signIn(std::string username, std::string password,
                                                          engine::AbortSignal cancel) = 0;
    virtual engine::Future<identity::SignUpResult> signUp(std::string username, std::string password,
                                                          std::vector<AuthUserAttribute> attributes) = 0;
    virtual engine::Future<identity::SignUpResult> confirmSignUp(std::string username, std::string code) = 0;
    virtual engine::Future<identity::CodeDelivery> resendSignUpCode(std::string username) = 0;
    virtual engine::Future<identity::CodeDelivery> resetPassword(std::string username) = 0;
    virtual engine::Future<void> confirmResetPassword(std::string username, std::string newPassword,
                                                      std::string code) = 0;
    // The hosted sign-in page for a social provider, in the user's browser.
    // Cancelling (abort, the page closed) fails with engine::AbortedError.
    virtual engine::Future<identity::SignInResult> signInWithProvider(AuthProvider provider,
                                                                      engine::AbortSignal cancel) = 0;
    // The signed-in user, or none while nobody is signed in.
    virtual engine::Future<std::optional<AuthUser>> currentUser() = 0;
    // "SIGNED_IN", "SIGNED_OUT", "SESSION_EXPIRED".
    virtual engine::Stream<AuthHubEvent> authEvents() = 0;
};

// The adapter over the program's user-pool client; the hosted page opens
// through opener.
class UserPoolAuthService : public AuthService {
public:
    UserPoolAuthService(std::shared_ptr<identity::UserPoolClient> client,
                        std::shared_ptr<identity::UrlOpener> opener);

    engine::Future<identity::SignInResult> signIn(std::string username, std::string password,
                                                  engine::AbortSignal cancel) override;
    engine::Future<identity::SignUpResult> signUp(std::string username, std::string password,
                                                  std::vector<AuthUserAttribute> attributes) override;
    engine::Future<identity::SignUpResult> confirmSignUp(std::string username, std::string code) override;
    engine::Future<identity::CodeDelivery> resendSignUpCode(std::string username) override;
    engine::Future<identity::CodeDelivery> resetPassword(std::string username) override;
    engine::Future<void> confirmResetPassword(std::string username, std::string newPassword,
                                              std::string code) override;
    engine::Future<identity::SignInResult> signInWithProvider(AuthProvider provider,
                                                              engine::AbortSignal cancel) override;
    engine::Future<std::optional<AuthUser>> currentUser() override;
    engine::Stream<AuthHubEvent> authEvents() override;

private:
    std::shared_ptr<identity::UserPoolClient> client_;
    std::shared_ptr<identity::UrlOpener> opener_;
};

// Opens the hosted page through the URL launcher (http and https only reach
// the browser); an address no handler takes fails.
std::shared_ptr<identity::UrlOpener> makeLauncherUrlOpener();

// The adapter the authenticator makes for itself: over the installed identity
// client when it is the user-pool client, else over a new one for the
// selected environment, which is then installed so the sign-in session sees it.
std::shared_ptr<AuthService> defaultAuthService();

// A substitute adapter for the login screen's authenticator; none by default.
extern const engine::Provider<std::shared_ptr<AuthService>> loginAuthServiceOverrideProvider;

}  // namespace vondi
