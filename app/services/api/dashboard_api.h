#pragma once

// The dashboard's analytics and damage-type distribution, and a company's
// members as the product reads them.

#include "engine/async/future.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

class DashboardApi {
public:
    explicit DashboardApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<vondi::Json> getAnalytics() const;
    // Damage type to share; a null share is 0.
    engine::Future<std::map<std::string, double>> getDamageTypeDistribution() const;

    static std::map<std::string, double> decodeDistribution(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class CompanyDataApi {
public:
    explicit CompanyDataApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<vondi::UserRolePtr>> listCompanyMembers(std::string companyId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
