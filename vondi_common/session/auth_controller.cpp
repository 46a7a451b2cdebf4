/*
 * Holds the signed-in user as async state, together with the access token and identity fields
 * behind it, and keeps them in step with the identity service. A sign-in event or a restored
 * session leads to refreshUserFromCognito, which caches the token and attributes and then has
 * refreshUser load or create the backend user. Sign-out paths clear the same fields.
 * userLoadEpoch_ ties these together: it is raised when a session is replaced or cleared, and a
 * load that sees it changed after a wait gives up. The providers at the end derive the user scope
 * and the admin status from this state.
 */
#include "vondi_common/session/auth_controller.h"

#include "engine/async/clock.h"
#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/activity.h"
#include "vondi_common/models/user.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/session/push_notification_service.h"
#include "vondi_common/session/session_errors.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/utils/jwt_utils.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vondi {

using session_detail::errorText;
using session_detail::isSignedOutError;
using session_detail::optionalToken;

namespace {

// Upper bound on session fetches for one token. The wait after failed attempt n is n times 500 ms,
// so ten failures take 0.5 + 1 + ... + 5 = 27.5 seconds of waiting. The failure message spells the
// 10 out, so it has to change along with this.
constexpr int kTokenAttempts = 10;
constexpr const char* kAdminGroup = "vondi_admin";

// An exception_ptr can't be inspected directly, so it is rethrown to find its type. Anything that
// isn't an ApiError is logged under the one name "Exception".
std::string errorTypeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return e.errorTypeName();
    } catch (...) {
        return "Exception";
    }
}

std::exception_ptr asApiError(const std::exception_ptr& error) {
    return ApiErrorHandler::handleException(error)->toExceptionPtr();
}

// True only when the claims hold an array of groups with an entry that equals `group` exactly,
// case included. Missing claims, a missing or non-array value and non-string entries all count as
// not being in the group.
bool groupsName(const std::optional<Json>& claims, const char* group) {
    if (!claims || !claims->is_object()) return false;
    auto it = claims->find("cognito:groups");
    if (it == claims->end() || !it->is_array()) return false;
    for (const Json& entry : *it) {
        if (entry.is_string() && entry.get<std::string>() == group) return true;
    }
    return false;
}

// A load overtaken by another sign-in or a sign-out: it ends quietly.
class SupersededUserLoad : public std::runtime_error {
public:
    SupersededUserLoad() : std::runtime_error("The user load was overtaken by another sign-in") {}
};

