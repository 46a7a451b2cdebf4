#pragma once

// An in-process identity client that the session's tests script: one pool
// account, tokens as real JWT texts ("sub", "exp" from engine::Clock,
// "cognito:groups", "email"), a credential store that outlives a client, and
// faults for the next fetches. A later test may swap it for the real client
// against the fake identity service.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/jwt_utils.h"
#include "testing/jwt_text.h"


#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::session_testing {

struct ScriptedAccount {
    std::string userId = "cognito-ann";
    std::string username = "ann@example.com";
    std::string password = "Correct-horse-1";
    std::vector<AuthUserAttribute> attributes{{"email", "ann@example.com"},
                                              {"given_name", "Ann"},
                                              {"family_name", "Lee"}};
    std::vector<std::string> accessGroups{};
    std::vector<std::string> idGroups{};
};

// The credential store: what a new client over the same store restores.
struct ScriptedStore {
    std::optional<ScriptedAccount> account;
    std::string accessToken;
    std::string idToken;
    std::string refreshToken;
};

// A token text of the JWT form; the signature is not checked by the client.
inline std::string makeJwt(const Json& claims) {
    return testing_support::unsignedJwt(claims);
}

class ScriptedIdentity : public IdentityClient {
public:
    explicit ScriptedIdentity(std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>())
        : store(std::move(store)) {}

    std::shared_ptr<ScriptedStore> store;
    engine::Duration tokenLifetime = engine::minutes(60);
    bool tokensWithoutExp = false;
    // The refresh token was revoked: the next refresh ends the session.
    bool refreshRevoked = false;
    // The next fetches fail with these, one each.
    std::deque<std::exception_ptr> fetchFaults;
    // Holds the next fetch until completed.
    std::shared_ptr<engine::Completer<void>> fetchGate;
    // RevokeToken fails after the credentials are gone (a warning only).
    bool revokeFails = false;
    // The credentials cannot be removed: sign-out fails.
    bool removeFails = false;

    int fetches = 0;
    int refreshes = 0;
    int signOuts = 0;
    std::vector<bool> forceFlags;
    std::vector<engine::Duration> fetchTimes;
    std::vector<std::string> events;
    int issued = 0;

    // An interactive sign-in: tokens stored, then "SIGNED_IN".
    void signIn(ScriptedAccount account) {
        store->account = std::move(account);
        issueTokens();
        emit("SIGNED_IN");
    }

    void emit(const std::string& name) {
        events.push_back(name);
        controller_.add(AuthHubEvent{name});
    }

    engine::Future<AuthSession> fetchAuthSession(bool forceRefresh) override {
        ++fetches;
        forceFlags.push_back(forceRefresh);
        fetchTimes.push_back(engine::Clock::current().monotonicNow());
        if (auto gate = std::exchange(fetchGate, nullptr)) co_await gate->future();
        if (!fetchFaults.empty()) {
            auto fault = fetchFaults.front();
            fetchFaults.pop_front();
            std::rethrow_exception(fault);
        }
        AuthSession session;
        if (!store->account) {
            session.isSignedIn = false;
            session.userPoolTokens = UserPoolTokensResult(std::make_exception_ptr(SignedOutException()));
            co_return session;
        }
        if (forceRefresh || expired(store->accessToken)) {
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

    engine::Future<AuthUser> getCurrentUser() override {
        if (!store->account) return engine::makeErrorFuture<AuthUser>(SignedOutException());
        return engine::makeReadyFuture(AuthUser{store->account->userId, store->account->username});
    }

    engine::Future<std::vector<AuthUserAttribute>> fetchUserAttributes() override {
        if (!store->account) return engine::makeErrorFuture<std::vector<AuthUserAttribute>>(SignedOutException());
        return engine::makeReadyFuture(store->account->attributes);
    }

    engine::Future<void> signOut() override {
        ++signOuts;
        if (removeFails) {
            return engine::makeErrorFuture<void>(IdentityException("StoreError", "The credentials could not be removed"));
        }
        *store = ScriptedStore{};
        emit("SIGNED_OUT");
        // A failing RevokeToken is the client's own warning; the sign-out holds.
        return engine::makeReadyFuture();
    }

    engine::Future<void> updatePassword(std::string oldPassword, std::string newPassword) override {
        if (!store->account) return engine::makeErrorFuture<void>(SignedOutException());
        if (oldPassword != store->account->password) {
            return engine::makeErrorFuture<void>(
                IdentityException("NotAuthorizedException", "Incorrect username or password."));
        }
        store->account->password = std::move(newPassword);
        return engine::makeReadyFuture();
    }

    engine::Stream<AuthHubEvent> authEvents() override { return controller_.stream(); }

    // Every token text this client handed out (to look for in logs).
    const std::vector<std::string>& issuedTokens() const { return issuedTokens_; }

    static std::string emailOf(const ScriptedAccount& account) {
        for (const auto& attribute : account.attributes) {
            if (attribute.key == "email") return attribute.value;
        }
        return account.username;
    }

private:
    // A plain fetch renews only once the token's "exp" has passed.
    static bool expired(const std::string& token) {
        auto payload = JwtUtils::parseToken(token);
        if (!payload) return true;
        auto it = payload->find("exp");
        if (it == payload->end() || !it->is_number()) return false;
        return engine::Clock::current().wallNowMicros() / 1000000 >= it->get<std::int64_t>();
    }

    Json claims(const std::vector<std::string>& groups, const char* use) {
        Json payload = Json::object();
        payload["sub"] = store->account->userId;
        payload["token_use"] = use;
        payload["email"] = emailOf(*store->account);
        payload["jti"] = "t" + std::to_string(++issued);
        Json list = Json::array();
        for (const auto& group : groups) list.push_back(group);
        payload["cognito:groups"] = std::move(list);
        if (!tokensWithoutExp) {
            const std::int64_t now = engine::Clock::current().wallNowMicros();
            payload["exp"] = (now + tokenLifetime.count()) / 1000000;
        }
        return payload;
    }

    void issueTokens() {
        store->accessToken = makeJwt(claims(store->account->accessGroups, "access"));
        store->idToken = makeJwt(claims(store->account->idGroups, "id"));
        store->refreshToken = "refresh-" + std::to_string(issued);
        issuedTokens_.push_back(store->accessToken);
        issuedTokens_.push_back(store->idToken);
    }

    engine::StreamController<AuthHubEvent> controller_;
    std::vector<std::string> issuedTokens_;
};

}  // namespace vondi::session_testing
