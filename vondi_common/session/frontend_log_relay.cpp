/*
 * Posts batches of log records with the signed-in user's token and reports each outcome as a
 * RelayLogSendResult. build runs again when the HTTP client's state changes; it makes a session
 * and a RelayLink and attaches a sender bound to the user of that moment. For each batch sendBatch
 * gets a token, checks the link and the user again, and only then posts. The link is shared by the
 * sender and the dispose step, so a batch still in flight learns that its build is over.
 */
#include "vondi_common/session/frontend_log_relay.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/session_errors.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

namespace {

constexpr engine::Duration kRelayTimeout = engine::seconds(15);

// Whether the sender of one build may still act: a rebuild or the end of the
// container ends it, so a late gateway reply never detaches a newer sender.
struct RelayLink {
    bool live = true;
};

// The parameters are taken by value because the coroutine goes on after its caller has returned.
// Every exception inside is turned into a result.
engine::Future<RelayLogSendResult> sendBatch(http_io::Session client, std::weak_ptr<AuthController> weakAuth,
                                             std::shared_ptr<RelayLink> link, std::optional<std::string> owner,
                                             std::vector<Json> batch) {
    auto detach = [link] {
        if (!link->live) return;
        link->live = false;
        AppLoggingService::instance().detachRelaySender();
    };
    std::string token;
    std::exception_ptr failure;
    try {
        auto auth = weakAuth.lock();
        if (!auth || !auth->mounted()) throw AuthRequiredException("The sign-in session is gone");
        // Not forced, so a cached token will do. Quiet, because a record about a failed token
        // fetch would itself become a record to relay.
        token = co_await auth->getAccessToken(false, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Being signed out ends this sender; other token failures leave it attached. In both cases
        // the batch counts as retryable, not as rejected.
        if (session_detail::isSignedOutError(failure)) detach();
        co_return RelayLogSendResult::retryableFailure;
    }
    // The token is the signed-in user's now: whoever signed in while it was
    // asked for must not carry this user's records.
    auto auth = weakAuth.lock();
    if (!link->live || !auth || !auth->mounted() || signedInUserIdOf(auth->state()) != owner) {
        co_return RelayLogSendResult::retryableFailure;
    }

    Json body = Json::array();
    for (auto& record : batch) body.push_back(std::move(record));
    const std::string text = body.dump();
    http_io::Request request;
    request.method = "POST";
    request.url = apiUrl({"logs", "frontend"});
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    request.body = Bytes(text.begin(), text.end());
    http_io::Options options;
    options.timeout = kRelayTimeout;
    options.limit = http_io::Limit::wholeReply;
    http_io::Reply reply;
    try {
        reply = co_await http_io::send(std::move(client), std::move(request), std::move(options));
    } catch (...) {
        co_return RelayLogSendResult::retryableFailure;
    }
    if (reply.status >= 200 && reply.status <= 299) co_return RelayLogSendResult::success;
    // 413 means the body is too large, and the same batch would be refused again, so it is not
    // offered for a retry.
    if (reply.status == 413) co_return RelayLogSendResult::permanentRejection;
    if (reply.status == 404) {
        const std::string replyText(reply.body.begin(), reply.body.end());
        // A 404 counts as unsupported only when the reply holds the gateway's own text; with any
        // other body it falls through to a retryable failure.
        if (replyText.find(kGatewayNotFoundText) != std::string::npos) {
            detach();
            co_return RelayLogSendResult::unsupported;
        }
    }
    co_return RelayLogSendResult::retryableFailure;
}

}  // namespace

bool FrontendLogRelay::build() {
    // Records belong to the user signed in when they are made; after a
    // sign-out, to that user still, until another signs in.
    ref().listen(
        authControllerProvider,
        [](const engine::AsyncValue<UserPtr>& auth) {
            if (auto userId = signedInUserIdOf(auth)) AppLoggingService::instance().setRecordOwner(std::move(userId));
        },
        {.fireImmediately = true});
    const engine::AsyncValue<std::shared_ptr<HttpClientWrapper>>& clientState =
        ref().watch(httpClientControllerProvider);
    // Each build has its own session, so aborting it on dispose stops that build's requests and no
    // others.
    http_io::Session plain = http_io::createPlatformClient();
    auto link = std::make_shared<RelayLink>();
    ref().onDispose([plain, link] {
        link->live = false;
        AppLoggingService::instance().detachRelaySender();
        plain.abort();
    });

    // An error with a reload under way is not yet a failure: if a client from before is still
    // held, the sender is attached for it.
    const bool failed = clientState.hasError() && !clientState.isLoading();
    const auto* client = clientState.valueOrNull();
    if (failed || !client || !*client) {
        link->live = false;
        AppLoggingService::instance().detachRelaySender();
        return false;
    }
    // Held weakly so that the sender, kept by the logging service, does not keep the sign-in
    // notifier alive.
    std::weak_ptr<AuthController> auth = ref().read(authControllerProvider.notifier());
    // Fixed for this build: sendBatch compares the user signed in later with this one, so a batch
    // never goes out with another user's token.
    const std::optional<std::string> owner = signedInUserIdOf(ref().read(authControllerProvider));
    AppLoggingService::instance().attachRelaySender(
        [plain, auth, link, owner](const std::vector<Json>& batch) { return sendBatch(plain, auth, link, owner, batch); },
        owner);
    return true;
}

const engine::NotifierProvider<FrontendLogRelay> frontendLogRelayProvider =
    engine::notifierProvider<FrontendLogRelay>("frontendLogRelayProvider");

}  // namespace vondi
