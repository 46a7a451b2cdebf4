#pragma once

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "vondi_common/api/api_error.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace vondi {

// How often and how patiently an operation is repeated.
struct RetryConfig {
    int maxAttempts = 3;  // the first attempt included
    engine::Duration initialDelay = std::chrono::seconds(1);
    double backoffMultiplier = 2.0;
    engine::Duration maxDelay = std::chrono::seconds(30);
    // None: ApiRetry::defaultShouldRetry.
    std::function<bool(const ApiError&)> shouldRetry{};

    // True only for a rejected token (AuthenticationError "TOKEN_EXPIRED"):
    // what POST, PATCH and multipart repeat, since they may not be idempotent.
    static bool retryRejectedTokenOnly(const ApiError& error);
};

class ApiRetry {
public:
    // Connection failures (not "REQUEST_FAILED"), time-outs, server errors and
    // rejected tokens.
    static bool defaultShouldRetry(const ApiError& error);

    // The wait after `current`: whole milliseconds times the multiplier,
    // rounded, at most maxDelay.
    static engine::Duration nextDelay(engine::Duration current, const RetryConfig& config);

    using RetryCallback = std::function<engine::Future<void>(const ApiError& error, int failedAttempts)>;

    // Runs operation until it succeeds, the predicate declines or the attempts
    // run out. Every failure leaving here is an ApiError of its own class; a
    // failure of onRetry ends the run with that failure as it is.
    template <typename T>
    static engine::Future<T> withRetry(std::function<engine::Future<T>()> operation, RetryConfig config = {},
                                       RetryCallback onRetry = nullptr);
};

template <typename T>
engine::Future<T> ApiRetry::withRetry(std::function<engine::Future<T>()> operation, RetryConfig config,
                                      RetryCallback onRetry) {
    int failures = 0;
    engine::Duration wait = config.initialDelay;
    while (failures < config.maxAttempts) {
        std::shared_ptr<ApiError> error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                co_return;
            } else {
                co_return co_await operation();
            }
        } catch (...) {
            error = ApiErrorHandler::handleException(std::current_exception());
        }
        bool retry = config.shouldRetry ? config.shouldRetry(*error) : defaultShouldRetry(*error);
        if (!retry) error->raise();
        ++failures;
        if (failures >= config.maxAttempts) error->raise();
        if (onRetry) co_await onRetry(*error, failures);
        co_await engine::delay(wait);
        wait = nextDelay(wait, config);
    }
    throw ApiError("Max retry attempts exceeded");
}

}  // namespace vondi
