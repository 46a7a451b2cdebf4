#include "app/screens/assessments/widgets/assessment_team_tab.h"
#include "app/services/providers/assessment_list_providers.h"
#include "project_views_fixture.h"
#include "vondi_common/models/assessment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testing_support::Reply;
using vondi::Json;

Json teamRole(const std::string& id, const std::string& user, const std::string& role) {
    return Json::object({{"id", id}, {"role", role}, {"user", Json::object({{"id", user}})}});
}

struct TeamCase {
    std::string what;
    std::function<engine::Future<void>(quillory::AssessmentTeamOperations&)> run;
    std::string method, path;
    Reply reply;
    std::string body;                // the request's JSON, "" for none
    std::vector<std::string> after;  // role id:role, in order
};

// Counts its builds: each invalidation while listened to builds it again.
class CountingAssessments : public quillory::AssessmentController {
public:
    explicit CountingAssessments(int& builds) : builds_(builds) {}

protected:
    engine::Future<vondi::AssessmentState> build() override {
        ++builds_;
        co_return vondi::AssessmentState{};
    }

private:
    int& builds_;
};

class TeamOperationsTest : public project_views_testing::ProjectViewsTest {
protected:
    vondi::AssessmentPtr assessment;
    int builds = 0;
    std::vector<engine::Subscription> keep;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        std::vector<engine::Override> overrides{
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
            quillory::assessmentControllerProvider.overrideWith(
                [this] { return std::make_shared<CountingAssessments>(builds); })};
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        keep.push_back(container->listen(quillory::assessmentControllerProvider, [](const auto&) {}));
        testing_support::pumpUntilIdle();
        root = std::make_unique<engine::ListenerScope>(*container);
        fresh();
    }
    void fresh() {
        assessment = vondi::Assessment::fromJson(Json::object(
            {{"id", "a1"},
             {"userRoles", Json::array({teamRole("r1", "u1", "OWNER"), teamRole("r2", "u2", "VIEWER"),
                                        teamRole("r3", "u3", "EDITOR"), teamRole("r2", "u2", "VIEWER")})}}));
    }
    void TearDown() override {
        keep.clear();
        ProjectViewsTest::TearDown();
    }
    std::vector<std::string> roles() const {
        std::vector<std::string> out;
        for (const auto& r : assessment->userRoles) out.push_back(r->id + ":" + std::string(r->role->wireText()));
        return out;
    }
    void settle(const engine::Future<void>& done) { until([&] { return done.isDone(); }); }
};

TEST_F(TeamOperationsTest, EachOperationSendsItsRequestAndReplacesTheList) {
    const std::vector<TeamCase> cases = {
        {"add", [](auto& ops) { return ops.addUser(vondi::Role::editor, "u4"); }, "POST", "/go-api/assessments/a1/user-roles",
         Reply::json(200, teamRole("r3", "u4", "EDITOR")), R"({"user":{"id":"u4"},"role":"EDITOR"})",
         {"r1:OWNER", "r2:VIEWER", "r2:VIEWER", "r3:EDITOR"}},
        {"change", [](auto& ops) { return ops.changeRole(vondi::Role::editor, "r2"); }, "PATCH",
         "/go-api/assessments/a1/user-roles/r2", Reply::json(200, teamRole("r2", "u2", "EDITOR")), R"({"role":"EDITOR"})",
         {"r1:OWNER", "r2:EDITOR", "r3:EDITOR"}},
        {"remove", [](auto& ops) { return ops.removeUser("r2"); }, "DELETE", "/go-api/assessments/a1/user-roles/r2",
         Reply::empty(204), "", {"r1:OWNER", "r3:EDITOR"}},
    };
    for (const auto& c : cases) {
        fresh();
        backend.on(c.method, c.path, c.reply);
        quillory::AssessmentTeamOperations ops(root->ref(), assessment);
        const int buildsBefore = builds;
        auto done = c.run(ops);
        settle(done);
        ASSERT_TRUE(done.isDone() && !done.hasError()) << c.what;
        const auto sent = backend.requestsTo(c.method, c.path);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        if (!c.body.empty()) EXPECT_EQ(Json::parse(sent[0].body), Json::parse(c.body)) << c.what;
        EXPECT_EQ(roles(), c.after) << c.what;
        testing_support::pumpUntil([&] { return builds > buildsBefore; });
        EXPECT_EQ(builds, buildsBefore + 1) << c.what << " invalidates the assessments once";
    }
}

TEST_F(TeamOperationsTest, AccessGrantedAppendsWithoutARequest) {
    quillory::AssessmentTeamOperations ops(root->ref(), assessment);
    ops.accessGranted(vondi::UserRole::fromJson(teamRole("r2", "u2", "ADMIN")));
    EXPECT_EQ(roles(), (std::vector<std::string>{"r1:OWNER", "r3:EDITOR", "r2:ADMIN"}));
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(testing_support::pumpUntil([&] { return builds == 2; }));
}

TEST_F(TeamOperationsTest, AFailedCallThrowsAndKeepsTheListObject) {
    backend.on("DELETE", "/go-api/assessments/a1/user-roles/r2", Reply::json(500, Json::object({{"message", "nope"}})));
    quillory::AssessmentTeamOperations ops(root->ref(), assessment);
    const auto* list = assessment->userRoles.data();
    const auto before = roles();
    EXPECT_NE(testing_support::settledFailureText(*clock, ops.removeUser("r2")).find("nope"), std::string::npos);
    EXPECT_EQ(roles(), before);
    EXPECT_EQ(assessment->userRoles.data(), list);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(builds, 1);
}

// The view whose Ref the operations were made with goes before the reply comes:
// the record and the assessment list still follow the server.
TEST_F(TeamOperationsTest, AReplyAfterTheCallersScopeEndedStillLands) {
    backend.on("DELETE", "/go-api/assessments/a1/user-roles/r2", Reply::empty(204).after(std::chrono::seconds(2)));
    auto caller = std::make_unique<engine::ListenerScope>(*container);
    quillory::AssessmentTeamOperations ops(caller->ref(), assessment);
    auto done = ops.removeUser("r2");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requests().size() == 1; }));
    caller.reset();
    EXPECT_EQ(testing_support::settledFailureText(*clock, done), "<no failure>");
    EXPECT_EQ(roles(), (std::vector<std::string>{"r1:OWNER", "r3:EDITOR"}));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return builds == 2; }));
}

TEST(TeamPanelSettings, TextsAndSubtitleByPermission) {
    for (bool manage : {true, false}) {
        const auto settings = quillory::assessmentTeamPanelSettings("a1", manage);
        EXPECT_EQ(settings.title, "Team Members");
        EXPECT_EQ(settings.subtitle, manage ? "Manage users and their access levels for this assessment."
                                            : "View team members. Only owners and admins can manage users.");
        EXPECT_EQ(settings.mayManage, manage);
        EXPECT_EQ(settings.emptyText, "No team members yet");
        EXPECT_EQ(settings.addPeopleHint, "Add people by name or email");
        EXPECT_EQ(settings.alreadyMemberText, "This user is already part of the assessment");
        EXPECT_EQ(settings.removeTitle, "Remove User");
        EXPECT_EQ(settings.removeText, "Are you sure you want to remove {name} from this assessment?");
        EXPECT_EQ(settings.inviteEntityType, vondi::ShareInviteEntityType::assessment);
        EXPECT_EQ(settings.inviteEntityId, "a1");
        EXPECT_EQ(settings.inviteLabel, "this assessment");
    }
}

}  // namespace
