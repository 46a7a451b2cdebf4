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
std::string makeJwt(const Json& claims);

class ScriptedIdentity : public IdentityClient {
public:
    explicit ScriptedIdentity(std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>());
    ~ScriptedIdentity() override;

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
    void signIn(ScriptedAccount account);

    void emit(const std::string& name);

    engine::Future<AuthSession> fetchAuthSession(bool forceRefresh) override;
    engine::Future<AuthUser> getCurrentUser() override;
    engine::Future<std::vector<AuthUserAttribute>> fetchUserAttributes() override;
    engine::Future<void> signOut() override;
    engine::Future<void> updatePassword(std::string oldPassword, std::string newPassword) override;
    engine::Stream<AuthHubEvent> authEvents() override;

    // Every token text this client handed out (to look for in logs).
    const std::vector<std::string>& issuedTokens() const { return issuedTokens_; }

    static std::string emailOf(const ScriptedAccount& account);

private:
    // A plain fetch renews only once the token's "exp" has passed.
    static bool expired(const std::string& token);
    Json claims(const std::vector<std::string>& groups, const char* use);
    void issueTokens();

    engine::StreamController<AuthHubEvent> controller_;
    std::vector<std::string> issuedTokens_;
};

}  // namespace vondi::session_testing
