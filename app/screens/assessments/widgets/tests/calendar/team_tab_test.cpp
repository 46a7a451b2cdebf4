#include "app/screens/assessments/widgets/assessment_team_tab_view.h"
#include "app/services/providers/assessment_list_providers.h"
#include "project_views_fixture.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"
#include "vondi_common/session/auth_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using testing_support::Reply;
using vondi::Json;

class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::User::fromJson(Json::object({{"id", "u1"}})); }
};

Json member(const std::string& id, const std::string& user, const std::string& role) {
    return Json::object({{"id", id}, {"role", role}, {"user", Json::object({{"id", user}, {"firstName", "N" + user}})}});
}

class TeamTabTest : public project_views_testing::ProjectWidgetsTest {
protected:
    vondi::AssessmentPtr assessment;
    quillory::AssessmentTeamTab* tab = nullptr;

    void start(const std::string& myRole) {
        makeContainer({vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); })});
        until([&] { return container->read(vondi::authControllerProvider).hasValue(); });
        assessment = vondi::Assessment::fromJson(Json::object(
            {{"id", "a1"},
             {"userRoles", Json::array({member("r1", "u1", myRole), member("r2", "u2", "VIEWER")})}}));
        tab = Gtk::manage(new quillory::AssessmentTeamTab(root->ref(), assessment));
        open(900, 700, tab);
    }
    std::vector<std::string> shownMembers() {
        std::vector<std::string> out;
        for (auto* row : testing_support::findAllByName(*window, "user-role-team-panel-member")) {
            out.push_back(std::string(static_cast<Gtk::Label*>(testing_support::findByName(*row, "user-role-team-panel-member-name"))->get_text()) +
                          ":" + static_cast<Gtk::Label*>(testing_support::findByName(*row, "user-role-team-panel-member-role"))->get_text());
        }
        return out;
    }
};

TEST_F(TeamTabTest, ThePanelGetsTheAssessmentsTextsAndPermission) {
    for (const std::string role : {"OWNER", "ADMIN", "EDITOR", "VIEWER"}) {
        SCOPED_TRACE(role);
        TearDown();
        SetUp();
        start(role);
        ASSERT_NE(tab->panel(), nullptr);
        const auto& in = tab->panel()->inputs();
        const bool manage = role == "OWNER" || role == "ADMIN";
        EXPECT_EQ(in.mayManage, manage);
        EXPECT_EQ(in.title, "Team Members");
        EXPECT_EQ(in.managerSubtitle, "Manage users and their access levels for this assessment.");
        EXPECT_EQ(in.viewerSubtitle, "View team members. Only owners and admins can manage users.");
        EXPECT_EQ(text("user-role-team-panel-subtitle"), manage ? in.managerSubtitle : in.viewerSubtitle);
        EXPECT_EQ(in.emptyText, "No team members yet");
        EXPECT_EQ(in.addPeopleHint, "Add people by name or email");
        EXPECT_EQ(in.alreadyMemberText, "This user is already part of the assessment");
        EXPECT_EQ(in.removeTitle, "Remove User");
        EXPECT_EQ(in.removeText, "Are you sure you want to remove {name} from this assessment?");
        EXPECT_FALSE(in.bare || in.embedded);
        EXPECT_EQ(in.inviteTarget.entityType, vondi::ShareInviteEntityType::assessment);
        EXPECT_EQ(in.inviteTarget.entityId, "a1");
        EXPECT_EQ(in.inviteTarget.label, "this assessment");
        EXPECT_EQ(find("user-role-team-panel-add") != nullptr, manage);
        EXPECT_EQ(find("user-role-team-panel-remove-r2") != nullptr, manage);
    }
}

// The panel's controls reach the server and the list it shows is read from the record again.
TEST_F(TeamTabTest, PanelControlsChangeTheRecordAndAFailureShowsItsText) {
    start("OWNER");
    EXPECT_EQ(shownMembers(), (std::vector<std::string>{"Nu1:OWNER", "Nu2:VIEWER"}));
    backend.on("POST", "/go-api/assessments/a1/user-roles", Reply::json(200, member("r3", "u3", "EDITOR")));
    testing_support::typeInto(*window, "user-role-team-panel-user", "u3");
    testing_support::tap(*find("user-role-team-panel-add"));
    ASSERT_TRUE(until([&] { return text("user-role-team-panel-status") == "User added successfully"; }));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/assessments/a1/user-roles").at(0).body),
              Json::parse(R"({"user":{"id":"u3"},"role":"EDITOR"})"));
    EXPECT_EQ(shownMembers(), (std::vector<std::string>{"Nu1:OWNER", "Nu2:VIEWER", "Nu3:EDITOR"}));

    testing_support::tap(*find("user-role-team-panel-add"));
    EXPECT_EQ(text("user-role-team-panel-status"), "This user is already part of the assessment");
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessments/a1/user-roles").size(), 1u);

    backend.on("DELETE", "/go-api/assessments/a1/user-roles/r2",
               Reply::json(500, Json::object({{"message", "Removal <b>refused</b>"}})));
    const auto* list = assessment->userRoles.data();
    testing_support::tap(*find("user-role-team-panel-remove-r2"));
    ASSERT_TRUE(until([&] { return text("user-role-team-panel-status").rfind("Error removing user: ", 0) == 0; }));
    EXPECT_NE(text("user-role-team-panel-status").find("Removal <b>refused</b>"), std::string::npos);
    EXPECT_EQ(assessment->userRoles.data(), list);
    EXPECT_EQ(shownMembers().size(), 3u);
}

}  // namespace
