/*
 * Grants file management when one of the file's role entries belongs to the given user and is
 * owner or admin; entries lacking a user or role are skipped, and absence of a match denies.
 */
#include "vondi_common/kit_utils/file_permissions.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

namespace vondi {

bool userCanManageFile(const AssessmentFile& file, const std::optional<std::string>& userId) {
    if (!userId || userId->empty()) return false;
    for (const UserRolePtr& role : file.userRoles) {
        if (!role || !role->user || role->user->id != *userId || !role->role) continue;
        if (*role->role == Role::owner || *role->role == Role::admin) return true;
    }
    return false;
}

}  // namespace vondi
