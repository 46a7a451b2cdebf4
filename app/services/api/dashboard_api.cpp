#include "app/services/api/dashboard_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/settings/api/company_account_api.h"

namespace quillory {

using vondi::HttpClientWrapper;

DashboardApi::DashboardApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<Json> DashboardApi::getAnalytics() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply =
        co_await http->get(vondi::apiUrl({"dashboard", "analytics"}), {.operationName = "dashboardAnalytics"});
    co_return replyObject(reply);
}

std::map<std::string, double> DashboardApi::decodeDistribution(const HttpResponse& reply) {
    const Json object = replyObject(reply);
    std::map<std::string, double> shares;
    const Json* distribution = vondi::presentMember(object, "distribution");
    if (!distribution) return shares;
    if (!distribution->is_object()) vondi::throwWrongType(*distribution, "Map<String, dynamic>?", "distribution");
    for (const auto& [name, value] : distribution->items()) shares[name] = vondi::numberOrZero(*distribution, name);
    return shares;
}

engine::Future<std::map<std::string, double>> DashboardApi::getDamageTypeDistribution() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"dashboard", "damage-type-distribution"}),
                                            {.operationName = "dashboardDamageTypeDistribution"});
    co_return decodeDistribution(reply);
}

CompanyDataApi::CompanyDataApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<vondi::UserRolePtr>> CompanyDataApi::listCompanyMembers(std::string companyId) const {
    return vondi::CompanyAccountApi(http_).listCompanyMembers(std::move(companyId));
}

}  // namespace quillory
