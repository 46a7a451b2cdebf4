#pragma once

// The program's identity client: the user pool's public JSON protocol over
// HTTPS (one POST per operation, named in X-Amz-Target), SRP password
// sign-in, the hosted page with PKCE, and the session kept in a credential
// store. No client secret: the app client is a public one.

#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::identity {

class UrlOpener;

struct UserPoolClientSettings {
    // The user pool's JSON endpoint; https, or http to a loopback host.
    std::string serviceUrl;
    std::string userPoolId;
    std::string appClientId;
    // Origin of the hosted sign-in page; same rule as serviceUrl.
    std::string hostedDomain;
    // The loopback "/auth/callback" the hosted page redirects to.
    std::string redirectUri;
    std::vector<std::string> scopes;

    static UserPoolClientSettings fromConfiguration(const IdentityConfiguration& configuration);
};

// Where an interactive sign-in stands (what the sign-in forms route on).
enum class SignInStep {
    done,
    selectMfaMethod,
    selectMfaSetupMethod,
    setUpTotp,
    setUpEmailMfa,
    chooseFirstFactor,
    confirmSmsCode,
    confirmTotpCode,
    confirmEmailCode,
    newPasswordRequired,
    customChallenge,
    confirmOtp,
    confirmPassword,
    resetPassword,
    confirmSignUp,
};

struct SignInResult {
    bool isSignedIn = false;
    SignInStep nextStep = SignInStep::done;
    // The service's challenge name for challenge steps ("SMS_MFA", …).
    std::string challengeName;
    // Challenge parameters without secrets (code delivery, required attributes).
    Json challengeParameters = Json::object();
};

enum class SignUpStep { confirmSignUp, done };

struct SignUpResult {
    bool isSignUpComplete = false;
    SignUpStep nextStep = SignUpStep::confirmSignUp;
    std::string userId;  // the service's internal id ("UserSub")
};

// Where a code went ("CodeDeliveryDetails").
struct CodeDelivery {
    std::string destination;
    std::string deliveryMedium;
    std::string attributeName;
};

// Failures are IdentityException: the service's own type and message
// ("NotAuthorizedException", "TooManyRequestsException", …), or one of ours:
// "NetworkError" (transport or time limit), "InvalidResponseException",
// "SrpError" (a challenge refused before any claim is sent),
// "CredentialStoreError", "CallbackListenerError". A lost session is
// SignedOutException. The hosted page's cancel is engine::AbortedError and
// its time limit engine::TimeoutError.
class UserPoolClient : public IdentityClient, public std::enable_shared_from_this<UserPoolClient> {
public:
    // Throws std::invalid_argument when an address is neither https nor http to loopback.
    static std::shared_ptr<UserPoolClient> create(UserPoolClientSettings settings,
                                                  std::shared_ptr<CredentialStore> store);
    ~UserPoolClient() override;

    // --- IdentityClient ---
    // Restores the stored session on first use. A plain fetch gives the stored
    // tokens until the access token expires, then refreshes; a forced fetch
    // always refreshes. Concurrent refreshes share one request. A rejected
    // refresh ends the session: tokens removed, SignedOutException to every
    // waiter, one "SESSION_EXPIRED".
    engine::Future<AuthSession> fetchAuthSession(bool forceRefresh = false) override;
    engine::Future<AuthUser> getCurrentUser() override;
    engine::Future<std::vector<AuthUserAttribute>> fetchUserAttributes() override;
    // Removes the stored credentials, emits "SIGNED_OUT", then revokes the
    // refresh token (a failure there is only a warning).
    engine::Future<void> signOut() override;
    engine::Future<void> updatePassword(std::string oldPassword, std::string newPassword) override;
    engine::Stream<AuthHubEvent> authEvents() override;

    // --- Interactive sign-in ---
    // USER_SRP_AUTH then PASSWORD_VERIFIER; "SIGNED_IN" once the tokens are stored.
    // cancel drops the sign-in at any point before then: its requests are cut,
    // a late answer is discarded (its refresh token revoked), nothing is stored
    // or announced, and it fails with engine::AbortedError.
    engine::Future<SignInResult> signIn(std::string username, std::string password, engine::AbortSignal cancel = {});
    // Answers the pending NEW_PASSWORD_REQUIRED challenge.
    engine::Future<SignInResult> confirmSignInWithNewPassword(std::string newPassword);
    // The hosted page (social providers): the opener shows the authorize
    // address; a one-shot loopback listener takes the callback. provider is
    // the identity provider's name ("Google", "SignInWithApple") or empty.
    engine::Future<SignInResult> signInWithHostedPage(std::string provider, std::shared_ptr<UrlOpener> opener,
                                                      engine::AbortSignal cancel = {});

    // --- Accounts ---
    engine::Future<SignUpResult> signUp(std::string username, std::string password,
                                        std::vector<AuthUserAttribute> attributes);
    engine::Future<SignUpResult> confirmSignUp(std::string username, std::string code);
    engine::Future<CodeDelivery> resendSignUpCode(std::string username);
    engine::Future<CodeDelivery> resetPassword(std::string username);
    engine::Future<void> confirmResetPassword(std::string username, std::string newPassword, std::string code);
    // Signs out everywhere (every refresh token of the user), then locally.
    engine::Future<void> globalSignOut();

    const UserPoolClientSettings& settings() const { return settings_; }
    // Sign-in steps allowed to wait for the listener (default five minutes).
    void setHostedPageTimeLimit(engine::Duration limit);

private:
    struct Impl;
    UserPoolClient(UserPoolClientSettings settings, std::shared_ptr<CredentialStore> store);
    std::shared_ptr<Impl> impl_;
    UserPoolClientSettings settings_;
};

// The program's client for the selected environment, its session in the
// Secret Service under the pool's and app client's scope.
std::shared_ptr<UserPoolClient> createUserPoolClientForCurrentEnvironment();

// Whether url may carry credentials: https anywhere, plain http only to 127.0.0.1, ::1 or localhost.
bool isAllowedIdentityUrl(const std::string& url);

}  // namespace vondi::identity
