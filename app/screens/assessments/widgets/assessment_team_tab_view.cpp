#include "app/screens/assessments/widgets/assessment_team_tab_view.h"

#include "app/core/permissions/record_permissions.h"
#include "app/screens/assessments/widgets/assessment_team_tab.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"

#include <gtkmm/scrolledwindow.h>

namespace quillory {

AssessmentTeamTab::AssessmentTeamTab(engine::Ref ref, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessment_(std::move(assessment)) {
    set_name("assessment-team-tab");
}

void AssessmentTeamTab::onMount() {
    // The permission is read once the tab is shown, with the signed-in user of that moment.
    const bool mayManage = canEditAssessment(*assessment_, ref());
    const AssessmentTeamPanelSettings settings = assessmentTeamPanelSettings(assessment_->id, mayManage);
    // Operations work in their own scope on the container, so a reply that
    // comes after the tab has closed still lands in the record.
    AssessmentTeamOperations operations(containerRef(), assessment_);
    vondi::UserRoleTeamPanelInputs inputs{
        .title = settings.title,
        .managerSubtitle = assessmentTeamPanelSettings(assessment_->id, true).subtitle,
        .viewerSubtitle = assessmentTeamPanelSettings(assessment_->id, false).subtitle,
        .emptyText = settings.emptyText,
        .addPeopleHint = settings.addPeopleHint,
        .alreadyMemberText = settings.alreadyMemberText,
        .removeTitle = settings.removeTitle,
        .removeText = settings.removeText,
        .mayManage = mayManage,
        .loadMembers = [assessment = assessment_] { return assessment->userRoles; },
        .onAccessGranted = [operations](vondi::UserRolePtr role) mutable { operations.accessGranted(std::move(role)); },
        .onAdd = [operations](vondi::UserPtr user, vondi::Role role) mutable {
            return operations.addUser(role, user ? user->id : std::string());
        },
        .onRemove = [operations](vondi::UserRolePtr member) mutable {
            return operations.removeUser(member ? member->id : std::string());
        },
        .onChangeRole = [operations](vondi::UserRolePtr member, vondi::Role role) mutable {
            return operations.changeRole(role, member ? member->id : std::string());
        },
        .inviteTarget = {settings.inviteEntityType, settings.inviteEntityId, settings.inviteLabel},
    };
    panel_ = Gtk::manage(new vondi::UserRoleTeamPanel(ref(), std::move(inputs)));
    // The panel's standard form: framed and scrolling.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("assessment-team-tab-scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->add(*panel_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace quillory
