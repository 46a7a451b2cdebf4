/*
 * Decides for ApiRetry::withRetry whether an error is worth another attempt and how long the next
 * wait is.
 */
#include "vondi_common/api/retry.h"

namespace vondi {

bool RetryConfig::retryRejectedTokenOnly(const ApiError& error) {
    return dynamic_cast<const AuthenticationError*>(&error) && error.code() == "TOKEN_EXPIRED";
}

bool ApiRetry::defaultShouldRetry(const ApiError& error) {
    if (dynamic_cast<const NetworkError*>(&error)) return error.code() != "REQUEST_FAILED";
    if (dynamic_cast<const ServerError*>(&error)) return true;
    return RetryConfig::retryRejectedTokenOnly(error);
}

engine::Duration ApiRetry::nextDelay(engine::Duration current, const RetryConfig& config) {
    auto wholeMillis = std::chrono::duration_cast<std::chrono::milliseconds>(current).count();
    auto next = std::chrono::milliseconds(std::llround(static_cast<double>(wholeMillis) * config.backoffMultiplier));
    engine::Duration result = next;
    // With the default config the waits are 1, 2, 4, 8 and 16 s, then 30 s, as 32 s exceeds
    // maxDelay.
    return result > config.maxDelay ? config.maxDelay : result;
}

}  // namespace vondi
