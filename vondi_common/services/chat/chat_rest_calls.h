#pragma once

// The common course of the agent REST calls, shared by the client's source
// files: send with the call's label, time-out and attempts; log the call;
// refuse a status outside 2xx; decode; report a failure and throw it on.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/worker.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/off_loop_decode.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi::chat_rest {

enum class Attempts {
    standard,  // three, retrying what the HTTP client's default rule retries
    token,     // three, retrying only a rejected token
    once,
};

RetryConfig retryConfigFor(Attempts attempts);

struct CallPlan {
    std::string method = "GET";
    std::string url{};
    std::string operationName{};
    Attempts attempts = Attempts::standard;
    engine::Duration timeout = std::chrono::seconds(30);
    std::optional<Json> body{};
    std::string failurePrefix{};
    bool logCall = true;
    bool reportDuration = true;
    // False: the reply body is not read at all.
    bool decodeBody = true;
    // An empty body decodes as an empty object (a "null" body stays null).
    bool emptyBodyIsObject = false;
    // A big reply is parsed and decoded on a worker (a long transcript's state takes
    // milliseconds to read); the decode must then touch no application state.
    bool decodeOffLoop = false;
    // Runs before the failure is reported (an operation's own error line).
    std::function<void(std::exception_ptr, engine::Duration)> beforeReport{};
};

// Whole milliseconds as text, as the log properties carry durations.
std::string elapsedMillisText(engine::Duration took);

engine::Future<HttpResponse> send(std::shared_ptr<HttpClientWrapper> http, CallPlan plan);

inline bool isSuccess(int status) { return status >= 200 && status <= 299; }

template <typename T>
engine::Future<T> perform(std::shared_ptr<HttpClientWrapper> http, CallPlan plan,
                          std::function<T(const Json&, engine::Duration)> decode) {
    const engine::Duration started = engine::Clock::current().monotonicNow();
    std::exception_ptr failure;
    try {
        HttpResponse reply = co_await send(http, plan);
        const engine::Duration took = engine::Clock::current().monotonicNow() - started;
        if (plan.logCall) LogUtils::logApiCall(plan.url, plan.method, took, isSuccess(reply.statusCode), reply.statusCode);
        if (!isSuccess(reply.statusCode)) throw ApiException(plan.failurePrefix + reply.body, reply.statusCode);
        if (!plan.decodeBody) co_return decode(Json(), took);
        if (plan.decodeOffLoop && reply.body.size() >= kReplyDecodedOffLoopFrom) {
            co_return co_await engine::runOnWorker([reply = std::move(reply), decode, took] { return decode(reply.json(), took); });
        }
        co_return decode(plan.emptyBodyIsObject && reply.body.empty() ? Json::object() : reply.json(), took);
    } catch (...) {
        failure = std::current_exception();
    }
    const engine::Duration took = engine::Clock::current().monotonicNow() - started;
    if (plan.beforeReport) plan.beforeReport(failure, took);
    ApiErrorDetails details;
    if (plan.reportDuration) details.duration = took;
    CentralizedErrorHandler::instance().handleApiError(plan.url, failure, std::move(details));
    std::rethrow_exception(failure);
}

// The sync calls' course: no call log, no report. `translate` may turn an
// ApiError of the HTTP layer into the call's own failure (null keeps it).
// An empty body reads as an empty object; any other must be one.
template <typename T>
engine::Future<T> performQuietly(std::shared_ptr<HttpClientWrapper> http, CallPlan plan,
                                 std::function<T(const Json&)> decode,
                                 std::function<std::exception_ptr(const ApiError&)> translate = nullptr) {
    std::optional<HttpResponse> reply;
    std::exception_ptr translated;
    try {
        reply = co_await send(http, plan);
    } catch (const ApiError& error) {
        if (translate) translated = translate(error);
        if (!translated) throw;
    }
    if (translated) std::rethrow_exception(translated);
    if (!isSuccess(reply->statusCode)) throw ApiException(plan.failurePrefix + reply->body, reply->statusCode);
    co_return decode(reply->body.empty() ? Json::object() : reply->json());
}

}  // namespace vondi::chat_rest