// Lets the callers tell an overtaken load from a real failure, so that it is neither logged as an
// error nor written into the state.
bool isSupersededLoad(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SupersededUserLoad&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower has undefined behaviour for negative
    // values, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

AuthController::AuthController() : signOutCleanupCallback_(&PushNotificationService::deregisterAndReset) {}

AuthController::~AuthController() = default;

// Starts with no user; the session is restored separately by initializeFromSession. The dispose
// hook holds a weak pointer, so that registering it doesn't keep the controller alive, and it
// drops the event subscription and retires the account client.
engine::Future<UserPtr> AuthController::build() {
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    ref().onDispose([weak] {
        auto self = std::static_pointer_cast<AuthController>(weak.lock());
        if (!self) return;
        self->hubSubscription_.reset();
        if (self->accountClient_) self->accountClient_->retire();
        self->accountClient_.reset();
    });
    return engine::makeReadyFuture<UserPtr>(nullptr);
}

// --- properties -------------------------------------------------------------

UserPtr AuthController::currentUser() const {
    if (!mounted()) return nullptr;
    const UserPtr* user = state().valueOrNull();
    return user ? *user : nullptr;
}

bool AuthController::isAuthenticated() const { return currentUser() != nullptr; }

// Asks for a user and a token that isn't blank. It doesn't look at the expiry, so true doesn't
// mean that the token can be used without renewal.
bool AuthController::hasAuthenticatedApiSession() const {
    return isAuthenticated() && accessToken_ && !trimWhitespace(*accessToken_).empty();
}

std::string AuthController::firstName() const { return givenName_.value_or(""); }
std::string AuthController::lastName() const { return familyName_.value_or(""); }

std::string AuthController::name() const {
    if (!givenName_ && !familyName_) return "";
    // Trimming removes the joining space when one part is missing: "Ann" and no family name give
    // "Ann " and then "Ann".
    return std::string(trimWhitespace(givenName_.value_or("") + " " + familyName_.value_or("")));
}

void AuthController::setLoginTrackingCallback(Callback callback) { loginTrackingCallback_ = std::move(callback); }

void AuthController::setSignOutCleanupCallback(AsyncCallback callback) {
    signOutCleanupCallback_ = std::move(callback);
}

// --- access token -------------------------------------------------------------

void AuthController::cacheToken(const std::string& token) {
    if (accessToken_ == token) return;  // the same token handed back keeps its renewal time
    accessToken_ = token;
    auto expiry = JwtUtils::getExpirationTime(token);
    if (expiry) {
        // Half the life left on arrival bounds the margin too: a token without "iat",
        // or one from a clock that runs apart from ours, is not due the moment it comes.
        const std::int64_t expiryMicros = expiry->microsecondsSinceEpoch();
        // With 60 minutes left and a margin of 10, renewal is due 50 minutes from now. With 6
        // minutes left and the same margin, half the rest is smaller, so it is due in 3. For a
        // token that has already expired, `left` is clamped to 0 and the renewal time is the
        // expiry itself, which is past.
        const std::int64_t left = expiryMicros - engine::Clock::current().wallNowMicros();
        accessTokenRenewAtMicros_ =
            expiryMicros - std::min<std::int64_t>(JwtUtils::renewalMargin(token).count(), std::max<std::int64_t>(left, 0) / 2);
    } else {
        // Without a readable expiry the token is stored but never served from the cache, since
        // cachedValidToken needs a renewal time.
        accessTokenRenewAtMicros_.reset();
    }
}

std::optional<std::string> AuthController::cachedValidToken() const {
    if (!accessToken_ || !accessTokenRenewAtMicros_) return std::nullopt;
    // Renewed as JwtUtils::isTokenExpired counts it: in its last 10 minutes, or its last half when it lives shorter.
    if (engine::Clock::current().wallNowMicros() > *accessTokenRenewAtMicros_) return std::nullopt;
    return accessToken_;
}

// Unforced calls try the cached token, then a renewal already under way, then start a renewal of
// their own. A forced call skips all three and goes straight to the service. `quiet` silences the
// logging of the fetch that a call starts; a caller that joins a running renewal gets the setting
// of whoever started it.
engine::Future<std::string> AuthController::getAccessToken(bool forceRefresh, bool quiet) {
    if (!forceRefresh) {
        if (auto cached = cachedValidToken()) return engine::makeReadyFuture(std::move(*cached));
        // A token due for renewal is renewed once: whoever finds it due meanwhile shares
        // that renewal, and one that gave back a token already due is not repeated for it.
        if (renewal_ && !renewal_->isDone()) return *renewal_;
        // renewedToken_ remembers which token a renewal was last started for. If that renewal
        // fails or returns the same token, the two are equal and later calls use the plain fetch
        // below instead of forcing again. A new token differs and gets its own renewal when it
        // falls due.
        if (accessToken_ && accessTokenRenewAtMicros_ && renewedToken_ != accessToken_) {
            renewedToken_ = accessToken_;
            renewal_ = fetchAccessToken(true, quiet);
            return *renewal_;
        }
    }
    return fetchAccessToken(forceRefresh, quiet);
}

engine::Future<std::string> AuthController::fetchAccessToken(bool forceRefresh, bool quiet) {
    // Keeps the controller alive while the coroutine is suspended; the other coroutines here hold
    // `self` for the same reason.
    auto self = shared_from_this();
    auto identity = IdentityClient::instance();
    // Errors are carried out of the handlers in exception_ptr variables because C++ doesn't allow
    // co_await inside a catch block. The same pattern recurs throughout the file.
    std::exception_ptr failure;
    std::optional<std::string> token;
    try {
        for (int attempt = 1; attempt <= kTokenAttempts && !token; ++attempt) {
            std::exception_ptr attemptError;
            try {
                // Only the first attempt forces a refresh; the retries accept whatever session the
                // service then holds.
                AuthSession session = co_await identity->fetchAuthSession(forceRefresh && attempt == 1);
                if (!session.userPoolTokens) throw std::runtime_error("The session holds no user-pool tokens");
                if (session.userPoolTokens->isError()) std::rethrow_exception(session.userPoolTokens->error());
                token = session.userPoolTokens->value().accessToken.raw;
            } catch (...) {
                attemptError = std::current_exception();
            }
            if (!attemptError) break;
            // Retrying can't bring back a session that has ended, so this error leaves the loop at
            // once and skips the growing waits.
            if (isSignedOutError(attemptError)) {
                if (!quiet) logWarning("🚫 User is signed out (refresh token expired), skipping retries");
                std::rethrow_exception(attemptError);
            }
            co_await engine::delay(engine::milliseconds(500 * attempt));
        }
        if (!token) throw std::runtime_error("Failed to get access token after 10 retry attempts");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Passed on unchanged so that callers can still recognise it with isSignedOutError. Other
        // failures are wrapped in a runtime_error that keeps only their text.
        if (isSignedOutError(failure)) std::rethrow_exception(failure);
        const std::string text = errorText(failure);
        if (!quiet) logError("Error getting access token: " + text);
        throw std::runtime_error("Failed to get access token: " + text);
    }
    cacheToken(*token);
    co_return *token;
}

// --- auth events ----------------------------------------------------------------

void AuthController::setupAuthListener() {
    // Drops the previous subscription first, so calling this again doesn't leave two listeners
    // handling each event.
    hubSubscription_.reset();
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    hubSubscription_ = std::make_shared<engine::Subscription>(
        IdentityClient::instance()->authEvents().listen([weak](const AuthHubEvent& event) {
            auto self = std::static_pointer_cast<AuthController>(weak.lock());
            if (!self || !self->mounted()) return;
            engine::unawaited(self->handleAuthEvent(event.eventName));
        }));
}

// Reacts to three event names and ignores the rest. mounted() is checked again after waits because
// the controller can be disposed in the meantime.
engine::Future<void> AuthController::handleAuthEvent(std::string name) {
    auto self = shared_from_this();
    if (name == "SIGNED_IN") {
        logInfo("User signed in via Hub event");
        ref().read(signInNoticeProvider.notifier())->setState(std::nullopt);
        // A sign-in over a held user is another session: the old user, its
        // token and its HTTP client go before the new identity's token is
        // cached, so neither a failed load nor the wait for it leaves the old
        // user holding the new token.
        if (isAuthenticated()) {
            clearUserStateOnly();
        } else {
            // With no user held there is nothing to clear, but a load may still be running for an
            // earlier sign-in. Raising the epoch makes that load stop at its next check.
            ++userLoadEpoch_;
        }
        co_await refreshUserFromCognito();
        if (!mounted()) co_return;
        if (isAuthenticated()) {
            logInfo("Hub SIGNED_IN: User logged in successfully",
                    Json::object({{"source", "hub_event"},
                                  {"email", email_ ? maskEmailForLog(*email_) : std::string("unknown")}}));
            if (loginTrackingCallback_) {
                // Copied and posted as a task, so the callback runs outside this coroutine and
                // isn't affected if the member is replaced before then.
                Callback callback = loginTrackingCallback_;
                engine::postTask([callback] { callback(); });
            }
        }
    } else if (name == "SIGNED_OUT") {
        logInfo("User signed out via Hub event");
        co_await clearSignedOutState();
    } else if (name == "SESSION_EXPIRED") {
        logWarning("Session expired, refreshing API access token");
        std::exception_ptr failure;
        try {
            co_await refreshTokenForApiClients();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && mounted()) {
            logError("Error refreshing token: " + errorText(failure));
            // The service ended the session, not the user: the sign-in page says so.
            ref().read(signInNoticeProvider.notifier())->setState(std::string(kSessionEndedNotice));
            co_await clearSignedOutState();
        }
    }
}

// Forces a new token, which fetchAccessToken caches. Each failure is rethrown as a runtime_error,
// so the caller can't tell a signed-out error from others by its type.
engine::Future<void> AuthController::refreshTokenForApiClients() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await getAccessToken(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = errorText(failure);
        logError("❌ Failed to refresh API access token: " + text);
        throw std::runtime_error("Failed to refresh authentication: " + text);
    }
}

