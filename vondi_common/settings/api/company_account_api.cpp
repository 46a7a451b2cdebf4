#include "vondi_common/settings/api/company_account_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

namespace vondi {

CompanyAccountApi::CompanyAccountApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<UserRolePtr>> CompanyAccountApi::listCurrentUserCompanies() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(apiUrl({"companies"}), {.operationName = "listCurrentUserCompanies"});
    co_return decodeUserRoles(reply);
}

engine::Future<std::vector<UserRolePtr>> CompanyAccountApi::listCompanyMembers(std::string companyId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = apiUrl({"companies", companyId, "members"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listCompanyMembers"});
    co_return decodeUserRoles(reply);
}

std::vector<UserRolePtr> CompanyAccountApi::decodeUserRoles(const HttpResponse& reply) {
    const Json body = reply.json();
    if (body.is_null()) return {};
    requireObject(body);
    return readObjectListSkipping(body, "userRoles", UserRole::fromJson);
}

}  // namespace vondi
