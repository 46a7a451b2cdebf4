#include "vondi_common/pricing/price_lists_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

constexpr const char* kPriceListsSegment = "price-lists";

// The reply as a JSON object; empty, null or another kind is a TypeError.
Json priceListsReplyObject(const HttpResponse& reply) {
    Json body = reply.json();
    requireObject(body, "reply");
    return body;
}

}  // namespace

PriceListsApi::PriceListsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<PriceList> PriceListsApi::readListReply(const HttpResponse& reply) {
    const Json body = priceListsReplyObject(reply);
    return readObjectListSkipping(body, "priceLists", PriceList::fromJson);
}

PriceList PriceListsApi::readListObjectReply(const HttpResponse& reply) {
    const Json body = priceListsReplyObject(reply);
    const Json* list = presentMember(body, "priceList");
    if (!list) throw TypeError("Price list reply has no \"priceList\" object");
    requireObject(*list, "priceList");
    return PriceList::fromJson(*list);
}

engine::Future<std::vector<PriceList>> PriceListsApi::list(PriceListFilters filters) {
    auto http = http_;
    HttpResponse reply =
        co_await http->get(apiUrl({kPriceListsSegment}, filters.toQueryParams()), {.operationName = "listPriceLists"});
    co_return readListReply(reply);
}

engine::Future<PriceList> PriceListsApi::get(std::string id) {
    auto http = http_;
    HttpResponse reply = co_await http->get(apiUrl({kPriceListsSegment, id}), {.operationName = "getPriceList"});
    co_return readListObjectReply(reply);
}

engine::Future<PriceList> PriceListsApi::create(Json body) {
    auto http = http_;
    HttpResponse reply = co_await http->post(apiUrl({kPriceListsSegment}),
                                             {.body = std::move(body), .operationName = "createPriceList"});
    co_return readListObjectReply(reply);
}

engine::Future<PriceList> PriceListsApi::update(std::string id, Json body) {
    auto http = http_;
    HttpResponse reply = co_await http->patch(apiUrl({kPriceListsSegment, id}), std::move(body),
                                              {.operationName = "updatePriceList"});
    co_return readListObjectReply(reply);
}

engine::Future<void> PriceListsApi::del(std::string id) {
    auto http = http_;
    co_await http->del(apiUrl({kPriceListsSegment, id}), {.operationName = "deletePriceList"});
}

}  // namespace vondi
