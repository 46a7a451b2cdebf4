#pragma once

// Storage credentials from the identity pool: the signed-in user's ID token
// is the login for GetId and GetCredentialsForIdentity. The credentials serve
// until five minutes before they expire and only for the user (the token's
// subject) they were issued to. Without a session nothing is sent.

#include "engine/async/future.h"
#include "vondi_common/storage/signature_v4.h"

#include <memory>
#include <string>

namespace vondi {

struct IdentityPoolSettings {
    // The identity pool's JSON endpoint; https, or http to a loopback host.
    std::string serviceUrl;
    std::string identityPoolId;
    // The user pool as a login provider: "cognito-idp.<region>.amazonaws.com/<user pool id>".
    std::string loginProvider;
};

class IdentityPoolCredentials : public std::enable_shared_from_this<IdentityPoolCredentials> {
public:
    static constexpr engine::Duration refreshMargin = std::chrono::minutes(5);

    // Throws std::invalid_argument for an address that is neither https nor http to loopback.
    static std::shared_ptr<IdentityPoolCredentials> create(IdentityPoolSettings settings);
    ~IdentityPoolCredentials();

    // The current user's credentials. Fails with SignedOutException when
    // nobody is signed in (before any request), IdentityException with the
    // service's type otherwise. Concurrent callers share one fetch.
    engine::Future<sigv4::Credentials> current();

private:
    struct Impl;
    explicit IdentityPoolCredentials(IdentityPoolSettings settings);
    std::shared_ptr<Impl> impl_;
};

}  // namespace vondi
