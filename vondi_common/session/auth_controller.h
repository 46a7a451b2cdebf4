#pragma once

// The sign-in session: which user is signed in (as an identity of the user
// pool and as the backend's User record), the access token every REST call
// carries, sign-out, and the account operations on the signed-in account.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class HttpClientWrapper;

// The fields of a profile update; the three texts are always sent.
struct ProfileUpdate {
    std::string firstName;
    std::string lastName;
    std::string telephone;
    std::optional<std::string> address{};
    std::optional<std::string> description{};
    std::optional<std::string> country{};
    std::optional<std::string> postCode{};
    std::optional<std::string> taxNumber{};
    std::optional<std::string> taxName{};
    std::optional<std::string> currency{};
    std::optional<std::string> currencySymbol{};
    std::optional<double> labourRate{};
    std::optional<double> marginRate{};
    std::optional<double> materialRate{};
    std::optional<double> taxRate{};
};

// State: the signed-in User, or null when signed out.
class AuthController : public engine::AsyncNotifier<UserPtr> {
public:
    using Callback = std::function<void()>;
    using AsyncCallback = std::function<engine::Future<void>()>;

    AuthController();
    ~AuthController() override;

    void setupAuthListener();
    // Restores a user from the identity client's current session; never fails.
    engine::Future<void> initializeFromSession();
    // The cached access token until it falls due for renewal (its last 10
    // minutes, or its last half when it lives shorter), else a fresh one (up
    // to 10 attempts). A due token is renewed at most once, whoever asks. The identity client's SignedOutException
    // passes through unchanged; other failures become "Failed to get access
    // token: …". quiet: no warning or error records (the log relay).
    engine::Future<std::string> getAccessToken(bool forceRefresh = false, bool quiet = false);
    engine::Future<void> signOut();
    void setLoginTrackingCallback(Callback callback);
    // Awaited first whenever the signed-out state is cleared.
    void setSignOutCleanupCallback(AsyncCallback callback);

    bool isAuthenticated() const;
    UserPtr currentUser() const;
    bool hasAuthenticatedApiSession() const;
    std::string name() const;
    std::string firstName() const;
    std::string lastName() const;

    engine::Future<void> updateProfile(ProfileUpdate update);
    engine::Future<void> changePassword(std::string currentPassword, std::string newPassword);
    engine::Future<void> deleteOwnAccount();
    // Whether the session's tokens name the "vondi_admin" group; never fails.
    engine::Future<bool> isVondiAdmin();

protected:
    engine::Future<UserPtr> build() override;

private:
    engine::Future<std::string> fetchAccessToken(bool forceRefresh, bool quiet);
    engine::Future<void> handleAuthEvent(std::string name);
    engine::Future<void> refreshTokenForApiClients();
    engine::Future<void> refreshUserFromCognito();
    // keepHeldUser: a failed reload leaves a held user in place (after a write the held record is current).
    engine::Future<void> refreshUser(bool keepHeldUser = false);
    engine::Future<void> recordSessionRestore();
    engine::Future<void> clearSignedOutState();
    void clearUserStateOnly();
    void clearIdentityFields();
    void cacheToken(const std::string& token);
    std::optional<std::string> cachedValidToken() const;

    std::optional<std::string> cognitoId_;
    std::optional<std::string> email_;
    std::optional<std::string> givenName_;
    std::optional<std::string> familyName_;
    std::optional<std::string> accessToken_;
    // When the cached token falls due for renewal (wall-clock microseconds).
    std::optional<std::int64_t> accessTokenRenewAtMicros_;
    // The last token a renewal started from, and that renewal.
    std::optional<std::string> renewedToken_;
    std::optional<engine::Future<std::string>> renewal_;
    bool isRefreshingUser_ = false;
    // A sign-in that arrived while a load ran: load again once it ends.
    bool reloadUser_ = false;
    // Bumped by every sign-in and clear; a load begun before it sets nothing and sends no more.
    std::uint64_t userLoadEpoch_ = 0;
    std::shared_ptr<engine::Subscription> hubSubscription_;
    Callback loginTrackingCallback_;
    AsyncCallback signOutCleanupCallback_;
    std::shared_ptr<HttpClientWrapper> accountClient_;
};

extern const engine::AsyncNotifierProvider<AuthController> authControllerProvider;

// The signed-in user's id: none while signed out or while the sign-in state
// is still loading. Every container's user scope follows it.
std::optional<std::string> signedInUserIdOf(const engine::AsyncValue<UserPtr>& auth);

// Why the sign-in page is shown when the user did not sign out: set when the
// identity service ends the session (its refresh token revoked or expired),
// cleared by the next sign-in. None otherwise.
extern const engine::StateProvider<std::optional<std::string>> signInNoticeProvider;
inline constexpr const char* kSessionEndedNotice = "Your session has ended. Please sign in again.";

// Whether the signed-in identity is a maker's administrator; false while
// signed out (without asking the identity client).
extern const engine::FutureProvider<bool> vondiAdminStatusProvider;

}  // namespace vondi
