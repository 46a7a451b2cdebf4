#pragma once

// The properties on which the signed-in user or their team holds a role, and
// each property's record, cost, documents and images.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

class PropertiesApi {
public:
    // The team's roles come in one page of this many; there is no further paging.
    static constexpr int teamPageSize = 100;

    explicit PropertiesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // The roles, each carrying its property.
    engine::Future<std::vector<vondi::UserRolePtr>> listCurrentUserPropertyRoles() const;
    engine::Future<std::vector<vondi::UserRolePtr>> listTeamPropertyRoles() const;
    engine::Future<vondi::PropertyPtr> get(std::string propertyId) const;
    // The signed-in user's role on the new property, which carries the property.
    engine::Future<vondi::UserRolePtr> create(vondi::Json fields) const;
    engine::Future<vondi::PropertyPtr> update(std::string propertyId, vondi::Json fields) const;
    engine::Future<double> getCost(std::string propertyId) const;
    engine::Future<void> addDocument(std::string propertyId, std::string documentId) const;
    engine::Future<void> deleteDocument(std::string propertyId, std::string documentId) const;
    engine::Future<void> deleteImage(std::string propertyId, std::string imageId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
