/*
 * Signs users in to an Amazon Cognito user pool, by password (SRP) or through a hosted browser
 * page, and keeps the resulting tokens in memory and in a credential store. The public methods are
 * coroutines that hold the client alive and work through one shared Impl, which owns the session,
 * any half-finished challenge and the HTTP session. The stored session is loaded on first need,
 * and an expired access token is refreshed before it is used. A generation counter changes
 * whenever the session is replaced or ended, so work begun under an earlier session can tell that
 * it is stale. Sign-in and sign-out changes are also announced on an event stream.
 */
#include "vondi_common/identity/user_pool_client.h"

#include "engine/async/stream.h"
#include "engine/async/timer.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/hosted_sign_in.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/identity_transport.h"
#include "vondi_common/identity/identity_wire.h"
#include "vondi_common/identity/srp.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/jwt_utils.h"

#include <glib.h>
#include <openssl/crypto.h>

#include <stdexcept>

namespace vondi::identity {

namespace {

// Put before the operation name to form the request target: "GetUser" is sent as
// "AWSCognitoIdentityProviderService.GetUser".
constexpr const char* targetPrefix = "AWSCognitoIdentityProviderService.";

// What is written to the credential store and held in memory. A usable session has both an access
// and a refresh token; the ID token and user name may be empty.
struct StoredSession {
    std::string username;
    std::string accessToken;
    std::string idToken;
    std::string refreshToken;
};

// The member names here must match those read in sessionFromText, or a saved session would load as
// no session at all.
std::string sessionText(const StoredSession& s) {
    return Json{{"username", s.username},
                {"accessToken", s.accessToken},
                {"idToken", s.idToken},
                {"refreshToken", s.refreshToken}}
        .dump();
}

// Turns stored text back into a session without ever failing the caller: damaged JSON, or a
// missing access or refresh token, reads as "no session". A missing user name or ID token is
// tolerated and becomes empty.
std::optional<StoredSession> sessionFromText(const std::string& text) {
    try {
        const Json json = Json::parse(text);
        StoredSession s;
        s.username = textMember(json, "username").value_or("");
        s.accessToken = textMember(json, "accessToken").value_or("");
        s.idToken = textMember(json, "idToken").value_or("");
        s.refreshToken = textMember(json, "refreshToken").value_or("");
        if (s.accessToken.empty() || s.refreshToken.empty()) return std::nullopt;
        return s;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives nullopt both when the token cannot be parsed and when the claim is not there, so callers
// choose the fallback with value_or.
std::optional<std::string> claimText(const std::string& token, std::string_view claim) {
    auto payload = JwtUtils::parseToken(token);
    if (!payload) return std::nullopt;
    return textMember(*payload, claim);
}

// Every later read decides on the token's "exp": a token without one would
// count as expired at once and be refreshed on every read.
void requireJwtAccessToken(const std::string& token) {
    if (!JwtUtils::getExpirationTime(token)) {
        throw IdentityException("InvalidResponseException", "The access token is not a JWT with an expiry");
    }
}

// The identity client's own rule: the stored token serves until its "exp".
bool accessTokenExpired(const std::string& token) {
    // A token that cannot be parsed, or whose "exp" is not an integer, counts as expired, which
    // leads to a refresh instead of a request with an unusable token.
    auto payload = JwtUtils::parseToken(token);
    if (!payload) return true;
    const Json* exp = payload->findMember("exp");
    if (!exp || !exp->is_number_integer()) return true;
    // Microseconds are cut down to whole seconds, the unit of "exp". With an "exp" of 1700000000
    // the token still serves at 1699999999 and is expired from 1700000000 on, because the
    // comparison includes equality.
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    return now >= exp->get<std::int64_t>();
}

AuthSession signedInSession(const StoredSession& s) {
    AuthSession out;
    out.isSignedIn = true;
    out.userPoolTokens.emplace(UserPoolTokens{JwtToken{s.accessToken}, JwtToken{s.idToken}});
    return out;
}

// Being signed out is reported as a value, not thrown: the place of the tokens is filled with a
// SignedOutException, so code that asks for them learns why there are none.
AuthSession signedOutSession() {
    AuthSession out;
    out.isSignedIn = false;
    out.userPoolTokens.emplace(std::make_exception_ptr(SignedOutException()));
    return out;
}

// Only these two answers mean that the refresh token itself is no longer accepted. Other failures,
// such as a lost connection, must not end the session.
bool isRejectedRefresh(const std::string& type) {
    return type == "NotAuthorizedException" || type == "UserNotFoundException";
}

// Some refusals are really a next step for the user. The exception is rethrown here just to look
// at its type; for anything but the two listed types the result is nullopt and signIn passes the
// original exception on.
std::optional<SignInStep> stepForError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IdentityException& e) {
        if (e.type() == "UserNotConfirmedException") return SignInStep::confirmSignUp;
        if (e.type() == "PasswordResetRequiredException") return SignInStep::resetPassword;
    } catch (...) {
    }
    return std::nullopt;
}

// Maps the service's challenge name to the step shown to the user. PASSWORD_VERIFIER is absent
// because signIn answers it itself. An unknown or empty name gives nullopt, which completeStep
// turns into an exception.
std::optional<SignInStep> stepForChallenge(const std::string& name, const Json& parameters) {
    if (name == "SMS_MFA") return SignInStep::confirmSmsCode;
    if (name == "SOFTWARE_TOKEN_MFA") return SignInStep::confirmTotpCode;
    if (name == "EMAIL_OTP") return SignInStep::confirmEmailCode;
    if (name == "SELECT_MFA_TYPE") return SignInStep::selectMfaMethod;
    if (name == "MFA_SETUP") {
        // The parameter is searched as plain text rather than parsed. If it names only
        // SOFTWARE_TOKEN_MFA the step is setUpTotp, if only EMAIL_OTP it is setUpEmailMfa; with
        // both or neither the user is sent to the selection step.
        const std::string can = textMember(parameters, "MFAS_CAN_SETUP").value_or("");
        const bool totp = can.find("SOFTWARE_TOKEN_MFA") != std::string::npos;
        const bool email = can.find("EMAIL_OTP") != std::string::npos;
        if (totp && !email) return SignInStep::setUpTotp;
        if (email && !totp) return SignInStep::setUpEmailMfa;
        return SignInStep::selectMfaSetupMethod;
    }
    if (name == "NEW_PASSWORD_REQUIRED") return SignInStep::newPasswordRequired;
    if (name == "CUSTOM_CHALLENGE") return SignInStep::customChallenge;
    if (name == "SELECT_CHALLENGE") return SignInStep::chooseFirstFactor;
    if (name == "SMS_OTP") return SignInStep::confirmOtp;
    if (name == "PASSWORD" || name == "PASSWORD_SRP") return SignInStep::confirmPassword;
    return std::nullopt;
}

// A reply without delivery details is not an error; the fields then stay empty.
CodeDelivery codeDeliveryOf(const Json& reply) {
    CodeDelivery out;
    const Json* details = reply.findMember("CodeDeliveryDetails");
    if (!details) return out;
    out.destination = textMember(*details, "Destination").value_or("");
    out.deliveryMedium = textMember(*details, "DeliveryMedium").value_or("");
    out.attributeName = textMember(*details, "AttributeName").value_or("");
    return out;
}

// Joins encoded pairs as in "a=1&b=2", keeping their order. It serves both as the token request
// body and as the query of the hosted page's address.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out.push_back('&');
        out.append(percentEncode(name)).append("=").append(percentEncode(value));
    }
    return out;
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::uint16_t portOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return 0;
    const int port = g_uri_get_port(uri);
    g_uri_unref(uri);
    return port > 0 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace

bool isAllowedIdentityUrl(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    // Both strings are copied because the getters return pointers owned by uri, which is released
    // just below.
    const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    if (host.empty()) return false;
    if (scheme == "https") return true;
    return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "::1");
}