// --- session restore and user load --------------------------------------------

engine::Future<void> AuthController::initializeFromSession() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        AuthSession session = co_await IdentityClient::instance()->fetchAuthSession(false);
        if (session.isSignedIn && mounted()) {
            const bool hadUser = isAuthenticated();
            co_await refreshUserFromCognito();
            // The restore is recorded only if this load took the controller from no user to a
            // user. It isn't awaited, so a slow or failing write doesn't hold up the start.
            if (mounted() && !hadUser && isAuthenticated()) engine::unawaited(recordSessionRestore());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logError("Failed to initialize from existing session: " + errorText(failure));
}

engine::Future<void> AuthController::recordSessionRestore() {
    auto self = shared_from_this();
    UserPtr user = currentUser();
    if (!user) co_return;
    std::exception_ptr failure;
    try {
        co_await user->createActivity(Json::object(
            {{"action", "USER_LOGGED_IN"}, {"description", "User session restored from existing Cognito session"}}));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logWarning("⚠️ Failed to save session restore activity to Dgraph: " + errorText(failure));
}

// Runs one load at a time. A call made during a load sets reloadUser_ and returns at once, before
// any user is loaded; the running load then starts one more when it ends, however many calls came
// in.
engine::Future<void> AuthController::refreshUserFromCognito() {
    auto self = shared_from_this();
    if (isRefreshingUser_) {
        reloadUser_ = true;
        co_return;
    }
    isRefreshingUser_ = true;
    const std::uint64_t epoch = userLoadEpoch_;
    auto identity = IdentityClient::instance();
    std::exception_ptr failure;
    try {
        // All three requests are made before the first wait, and each is awaited even if another
        // failed. When several fail, the error reported is the first in the order user, session,
        // attributes.
        auto userFetch = identity->getCurrentUser();
        auto sessionFetch = identity->fetchAuthSession(false);
        auto attributesFetch = identity->fetchUserAttributes();
        std::exception_ptr first;
        std::optional<AuthUser> authUser;
        std::optional<AuthSession> session;
        std::vector<AuthUserAttribute> attributes;
        try {
            authUser = co_await userFetch;
        } catch (...) {
            first = std::current_exception();
        }
        try {
            session = co_await sessionFetch;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        try {
            attributes = co_await attributesFetch;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        if (first) std::rethrow_exception(first);
        if (!mounted()) throw engine::ProviderDisposedError("the sign-in session was disposed");
        // Checked before the first field is written, so an overtaken load leaves no token or
        // identity of the old session behind.
        if (userLoadEpoch_ != epoch) throw SupersededUserLoad();
        if (!session->userPoolTokens) throw std::runtime_error("The session holds no user-pool tokens");
        if (session->userPoolTokens->isError()) std::rethrow_exception(session->userPoolTokens->error());
        cacheToken(session->userPoolTokens->value().accessToken.raw);

        cognitoId_ = authUser->userId;
        std::map<std::string, std::string> byKey;
        for (const auto& attribute : attributes) byKey[attribute.key] = attribute.value;
        auto attribute = [&](const char* key) -> std::optional<std::string> {
            auto it = byKey.find(key);
            return it == byKey.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        email_ = attribute("email").value_or(authUser->username);
        givenName_ = attribute("given_name");
        familyName_ = attribute("family_name");
        // When both names are missing or empty the username stands in as the given name, so name()
        // has something to show.
        if ((!givenName_ || givenName_->empty()) && (!familyName_ || familyName_->empty())) {
            givenName_ = authUser->username;
        }
        // Loading is shown only when no user is held; a reload keeps the present user visible
        // while it runs.
        if (!isAuthenticated()) setState(engine::AsyncValue<UserPtr>::loading());
        co_await refreshUser();
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load or a disposed controller leaves the state alone, since it now belongs to
    // someone else or to no one.
    if (failure && mounted() && !isSupersededLoad(failure)) {
        if (isSignedOutError(failure)) {
            // A stale session: end it locally, whatever the service says.
            try {
                co_await identity->signOut();
            } catch (...) {
            }
            if (mounted()) clearUserStateOnly();
        } else {
            logError("Error refreshing user from Cognito: " + errorText(failure),
                     Json::object({{"error_type", errorTypeOf(failure)}}));
            setError(failure);
        }
    }
    // Reached on failure too, because the errors above were captured. Without this reset, later
    // calls would only set the reload flag and no load would start again.
    isRefreshingUser_ = false;
    // The flag is cleared before the reload begins, so a request that arrives during the reload is
    // noted afresh.
    if (std::exchange(reloadUser_, false) && mounted()) co_await refreshUserFromCognito();
}

// Loads the backend user for email_ and creates one if there is none. Needs email_, which
// refreshUserFromCognito fills in. With keepHeldUser a failure still throws, but a user already
// held stays in the state instead of being replaced by the error.
engine::Future<void> AuthController::refreshUser(bool keepHeldUser) {
    auto self = shared_from_this();
    if (!email_) throw std::runtime_error("No email available");
    const std::uint64_t epoch = userLoadEpoch_;
    // Called after waits to stop a load whose session was replaced or cleared while it was
    // suspended.
    auto current = [&] {
        if (userLoadEpoch_ != epoch) throw SupersededUserLoad();
    };
    std::exception_ptr failure;
    try {
        const std::string token = co_await getAccessToken();
        current();
        std::weak_ptr<NotifierBase> weak = weak_from_this();
        // Given to the HTTP client for renewals, so it always forces a new token. The weak pointer
        // lets the controller go while the client still exists; a renewal asked for after that
        // fails with AuthRequiredException.
        TokenSource refresher = [weak]() -> engine::Future<std::optional<std::string>> {
            auto owner = std::static_pointer_cast<AuthController>(weak.lock());
            if (!owner || !owner->mounted()) {
                return engine::makeErrorFuture<std::optional<std::string>>(
                    AuthRequiredException("Authenticated principal changed"));
            }
            return optionalToken(owner->getAccessToken(true));
        };
        auto bootstrap = HttpClientFactory::createRefreshableClient(Config::isDevelopment(), refresher, token);
        // Copied because a sign-out during the waits below resets email_, and the new record needs
        // the same address that was looked up.
        const std::string email = *email_;
        UserPtr user = co_await User::getByEmail(email, bootstrap);
        current();
        if (!user) {
            auto attributes = co_await IdentityClient::instance()->fetchUserAttributes();
            current();
            std::map<std::string, std::string> byKey;
            // Keys are lowered to match the lowercase names in the table below, so an attribute
            // "custom:postCode" is found as "custom:postcode".
            for (const auto& attribute : attributes) byKey[lowered(attribute.key)] = attribute.value;
            Json body = Json::object();
            body["cognitoId"] = cognitoId_ ? Json(*cognitoId_) : Json();
            body["email"] = email;
            const std::pair<const char*, const char*> fields[] = {
                {"firstName", "given_name"},      {"lastName", "family_name"}, {"telephone", "phone_number"},
                {"address", "address"},           {"country", "custom:country"}, {"postCode", "custom:postcode"},
                {"taxNumber", "custom:taxnumber"}};
            for (const auto& [name, key] : fields) {
                auto it = byKey.find(key);
                // Absent or empty attributes are left out of the request instead of being sent as
                // empty strings.
                if (it != byKey.end() && !it->second.empty()) body[name] = it->second;
            }
            user = co_await User::create(body, bootstrap);
        }
        if (!mounted()) throw engine::ProviderDisposedError("the sign-in session was disposed");
        current();
        logInfo("User data loaded successfully",
                Json::object({{"user_id", user->id},
                              {"email", user->email ? maskEmailForLog(*user->email) : std::string("unknown")}}));
        setData(user);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rethrown before any logging or state change: the state already belongs to the newer
        // session, and the callers recognise the type and stay quiet too.
        if (isSupersededLoad(failure)) std::rethrow_exception(failure);
        logError("Error refreshing user: " + errorText(failure), Json::object({{"error_type", errorTypeOf(failure)}}));
        if (mounted() && !(keepHeldUser && currentUser())) setError(failure);
        std::rethrow_exception(failure);
    }
}

// --- sign-out and clearing --------------------------------------------------------

engine::Future<void> AuthController::signOut() {
    auto self = shared_from_this();
    if (UserPtr user = currentUser()) {
        std::exception_ptr failure;
        try {
            co_await user->createActivity(
                Json::object({{"action", "USER_LOGGED_OUT"}, {"description", "User logged out"}}));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            logWarning("Failed to save logout activity through Go API: " + errorText(failure));
        } else {
            logInfo("Logout activity saved through Go API");
        }
    }
    co_await IdentityClient::instance()->signOut();
    if (mounted()) co_await clearSignedOutState();
}

// The cleanup callback runs before the clearing, so it can still work with the user's session. Its
// failure is logged as a warning and the user is cleared all the same.
engine::Future<void> AuthController::clearSignedOutState() {
    auto self = shared_from_this();
    if (signOutCleanupCallback_) {
        std::exception_ptr failure;
        try {
            co_await signOutCleanupCallback_();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) logWarning("Sign-out cleanup callback failed: " + errorText(failure));
    }
    if (mounted()) clearUserStateOnly();
}

void AuthController::clearIdentityFields() {
    accessToken_.reset();
    accessTokenRenewAtMicros_.reset();
    renewedToken_.reset();
    renewal_.reset();
    cognitoId_.reset();
    email_.reset();
    givenName_.reset();
    familyName_.reset();
}

void AuthController::clearUserStateOnly() {
    // Raised first, so a load that is still suspended can't put the old user back after the
    // clearing.
    ++userLoadEpoch_;
    // Signed URLs obtained for this user must not be served to the next one.
    signedUrlCache().clear();
    if (accountClient_) accountClient_->retire();
    accountClient_.reset();
    setData(nullptr);
    clearIdentityFields();
}

// --- account operations -----------------------------------------------------------

engine::Future<void> AuthController::updateProfile(ProfileUpdate update) {
    auto self = shared_from_this();
    UserPtr user = currentUser();
    if (!user) throw std::runtime_error("User not logged in");
    std::exception_ptr failure;
    std::string stackText;
    try {
        Json input = Json::object();
        input["firstName"] = update.firstName;
        input["lastName"] = update.lastName;
        input["telephone"] = update.telephone;
        auto text = [&](const char* key, const std::optional<std::string>& value) {
            if (value) input[key] = *value;
        };
        auto number = [&](const char* key, const std::optional<double>& value) {
            if (value) input[key] = *value;
        };
        text("address", update.address);
        text("description", update.description);
        text("country", update.country);
        text("postCode", update.postCode);
        text("taxNumber", update.taxNumber);
        number("labourRate", update.labourRate);
        number("marginRate", update.marginRate);
        number("materialRate", update.materialRate);
        number("taxRate", update.taxRate);
        text("taxName", update.taxName);
        text("currency", update.currency);
        text("currencySymbol", update.currencySymbol);
        co_await user->update(std::move(input));
        // Passing true keeps the held user if the write succeeded but the reload fails.
        co_await refreshUser(true);
    } catch (...) {
        failure = std::current_exception();
        // Taken inside the handler, while the exception is still the current one.
        stackText = engine::detail::stackTextForCurrentException();
    }
    if (failure) {
        if (isSupersededLoad(failure)) std::rethrow_exception(failure);
        logError("Error updating profile: " + errorText(failure) + ", " + stackText);
        // A refused write changes nothing that is held: the user stays signed in and shown as
        // before, and the caller says why.
        std::exception_ptr apiError = asApiError(failure);
        if (mounted() && !currentUser()) setError(apiError);
        std::rethrow_exception(apiError);
    }
}

// An IdentityException is reworded for the caller. Other exceptions match no handler and leave the
// rethrow below unchanged and unlogged.
engine::Future<void> AuthController::changePassword(std::string currentPassword, std::string newPassword) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await IdentityClient::instance()->updatePassword(std::move(currentPassword), std::move(newPassword));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const IdentityException& e) {
        logError("Error changing password: " + std::string(e.what()));
        throw std::runtime_error("Failed to change password: " + e.message());
    }
}

// Deletes the account on the backend first and signs out only if that worked. A failed deletion is
// put into the state and thrown to the caller as an API error.
engine::Future<void> AuthController::deleteOwnAccount() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        if (!accountClient_) {
            std::weak_ptr<NotifierBase> weak = weak_from_this();
            auto source = [weak](bool force) -> engine::Future<std::optional<std::string>> {
                auto owner = std::static_pointer_cast<AuthController>(weak.lock());
                if (!owner || !owner->mounted()) {
                    return engine::makeErrorFuture<std::optional<std::string>>(
                        AuthRequiredException("Authenticated principal changed"));
                }
                return optionalToken(owner->getAccessToken(force));
            };
            // The client gets two token sources: one that accepts the cached token and one that
            // forces a new one. It is kept in accountClient_ for later calls until a sign-out or
            // disposal retires it.
            accountClient_ = std::make_shared<HttpClientWrapper>([source] { return source(false); },
                                                                 [source] { return source(true); }, false);
        }
        // The local copy keeps the client alive through the wait, since a sign-out meanwhile
        // resets the member.
        auto client = accountClient_;
        co_await client->del(apiUrl({"account"}), DeleteOptions{.operationName = "deleteOwnAccount"});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        std::exception_ptr signOutFailure;
        try {
            co_await IdentityClient::instance()->signOut();
        } catch (...) {
            signOutFailure = std::current_exception();
        }
        // Only a warning: the account is already gone, so the local session is cleared whether or
        // not the service confirmed the sign-out.
        if (signOutFailure) logWarning("Sign out after account deletion failed: " + errorText(signOutFailure));
        if (mounted()) {
            if (accountClient_) accountClient_->retire();
            accountClient_.reset();
            clearIdentityFields();
            setData(nullptr);
        }
        co_return;
    }
    logError("Error deleting account: " + errorText(failure));
    std::exception_ptr apiError = asApiError(failure);
    if (mounted()) setError(apiError);
    std::rethrow_exception(apiError);
}

// Looks for the group in the ID token first and then in the access token. Another kind of session,
// missing tokens or an exception all answer false, so a failed check never grants admin status.
engine::Future<bool> AuthController::isVondiAdmin() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        AuthSession session = co_await IdentityClient::instance()->fetchAuthSession(false);
        if (session.kind != AuthSession::Kind::userPool || !session.userPoolTokens) co_return false;
        const UserPoolTokens& tokens = session.userPoolTokens->value();
        if (groupsName(JwtUtils::parseToken(tokens.idToken.raw), kAdminGroup)) co_return true;
        co_return groupsName(JwtUtils::parseToken(tokens.accessToken.raw), kAdminGroup);
    } catch (...) {
        failure = std::current_exception();
    }
    logError("Error checking vondi_admin group: " + errorText(failure));
    co_return false;
}

