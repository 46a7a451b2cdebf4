/*
 * Trades the signed-in user's ID token for temporary storage credentials and keeps them in memory
 * for reuse. Each request first asks for the session, because the token's subject decides whether
 * the held credentials apply. If they don't, it joins the fetch running for that subject or starts
 * one, which looks up the identity when unknown and then gets its credentials. Held secrets are
 * wiped before they are replaced or dropped.
 */
#include "vondi_common/storage/identity_pool_credentials.h"

#include "engine/async/clock.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/identity_transport.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/storage/storage_wire.h"
#include "vondi_common/utils/jwt_utils.h"

#include <openssl/crypto.h>

#include <optional>
#include <stdexcept>

namespace vondi {

namespace {

constexpr const char* targetPrefix = "AWSCognitoIdentityService.";

std::int64_t nowSeconds() { return engine::Clock::current().wallNowMicros() / 1000000; }

// Empty when the token does not parse or "sub" is missing or not a string; current() then treats
// the user as signed out.
std::string subjectOf(const std::string& idToken) {
    auto payload = JwtUtils::parseToken(idToken);
    if (!payload) return {};
    const Json* sub = payload->findMember("sub");
    return sub && sub->is_string() ? sub->get<std::string>() : std::string();
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not read
// again.
void wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

struct IdentityPoolCredentials::Impl : std::enable_shared_from_this<IdentityPoolCredentials::Impl> {
    // The subject ties the credentials to one user; the identity ID is kept so that a renewal can
    // skip GetId.
    struct Held {
        std::string subject;
        std::string identityId;
        storage_wire::PoolCredentials pool;
    };

    IdentityPoolSettings settings;
    http_io::Session http = http_io::createPlatformClient();
    std::optional<Held> held;
    // The fetch in flight and whose it is.
    std::optional<engine::Future<Held>> fetching;
    std::string fetchingSubject;
    // Numbers the fetches, so a caller that waited can tell whether the stored future is still the
    // one it waited for.
    std::uint64_t fetchCount = 0;

    ~Impl() { forget(); }

    void forget() {
        if (held) {
            wipe(held->pool.credentials.secretAccessKey);
            wipe(held->pool.credentials.sessionToken);
        }
        held.reset();
    }

    // With the margin of 300 seconds, credentials expiring at second 10000 are usable up to 9699
    // and refused from 9700.
    bool usable(const std::string& subject) const {
        if (!held || held->subject != subject) return false;
        const auto margin = std::chrono::duration_cast<std::chrono::seconds>(refreshMargin).count();
        return nowSeconds() < held->pool.expiration - margin;
    }

    engine::Future<http_io::Reply> call(std::string operation, const Json& body) {
        return identity::sendJsonOperation(http, settings.serviceUrl, targetPrefix + operation, body);
    }

    engine::Future<Held> fetch(std::string subject, std::string idToken, std::string knownIdentityId) {
        // Keeps this object alive until the coroutine ends, even if its owner lets go during a
        // request.
        auto keep = shared_from_this();
        Json logins = Json::object();
        logins[settings.loginProvider] = idToken;
        wipe(idToken);
        std::string identityId = std::move(knownIdentityId);
        if (identityId.empty()) {
            Json body{{"IdentityPoolId", settings.identityPoolId}};
            // Copied here, because the second request needs the same logins; that one may move
            // them.
            body["Logins"] = logins;
            const http_io::Reply reply = co_await call("GetId", std::move(body));
            identityId = storage_wire::decodeIdentityIdReply(reply.status, reply.headers, identity::replyText(reply));
        }
        Json body{{"IdentityId", identityId}};
        body["Logins"] = std::move(logins);
        const http_io::Reply reply = co_await call("GetCredentialsForIdentity", std::move(body));
        Held out{std::move(subject), std::move(identityId),
                 storage_wire::decodeCredentialsReply(reply.status, reply.headers, identity::replyText(reply))};
        co_return out;
    }

    engine::Future<sigv4::Credentials> current() {
        auto keep = shared_from_this();
        const AuthSession session = co_await IdentityClient::instance()->fetchAuthSession();
        if (!session.isSignedIn || !session.userPoolTokens || session.userPoolTokens->isError()) {
            throw SignedOutException("Nobody is signed in to use the storage service");
        }
        std::string idToken = session.userPoolTokens->value().idToken.raw;
        const std::string subject = subjectOf(idToken);
        if (idToken.empty() || subject.empty()) throw SignedOutException("The session has no usable ID token");
        if (usable(subject)) co_return held->pool.credentials;

        // Another user's credentials (and identity) are of no use any more.
        std::string identityId;
        // Same user with expired credentials: the known identity is passed on, and one request is
        // enough.
        if (held && held->subject == subject) identityId = held->identityId;
        if (held && held->subject != subject) forget();
        // A running fetch is shared only for the same subject; a different user starts a new one,
        // which takes its place.
        if (!fetching || fetchingSubject != subject) {
            ++fetchCount;
            fetching = fetch(subject, std::move(idToken), std::move(identityId));
            fetchingSubject = subject;
        }
        wipe(idToken);
        // A copy of the future, since the member may be cleared or replaced by another caller
        // during the wait.
        auto pending = *fetching;
        const std::uint64_t myFetch = fetchCount;
        std::exception_ptr failure;
        std::optional<Held> fetched;
        try {
            fetched = co_await pending;
        } catch (...) {
            failure = std::current_exception();
        }
        // If fetch 2 began for another user while this caller waited on fetch 1, the counts differ
        // and fetch 2 stays in place for its own callers.
        if (fetchCount == myFetch) fetching.reset();
        // A failure leaves the held entry as it was, and the cleared future lets the next call try
        // again.
        if (failure) std::rethrow_exception(failure);
        forget();
        held = *fetched;
        co_return fetched->pool.credentials;
    }
};

std::shared_ptr<IdentityPoolCredentials> IdentityPoolCredentials::create(IdentityPoolSettings settings) {
    if (!identity::isAllowedIdentityUrl(settings.serviceUrl)) {
        throw std::invalid_argument("The identity pool address must be https (plain http only to loopback)");
    }
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<IdentityPoolCredentials>(new IdentityPoolCredentials(std::move(settings)));
}

IdentityPoolCredentials::IdentityPoolCredentials(IdentityPoolSettings settings) : impl_(std::make_shared<Impl>()) {
    impl_->settings = std::move(settings);
}

IdentityPoolCredentials::~IdentityPoolCredentials() = default;

engine::Future<sigv4::Credentials> IdentityPoolCredentials::current() { return impl_->current(); }

}  // namespace vondi