// Builds the client from the active configuration with a store scoped by pool and app client id.
// An address that create refuses surfaces here as std::invalid_argument.
std::shared_ptr<UserPoolClient> createUserPoolClientForCurrentEnvironment() {
    const IdentityConfiguration configuration = Config::identityConfiguration();
    auto store = std::make_shared<SecretServiceCredentialStore>(
        credentialScope(configuration.pools.userPoolId, configuration.pools.appClientId));
    return UserPoolClient::create(UserPoolClientSettings::fromConfiguration(configuration), std::move(store));
}

UserPoolClientSettings UserPoolClientSettings::fromConfiguration(const IdentityConfiguration& configuration) {
    UserPoolClientSettings out;
    out.serviceUrl = configuration.pools.serviceUrl;
    out.userPoolId = configuration.pools.userPoolId;
    out.appClientId = configuration.pools.appClientId;
    out.hostedDomain = configuration.pools.hostedDomain;
    // Without a loopback callback this is empty, and signInWithHostedPage then refuses to start;
    // the other sign-in path does not use it.
    out.redirectUri = configuration.loopbackCallback().value_or("");
    out.scopes = configuration.scopes;
    return out;
}

// Coroutines of Impl that can outlive their caller (a shared refresh) keep it alive themselves.
struct UserPoolClient::Impl : std::enable_shared_from_this<UserPoolClient::Impl> {
    // What must be sent back to answer the step the service asked for. completeStep fills it, and
    // it is dropped when a sign-in succeeds or the session ends.
    struct PendingChallenge {
        std::string name;
        std::string session;
        std::string username;
    };

