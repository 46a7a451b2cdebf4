#pragma once

// The team tab's four operations on an assessment's people. Each replaces the
// record's `userRoles` with a new list, and only after the server's answer, so
// a failed call leaves the record's list object as it was.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/share_invite.h"
#include "vondi_common/models/user_role.h"

#include <memory>
#include <string>

namespace engine {
class ListenerScope;
}

namespace quillory {

// What the team panel is given for an assessment.
struct AssessmentTeamPanelSettings {
    std::string title = "Team Members";
    std::string subtitle;
    std::string emptyText = "No team members yet";
    std::string addPeopleHint = "Add people by name or email";
    std::string alreadyMemberText = "This user is already part of the assessment";
    std::string removeTitle = "Remove User";
    // The panel puts the person's name, or "this user", in place of {name}.
    std::string removeText = "Are you sure you want to remove {name} from this assessment?";
    bool mayManage = false;
    vondi::ShareInviteEntityType inviteEntityType = vondi::ShareInviteEntityType::assessment;
    std::string inviteEntityId;
    std::string inviteLabel = "this assessment";
};

// mayManage: the signed-in user holds an owner or admin role on the assessment.
AssessmentTeamPanelSettings assessmentTeamPanelSettings(const std::string& assessmentId, bool mayManage);

class AssessmentTeamOperations {
public:
    // The operations work in a scope of their own on ref's container, so a
    // reply that comes after ref's view has gone still lands.
    AssessmentTeamOperations(const engine::Ref& ref, vondi::AssessmentPtr assessment);

    engine::Future<void> addUser(vondi::Role role, std::string userId);
    engine::Future<void> changeRole(vondi::Role role, std::string userRoleId);
    engine::Future<void> removeUser(std::string userRoleId);
    // A role the sharing flow has already created on the server.
    void accessGranted(vondi::UserRolePtr role);

private:
    void replaceRole(const std::string& id, vondi::UserRolePtr role, bool inPlace);

    std::shared_ptr<engine::ListenerScope> scope_;
    vondi::AssessmentPtr assessment_;
};

}  // namespace quillory
