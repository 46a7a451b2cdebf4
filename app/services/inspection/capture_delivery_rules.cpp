/*
 * Sorts delivery errors into refusals for good and failures worth another try, and tells when that
 * next try is due. Neither function keeps state; the caller supplies the attempt count and time.
 */
#include "app/services/inspection/capture_delivery_rules.h"

#include "engine/async/clock.h"
#include "vondi_common/api/api_error.h"

#include <algorithm>

namespace quillory {

// The pointer must hold an exception. Errors other than ApiError give none, which means try again.
std::optional<CaptureRefusal> captureRefusalFromError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& e) {
        const bool always = dynamic_cast<const vondi::ValidationError*>(&e) != nullptr ||
                            dynamic_cast<const vondi::AuthorizationError*>(&e) != nullptr;
        // Without a code the text is empty and matches nothing below, so the error's type alone
        // decides.
        const std::string code = e.code().value_or("");
        const bool byCode = code == "HTTP_400" || code == "HTTP_403" || code == "HTTP_404" || code == "HTTP_422" ||
                            code == "HTTP_423";
        if (!always && !byCode) return std::nullopt;
        const std::string cause = e.causeText();
        // The gateway's own 404 page: the backend was not reached, so try again.
        if (code == "HTTP_404" && cause.find(vondi::kGatewayNotFoundText) != std::string::npos) return std::nullopt;
        CaptureRefusal refusal{e.message(), std::nullopt};
        const vondi::Json body = vondi::parseErrorBody(cause);
        if (body.is_object() && body.contains("reason") && body.at("reason").is_string()) {
            refusal.reason = body.at("reason").get<std::string>();
        }
        return refusal;
    } catch (...) {
        return std::nullopt;
    }
}

bool captureAttemptDue(std::int64_t attempts, std::int64_t lastAttemptEpoch) {
    if (attempts <= 0 || lastAttemptEpoch <= 0) return true;
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    if (lastAttemptEpoch > now) return true;
    // The wait doubles from 30 s and stops growing at the fifth attempt: 30, 60, 120, 240, then
    // 480 s.
    const std::int64_t n = std::min<std::int64_t>(attempts, 5);
    const std::int64_t wait = 30LL << (n - 1);
    return now - lastAttemptEpoch >= wait;
}

}  // namespace quillory
