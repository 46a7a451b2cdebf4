#include "app/screens/assessments/widgets/assessment_team_tab.h"

#include "app/services/providers/assessment_list_providers.h"
#include "engine/state/scopes.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"

#include <algorithm>

namespace quillory {

AssessmentTeamPanelSettings assessmentTeamPanelSettings(const std::string& assessmentId, bool mayManage) {
    AssessmentTeamPanelSettings settings;
    settings.mayManage = mayManage;
    settings.subtitle = mayManage ? "Manage users and their access levels for this assessment."
                                  : "View team members. Only owners and admins can manage users.";
    settings.inviteEntityId = assessmentId;
    return settings;
}

AssessmentTeamOperations::AssessmentTeamOperations(const engine::Ref& ref, vondi::AssessmentPtr assessment)
    : scope_(std::make_shared<engine::ListenerScope>(ref)), assessment_(std::move(assessment)) {}

void AssessmentTeamOperations::replaceRole(const std::string& id, vondi::UserRolePtr role, bool inPlace) {
    std::vector<vondi::UserRolePtr> next;
    bool replaced = false;
    for (const auto& entry : assessment_->userRoles) {
        if (!entry || entry->id != id) {
            next.push_back(entry);
        } else if (inPlace && role && !replaced) {
            next.push_back(role);
            replaced = true;
        }
    }
    if (role && !replaced) next.push_back(role);
    assessment_->userRoles = std::move(next);
    scope_->ref().invalidate(assessmentControllerProvider);
}

engine::Future<void> AssessmentTeamOperations::addUser(vondi::Role role, std::string userId) {
    auto self = *this;
    auto client = co_await self.scope_->ref().read(vondi::httpClientProvider.future());
    vondi::UserRolePtr added = co_await vondi::AssessmentsApi(client).addUserRole(self.assessment_->id, role, userId);
    if (added) self.replaceRole(added->id, added, false);
}

engine::Future<void> AssessmentTeamOperations::changeRole(vondi::Role role, std::string userRoleId) {
    auto self = *this;
    auto client = co_await self.scope_->ref().read(vondi::httpClientProvider.future());
    vondi::UserRolePtr changed = co_await vondi::AssessmentsApi(client).updateUserRole(self.assessment_->id, role, userRoleId);
    if (changed) self.replaceRole(userRoleId, changed, true);
}

engine::Future<void> AssessmentTeamOperations::removeUser(std::string userRoleId) {
    auto self = *this;
    auto client = co_await self.scope_->ref().read(vondi::httpClientProvider.future());
    co_await vondi::AssessmentsApi(client).deleteUserRole(self.assessment_->id, userRoleId);
    self.replaceRole(userRoleId, nullptr, false);
}

void AssessmentTeamOperations::accessGranted(vondi::UserRolePtr role) {
    if (role) replaceRole(role->id, role, false);
}

}  // namespace quillory
