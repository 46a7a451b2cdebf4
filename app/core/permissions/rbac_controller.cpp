#include "app/core/permissions/rbac_controller.h"

#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"

#include <map>

namespace quillory {
namespace {

using vondi::Permission;
using vondi::UserType;

// Grants by user type, for users without a counted role. Types not listed grant nothing.
const std::map<UserType, PermissionSet>& userTypePermissions() {
    using P = Permission;
    static const std::map<UserType, PermissionSet> table{
        {UserType::customer, {P::viewAssessments, P::viewProperties, P::viewReports, P::viewDamageItems}},
        {UserType::inspector,
         {P::viewAssessments, P::createAssessments, P::editAssessments, P::viewProperties, P::viewReports,
          P::createReports, P::editReports, P::viewDamageItems, P::createDamageItems, P::editDamageItems,
          P::viewAnalytics}},
        {UserType::contractor,
         {P::viewAssessments, P::viewProperties, P::viewReports, P::viewDamageItems, P::createDamageItems,
          P::editDamageItems}},
        {UserType::insurer,
         {P::viewAssessments, P::viewProperties, P::viewReports, P::exportReports, P::viewDamageItems,
          P::viewAnalytics, P::exportAnalytics}},
    };
    return table;
}

const PermissionSet kNoPermissions;

PermissionSet calculatePermissions(const vondi::User* user) {
    if (!user) return kNoPermissions;
    PermissionSet permissions;
    const auto& roleGrants = vondi::RolePermissions::rolePermissions();
    // Roles on any record count, not only company roles; invitations not yet
    // accepted (or declined) do not.
    for (const vondi::UserRolePtr& entry : user->userRoles) {
        if (!entry || !entry->role) continue;
        if (entry->status && *entry->status != vondi::UserRoleStatus::active) continue;
        auto grants = roleGrants.find(*entry->role);
        if (grants == roleGrants.end()) continue;
        for (Permission permission : grants->second) permissions.add(permission);
    }
    // The user type is only a fallback: it never widens what roles grant.
    if (permissions.empty()) {
        const auto& typeGrants = userTypePermissions();
        if (auto grants = typeGrants.find(user->userType); grants != typeGrants.end()) {
            for (Permission permission : grants->second) permissions.add(permission);
        }
    }
    // Membership of a company shows it, whatever the invitation's state.
    if (!user->entities().empty()) permissions.add(Permission::viewCompany);
    return permissions;
}

}  // namespace

PermissionSet RbacController::build() {
    const vondi::UserPtr* user = ref().watch(vondi::authControllerProvider).valueOrNull();
    return calculatePermissions(user ? user->get() : nullptr);
}

const engine::NotifierProvider<RbacController> rbacControllerProvider =
    engine::notifierProvider<RbacController>("rbacControllerProvider").autoDispose();

bool canEditAssessments(engine::Ref& ref) {
    return ref.watch(rbacControllerProvider).contains(Permission::editAssessments);
}

const engine::Provider<bool> canEditAssessmentsProvider =
    engine::provider("canEditAssessmentsProvider", &canEditAssessments).autoDispose();

}  // namespace quillory
