/*
 * Turns a token source into the Authorization value for a viewer page. attach stores the callback
 * and scopes the view, then renew reads a token and passes it to take, which saves it, sets the
 * next timer and calls the callback. Later renewals start from that timer or from viewerFailed,
 * and a failed read leaves the previous value in place.
 */
#include "app/widgets/viewer_host/viewer_credential.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/jwt_utils.h"

#include <chrono>
#include <exception>
#include <utility>

namespace quillory {

namespace {

constexpr engine::Duration kRenewBefore = std::chrono::minutes(5);

}  // namespace

// A base URL that yields no origin leaves restOrigin_ empty, which attach turns into an empty
// list.
ViewerCredential::ViewerCredential(vondi::TokenSource tokens, std::optional<std::string> restBaseUrl)
    : tokens_(std::move(tokens)),
      restOrigin_(vondi::urlOrigin(restBaseUrl ? *restBaseUrl : vondi::Config::goRestUrl()).value_or("")) {}

ViewerCredential::~ViewerCredential() = default;

engine::Future<void> ViewerCredential::attach(ViewerOriginScope& view, HandOver handOver) {
    handOver_ = std::move(handOver);
    view.allowOnlyOrigins(restOrigin_.empty() ? std::vector<std::string>{} : std::vector<std::string>{restOrigin_});
    co_await renew();
}

void ViewerCredential::viewerFailed() {
    if (renewedAfterError_) return;
    // No token yet (the first read failed) counts as expired.
    if (!token_.empty()) {
        // A token whose expiry cannot be read is not renewed here.
        const auto left = vondi::JwtUtils::getTimeUntilExpiration(token_);
        if (!left || left->count() > 0) return;
    }
    // Set before the read starts, so repeated errors are turned away until the renewal timer
    // clears it.
    renewedAfterError_ = true;
    engine::unawaited(renew());
}

engine::Future<void> ViewerCredential::renew() {
    std::optional<std::string> token;
    try {
        token = co_await tokens_();
    } catch (const std::exception&) {
        // The token source's message may quote what it was given.
        vondi::logWarning("ViewerCredential: the viewer's sign-in could not be renewed");
        co_return;
    }
    if (!token || token->empty()) {
        vondi::logWarning("ViewerCredential: no sign-in for the viewer");
        co_return;
    }
    take(*token);
}

void ViewerCredential::take(const std::string& token) {
    // Compared before token_ is overwritten: an unchanged token restarts the timer but does not
    // reopen the page.
    const bool changed = token != token_;
    token_ = token;
    authorization_ = "Bearer " + token;
    if (const auto left = vondi::JwtUtils::getTimeUntilExpiration(token); left && left->count() > 0) {
        // Inside the margin already: at the expiry, so a token source that
        // keeps giving the same token cannot make this spin.
        const engine::Duration wait = *left > kRenewBefore ? *left - kRenewBefore : *left;
        // Weak, so the timer's callback does not keep this object alive.
        std::weak_ptr<ViewerCredential> weak = weak_from_this();
        renewal_.start(wait, [weak] {
            if (auto self = weak.lock()) {
                self->renewedAfterError_ = false;
                engine::unawaited(self->renew());
            }
        });
    } else {
        renewal_.cancel();
    }
    if (changed && handOver_) handOver_(authorization_);
}

}  // namespace quillory
