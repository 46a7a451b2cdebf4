/*
 * Plays the identity service in memory: the account and its tokens live in a store that clients
 * can share, while counters, faults and the event stream belong to one client. A sign-in fills the
 * store, issues tokens and then emits its event. A session fetch passes the gate, then the queued
 * faults, and only then reads the store, so a held fetch sees the state at its release. Sign-out
 * and a revoked refresh empty the store before they emit, so listeners never find old tokens.
 */
#include "vondi_common/session/tests/scripted_identity.h"

#include "testing/jwt_text.h"
#include "vondi_common/utils/jwt_utils.h"

namespace vondi::session_testing {

std::string makeJwt(const Json& claims) {
    return testing_support::unsignedJwt(claims);
}

ScriptedIdentity::ScriptedIdentity(std::shared_ptr<ScriptedStore> store) : store(std::move(store)) {}

ScriptedIdentity::~ScriptedIdentity() = default;

void ScriptedIdentity::signIn(ScriptedAccount account) {
    store->account = std::move(account);
    // The claims are built from the stored account, so it must be set first; the event comes last
    // so that listeners find the new tokens.
    issueTokens();
    emit("SIGNED_IN");
}

void ScriptedIdentity::emit(const std::string& name) {
    events.push_back(name);
    controller_.add(AuthHubEvent{name});
}

engine::Future<AuthSession> ScriptedIdentity::fetchAuthSession(bool forceRefresh) {
    ++fetches;
    forceFlags.push_back(forceRefresh);
    fetchTimes.push_back(engine::Clock::current().monotonicNow());
    // The gate is taken out before the wait, so it holds this one fetch and later fetches pass.
    if (auto gate = std::exchange(fetchGate, nullptr)) co_await gate->future();
    if (!fetchFaults.empty()) {
        auto fault = fetchFaults.front();
        fetchFaults.pop_front();
        std::rethrow_exception(fault);
    }
    AuthSession session;
    if (!store->account) {
        session.isSignedIn = false;
        // Being signed out is not a failed fetch: the session is returned normally and the error
        // sits in its token result.
        session.userPoolTokens = UserPoolTokensResult(std::make_exception_ptr(SignedOutException()));
        co_return session;
    }
    if (forceRefresh || expired(store->accessToken)) {
        // Checked only when a renewal is due, so a token that is still valid keeps working after
        // the revocation.
        if (refreshRevoked) {
            *store = ScriptedStore{};
            emit("SESSION_EXPIRED");
            throw SignedOutException("Refresh Token has been revoked");
        }
        ++refreshes;
        issueTokens();
    }
    session.isSignedIn = true;
    session.userPoolTokens = UserPoolTokensResult(UserPoolTokens{{store->accessToken}, {store->idToken}});
    co_return session;
}

engine::Future<AuthUser> ScriptedIdentity::getCurrentUser() {
    if (!store->account) return engine::makeErrorFuture<AuthUser>(SignedOutException());
    return engine::makeReadyFuture(AuthUser{store->account->userId, store->account->username});
}

engine::Future<std::vector<AuthUserAttribute>> ScriptedIdentity::fetchUserAttributes() {
    if (!store->account) return engine::makeErrorFuture<std::vector<AuthUserAttribute>>(SignedOutException());
    return engine::makeReadyFuture(store->account->attributes);
}

engine::Future<void> ScriptedIdentity::signOut() {
    ++signOuts;
    // The attempt is counted, but the account stays signed in and no event is emitted.
    if (removeFails) {
        return engine::makeErrorFuture<void>(IdentityException("StoreError", "The credentials could not be removed"));
    }
    *store = ScriptedStore{};
    emit("SIGNED_OUT");
    // A failing RevokeToken is the client's own warning; the sign-out holds.
    return engine::makeReadyFuture();
}

engine::Future<void> ScriptedIdentity::updatePassword(std::string oldPassword, std::string newPassword) {
    if (!store->account) return engine::makeErrorFuture<void>(SignedOutException());
    if (oldPassword != store->account->password) {
        return engine::makeErrorFuture<void>(
            IdentityException("NotAuthorizedException", "Incorrect username or password."));
    }
    store->account->password = std::move(newPassword);
    return engine::makeReadyFuture();
}

engine::Stream<AuthHubEvent> ScriptedIdentity::authEvents() { return controller_.stream(); }

std::string ScriptedIdentity::emailOf(const ScriptedAccount& account) {
    for (const auto& attribute : account.attributes) {
        if (attribute.key == "email") return attribute.value;
    }
    // Without an "email" attribute the user name stands in for the address.
    return account.username;
}

bool ScriptedIdentity::expired(const std::string& token) {
    auto payload = JwtUtils::parseToken(token);
    // An unreadable token counts as expired, one without a numeric "exp" never does. The limit
    // itself is expired: with an "exp" of 3600, second 3600 already needs a renewal.
    if (!payload) return true;
    auto it = payload->find("exp");
    if (it == payload->end() || !it->is_number()) return false;
    return engine::Clock::current().wallNowMicros() / 1000000 >= it->get<std::int64_t>();
}

Json ScriptedIdentity::claims(const std::vector<std::string>& groups, const char* use) {
    Json payload = Json::object();
    payload["sub"] = store->account->userId;
    payload["token_use"] = use;
    payload["email"] = emailOf(*store->account);
    // The running number makes two tokens differ even if issued in the same second for the same
    // account.
    payload["jti"] = "t" + std::to_string(++issued);
    Json list = Json::array();
    for (const auto& group : groups) list.push_back(group);
    payload["cognito:groups"] = std::move(list);
    if (!tokensWithoutExp) {
        const std::int64_t now = engine::Clock::current().wallNowMicros();
        // Microseconds are cut to whole seconds: issued at 10.9 s with a lifetime of 60 minutes,
        // the token expires at 3610.
        payload["exp"] = (now + tokenLifetime.count()) / 1000000;
    }
    return payload;
}

void ScriptedIdentity::issueTokens() {
    store->accessToken = makeJwt(claims(store->account->accessGroups, "access"));
    store->idToken = makeJwt(claims(store->account->idGroups, "id"));
    // Taken after both tokens have raised the counter: a new client's first pair is "t1" and "t2",
    // with "refresh-2".
    store->refreshToken = "refresh-" + std::to_string(issued);
    issuedTokens_.push_back(store->accessToken);
    issuedTokens_.push_back(store->idToken);
}

}  // namespace vondi::session_testing
