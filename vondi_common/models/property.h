#pragma once

#include "engine/async/future.h"
#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class PropertyType {
public:
    enum Value : std::uint8_t { residential, commercial, industrial };

    constexpr PropertyType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "RESIDENTIAL", "COMMERCIAL", "INDUSTRIAL"
    std::string_view wireText() const;
    std::string_view name() const;
    // "Residential", "Commercial", "Industrial": what the screens show.
    std::string_view displayText() const;
    Json toJson() const { return std::string(wireText()); }
    // "PropertyType.residential"
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give residential.
    static PropertyType fromString(const std::optional<std::string>& text);
    static const std::array<PropertyType, 3>& values();

private:
    Value v_;
};

// A building that users assess, insure or maintain, with who holds which
// role on it.
class Property : public BaseModel, public std::enable_shared_from_this<Property> {
public:
    std::optional<std::string> name;
    // One line of free text.
    std::optional<std::string> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> insurer;
    PropertyType propertyType = PropertyType::residential;
    std::optional<std::string> country;
    std::optional<std::string> policyNumber;
    std::optional<std::string> policyType;
    std::optional<std::int64_t> yearBuilt;
    // Metres.
    std::optional<double> roomHeight;
    std::optional<std::string> propertyOwner;
    std::optional<std::string> description;
    std::optional<double> squareMeter;
    std::optional<std::int64_t> bedrooms;
    std::optional<std::int64_t> bathrooms;
    std::optional<std::string> constructionType;
    std::optional<std::string> roofType;
    PolicyPtr policy;
    std::vector<S3Object> images;
    std::vector<S3Object> documents;
    std::vector<AssessmentPtr> assessments;
    std::vector<EventPtr> events;
    // Changed in place by the role operations.
    std::vector<UserRolePtr> userRoles;

    using BaseModel::BaseModel;

    // "id" must be text. Number fields also take text: text that is not a
    // number gives none (2.4 for roomHeight). Wrong JSON types raise
    // TypeError, a malformed time FormatException.
    static PropertyPtr fromJson(const Json& json);
    // roomHeight is always written (null when none), empty lists never.
    Json toJson() const override;
    AnyMap toMap() const override;

    // The users of the owner and admin roles, in order; null where such a
    // role carries no user.
    std::vector<UserPtr> adminUsers() const;
    bool isAdmin(const User& user) const;

    // The role operations go straight to the backend with the signed-in
    // user's access token, one attempt each; an unexpected status fails with
    // "Failed to … : HTTP <status>: <body>" and leaves userRoles as it was.

    // POST properties/<id>/user-roles; the new role is appended. Does
    // nothing when the user already holds a role here.
    engine::Future<void> addUser(UserPtr user, Role role);
    // DELETE property-user-roles/<role id> for each of the user's roles, in
    // order, stopping at the first failure; the roles are dropped locally
    // only when every delete succeeded.
    engine::Future<void> deleteUser(UserPtr user);
    // PATCH property-user-roles/<role id>/role; sets userRole->role on success.
    engine::Future<void> updatePropertyUserRole(UserRolePtr userRole, Role role);
};

}  // namespace vondi