    UserPoolClientSettings settings;
    std::shared_ptr<CredentialStore> store;
    http_io::Session http = http_io::createPlatformClient();
    engine::StreamController<AuthHubEvent> events;
    // Empty means signed out, but only once restored is true; before that the store has not been
    // consulted.
    std::optional<StoredSession> session;
    // Set after the store was read, and also by a sign-in or sign-out, which make the stored value
    // irrelevant.
    bool restored = false;
    // The store read that concurrent first callers share.
    std::optional<engine::Future<void>> restoring;
    // The refresh in flight, shared by its callers, and below it the generation it was started
    // for. It may be joined only while that generation is still current.
    std::optional<engine::Future<StoredSession>> refreshing;
    std::uint64_t refreshingGeneration = 0;
    std::optional<PendingChallenge> pending;
    // Bumped whenever the session is replaced or ended, so a late refresh reply cannot revive it.
    std::uint64_t generation = 0;
    engine::Duration hostedLimit = std::chrono::minutes(5);

    // Runs one service operation. Coroutine parameters are taken by value so that they live in the
    // frame across the wait, and decodeServiceReply turns the raw reply into JSON; callers handle
    // refusals as IdentityException.
    engine::Future<Json> call(std::string operation, Json body, engine::AbortSignal cancel = {}) {
        auto keep = shared_from_this();
        const http_io::Reply reply =
            co_await sendJsonOperation(http, settings.serviceUrl, targetPrefix + operation, body, cancel);
        co_return decodeServiceReply(reply.status, reply.headers, replyText(reply));
    }

    // Posts to the hosted domain's token endpoint, which takes form fields and not the JSON
    // operations that call sends.
    engine::Future<Json> tokenEndpoint(std::vector<std::pair<std::string, std::string>> fields) {
        auto keep = shared_from_this();
        http_io::Request request;
        request.method = "POST";
        request.url = withoutTrailingSlash(settings.hostedDomain) + "/oauth2/token";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        std::string text = formBody(fields);
        request.body = Bytes(text.begin(), text.end());
        // The form text carries the authorization code and its verifier, so this string is wiped
        // once its bytes have been copied into the request.
        OPENSSL_cleanse(text.data(), text.size());
        const http_io::Reply reply = co_await sendIdentityRequest(http, std::move(request));
        co_return decodeTokenReply(reply.status, replyText(reply));
    }

    engine::Future<void> restore() {
        auto keep = shared_from_this();
        auto text = co_await store->read(credentialSessionKey);
        // Checked again after the wait: a sign-in or sign-out may have finished while the store
        // was being read, and the older stored session must not overwrite that result.
        if (!restored) {
            if (text) session = sessionFromText(*text);
            restored = true;
        }
    }

    // Must be awaited before session is trusted. The first caller starts the read and later ones
    // join it; a read that failed is thrown away so that the next call starts a new one.
    engine::Future<void> ensureRestored() {
        if (restored) co_return;
        if (restoring && restoring->isDone() && restoring->hasError()) restoring.reset();  // try again
        if (!restoring) restoring = restore();
        // A copy is awaited because another caller may reset or replace the member in the
        // meantime.
        auto pendingRestore = *restoring;
        co_await pendingRestore;
    }

    engine::Future<void> persist(StoredSession s) {
        auto keep = shared_from_this();
        co_await store->write(credentialVersionKey, credentialVersionValue);
        co_await store->write(credentialSessionKey, sessionText(s));
    }

    // Ends the session without a sign-out call: memory and store cleared, then the event.
    engine::Future<void> endSession(std::string eventName) {
        auto keep = shared_from_this();
        // Memory is cleared before the first wait, so no other coroutine can pick up the ended
        // session while the store is still working.
        ++generation;
        session.reset();
        pending.reset();
        std::exception_ptr failure;
        try {
            co_await store->remove(credentialSessionKey);
        } catch (...) {
            failure = std::current_exception();
        }
        // A store failure is only logged. The session is over in any case, and listeners still
        // have to hear of it.
        if (failure) logWarning("The expired sign-in could not be removed from the credential store");
        events.add(AuthHubEvent{std::move(eventName)});
    }

