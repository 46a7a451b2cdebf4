#pragma once

// A fake of the hosted identity service for tests, on 127.0.0.1 (through
// FakeBackend): the user pool's JSON operations with SRP sign-in against a
// stored verifier (refusing what the service refuses: another target prefix
// or content type, a claim timestamp away from its clock), RS256 tokens whose "exp" follows engine::Clock, revocable
// refresh tokens, the hosted page's authorize and token endpoints (PKCE),
// and a control surface both as C++ calls and as HTTP under "/control/".
//
// Typical use:
//   testing_support::FakeIdentity idp;
//   std::string sub = idp.addUser({.email = "ann@example.test", .password = "Password1"});
//   settings.serviceUrl = idp.serviceUrl();  settings.hostedDomain = idp.hostedDomain();
//   settings.userPoolId = FakeIdentity::userPoolId;  settings.appClientId = FakeIdentity::appClientId;
//   idp.injectFault("InitiateAuth", {.kind = FakeIdentityFault::Kind::error, .errorType = "InternalErrorException"});
//   EXPECT_EQ(idp.subjectOfBearer(request.header("Authorization").value_or("")), sub);
//
// The fake's SRP is its own code, apart from the client's; both are checked
// against the same known-answer vectors.

#include "engine/async/clock.h"
#include "testing/fake_backend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

class FakeStore;

struct FakeIdentityUser {
    std::string email;     // the user name
    std::string password;  // at least 8 characters (the pool's policy)
    std::string sub;       // the internal id; made up when empty
    // Attributes besides "sub" and "email", as stored ("given_name", "custom:postCode", …).
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> groups;  // "cognito:groups" of both tokens
    // Groups of the ID token when they differ from the access token's.
    std::optional<std::vector<std::string>> idTokenGroups;
    bool confirmed = true;
    bool newPasswordRequired = false;    // the SRP sign-in ends in NEW_PASSWORD_REQUIRED
    bool passwordResetRequired = false;  // the SRP sign-in fails with PasswordResetRequiredException
};

// What the next `count` calls of one operation do instead of (or besides) their work.
struct FakeIdentityFault {
    enum class Kind {
        error,   // the service's error: status with {"__type", "message"} (token endpoint: {"error"})
        status,  // a bare status with a non-JSON body
        delay,   // answered normally after `delay` on engine::Clock
        drop,    // the connection closes without an answer
        zeroB,   // InitiateAuth USER_SRP_AUTH: SRP_B ≡ 0 mod N
    };
    Kind kind = Kind::error;
    std::string errorType = "InternalErrorException";
    std::string message = "An internal error occurred";
    int status = 400;
    engine::Duration delay{0};
    int count = 1;
};

// One call in the log; never a password, token, code or verifier.
struct FakeIdentityCall {
    std::string operation;  // "InitiateAuth", …, "Authorize", "Token", "Control"
    std::string detail;     // AuthFlow, ChallengeName or grant_type when there is one
    std::string user;       // the e-mail when the call names a known user
    std::string outcome;    // "ok", the error type, or "fault:<kind>"
};

class FakeIdentity {
public:
    static constexpr const char* userPoolId = "eu-west-2_FakePool1";
    static constexpr const char* appClientId = "fake-app-client";

    FakeIdentity();
    ~FakeIdentity();
    FakeIdentity(const FakeIdentity&) = delete;
    FakeIdentity& operator=(const FakeIdentity&) = delete;

    // The JSON endpoint ("http://127.0.0.1:<port>/") and the hosted page's origin.
    std::string serviceUrl() const;
    std::string hostedDomain() const;

    // Seeds a user; gives its "sub". Throws std::invalid_argument for a taken
    // e-mail or a password shorter than 8 characters.
    std::string addUser(FakeIdentityUser user);
    bool hasUser(const std::string& email) const;
    // The e-mail address of the user whose "sub" this is.
    std::optional<std::string> emailOfSubject(std::string_view sub) const;
    // Keeps the signing key, the users (with what they changed) and the
    // refresh grants in store: those it holds already take over, so tokens
    // issued by an earlier run of the service still verify and renew.
    void keepStateIn(std::shared_ptr<FakeStore> store);
    // Lifetimes of the access and ID tokens issued from now on (default one hour).
    void setTokenLifetimes(engine::Duration access, engine::Duration id);
    // Revokes every refresh token of the user (and the access tokens issued with them).
    void revokeRefreshTokens(const std::string& email);
    // Deletes the user (an account deleted elsewhere): its refresh gives UserNotFoundException.
    void removeUser(const std::string& email);
    // The last sign-up or reset code "e-mailed" to the user.
    std::optional<std::string> lastEmailedCode(const std::string& email) const;
    void injectFault(const std::string& operation, FakeIdentityFault fault);
    std::vector<FakeIdentityCall> calls() const;
    // How many calls of operation (with detail, when given) arrived.
    std::size_t callCount(std::string_view operation, std::string_view detail = {}) const;
    void clearCalls();
    // Who the hosted page signs in (the authorize endpoint redirects at once).
    void setHostedPageUser(const std::string& email);

    // Checks a bearer ("Bearer <jwt>" or the bare token) with the fake's key
    // and its expiry on engine::Clock; gives its "sub", none when it does not verify.
    std::optional<std::string> subjectOfBearer(std::string_view bearer) const;

    // Every request as FakeBackend logged it (bodies included: for tests only).
    FakeBackend& backend();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The fake's SRP-6a server side, exposed for the known-answer checks.
namespace fake_srp {
// v = g^x, x from the pool name, the user id, the password and the salt.
std::string verifierHex(std::string_view poolId, std::string_view userId, std::string_view password,
                        std::string_view saltHex);
// B = k·v + g^b mod N.
std::string serverPublicHex(std::string_view verifierHex, std::string_view bHex);
// The 16-byte key (hex) from the server's view: S = (A·v^u)^b.
std::string keyHex(std::string_view verifierHex, std::string_view aPublicHex, std::string_view bHex,
                   std::string_view bPublicHex);
// The claim the client must send: base64 HMAC over pool name, user id, secret block and timestamp.
std::string expectedSignature(std::string_view keyHex, std::string_view poolId, std::string_view userId,
                              std::string_view secretBlockBase64, std::string_view timestamp);
// Whether a timestamp has the service's form (day without a leading zero).
bool timestampWellFormed(std::string_view timestamp);
// How far a claim's timestamp may stand from the service's clock.
inline constexpr engine::Duration timestampWindow = std::chrono::minutes(5);
// Whether a well-formed timestamp lies within timestampWindow of nowSeconds (Unix time).
bool timestampNear(std::string_view timestamp, std::int64_t nowSeconds);
}  // namespace fake_srp

}  // namespace testing_support
