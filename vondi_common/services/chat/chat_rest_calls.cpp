#include "vondi_common/services/chat/chat_rest_calls.h"

namespace vondi::chat_rest {

RetryConfig retryConfigFor(Attempts attempts) {
    RetryConfig config;
    switch (attempts) {
        case Attempts::standard: break;
        case Attempts::token: config.shouldRetry = &RetryConfig::retryRejectedTokenOnly; break;
        case Attempts::once: config.maxAttempts = 1; break;
    }
    return config;
}

std::string elapsedMillisText(engine::Duration took) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
}

engine::Future<HttpResponse> send(std::shared_ptr<HttpClientWrapper> http, CallPlan plan) {
    const RetryConfig retry = retryConfigFor(plan.attempts);
    if (plan.method == "GET") {
        co_return co_await http->get(plan.url, {.operationName = plan.operationName,
                                                .retryConfig = retry,
                                                .timeout = plan.timeout});
    }
    if (plan.method == "POST") {
        PostOptions options;
        if (plan.body) options.body = *plan.body;
        options.operationName = plan.operationName;
        options.retryConfig = retry;
        options.timeout = plan.timeout;
        co_return co_await http->post(plan.url, std::move(options));
    }
    if (plan.method == "PATCH") {
        std::optional<HttpBody> body;
        if (plan.body) body = *plan.body;
        co_return co_await http->patch(plan.url, std::move(body),
                                       {.operationName = plan.operationName, .retryConfig = retry});
    }
    co_return co_await http->del(plan.url, {.operationName = plan.operationName, .retryConfig = retry});
}

}  // namespace vondi::chat_rest
