#pragma once

// Who may open an assessment file: its user roles on the server, mirrored in
// the file's `userRoles` in memory. The files are shared records, so every
// view holding the same object sees a change at once.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"

namespace quillory {

class AssessmentFileUserRoleApi {
public:
    // Every call awaits the global container's HTTP client: without a
    // container it fails with the state error "Global provider container not
    // initialized."; HTTP failures are the client's ApiError.

    // A user without e-mail is refused before any request. Invites the user,
    // appends the role the server created to the file's roles and returns it.
    static engine::Future<vondi::UserRolePtr> addAssessmentFileUser(vondi::AssessmentFilePtr file, vondi::Role role,
                                                                    vondi::UserPtr user);
    // The entry's role becomes the new one once the server took it.
    static engine::Future<void> updateAssessmentFileUserRole(vondi::UserRolePtr entry, vondi::Role role);
    // Every entry with that id leaves the file's roles.
    static engine::Future<void> removeAssessmentFileUser(vondi::AssessmentFilePtr file, vondi::UserRolePtr entry);
    // The file's roles become the server's list.
    static engine::Future<void> refreshSharedUsers(vondi::AssessmentFilePtr file);
    // No request: the entries with another id, then the entry.
    static void applySharedUser(vondi::AssessmentFile& file, vondi::UserRolePtr entry);
};

}  // namespace quillory
