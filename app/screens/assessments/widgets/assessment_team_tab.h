#pragma once

// The team tab's four operations on an assessment's people. Each replaces the
// record's `userRoles` with a new list, and only after the server's answer, so
// a failed call leaves the record's list object as it was.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"

#include <string>

namespace quillory {

class AssessmentTeamOperations {
public:
    AssessmentTeamOperations(engine::Ref ref, vondi::AssessmentPtr assessment);

    engine::Future<void> addUser(vondi::Role role, std::string userId);
    engine::Future<void> changeRole(vondi::Role role, std::string userRoleId);
    engine::Future<void> removeUser(std::string userRoleId);
    // A role the sharing flow has already created on the server.
    void accessGranted(vondi::UserRolePtr role);

private:
    void replaceRole(const std::string& id, vondi::UserRolePtr role, bool inPlace);

    engine::Ref ref_;
    vondi::AssessmentPtr assessment_;
};

}  // namespace quillory
