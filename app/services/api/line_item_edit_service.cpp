#include "app/services/api/line_item_edit_service.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/unanswered_line_item_edits.h"
#include "engine/async/clock.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/log_utils.h"

#include <exception>
#include <optional>

namespace quillory {

LineItemEditService::LineItemEditService(std::shared_ptr<vondi::HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<Json> LineItemEditService::decodeBatchEdit(const vondi::HttpResponse& reply) {
    Json value = replyJson(reply);
    if (!value.is_object()) return {};
    Json* items = value.findMember("items");
    if (!items || items->is_null()) return {};
    if (!items->is_array()) vondi::throwWrongType(*items, "List<dynamic>?", "items");
    return std::move(items->get_ref<Json::array_t&>());
}

engine::Future<std::vector<Json>> LineItemEditService::batchEditLineItems(std::vector<Json> items) {
    auto http = http_;
    const auto started = engine::Clock::current().monotonicNow();
    std::string url;
    std::exception_ptr failure;
    // Kept on disk until the reply or its failure is in, so a kill in between is noticed at the next start.
    auto record = currentUnansweredLineItemEdits();
    const std::uint64_t entry = record ? record->add(items) : 0;
    try {
        url = vondi::apiUrl({"line-items", "batch-edit"});
        Json body = Json::object();
        body["items"] =
            Json(Json::array_t(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())));
        auto reply = co_await http->put(url, {.body = body.dump(), .operationName = "batchEditLineItems"});
        const auto took = engine::Clock::current().monotonicNow() - started;
        vondi::LogUtils::logApiCall(url, "PUT", took, reply.statusCode >= 200 && reply.statusCode < 300,
                                    reply.statusCode);
        std::vector<Json> returned = decodeBatchEdit(reply);
        if (record) record->clear(entry);
        co_return returned;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure goes to the caller, which shows it: the user knows this edit did not go.
    if (record) record->clear(entry);
    const auto took = engine::Clock::current().monotonicNow() - started;
    vondi::CentralizedErrorHandler::instance().handleApiError(url, failure, {.duration = took});
    std::rethrow_exception(failure);
}

}  // namespace quillory