// --- providers ------------------------------------------------------------------------

const engine::AsyncNotifierProvider<AuthController> authControllerProvider =
    engine::asyncNotifierProvider<AuthController>("authControllerProvider");

// Gives nullopt for a state without a value as well as for a null user, so loading with no user
// and signed out look the same to the user scope.
std::optional<std::string> signedInUserIdOf(const engine::AsyncValue<UserPtr>& auth) {
    const UserPtr* user = auth.valueOrNull();
    if (!user || !*user) return std::nullopt;
    return (*user)->id;
}

namespace {

// The variable exists for its initializer, which registers the source during static
// initialization; nothing reads the value, hence maybe_unused. fireImmediately sets the scope from
// the present state instead of waiting for the first change.
[[maybe_unused]] const bool userScopeFollowsSignIn = [] {
    engine::setUserScopeSource([](engine::ProviderContainer& container) {
        return container.listen(
            authControllerProvider.select(&signedInUserIdOf),
            [&container](const std::optional<std::string>& id) { container.setUserScope(id); },
            {.fireImmediately = true});
    });
    return true;
}();

}  // namespace

const engine::StateProvider<std::optional<std::string>> signInNoticeProvider =
    engine::stateProvider<std::optional<std::string>>("signInNoticeProvider",
                                                      [](engine::Ref&) { return std::optional<std::string>(); });

// Watching the auth state makes this run again when the user changes, while the notifier is only
// read to make the call. With no user it answers false without asking for a session.
const engine::FutureProvider<bool> vondiAdminStatusProvider =
    engine::futureProvider("vondiAdminStatusProvider", [](engine::Ref& ref) -> engine::Future<bool> {
        const engine::AsyncValue<UserPtr>& auth = ref.watch(authControllerProvider);
        const UserPtr* user = auth.valueOrNull();
        if (!user || !*user) return engine::makeReadyFuture(false);
        return ref.read(authControllerProvider.notifier())->isVondiAdmin();
    });

}  // namespace vondi
