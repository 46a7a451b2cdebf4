#pragma once

// The identity service (the hosted user pool) as the program sees it. The
// sign-in session and the invite call fetch the auth session through the
// process-wide instance; tests install a fake one.

#include "engine/async/future.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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

    // The process-wide client; without one installed, a client whose every
    // call fails with IdentityClientMissing.
    static std::shared_ptr<IdentityClient> instance();
    // Installs client (null restores the failing default).
    static void setInstance(std::shared_ptr<IdentityClient> client);
};

}  // namespace vondi
