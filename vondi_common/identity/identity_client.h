#pragma once

// The identity service (the hosted user pool) as the program sees it. The
// sign-in session and the invite call fetch the auth session through the
// process-wide instance; tests install a fake one.

#include "engine/async/future.h"
#include "engine/async/stream.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {

// A token as the identity service issued it.
struct JwtToken {
    std::string raw;
};

struct UserPoolTokens {
    JwtToken accessToken;
    JwtToken idToken;
};

// The user-pool tokens of a session, or the error that kept them from being fetched.
class UserPoolTokensResult {
public:
    UserPoolTokensResult(UserPoolTokens tokens) : tokens_(std::move(tokens)) {}
    UserPoolTokensResult(std::exception_ptr error) : error_(std::move(error)) {}

    bool isError() const { return error_ != nullptr; }
    const std::exception_ptr& error() const { return error_; }
    // The tokens; rethrows the error when there are none.
    const UserPoolTokens& value() const;

private:
    std::optional<UserPoolTokens> tokens_;
    std::exception_ptr error_;
};

struct AuthSession {
    enum class Kind { userPool, other };

    Kind kind = Kind::userPool;
    bool isSignedIn = false;
    // Only for user-pool sessions.
    std::optional<UserPoolTokensResult> userPoolTokens;
};

// The signed-in identity as the identity service names it.
struct AuthUser {
    std::string userId;
    std::string username;
};

// One user attribute, its key as stored ("email", "custom:postCode", ...).
struct AuthUserAttribute {
    std::string key;
    std::string value;
};

// An event of the "Auth" channel: "SIGNED_IN", "SIGNED_OUT", "SESSION_EXPIRED".
struct AuthHubEvent {
    std::string eventName;
};

// Errors of the identity client: the service's error type (e.g.
// "NotAuthorizedException") and its message, or a network or unknown failure.
class IdentityException : public std::runtime_error {
public:
    IdentityException(std::string type, std::string message)
        : std::runtime_error(type.empty() ? message : type + ": " + message),
          type_(std::move(type)), message_(std::move(message)) {}
    const std::string& type() const { return type_; }
    const std::string& message() const { return message_; }

private:
    std::string type_;
    std::string message_;
};

// The type of the failure of a sign-in whose access token has already expired.
inline constexpr const char* kExpiredTokenType = "ExpiredTokenException";

// The session is gone: the refresh token is no longer valid, or nobody is signed in.
class SignedOutException : public IdentityException {
public:
    explicit SignedOutException(std::string message = "The user is signed out")
        : IdentityException("SignedOutException", std::move(message)) {}
};

// Raised when no identity client has been installed.
class IdentityClientMissing : public std::runtime_error {
public:
    IdentityClientMissing() : std::runtime_error("No identity client configured") {}
};

class IdentityClient {
public:
    virtual ~IdentityClient() = default;

    // The current session; forceRefresh obtains new tokens with the refresh token.
    virtual engine::Future<AuthSession> fetchAuthSession(bool forceRefresh = false) = 0;

    // The members below fail with IdentityClientMissing unless a client gives them.
    virtual engine::Future<AuthUser> getCurrentUser();
    virtual engine::Future<std::vector<AuthUserAttribute>> fetchUserAttributes();
    // Ends the local session: the stored credentials go, then "SIGNED_OUT".
    virtual engine::Future<void> signOut();
    virtual engine::Future<void> updatePassword(std::string oldPassword, std::string newPassword);
    // The "Auth" event channel, delivered on the main loop.
    virtual engine::Stream<AuthHubEvent> authEvents();

    // The process-wide client; without one installed, a client whose every
    // call fails with IdentityClientMissing.
    static std::shared_ptr<IdentityClient> instance();
    // Installs client (null restores the failing default).
    static void setInstance(std::shared_ptr<IdentityClient> client);
};

}  // namespace vondi
