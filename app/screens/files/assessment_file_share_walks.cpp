#include "app/screens/files/assessment_file_share_rules.h"

#include "app/screens/files/assessment_file_user_role_api.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"

namespace quillory::file_share_rules {

engine::Future<void> upsertUserRole(std::vector<vondi::AssessmentFilePtr> files, vondi::UserPtr user, vondi::Role role) {
    if (!user) co_return;
    for (const auto& file : files) {
        if (!file) continue;
        if (auto entry = entryToUpdate(*file, user->id)) {
            co_await AssessmentFileUserRoleApi::updateAssessmentFileUserRole(entry, role);
        } else {
            co_await AssessmentFileUserRoleApi::addAssessmentFileUser(file, role, user);
        }
    }
}

engine::Future<void> removeUser(std::vector<vondi::AssessmentFilePtr> files, vondi::UserRolePtr entry) {
    if (!entry || !entry->user) co_return;
    const std::string userId = entry->user->id;
    for (const auto& file : files) {
        if (!file) continue;
        // Taken before the walk: each removal changes the file's list.
        for (const auto& removed : entriesToRemove(*file, userId)) {
            co_await AssessmentFileUserRoleApi::removeAssessmentFileUser(file, removed);
        }
    }
}

}  // namespace quillory::file_share_rules
