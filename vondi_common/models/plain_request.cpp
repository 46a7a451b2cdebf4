#include "vondi_common/models/plain_request.h"

#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

engine::Future<std::string> identityAccessToken() {
    std::shared_ptr<IdentityClient> identity = IdentityClient::instance();
    AuthSession session = co_await identity->fetchAuthSession();
    if (session.kind != AuthSession::Kind::userPool) {
        throw TypeError("type 'AuthSession' is not a subtype of type 'CognitoAuthSession'");
    }
    if (!session.userPoolTokens) throw StateError("The session holds no user-pool tokens");
    co_return session.userPoolTokens->value().accessToken.raw;
}

engine::Future<http_io::Reply> sendWithBearer(std::string method, std::string url, std::string token,
                                              std::optional<Json> body, BearerRequestOptions options) {
    http_io::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    if (options.jsonContentType) request.headers.emplace_back("Content-Type", "application/json");
    if (body) {
        const std::string text = body->dump();
        request.body = Bytes(text.begin(), text.end());
    }
    http_io::Options limits;
    limits.timeout = options.timeout;
    http_io::Session session = http_io::createPlatformClient();
    http_io::Reply reply = co_await http_io::send(session, std::move(request), limits);
    co_return reply;
}

}  // namespace vondi