    // Exchanges the refresh token for new tokens. Call it through refreshShared, so that
    // simultaneous callers do not each send the same refresh token.
    engine::Future<StoredSession> runRefresh() {
        auto keep = shared_from_this();
        if (!session) throw SignedOutException();
        // The generation and the tokens are noted before the request goes out; comparing the
        // generation afterwards shows whether the session was replaced or ended during the wait.
        const std::uint64_t startedAt = generation;
        const StoredSession current = *session;
        Json body{{"AuthFlow", "REFRESH_TOKEN_AUTH"},
                  {"ClientId", settings.appClientId},
                  {"AuthParameters", Json{{"REFRESH_TOKEN", current.refreshToken}}}};
        // C++ forbids co_await inside a catch handler, so the failure is kept and endSession is
        // awaited after it. For errors other than IdentityException failureType stays empty, which
        // never counts as a rejected refresh.
        std::exception_ptr failure;
        std::string failureType;
        Json reply;
        try {
            reply = co_await call("InitiateAuth", std::move(body));
        } catch (const IdentityException& e) {
            failure = std::current_exception();
            failureType = e.type();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!isRejectedRefresh(failureType)) std::rethrow_exception(failure);
            // The session is ended only if it is still the one whose token was rejected. If the
            // user signed in again meanwhile, the new session must survive the old one's failure.
            if (generation == startedAt && session) co_await endSession("SESSION_EXPIRED");
            throw SignedOutException("The session has expired; sign in again");
        }
        // A late success is dropped as well: writing it back would bring an ended session to life
        // again or overwrite a newer one.
        if (generation != startedAt || !session) throw SignedOutException();
        const Json* result = reply.findMember("AuthenticationResult");
        if (!result) throw IdentityException("InvalidResponseException", "The refresh gave no tokens");
        StoredSession next = current;
        next.accessToken = textMember(*result, "AccessToken").value_or("");
        // A refresh need not return every token. A missing ID token keeps the current one, and the
        // refresh token changes only when the service sent a replacement.
        next.idToken = textMember(*result, "IdToken").value_or(current.idToken);
        if (auto rotated = textMember(*result, "RefreshToken")) next.refreshToken = *rotated;
        if (next.accessToken.empty()) throw IdentityException("InvalidResponseException", "The refresh gave no tokens");
        requireJwtAccessToken(next.accessToken);
        // Memory is updated before the store. If the write fails, the callers get that error,
        // while the new tokens remain in use for this run.
        session = next;
        co_await persist(next);
        co_return next;
    }

    // Ten requests that find the token expired at once cause one refresh, not ten. If it began at
    // generation 3 and a sign-in has moved the counter to 4, the next caller starts its own.
    engine::Future<StoredSession> refreshShared() {
        // Shared within one session only: a new sign-in never waits on the old one's refresh, which ends
        // in SignedOutException.
        if (refreshing && (refreshing->isDone() || refreshingGeneration != generation)) refreshing.reset();
        if (!refreshing) {
            refreshingGeneration = generation;
            refreshing = runRefresh();
        }
        // Awaited through a copy, since the member can be reset by another caller before this one
        // resumes.
        auto shared = *refreshing;
        co_return co_await shared;
    }

    // The tokens of the signed-in user, refreshed when the access token has expired.
    engine::Future<StoredSession> currentTokens() {
        // Entry point for operations that need an access token. With an unexpired token there is
        // no request to the service; with no session it throws SignedOutException.
        co_await ensureRestored();
        if (!session) throw SignedOutException();
        if (!accessTokenExpired(session->accessToken)) co_return *session;
        co_return co_await refreshShared();
    }

    // Makes freshly obtained tokens the current session; password and hosted sign-ins both end
    // here. All checks come before the first change of state, so a bad reply leaves an existing
    // session untouched.
    engine::Future<SignInResult> storeTokens(Json result, std::string username) {
        StoredSession s;
        s.accessToken = textMember(result, "AccessToken").value_or("");
        s.idToken = textMember(result, "IdToken").value_or("");
        s.refreshToken = textMember(result, "RefreshToken").value_or("");
        if (s.accessToken.empty() || s.refreshToken.empty()) {
            throw IdentityException("InvalidResponseException", "The sign-in gave no tokens");
        }
        requireJwtAccessToken(s.accessToken);
        // Taken, it would be refused at its first use; a clock far ahead of the service's does this too.
        if (accessTokenExpired(s.accessToken)) {
            throw IdentityException(std::string(kExpiredTokenType), "The sign-in gave a token that has already expired");
        }
        // The name inside the token wins over the passed one, which may be empty: the hosted page
        // flow has no user name to give.
        s.username = claimText(s.accessToken, "username").value_or(std::move(username));
        // From here on, a refresh still running for the previous session finds a different
        // generation and discards its reply.
        ++generation;
        pending.reset();
        // Keeps a store read that is still pending from replacing this session with the stored
        // one.
        restored = true;
        session = s;
        std::exception_ptr failure;
        try {
            co_await persist(s);
        } catch (...) {
            failure = std::current_exception();
        }
        // A sign-in that could not be saved does not count. The second increase, for instance from
        // 5 to 6, also invalidates any refresh that began while the save was running.
        if (failure) {
            ++generation;
            session.reset();
            std::rethrow_exception(failure);
        }
        // Announced only after the save succeeded, so listeners never hear of a sign-in that is
        // then taken back.
        events.add(AuthHubEvent{"SIGNED_IN"});
        co_return SignInResult{true, SignInStep::done, {}, Json::object()};
    }

    // A sign-in its caller gave up on: whatever it obtained is dropped, and a
    // refresh token it was given is revoked so the abandoned session cannot be used.
    engine::Future<void> discardAbandoned(Json reply, std::string reason) {
        auto keep = shared_from_this();
        logInfo("A sign-in answered after it was given up; its tokens are discarded", Json{{"reason", reason}});
        const Json* result = reply.findMember("AuthenticationResult");
        const std::string refreshToken = result ? textMember(*result, "RefreshToken").value_or("") : "";
        // Nothing to revoke when the reply was only a challenge, as after the first round of a
        // password sign-in.
        if (refreshToken.empty()) co_return;
        // Nobody awaits this coroutine, so a failed revocation is caught and logged here instead
        // of being thrown.
        std::string failureType;
        try {
            co_await call("RevokeToken", Json{{"Token", refreshToken}, {"ClientId", settings.appClientId}});
        } catch (const IdentityException& e) {
            failureType = e.type();
        } catch (const std::exception&) {
            failureType = "unknown";
        }
        if (!failureType.empty()) logWarning("Revoking an abandoned sign-in failed", Json{{"error_type", failureType}});
    }

    // Throws AbortedError when cancel fired meanwhile, after discarding reply.
    void dropIfAbandoned(const engine::AbortSignal& cancel, const Json& reply) {
        // A reply can still arrive after the caller cancelled, so this runs directly after each
        // sign-in call. The discarding continues in the background while the caller gets its
        // AbortedError at once.
        if (!cancel.aborted()) return;
        engine::unawaited(discardAbandoned(reply, cancel.reason()));
        throw engine::AbortedError(cancel.reason());
    }

    // Decides how a sign-in goes on: a reply with tokens completes it, any other must name a
    // challenge, which is remembered in pending and returned as the next step.
    engine::Future<SignInResult> completeStep(Json reply, std::string username) {
        if (const Json* result = reply.findMember("AuthenticationResult")) {
            co_return co_await storeTokens(*result, std::move(username));
        }
        const std::string name = textMember(reply, "ChallengeName").value_or("");
        const Json parameters = reply.value("ChallengeParameters", Json::object());
        auto step = stepForChallenge(name, parameters);
        // Thrown before pending is assigned, so an unsupported challenge does not displace a step
        // already waiting.
        if (!step) throw IdentityException("UnsupportedChallengeException", "The sign-in asked for an unsupported step");
        // The service's session text ties the later answer to this sign-in. The user name from the
        // challenge is preferred, with the caller's as fallback.
        pending = PendingChallenge{name, textMember(reply, "Session").value_or(""),
                                   textMember(parameters, "USERNAME").value_or(username)};
        SignInResult out;
        out.nextStep = *step;
        out.challengeName = name;
        out.challengeParameters = parameters.is_object() ? parameters : Json::object();
        co_return out;
    }
};

