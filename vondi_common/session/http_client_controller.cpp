/*
 * Builds one HttpClientWrapper per signed-in user and supplies it with tokens. build follows the
 * sign-in state, retires the wrapper when the user id changes, and leaves the waiting part to
 * buildFor. The wrapper asks for later tokens through refresh, which goes through
 * tokenForPrincipal just as buildFor does. Because the user can change during any wait, principal_
 * and buildCount_ are compared again after it, and a mismatch ends in AuthRequiredException.
 */
#include "vondi_common/session/http_client_controller.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/session_errors.h"

#include <stdexcept>

namespace vondi {

namespace {

constexpr const char* kPrincipalChanged = "Authenticated principal changed";

}  // namespace

std::optional<std::string> HttpClientController::signedInUserId() const {
    if (!mounted()) return std::nullopt;
    const engine::AsyncValue<UserPtr>& auth = ref().read(authControllerProvider);
    // A null pointer means there is no value yet, a null UserPtr means signed out; both give no
    // id.
    const UserPtr* user = auth.valueOrNull();
    if (!user || !*user) return std::nullopt;
    return (*user)->id;
}

void HttpClientController::clearPrincipal() {
    // Retired, not merely closed: holders of the old wrapper can never send
    // again with the old user's token or cookies.
    if (client_) client_->retire();
    client_.reset();
    token_.reset();
    principal_.reset();
}

// The count catches what the ids cannot: if build 4 starts for the same user while build 3 waits
// for its token, build 3 throws here and leaves the wrapper to build 4.
void HttpClientController::checkPrincipalCurrent(const std::string& principal, std::uint64_t buildCount) const {
    if (!mounted() || buildCount_ != buildCount || principal_ != principal || signedInUserId() != principal) {
        throw AuthRequiredException(kPrincipalChanged);
    }
}

// Checks the user before and after the wait. If user "7" asks and "9" signs in before the token
// arrives, the token is dropped and the call throws. A rebuild during the wait drops it too, even
// for the same user.
engine::Future<std::string> HttpClientController::tokenForPrincipal(std::string principal,
                                                                    std::shared_ptr<AuthController> auth,
                                                                    bool forceRefresh) {
    auto self = shared_from_this();
    if (signedInUserId() != principal) throw AuthRequiredException(kPrincipalChanged);
    const std::uint64_t buildCount = buildCount_;
    std::string token = co_await auth->getAccessToken(forceRefresh);
    if (!mounted() || buildCount_ != buildCount || signedInUserId() != principal) {
        throw AuthRequiredException(kPrincipalChanged);
    }
    co_return token;
}

// Static and given weak pointers because the wrapper holds the functions that call it and the
// controller owns the wrapper; strong pointers would form a cycle.
engine::Future<std::optional<std::string>> HttpClientController::refresh(std::weak_ptr<engine::NotifierBase> weak,
                                                                         std::string principal,
                                                                         std::weak_ptr<AuthController> auth,
                                                                         bool force) {
    auto self = std::static_pointer_cast<HttpClientController>(weak.lock());
    auto controller = auth.lock();
    if (!self || !controller) throw AuthRequiredException(kPrincipalChanged);
    std::exception_ptr failure;
    std::optional<std::string> token;
    try {
        token = co_await self->tokenForPrincipal(principal, controller, force);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logWarning("❌ Token refresh failed: " + session_detail::errorText(failure));
        // A late failure for a former user must not touch the present user's token. With token_
        // empty, the next buildFor sets the token it gets, even an unchanged one.
        if (self->principal_ == principal) self->token_.reset();
        std::rethrow_exception(failure);
    }
    // buildFor compares with token_, so a rebuild that gets this same token does not set it on the
    // wrapper again.
    if (self->principal_ == principal && self->token_ != token) self->token_ = token;
    co_return token;
}

engine::Future<std::shared_ptr<HttpClientWrapper>> HttpClientController::build() {
    // The rebuild waits for a reader; the old user's wrapper must not. (Told
    // before the watch below, which ends this build's listeners.)
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    ref().listen(authControllerProvider, [weak](const engine::AsyncValue<UserPtr>& next) {
        auto self = std::static_pointer_cast<HttpClientController>(weak.lock());
        if (!self || !self->principal_) return;
        const UserPtr* user = next.valueOrNull();
        if (!user || !*user || (*user)->id != *self->principal_) self->clearPrincipal();
    });
    const engine::AsyncValue<UserPtr>& auth = ref().watch(authControllerProvider);
    // Raised before any return, so that waits begun under an earlier build find a different count,
    // also when this build ends signed out.
    const std::uint64_t buildCount = ++buildCount_;
    const UserPtr* user = auth.valueOrNull();
    if (!user || !*user) {
        clearPrincipal();
        return engine::makeErrorFuture<std::shared_ptr<HttpClientWrapper>>(
            AuthRequiredException("Cannot create HTTP client: User not authenticated"));
    }
    const std::string principal = (*user)->id;
    // A reloaded record with the same id keeps the wrapper; a change from "7" to "9" retires it
    // before the new id is stored.
    if (principal_ != principal) {
        clearPrincipal();
        principal_ = principal;
    }
    return buildFor(principal, buildCount);
}

engine::Future<std::shared_ptr<HttpClientWrapper>> HttpClientController::buildFor(std::string principal,
                                                                                  std::uint64_t buildCount) {
    auto self = shared_from_this();
    std::shared_ptr<AuthController> auth = ref().read(authControllerProvider.notifier());
    std::string token = co_await tokenForPrincipal(principal, auth, false);
    // Nothing below waits, so what is checked here still holds when the wrapper is created or
    // given its token.
    checkPrincipalCurrent(principal, buildCount);
    if (!client_) {
        std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
        std::weak_ptr<AuthController> weakAuth = auth;
        // Leaves force at its default of true, so this source asks for a new token even when the
        // cached one is still valid.
        TokenSource refresher = [weak, principal, weakAuth] { return refresh(weak, principal, weakAuth); };
        // A token merely due for renewal is asked for plainly: the sign-in session renews it once
        // for every holder, where a forced refresh per holder would renew it once each.
        TokenSource provider = [weak, principal, weakAuth] { return refresh(weak, principal, weakAuth, false); };
        client_ = std::make_shared<HttpClientWrapper>(std::move(provider), std::move(refresher),
                                                      Config::isDevelopment());
        client_->setToken(token);
        token_ = token;
    } else if (token_ != token) {
        client_->setToken(token);
        token_ = token;
    }
    if (!client_) throw engine::StateError("HTTP client creation failed unexpectedly");
    co_return client_;
}

// No automatic retry: a failed build stays failed until something it watches changes or it is
// asked for again.
const engine::AsyncNotifierProvider<HttpClientController> httpClientControllerProvider =
    engine::asyncNotifierProvider<HttpClientController>("httpClientControllerProvider")
        .retry([](int, const std::exception_ptr&) -> std::optional<engine::Duration> { return std::nullopt; });

}  // namespace vondi
