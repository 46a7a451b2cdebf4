#include "app/services/providers/custom_prompts_provider.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <stdexcept>

namespace quillory {

namespace {

engine::Future<std::vector<CustomPrompt>> fetchCustomPrompts(
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client) {
    vondi::logInfo("customPromptsProvider: fetching custom prompts");
    std::exception_ptr failure;
    try {
        auto http = co_await client;
        vondi::HttpResponse reply =
            co_await http->get(vondi::apiUrl({"custom-prompts"}), {.operationName = "listCustomPrompts"});
        if (reply.statusCode != 200) {
            throw std::runtime_error("Failed to fetch custom prompts: " + std::to_string(reply.statusCode) + " " +
                                     reply.body);
        }
        std::vector<CustomPrompt> prompts;
        const vondi::Json body = reply.json();
        vondi::requireObject(body);
        if (const vondi::Json* list = body.findMember("customPrompts"); list && !list->is_null()) {
            if (!list->is_array()) throw vondi::TypeError("customPrompts is not a list");
            for (const vondi::Json& one : *list) prompts.push_back(CustomPrompt::fromJson(one));
        }
        vondi::logInfo("customPromptsProvider: fetched " + std::to_string(prompts.size()) + " custom prompts");
        co_return prompts;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("customPromptsProvider: error fetching custom prompts: " + vondi::errorText(failure));
    std::rethrow_exception(failure);
}

}  // namespace

const engine::FutureProvider<std::vector<CustomPrompt>> customPromptsProvider =
    engine::futureProvider(
        "customPromptsProvider",
        [](engine::Ref& ref) -> engine::Future<std::vector<CustomPrompt>> { return fetchCustomPrompts(ref.watch(vondi::httpClientProvider.future())); })
        .userScoped();

}  // namespace quillory