UserPoolClient::UserPoolClient(UserPoolClientSettings settings, std::shared_ptr<CredentialStore> store)
    : impl_(std::make_shared<Impl>()), settings_(std::move(settings)) {
    // Read from settings_ because the parameter has already been moved from. Impl needs its own
    // copy, since a shared refresh can outlive this client.
    impl_->settings = settings_;
    impl_->store = std::move(store);
}

UserPoolClient::~UserPoolClient() = default;

// Checks both addresses once, up front, so that passwords and tokens are not sent over plain http
// to another machine. An empty hosted domain is allowed and merely leaves the hosted page
// unavailable.
std::shared_ptr<UserPoolClient> UserPoolClient::create(UserPoolClientSettings settings,
                                                       std::shared_ptr<CredentialStore> store) {
    if (!isAllowedIdentityUrl(settings.serviceUrl)) {
        throw std::invalid_argument("The identity service address must be https (plain http only to loopback)");
    }
    if (!settings.hostedDomain.empty() && !isAllowedIdentityUrl(settings.hostedDomain)) {
        throw std::invalid_argument("The hosted sign-in address must be https (plain http only to loopback)");
    }
    if (!store) throw std::invalid_argument("A credential store is required");
    return std::shared_ptr<UserPoolClient>(new UserPoolClient(std::move(settings), std::move(store)));
}

// Read when a hosted sign-in starts its timer, so a change does not affect one already waiting.
void UserPoolClient::setHostedPageTimeLimit(engine::Duration limit) { impl_->hostedLimit = limit; }

engine::Stream<AuthHubEvent> UserPoolClient::authEvents() { return impl_->events.stream(); }

// Having no session gives a signed-out result, whereas a failed store read or refresh is thrown.
// forceRefresh renews the tokens even if the current one has not expired, still sharing a refresh
// in flight.
engine::Future<AuthSession> UserPoolClient::fetchAuthSession(bool forceRefresh) {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    co_await impl.ensureRestored();
    if (!impl.session) co_return signedOutSession();
    if (forceRefresh || accessTokenExpired(impl.session->accessToken)) {
        co_return signedInSession(co_await impl.refreshShared());
    }
    co_return signedInSession(*impl.session);
}

// Answered from the token's own claims, so the service is contacted only if the token first has to
// be refreshed. The stored name is used when the token has none.
engine::Future<AuthUser> UserPoolClient::getCurrentUser() {
    auto self = shared_from_this();
    const StoredSession s = co_await impl_->currentTokens();
    AuthUser user;
    user.userId = claimText(s.accessToken, "sub").value_or("");
    user.username = claimText(s.accessToken, "username").value_or(s.username);
    co_return user;
}

