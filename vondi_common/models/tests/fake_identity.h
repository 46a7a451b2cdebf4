#pragma once

#include "vondi_common/identity/identity_client.h"

#include "engine/async/future.h"

namespace vondi {

// A signed-in identity whose session carries fixed pool tokens.
class FakeIdentity : public IdentityClient {
public:
    AuthSession session;
    int fetches = 0;

    FakeIdentity() {
        session.isSignedIn = true;
        session.userPoolTokens = UserPoolTokensResult(UserPoolTokens{{"pool-access-token"}, {"pool-id-token"}});
    }
    engine::Future<AuthSession> fetchAuthSession(bool) override {
        ++fetches;
        return engine::makeReadyFuture(session);
    }
};

}  // namespace vondi
