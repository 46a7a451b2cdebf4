/*
 * Sends integration requests through the shared HTTP client and turns replies into JSON objects.
 * Both kinds of call pass through the same method dispatch; the instrumented one wraps it in
 * timing, logging and a strict status check, then hands the reply to a reader callback. The
 * coroutines take their arguments by value, so these stay valid while a request is pending.
 */
#include "vondi_common/services/integrations_call.h"

#include "engine/async/clock.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/json_read.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vondi {

// Truncates rather than rounds: 1,999 microseconds gives "1".
std::string millisText(engine::Duration took) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
}

engine::Duration integrationCallNow() { return engine::Clock::current().monotonicNow(); }

Json integrationReplyObject(const HttpResponse& reply) {
    // Tested before parsing, so an empty body gets this message instead of a JSON parse error.
    if (reply.body.empty()) throw TypeError("The integrations reply is empty, not a JSON object");
    Json json = reply.json();
    requireObject(json, "IntegrationsReply");
    return json;
}

engine::Future<HttpResponse> sendIntegrationRequest(std::shared_ptr<HttpClientWrapper> http, std::string method,
                                                    std::string url, std::string operationName,
                                                    std::optional<Json> body) {
    // GET and DELETE take no body here; one passed in is dropped.
    if (method == "GET") co_return co_await http->get(std::move(url), {.operationName = std::move(operationName)});
    std::optional<HttpBody> sent;
    if (body) sent = std::move(*body);
    if (method == "POST") {
        co_return co_await http->post(std::move(url), {.body = std::move(sent), .operationName = std::move(operationName)});
    }
    if (method == "PUT") {
        co_return co_await http->put(std::move(url), {.body = std::move(sent), .operationName = std::move(operationName)});
    }
    // Whatever is not exactly "GET", "POST" or "PUT" ends up here, lower-case names included, so
    // callers must spell the method as listed.
    co_return co_await http->del(std::move(url), {.operationName = std::move(operationName)});
}

engine::Future<void> instrumentedIntegrationCall(std::shared_ptr<HttpClientWrapper> http, IntegrationCall call,
                                                 IntegrationReplyReader read) {
    const engine::Duration started = integrationCallNow();
    Json before = call.beforeProperties;
    before["endpoint"] = call.url;
    logInfo(call.beforeMessage, before);
    std::exception_ptr failure;
    try {
        HttpResponse reply = co_await sendIntegrationRequest(http, call.method, call.url, call.operationName, call.body);
        // Taken before the reply is read, so the logged duration leaves out parsing and the
        // reader's work.
        const engine::Duration took = integrationCallNow() - started;
        // Exact match, not a range: a 204 is refused when the operation expects 200.
        const bool success = reply.statusCode == call.successStatus;
        LogUtils::logApiCall(call.url, call.method, took, success, reply.statusCode);
        if (success) {
            Json after = call.afterProperties;
            // Without a reader the body is not parsed at all, even when readReply is true.
            if (read) read(call.readReply ? integrationReplyObject(reply) : Json(), after);
            // Set after the reader has run, so a "duration" the reader added is overwritten.
            after["duration"] = millisText(took);
            logInfo(call.afterMessage, after);
            co_return;
        }
        // Another 2xx: the client let it through, but the operation does not accept it.
        auto refused =
            std::make_exception_ptr(IntegrationsServiceException(call.failurePrefix + reply.body, reply.statusCode));
        CentralizedErrorHandler::instance().handleApiError(
            call.url, refused, {.statusCode = reply.statusCode, .responseBody = reply.body, .duration = took});
        std::rethrow_exception(refused);
    } catch (...) {
        failure = std::current_exception();
    }
    CentralizedErrorHandler::instance().handleApiError(call.url, failure, {.duration = integrationCallNow() - started});
    std::rethrow_exception(failure);
}

engine::Future<Json> bareIntegrationCall(std::shared_ptr<HttpClientWrapper> http, std::string method,
                                         std::string url, std::string operationName, std::optional<Json> body) {
    // The status is not examined here: whichever reply the client returns is read as a JSON
    // object.
    HttpResponse reply =
        co_await sendIntegrationRequest(std::move(http), std::move(method), std::move(url), std::move(operationName),
                                        std::move(body));
    co_return integrationReplyObject(reply);
}

}  // namespace vondi