engine::Future<std::vector<AuthUserAttribute>> UserPoolClient::fetchUserAttributes() {
    auto self = shared_from_this();
    const StoredSession s = co_await impl_->currentTokens();
    const Json reply = co_await impl_->call("GetUser", Json{{"AccessToken", s.accessToken}});
    std::vector<AuthUserAttribute> out;
    if (const Json* list = reply.findMember("UserAttributes"); list && list->is_array()) {
        for (const auto& item : *list) {
            auto name = textMember(item, "Name");
            // An entry without a name cannot be used and is skipped; one without a value is kept
            // with an empty value.
            if (!name) continue;
            out.push_back(AuthUserAttribute{*name, textMember(item, "Value").value_or("")});
        }
    }
    co_return out;
}

// Signs out locally first and tells the service last, so being offline does not keep the user
// signed in on this device.
engine::Future<void> UserPoolClient::signOut() {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    std::exception_ptr restoreFailure;
    try {
        // The stored session is loaded even though it is about to go, because its refresh token is
        // needed for the revocation.
        co_await impl.ensureRestored();
    } catch (...) {
        restoreFailure = std::current_exception();
    }
    (void)restoreFailure;  // an unreadable store is still cleared below
    // The credentials go first: a failure here leaves everything as it was.
    co_await impl.store->remove(credentialSessionKey);
    // Copied out before the session is reset below; the revocation at the end still needs it.
    const std::string refreshToken = impl.session ? impl.session->refreshToken : std::string();
    ++impl.generation;
    impl.session.reset();
    impl.pending.reset();
    // Also covers a failed restore: the store is now known to hold no session, so there is nothing
    // left to read.
    impl.restored = true;
    impl.events.add(AuthHubEvent{"SIGNED_OUT"});
    if (refreshToken.empty()) co_return;
    // The sign-out is already complete and announced at this point, so a revocation that fails is
    // logged and not reported to the caller.
    std::string failureType;
    try {
        co_await impl.call("RevokeToken", Json{{"Token", refreshToken}, {"ClientId", settings_.appClientId}});
    } catch (const IdentityException& e) {
        failureType = e.type();
    } catch (const std::exception&) {
        failureType = "unknown";
    }
    if (!failureType.empty()) logWarning("Revoking the refresh token failed", Json{{"error_type", failureType}});
}

engine::Future<void> UserPoolClient::updatePassword(std::string oldPassword, std::string newPassword) {
    auto self = shared_from_this();
    // Goes through currentTokens so that an expired access token is renewed before the change is
    // requested.
    const StoredSession s = co_await impl_->currentTokens();
    co_await impl_->call("ChangePassword", Json{{"PreviousPassword", std::move(oldPassword)},
                                                {"ProposedPassword", std::move(newPassword)},
                                                {"AccessToken", s.accessToken}});
}

