#include "app/services/api/line_items_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/line_item.h"

namespace quillory {

LineItemsApi::LineItemsApi(std::shared_ptr<vondi::HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<vondi::LineItemPtr> LineItemsApi::get(std::string lineItemId) {
    auto http = http_;
    auto reply = co_await http->get(vondi::apiUrl({"line-items", lineItemId}), {.operationName = "getLineItem"});
    co_return vondi::LineItem::fromJson(replyObject(reply));
}

engine::Future<vondi::LineItemPtr> LineItemsApi::create(Json fields) {
    auto http = http_;
    auto reply = co_await http->post(vondi::apiUrl({"line-items"}),
                                     {.body = std::move(fields), .operationName = "createLineItem"});
    co_return vondi::LineItem::fromJson(replyObject(reply));
}

engine::Future<void> LineItemsApi::del(std::string lineItemId) {
    auto http = http_;
    co_await http->del(vondi::apiUrl({"line-items", lineItemId}), {.operationName = "deleteLineItem"});
}

std::vector<vondi::LineItemPtr> LineItemsApi::decodeBatchCreate(const vondi::HttpResponse& reply) {
    Json object = replyObject(reply);
    const Json* items = object.findMember("items");
    if (!items || !items->is_array()) vondi::throwWrongType(items ? *items : Json(), "List<dynamic>", "items");
    return memberList(object, "items", ListStyle::strict, vondi::LineItem::fromJson);
}

engine::Future<std::vector<vondi::LineItemPtr>> LineItemsApi::batchCreate(std::vector<Json> items) {
    auto http = http_;
    Json body = Json::object();
    body["items"] = Json(Json::array_t(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())));
    auto reply = co_await http->post(vondi::apiUrl({"line-items", "batch-create"}),
                                     {.body = std::move(body), .operationName = "batchCreateLineItems"});
    co_return decodeBatchCreate(reply);
}

engine::Future<vondi::LineItemPtr> LineItemsApi::undoLastChangeLink(std::string assessmentId, std::string lineItemId) {
    auto http = http_;
    auto url = vondi::apiUrl({"assessments", assessmentId, "line-items", lineItemId, "last-change", "undo"});
    auto reply = co_await http->post(url, {.operationName = "undoLineItemLastChangeLink"});
    co_return vondi::LineItem::fromJson(replyObject(reply));
}

engine::Future<vondi::LineItemPtr> LineItemsApi::markLastChangeSeen(std::string assessmentId, std::string lineItemId) {
    auto http = http_;
    auto url = vondi::apiUrl({"assessments", assessmentId, "line-items", lineItemId, "last-change", "seen"});
    auto reply = co_await http->post(url, {.operationName = "markLineItemLastChangeSeen"});
    co_return vondi::LineItem::fromJson(replyObject(reply));
}

}  // namespace quillory
