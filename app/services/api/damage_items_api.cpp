#include "app/services/api/damage_items_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/damage_item.h"

namespace quillory {

DamageItemsApi::DamageItemsApi(std::shared_ptr<vondi::HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<vondi::DamageItemPtr> DamageItemsApi::decodeList(const vondi::HttpResponse& reply) {
    return replyEnvelope(reply, "damageItems", ListStyle::lenient, vondi::DamageItem::fromJson);
}

engine::Future<std::vector<vondi::DamageItemPtr>> DamageItemsApi::listAssessmentDamageItems(
    std::string assessmentId, std::optional<std::string> imageId) {
    auto http = http_;
    vondi::QueryParameters query;
    if (imageId) query.emplace_back("imageId", *imageId);
    // No operation name: the HTTP layer labels it with the verb and path.
    auto reply = co_await http->get(vondi::apiUrl({"assessments", assessmentId, "damage-items"}, query));
    co_return decodeList(reply);
}

engine::Future<vondi::DamageItemPtr> DamageItemsApi::create(Json fields) {
    auto http = http_;
    auto reply = co_await http->post(vondi::apiUrl({"damage-items"}),
                                     {.body = std::move(fields), .operationName = "createDamageItem"});
    co_return vondi::DamageItem::fromJson(replyObject(reply));
}

engine::Future<vondi::DamageItemPtr> DamageItemsApi::update(std::string damageItemId, Json fields) {
    auto http = http_;
    auto reply = co_await http->patch(vondi::apiUrl({"damage-items", damageItemId}), std::move(fields),
                                      {.operationName = "updateDamageItem"});
    co_return vondi::DamageItem::fromJson(replyObject(reply));
}

engine::Future<void> DamageItemsApi::del(std::string damageItemId) {
    auto http = http_;
    co_await http->del(vondi::apiUrl({"damage-items", damageItemId}), {.operationName = "deleteDamageItem"});
}

}  // namespace quillory