// SRP proves knowledge of the password without sending it. The first call sends the public value,
// the service answers with its own value, a salt and a secret block, and the second call returns a
// signature computed from them. completeStep then handles tokens or a further challenge.
engine::Future<SignInResult> UserPoolClient::signIn(std::string username, std::string password,
                                                    engine::AbortSignal cancel) {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    // One object serves both rounds: the claim must be computed with the private value that
    // belongs to the public value sent first.
    SrpClient srp;
    std::exception_ptr failure;
    Json challenge;
    try {
        // Inside the try so that an early cancellation also passes through the password wipe
        // below.
        cancel.throwIfAborted();
        challenge = co_await impl.call(
            "InitiateAuth",
            Json{{"AuthFlow", "USER_SRP_AUTH"},
                 {"ClientId", settings_.appClientId},
                 {"AuthParameters", Json{{"USERNAME", username}, {"SRP_A", srp.publicValue()}}}},
            cancel);
        impl.dropIfAbandoned(cancel, challenge);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        OPENSSL_cleanse(password.data(), password.size());
        // An unconfirmed account or a required password reset is returned as a next step;
        // everything else, a cancellation included, is rethrown.
        if (auto step = stepForError(failure)) co_return SignInResult{false, *step, {}, Json::object()};
        std::rethrow_exception(failure);
    }
    // The service may skip the password proof and answer with another challenge. The password is
    // then not needed any more.
    if (textMember(challenge, "ChallengeName").value_or("") != "PASSWORD_VERIFIER") {
        OPENSSL_cleanse(password.data(), password.size());
        co_return co_await impl.completeStep(challenge, username);
    }
    const Json parameters = challenge.value("ChallengeParameters", Json::object());
    const std::string userIdForSrp = textMember(parameters, "USER_ID_FOR_SRP").value_or("");
    const std::string secretBlock = textMember(parameters, "SECRET_BLOCK").value_or("");
    if (userIdForSrp.empty() || secretBlock.empty()) {
        OPENSSL_cleanse(password.data(), password.size());
        throw IdentityException("InvalidResponseException", "The sign-in challenge is incomplete");
    }
    // The claim binds the pool, the user id, the password and the current time in whole seconds.
    // Its timestamp is sent along with the signature, since the service must compute over the same
    // text.
    SrpClaim claim;
    try {
        claim = srp.claim(settings_.userPoolId, userIdForSrp, password, textMember(parameters, "SALT").value_or(""),
                          textMember(parameters, "SRP_B").value_or(""), secretBlock,
                          engine::Clock::current().wallNowMicros() / 1000000);
    } catch (...) {
        failure = std::current_exception();
    }
    // Placed after the catch so that one wipe covers both a computed claim and a failed one,
    // before the next wait.
    OPENSSL_cleanse(password.data(), password.size());
    if (failure) std::rethrow_exception(failure);  // refused before any claim is sent

    // USERNAME must be the id the claim was computed for, not the name typed by the user, which
    // may be an alias; otherwise the signature would not match.
    Json answer{{"ChallengeName", "PASSWORD_VERIFIER"},
                {"ClientId", settings_.appClientId},
                {"ChallengeResponses", Json{{"USERNAME", userIdForSrp},
                                            {"PASSWORD_CLAIM_SECRET_BLOCK", secretBlock},
                                            {"PASSWORD_CLAIM_SIGNATURE", claim.signature},
                                            {"TIMESTAMP", claim.timestamp}}}};
    // Sent back only when the challenge carried one.
    if (auto session = textMember(challenge, "Session")) answer["Session"] = *session;
    Json reply;
    try {
        reply = co_await impl.call("RespondToAuthChallenge", std::move(answer), cancel);
        impl.dropIfAbandoned(cancel, reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (auto step = stepForError(failure)) co_return SignInResult{false, *step, {}, Json::object()};
        std::rethrow_exception(failure);
    }
    co_return co_await impl.completeStep(reply, userIdForSrp);
}

// Continues a sign-in that stopped at NEW_PASSWORD_REQUIRED. If the call throws, pending is left
// in place; on success completeStep either stores the tokens or records the next challenge.
engine::Future<SignInResult> UserPoolClient::confirmSignInWithNewPassword(std::string newPassword) {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    if (!impl.pending || impl.pending->name != "NEW_PASSWORD_REQUIRED") {
        throw IdentityException("InvalidStateException", "No new-password step is pending");
    }
    // Copied because the member can be reset or replaced by other calls during the wait.
    const Impl::PendingChallenge pending = *impl.pending;
    Json reply = co_await impl.call(
        "RespondToAuthChallenge",
        Json{{"ChallengeName", "NEW_PASSWORD_REQUIRED"},
             {"ClientId", settings_.appClientId},
             {"Session", pending.session},
             {"ChallengeResponses", Json{{"USERNAME", pending.username}, {"NEW_PASSWORD", std::move(newPassword)}}}});
    co_return co_await impl.completeStep(reply, pending.username);
}

// OAuth authorization code flow with PKCE: the browser shows the sign-in page, a local listener
// receives the code from the redirect, and the code is then exchanged for tokens.
engine::Future<SignInResult> UserPoolClient::signInWithHostedPage(std::string provider,
                                                                  std::shared_ptr<UrlOpener> opener,
                                                                  engine::AbortSignal cancel) {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    if (settings_.hostedDomain.empty() || settings_.redirectUri.empty()) {
        throw IdentityException("InvalidStateException", "No hosted sign-in page is configured");
    }
    cancel.throwIfAborted();  // cancelled already: no listener, no browser page that cannot complete
    // Only the challenge goes into the browser's address. The verifier stays here until the
    // exchange, so a code seen by someone else is not enough to obtain tokens.
    const PkcePair pkce = makePkcePair();
    const std::string state = makeOAuthState();
    // The listener must be running before the browser opens, both to catch the redirect and
    // because its actual port goes into the address. The state lets it match the callback to this
    // attempt.
    auto listener = LoopbackCallbackListener::start(portOf(settings_.redirectUri), state);
    // Only the port is taken from the configured callback. The same string is used again in the
    // token request, since OAuth requires both to be identical.
    const std::string redirect = "http://127.0.0.1:" + std::to_string(listener->port()) + "/auth/callback";

    // Scopes are joined by single spaces: "openid" and "email" become "openid email", which
    // formBody then encodes.
    std::string scopes;
    for (const auto& scope : settings_.scopes) {
        if (!scopes.empty()) scopes.push_back(' ');
        scopes.append(scope);
    }
    std::string url = withoutTrailingSlash(settings_.hostedDomain) + "/oauth2/authorize?" +
                      formBody({{"response_type", "code"},
                                {"client_id", settings_.appClientId},
                                {"redirect_uri", redirect},
                                {"scope", scopes},
                                {"state", state},
                                {"code_challenge", pkce.challenge},
                                {"code_challenge_method", "S256"}});
    // Without a provider the parameter is left out and the hosted page decides what to offer.
    if (!provider.empty()) url += "&identity_provider=" + percentEncode(provider);

    // Timeout and cancellation both end the wait by closing the listener; this flag tells them
    // apart afterwards. It is declared before the timer so that it outlives the callback that
    // refers to it.
    bool timedOut = false;
    engine::Timer limit(impl.hostedLimit, [listener, &timedOut] {
        timedOut = true;
        listener->close("The sign-in timed out");
    });
    auto cancelled = cancel.onAbort([listener] { listener->close("The sign-in was cancelled"); });

    std::exception_ptr failure;
    try {
        co_await opener->open(url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        listener->close("The browser could not be opened");
        std::rethrow_exception(failure);
    }
    std::string code;
    try {
        code = co_await listener->code();
    } catch (...) {
        failure = std::current_exception();
    }
    // The limit covers opening the browser and waiting for the user, not the token exchange that
    // follows.
    limit.cancel();
    if (failure) {
        if (timedOut) throw engine::TimeoutError("The sign-in timed out");
        std::rethrow_exception(failure);
    }
    const Json tokens = co_await impl.tokenEndpoint({{"grant_type", "authorization_code"},
                                                     {"client_id", settings_.appClientId},
                                                     {"code", code},
                                                     {"redirect_uri", redirect},
                                                     {"code_verifier", pkce.verifier}});
    // Renames the token endpoint's fields to those storeTokens reads. A missing field becomes
    // empty, and storeTokens refuses the result if the access or refresh token is empty.
    Json result{{"AccessToken", tokens.value("access_token", "")},
                {"IdToken", tokens.value("id_token", "")},
                {"RefreshToken", tokens.value("refresh_token", "")}};
    co_return co_await impl.storeTokens(result, "");
}

// Creates the account but does not sign in. Unless the reply says the user is already confirmed,
// the next step is to enter the code, through confirmSignUp.
engine::Future<SignUpResult> UserPoolClient::signUp(std::string username, std::string password,
                                                    std::vector<AuthUserAttribute> attributes) {
    auto self = shared_from_this();
    Json list = Json::array();
    for (auto& attribute : attributes) list.push_back(Json{{"Name", attribute.key}, {"Value", attribute.value}});
    const Json reply = co_await impl_->call("SignUp", Json{{"ClientId", settings_.appClientId},
                                                           {"Username", std::move(username)},
                                                           {"Password", std::move(password)},
                                                           {"UserAttributes", std::move(list)}});
    SignUpResult out;
    out.isSignUpComplete = reply.value("UserConfirmed", false);
    out.nextStep = out.isSignUpComplete ? SignUpStep::done : SignUpStep::confirmSignUp;
    out.userId = textMember(reply, "UserSub").value_or("");
    co_return out;
}

engine::Future<SignUpResult> UserPoolClient::confirmSignUp(std::string username, std::string code) {
    auto self = shared_from_this();
    co_await impl_->call("ConfirmSignUp", Json{{"ClientId", settings_.appClientId},
                                               {"Username", std::move(username)},
                                               {"ConfirmationCode", std::move(code)}});
    // No user id is filled in here, and no session is created; the user still has to sign in.
    co_return SignUpResult{true, SignUpStep::done, {}};
}

engine::Future<CodeDelivery> UserPoolClient::resendSignUpCode(std::string username) {
    auto self = shared_from_this();
    const Json reply = co_await impl_->call("ResendConfirmationCode",
                                            Json{{"ClientId", settings_.appClientId}, {"Username", std::move(username)}});
    co_return codeDeliveryOf(reply);
}

// Starts a reset and reports where the code was sent; confirmResetPassword finishes it with that
// code. Neither touches the current session.
engine::Future<CodeDelivery> UserPoolClient::resetPassword(std::string username) {
    auto self = shared_from_this();
    const Json reply =
        co_await impl_->call("ForgotPassword", Json{{"ClientId", settings_.appClientId}, {"Username", std::move(username)}});
    co_return codeDeliveryOf(reply);
}

engine::Future<void> UserPoolClient::confirmResetPassword(std::string username, std::string newPassword,
                                                          std::string code) {
    auto self = shared_from_this();
    co_await impl_->call("ConfirmForgotPassword", Json{{"ClientId", settings_.appClientId},
                                                       {"Username", std::move(username)},
                                                       {"ConfirmationCode", std::move(code)},
                                                       {"Password", std::move(newPassword)}});
}

// Unlike signOut, this asks the service first, so a refused or failed call leaves the local
// session as it was. It needs a valid access token and throws SignedOutException when nobody is
// signed in.
engine::Future<void> UserPoolClient::globalSignOut() {
    auto self = shared_from_this();
    Impl& impl = *impl_;
    const StoredSession s = co_await impl.currentTokens();
    co_await impl.call("GlobalSignOut", Json{{"AccessToken", s.accessToken}});
    co_await impl.store->remove(credentialSessionKey);
    // Invalidates a refresh that may still be running, so its reply cannot restore the session
    // cleared here.
    ++impl.generation;
    impl.session.reset();
    impl.pending.reset();
    impl.events.add(AuthHubEvent{"SIGNED_OUT"});
}

}  // namespace vondi::identity
