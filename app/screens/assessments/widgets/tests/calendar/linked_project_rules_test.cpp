#include "app/screens/assessments/widgets/linked_project_tab.h"
#include "vondi_common/project_management/models/project_configuration.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quillory::LinkedProjectSectionRule;

TEST(LinkedProjectSection, OpensByCounterAndMovesToScheduleOnAnyChange) {
    struct Case {
        int initial;
        std::string picked;  // "" for no pick
        int next;
        std::string opened, after;
    };
    const std::vector<Case> cases = {
        {0, "", 0, "flow", "flow"},
        {-3, "", -3, "flow", "flow"},
        {1, "", 1, "schedule", "schedule"},
        {0, "", 1, "flow", "schedule"},
        {0, "issues", 1, "flow", "schedule"},
        {2, "files", 2, "schedule", "files"},
        {2, "files", 1, "schedule", "schedule"},
    };
    for (const auto& c : cases) {
        LinkedProjectSectionRule rule(c.initial);
        EXPECT_EQ(rule.current(), c.opened) << c.initial;
        if (!c.picked.empty()) rule.pick(c.picked);
        rule.counterChanged(c.next);
        EXPECT_EQ(rule.current(), c.after) << c.initial << " -> " << c.next << " after " << c.picked;
    }
}

TEST(LinkedProjectSection, LocationsKeepEachIdOneSegment) {
    EXPECT_EQ(quillory::linkedProjectLocation("p1"), "/ovrin/projects/p1");
    EXPECT_EQ(quillory::linkedProjectLocation("../x?y#z"), "/ovrin/projects/..%2Fx%3Fy%23z");
    EXPECT_EQ(quillory::linkedProjectSettingsLocation("p/1"), "/ovrin/projects/p%2F1/settings");
    EXPECT_EQ(quillory::linkedProjectIssueLocation("p1", "i/2"), "/ovrin/projects/p1/issues/i%2F2");
}

TEST(LinkedProjectSection, BannerTextsByPhase) {
    using Phase = quillory::ProjectProgrammeDisplayPhase;
    const std::string retained = "The linked project is retained. Retry safely to reconcile the remaining programme work.";
    struct Case {
        Phase phase;
        std::optional<std::string> error;
        bool canGenerate;
        std::string title, text;
        bool retry;
    };
    const std::vector<Case> cases = {
        {Phase::generating, "boom", true, "Generating project programme",
         "The agent is working from this assessment into the linked project. The workspace remains available.", false},
        {Phase::failed, "  \t ", true, "Programme generation failed", retained, true},
        {Phase::failed, std::nullopt, false, "Programme generation failed", retained, false},
        {Phase::failed, "  Agent <b>stopped</b>\n", true, "Programme generation failed", "Agent <b>stopped</b>", true},
        {Phase::incomplete, "", true, "Programme generation incomplete", retained, true},
    };
    for (const auto& c : cases) {
        const auto banner = quillory::programmeBannerTexts(c.phase, c.error, c.canGenerate);
        ASSERT_TRUE(banner.has_value()) << c.title;
        EXPECT_EQ(banner->title, c.title);
        EXPECT_EQ(banner->text, c.text) << c.title;
        EXPECT_EQ(banner->retry, c.retry) << c.title << " " << c.canGenerate;
    }
    EXPECT_FALSE(quillory::programmeBannerTexts(Phase::ready, "x", true).has_value());
}

}  // namespace

namespace {

TEST(ProjectConfigurationPermissions, ManagesOnlyWithCanManageTrue) {
    using vondi::Json;
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"permissions": {"canManage": true}})", true},
        {R"({"permissions": {"canManage": false}})", false},
        {R"({"permissions": {"canManage": "true"}})", false},
        {R"({"permissions": {"canManage": 1}})", false},
        {R"({"permissions": true})", false},
        {R"({"canManage": true})", false},
        {R"([])", false},
    };
    for (const auto& [body, manage] : cases) {
        const auto configuration = vondi::ProjectConfiguration::fromJson("p1", Json::parse(body));
        EXPECT_EQ(configuration.permissions.canManage, manage) << body;
        EXPECT_EQ(configuration.projectId, "p1");
    }
}

}  // namespace
