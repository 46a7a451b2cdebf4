/*
 * Converts brand logo records to and from JSON and runs the user's list, create, crop and delete
 * requests. Each request is a coroutine that awaits the shared HTTP client and then the reply.
 * Replies carrying logos go through a list or single-logo reader, and both hand their objects to
 * the same record parser, which insists on an id.
 */
#include "vondi_common/models/brand_logo.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

BrandLogo BrandLogo::fromJson(const Json& json) {
    // Null is tested before the object check so that it raises ArgumentError with its own message.
    if (json.is_null()) throw ArgumentError("BrandLogo JSON cannot be null");
    requireObject(json, "BrandLogo");
    if (!presentMember(json, "id")) {
        throw ArgumentError("BrandLogo id cannot be null. Received JSON: " + redactedJsonText(json));
    }
    return BrandLogo(requiredText(json, "id"), optionalText(json, "name"), optionalText(json, "imageUrl"));
}

Json BrandLogo::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    // Absent optionals leave their key out instead of writing null.
    if (name) json["name"] = *name;
    if (imageUrl) json["imageUrl"] = *imageUrl;
    return json;
}

std::vector<BrandLogo> BrandLogo::readListReply(const HttpResponse& reply) {
    std::vector<BrandLogo> logos;
    const Json body = reply.json();
    if (body.is_null()) return logos;
    if (!body.is_array()) throwWrongType(body, "List<dynamic>", "brand logos");
    // Elements that are not objects are skipped, but an object without an id makes fromJson throw
    // and the whole list fails: [5, {"id": "a"}] gives one logo, while [{}] raises ArgumentError.
    for (const Json& element : body) {
        if (element.is_object()) logos.push_back(fromJson(element));
    }
    return logos;
}

BrandLogo BrandLogo::readLogoReply(const HttpResponse& reply) {
    const Json body = reply.json();
    requireObject(body, "brand logo");
    return fromJson(body);
}

engine::Future<std::vector<BrandLogo>> BrandLogo::list() {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    HttpResponse reply = co_await http->get(apiUrl({"user", "brand-logos"}), {.operationName = "listBrandLogos"});
    co_return readListReply(reply);
}

// The strings are taken by value because they are used after the first suspension, when a caller's
// own strings could already be gone.
engine::Future<BrandLogo> BrandLogo::create(std::string imageId, std::string name) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    Json body = Json::object();
    body["name"] = std::move(name);
    body["imageId"] = std::move(imageId);
    HttpResponse reply = co_await http->post(apiUrl({"user", "brand-logos"}),
                                             {.body = std::move(body), .operationName = "createBrandLogo"});
    co_return readLogoReply(reply);
}

engine::Future<BrandLogo> BrandLogo::crop(BrandLogoCropRect rect, std::string logoId) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    Json body = Json::object();
    body["x"] = rect.left;
    body["y"] = rect.top;
    // The rect holds edges but the request carries an origin and a size: left 10 and right 110 are
    // sent as x 10 and width 100.
    body["width"] = rect.right - rect.left;
    body["height"] = rect.bottom - rect.top;
    HttpResponse reply = co_await http->post(apiUrl({"user", "brand-logos", logoId, "crop"}),
                                             {.body = std::move(body), .operationName = "cropBrandLogo"});
    co_return readLogoReply(reply);
}

engine::Future<void> BrandLogo::del(std::string logoId) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    // The reply is awaited but its body is not read, so completion carries no value.
    co_await http->del(apiUrl({"user", "brand-logos", logoId}), {.operationName = "deleteBrandLogo"});
}

}  // namespace vondi
