#include "app/services/api/properties_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user_role.h"

namespace quillory {

using vondi::HttpClientWrapper;

PropertiesApi::PropertiesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<vondi::UserRolePtr>> PropertiesApi::listCurrentUserPropertyRoles() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listCurrentUserProperties"});
    co_return replyEnvelope(reply, "userRoles", ListStyle::lenient, vondi::UserRole::fromJson);
}

engine::Future<std::vector<vondi::UserRolePtr>> PropertiesApi::listTeamPropertyRoles() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url =
        vondi::apiUrl({"properties", "team"}, {{"first", std::to_string(teamPageSize)}, {"offset", "0"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listTeamProperties"});
    co_return replyEnvelope(reply, "userRoles", ListStyle::lenient, vondi::UserRole::fromJson);
}

engine::Future<vondi::PropertyPtr> PropertiesApi::get(std::string propertyId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId});
    HttpResponse reply = co_await http->get(url, {.operationName = "getProperty"});
    co_return vondi::Property::fromJson(replyObject(reply));
}

engine::Future<vondi::UserRolePtr> PropertiesApi::create(Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties"});
    HttpResponse reply = co_await http->post(url, {.body = std::move(fields), .operationName = "createProperty"});
    co_return vondi::UserRole::fromJson(replyObject(reply));
}

engine::Future<vondi::PropertyPtr> PropertiesApi::update(std::string propertyId, Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId});
    HttpResponse reply = co_await http->patch(url, std::move(fields), {.operationName = "updateProperty"});
    co_return vondi::Property::fromJson(replyObject(reply));
}

engine::Future<double> PropertiesApi::getCost(std::string propertyId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId, "cost"});
    HttpResponse reply = co_await http->get(url, {.operationName = "getPropertyCost"});
    co_return vondi::numberOrZero(replyObject(reply), "cost");
}

engine::Future<void> PropertiesApi::addDocument(std::string propertyId, std::string documentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId, "documents"});
    Json body = {{"document", Json{{"id", std::move(documentId)}}}};
    co_await http->post(url, {.body = std::move(body), .operationName = "addPropertyDocument"});
}

engine::Future<void> PropertiesApi::deleteDocument(std::string propertyId, std::string documentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId, "documents", documentId});
    co_await http->del(url, {.operationName = "deletePropertyDocument"});
}

engine::Future<void> PropertiesApi::deleteImage(std::string propertyId, std::string imageId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"properties", propertyId, "images", imageId});
    co_await http->del(url, {.operationName = "deletePropertyImage"});
}

}  // namespace quillory
