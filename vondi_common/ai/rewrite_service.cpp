/*
 * Posts trimmed text to the backend's rewrite endpoint and gives back the trimmed result,
 * reporting progress before the request and after success. The HTTP client is read through the
 * reference the service was made with. Failures along the way are logged once and then rethrown
 * with their own type.
 */
#include "vondi_common/ai/rewrite_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace vondi {

engine::Future<RewriteService> RewriteService::withWidgetRef(engine::Ref ref) {
    return engine::makeReadyFuture(RewriteService(std::move(ref)));
}

RewriteService::RewriteService(engine::Ref ref) : ref_(std::move(ref)) {}

engine::Future<std::string> RewriteService::rewriteText(std::string text, Progress progress) {
    const std::string trimmed(trimWhitespace(text));
    // The caller's text goes back untrimmed here: three spaces in, three spaces out.
    if (trimmed.empty()) co_return text;
    // Copied now: nothing of this object is touched after the first wait.
    engine::Ref ref = ref_;
    std::exception_ptr failure;
    try {
        if (progress) progress("Rewriting text with AI...");
        // Read inside the try so that a failing reference is logged like a failed request.
        engine::Future<std::shared_ptr<HttpClientWrapper>> reading = ref.read(httpClientProvider.future());
        std::shared_ptr<HttpClientWrapper> client = co_await reading;
        PostOptions options;
        options.body = Json::object({{"text", trimmed}});
        options.operationName = "rewriteText";
        options.timeout = rewriteTimeout;
        HttpResponse reply = co_await client->post(apiUrl({"ai", "rewrite"}), std::move(options));
        Json body = reply.json();
        if (!body.is_object()) throw std::runtime_error("Unexpected rewrite response");
        // A missing rewrittenText and a blank one both become empty here and raise the error
        // below, so a request that succeeds gives text that is not blank.
        const std::string rewritten(trimWhitespace(optionalText(body, "rewrittenText").value_or("")));
        if (rewritten.empty()) throw std::runtime_error("Rewrite returned empty result");
        if (progress) progress("Rewrite completed");
        co_return rewritten;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("\u274c Text rewrite error: " + errorText(failure));
    std::rethrow_exception(failure);
}

}  // namespace vondi
