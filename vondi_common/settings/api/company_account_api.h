#pragma once

// The company resource as the settings and the product read it: the
// signed-in user's companies and a company's members, both as user roles.

#include "engine/async/future.h"
#include "vondi_common/models/user_role.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
struct HttpResponse;

class CompanyAccountApi {
public:
    explicit CompanyAccountApi(std::shared_ptr<HttpClientWrapper> http);

    engine::Future<std::vector<UserRolePtr>> listCurrentUserCompanies() const;
    engine::Future<std::vector<UserRolePtr>> listCompanyMembers(std::string companyId) const;

    // The objects under "userRoles": none when the body is empty or the key
    // is missing; elements that are not objects are skipped. A reply that is
    // not an object, or a "userRoles" that is not a list, is a TypeError.
    static std::vector<UserRolePtr> decodeUserRoles(const HttpResponse& reply);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
