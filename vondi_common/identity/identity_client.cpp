#include "vondi_common/identity/identity_client.h"

namespace vondi {

namespace {

class MissingIdentityClient : public IdentityClient {
public:
    engine::Future<AuthSession> fetchAuthSession(bool) override {
        return engine::makeErrorFuture<AuthSession>(IdentityClientMissing());
    }
};

std::shared_ptr<IdentityClient>& installedIdentityClient() {
    static std::shared_ptr<IdentityClient> client;
    return client;
}

}  // namespace

const UserPoolTokens& UserPoolTokensResult::value() const {
    if (error_) std::rethrow_exception(error_);
    if (!tokens_) throw std::logic_error("User-pool tokens missing");
    return *tokens_;
}

engine::Future<AuthUser> IdentityClient::getCurrentUser() {
    return engine::makeErrorFuture<AuthUser>(IdentityClientMissing());
}

engine::Future<std::vector<AuthUserAttribute>> IdentityClient::fetchUserAttributes() {
    return engine::makeErrorFuture<std::vector<AuthUserAttribute>>(IdentityClientMissing());
}

engine::Future<void> IdentityClient::signOut() { return engine::makeErrorFuture<void>(IdentityClientMissing()); }

engine::Future<void> IdentityClient::updatePassword(std::string, std::string) {
    return engine::makeErrorFuture<void>(IdentityClientMissing());
}

engine::Stream<AuthHubEvent> IdentityClient::authEvents() {
    // A stream that never carries an event.
    static const engine::StreamController<AuthHubEvent> none;
    return none.stream();
}

std::shared_ptr<IdentityClient> IdentityClient::instance() {
    static const std::shared_ptr<IdentityClient> missing = std::make_shared<MissingIdentityClient>();
    const auto& client = installedIdentityClient();
    return client ? client : missing;
}

void IdentityClient::setInstance(std::shared_ptr<IdentityClient> client) { installedIdentityClient() = std::move(client); }

}  // namespace vondi
