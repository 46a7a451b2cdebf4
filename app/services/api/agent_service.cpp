/*
 * Posts an assessment run to the agent endpoint and turns the reply into a dispatch record. The
 * delivery choice becomes an optional "trigger" in the body, and a file-index trigger refused
 * because indexing is already over leads to a second post without it. Both posts and the parsing
 * of the reply sit in one outer try, so a failure in either reaches the error handler once and is
 * then rethrown. The provider at the end builds the service once the shared HTTP client is ready.
 */
#include "app/services/api/agent_service.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/logging/log_utils.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/request_id.h"

#include <chrono>

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

// Empty text counts as not given, so an empty option is left out of the request just like a
// missing one.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

// The service reports a file-index wait that is already over as a 409.
bool indexWaitAlreadyOver(const std::optional<Json>& trigger, std::exception_ptr failure) {
    // Only a file-index trigger can be refused this way; a 409 for a delayed or immediate run
    // stays a failure.
    if (!trigger || trigger->value("type", "") != "assessment_file_index_finished") return false;
    try {
        // Rethrowing is the way to look inside an exception_ptr. Nothing escapes from here: an
        // exception of another type gives false.
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        // Both the code and the wording must match, since a 409 may also refuse the run for
        // another reason.
        return error.code() == "HTTP_409" && error.message().find("already finished") != std::string::npos;
    } catch (...) {
        return false;
    }
}

}  // namespace

AssessmentRunDispatch AssessmentRunDispatch::fromJson(const Json& json) {
    vondi::requireObject(json);
    return {vondi::requiredText(json, "session_id"), vondi::optionalText(json, "trigger_id")};
}

// The file-index choice needs only its type, while a delay also carries its own JSON. No delivery,
// or one of another kind, gives no trigger, which means run now.
std::optional<Json> AgentService::runTriggerBody(const std::optional<vondi::ChatDeliverySelection>& delivery) {
    if (!delivery) return std::nullopt;
    if (std::holds_alternative<vondi::ChatDeliveryFileIndex>(*delivery)) {
        return Json::object({{"type", "assessment_file_index_finished"}});
    }
    if (const auto* delay = std::get_if<vondi::ChatDeliveryDelay>(&*delivery)) {
        return Json::object({{"type", "delay"}, {"delay", delay->delay.toJson()}});
    }
    return std::nullopt;
}

AgentService::AgentService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<AssessmentRunDispatch> AgentService::runAssessmentInChat(std::string assessmentId,
                                                                        std::optional<std::string> kind,
                                                                        AssessmentRunOptions options) const {
    // The coroutine keeps its own reference to the client, so the posts don't depend on the
    // service object outliving the suspension.
    auto http = http_;
    const auto started = engine::Clock::current().monotonicNow();
    const std::string url = vondi::apiUrl({"assessment", assessmentId, "run"});
    // Drawn once, before the first post, so that a resend carries the same id.
    const std::string requestId = given(options.requestId) ? *options.requestId : vondi::newChatRequestId();
    const std::optional<Json> trigger = runTriggerBody(options.delivery);

    Json properties = Json::object({{"assessmentId", assessmentId}});
    if (given(options.category)) properties["category"] = *options.category;
    // Only the presence of a custom prompt is logged, not its text.
    if (given(options.customPrompt)) properties["hasCustomPrompt"] = "true";
    if (given(kind)) properties["kind"] = *kind;
    if (given(options.fileId)) properties["fileId"] = *options.fileId;
    if (trigger) properties["triggerType"] = (*trigger)["type"];
    vondi::logInfo("Starting assessment run in chat", properties);

    Json body = Json::object();
    if (given(options.category)) body["category"] = *options.category;
    if (given(options.customPrompt)) body["customPrompt"] = *options.customPrompt;
    if (given(kind)) body["kind"] = *kind;
    if (given(options.fileId)) body["fileId"] = *options.fileId;
    body["request_id"] = requestId;

    // Measures from the start of the call, so after a resend the duration covers both posts.
    auto elapsed = [started] { return engine::Clock::current().monotonicNow() - started; };
    // A handler can't contain co_await, so the inner catch only decides whether to go on and the
    // second post follows it. The outer catch stores its exception here for the code after the
    // try.
    std::exception_ptr failure;
    try {
        std::optional<HttpResponse> reply;
        try {
            // The trigger goes into a copy; body stays without one and can be resent unchanged.
            Json first = body;
            if (trigger) first["trigger"] = *trigger;
            reply = co_await http->post(url, {.body = std::move(first), .operationName = "runAssessmentInChat"});
        } catch (...) {
            // Any other failure leaves for the outer catch. Falling through leaves reply empty,
            // which is the sign to post again.
            if (!indexWaitAlreadyOver(trigger, std::current_exception())) throw;
        }
        if (!reply) {
            vondi::logInfo("Assessment run: file indexing already finished, starting now",
                           Json::object({{"assessmentId", assessmentId}}));
            // A failure of this second post isn't retried; it goes straight to the outer catch.
            reply = co_await http->post(url, {.body = body, .operationName = "runAssessmentInChat"});
        }
        vondi::LogUtils::logApiCall(url, "POST", elapsed(), reply->statusCode >= 200 && reply->statusCode < 300,
                                    reply->statusCode);
        // A reply that isn't an object or lacks "session_id" throws here, and so is reported like
        // a failed post.
        AssessmentRunDispatch dispatch = AssessmentRunDispatch::fromJson(replyObject(*reply));
        // The cast drops the fraction: 1999.9 ms is logged as 1999.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count();
        Json done = Json::object({{"assessmentId", assessmentId},
                                  {"sessionId", dispatch.sessionId},
                                  {"scheduled", dispatch.isScheduled() ? "true" : "false"}});
        if (dispatch.triggerId) done["triggerId"] = *dispatch.triggerId;
        done["duration"] = std::to_string(ms);
        vondi::logInfo("Assessment run in chat dispatched", done);
        vondi::LogUtils::logPerformanceMetric("run_assessment_in_chat_duration", static_cast<double>(ms),
                                              Json::object({{"assessmentId", assessmentId}}));
        co_return dispatch;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only with failure set, since success returns inside the try.
    vondi::CentralizedErrorHandler::instance().handleApiError(url, failure, {.duration = elapsed()});
    std::rethrow_exception(failure);
}

namespace {

// Waits for the client before building the service; if the client's future fails, that failure
// becomes this one's.
engine::Future<std::shared_ptr<AgentService>> agentServiceOn(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    co_return std::make_shared<AgentService>(co_await client);
}

}  // namespace

// The watch happens before the coroutine is called, so the coroutine receives the future and never
// holds the Ref.
const engine::FutureProvider<std::shared_ptr<AgentService>> agentServiceProvider = engine::futureProvider(
    "agentServiceProvider", [](engine::Ref& ref) { return agentServiceOn(ref.watch(vondi::httpClientProvider.future())); });

}  // namespace quillory
