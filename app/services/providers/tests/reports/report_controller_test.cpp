#include "app/services/providers/report_controller.h"

#include "engine/state/container.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

Json reportJson(const std::string& id, const std::string& assessmentId, const char* updatedAt) {
    Json report = Json::object({{"id", id}, {"assessment", Json::object({{"id", assessmentId}})}});
    if (updatedAt != nullptr) report["updatedAt"] = updatedAt;
    return report;
}

std::vector<std::string> idsOf(const std::vector<vondi::ReportPtr>& reports) {
    std::vector<std::string> ids;
    for (const auto& report : reports) ids.push_back(report->id);
    return ids;
}

class ReportControllerTest : public vondi::session_testing::SessionTest {
protected:
    // The reports the server lists, by assessment.
    std::map<std::string, std::vector<Json>> reportsOf;
    bool failListings = false;
    // The assessment whose listing is held until released.
    std::string holdListingOf;
    // The next listing only is held.
    bool holdNextListing = false;
    std::optional<Reply> createReply;
    int created = 0;
    std::vector<engine::Subscription> keep;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (failListings) return Reply::json(500, Json::object({{"error", "listing down"}}));
            if (request.params.at("id") == holdListingOf) return Reply::never();
            if (std::exchange(holdNextListing, false)) return Reply::never();
            Json list = Json::array();
            for (const auto& report : reportsOf[request.params.at("id")]) list.push_back(report);
            return Reply::json(200, Json::object({{"reports", list}}));
        });
        backend.on("POST", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (createReply) return *createReply;
            const std::string id = "new-" + std::to_string(++created);
            reportsOf[request.params.at("id")].push_back(reportJson(id, request.params.at("id"), "2026-06-01T00:00:00Z"));
            return Reply::json(201, reportJson(id, request.params.at("id"), "2026-06-01T00:00:00Z"));
        });
        signIn(account("cognito-ann", "ann@example.com"));
    }

    std::shared_ptr<ReportController> controller() { return container->read(reportControllerProvider.notifier()); }
    vondi::ReportState state() { return container->read(reportControllerProvider); }
    std::vector<std::string> listed(const std::string& assessmentId) {
        return idsOf(container->read(reportsByAssessmentProvider(assessmentId)));
    }
    void watchList(const std::string& assessmentId) {
        keep.push_back(container->listen(reportsByAssessmentProvider(assessmentId), [](const auto&) {}));
    }
};

TEST_F(ReportControllerTest, LoadsEachAssessmentNewestFirstWithoutATimeLast) {
    reportsOf["a1"] = {reportJson("old", "a1", "2026-01-01T00:00:00Z"), reportJson("untimed", "a1", nullptr),
                       reportJson("new", "a1", "2026-03-01T00:00:00Z")};
    reportsOf["a2"] = {reportJson("other", "a2", "2026-02-01T00:00:00Z")};
    watchList("a1");
    watchList("a2");
    settle(controller()->loadReportsForAssessment("a1"));
    settle(controller()->loadReportsForAssessment("a2"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new", "old", "untimed"}));
    EXPECT_EQ(listed("a2"), (std::vector<std::string>{"other"}));
    EXPECT_EQ(idsOf(state().reports), (std::vector<std::string>{"new", "other", "old", "untimed"}));
    EXPECT_FALSE(state().isLoading);
    EXPECT_TRUE(record("ReportProvider: Refreshed 3 reports for assessment a1").has_value());

    // A reload replaces only that assessment's reports: a removed one goes.
    reportsOf["a1"].erase(reportsOf["a1"].begin());
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new", "untimed"}));
    EXPECT_EQ(listed("a2"), (std::vector<std::string>{"other"}));
}

TEST_F(ReportControllerTest, LoadingFlagWhileALoadRunsAndAFailureKeepsItsText) {
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    settle(controller()->loadReportsForAssessment("a1"));

    failListings = true;
    auto load = controller()->loadReportsForAssessment("a1");
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(state().error.has_value());
    EXPECT_FALSE(failureOf(load).empty());
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(state().error.has_value());
    EXPECT_NE(state().error->find("listing down"), std::string::npos);
    EXPECT_TRUE(loggedStartingWith("ReportProvider: Error loading reports for assessment: "));
    // The loaded list stays as it was.
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r1"}));

    // The next load clears the error.
    failListings = false;
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_FALSE(state().error.has_value());
}

TEST_F(ReportControllerTest, LoadingStaysWhileAnyLoadRuns) {
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    holdListingOf = "a2";
    auto slow = controller()->loadReportsForAssessment("a2");
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_TRUE(state().isLoading);
    backend.releasePending(Reply::json(200, Json::object({{"reports", Json::array()}})));
    settle(slow);
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ReportControllerTest, AnOlderListingAnsweredLastDoesNotUndoANewerOne) {
    watchList("a1");
    reportsOf["a1"] = {reportJson("r1", "a1", "2026-01-01T00:00:00Z")};
    holdNextListing = true;
    auto older = controller()->loadReportsForAssessment("a1");
    reportsOf["a1"].push_back(reportJson("r2", "a1", "2026-02-01T00:00:00Z"));
    settle(controller()->loadReportsForAssessment("a1"));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r2", "r1"}));
    EXPECT_TRUE(state().isLoading);
    backend.releasePending(
        Reply::json(200, Json::object({{"reports", Json::array({reportJson("r1", "a1", "2026-01-01T00:00:00Z")})}})));
    settle(older);
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"r2", "r1"}));
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ReportControllerTest, CreatePostsTheGivenFieldsAndReloads) {
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    watchList("a1");
    vondi::ReportPtr report =
        settle(controller()->createReport(assessment, {.contentFormat = "HTML", .name = "", .reportStyle = "Formal"}));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, "new-1");
    const auto posts = requests("POST", "/go-api/assessments/a1/reports");
    ASSERT_EQ(posts.size(), 1u);
    // An empty name is left out; the status defaults to a draft not started.
    EXPECT_EQ(Json::parse(posts[0].body),
              Json::object({{"contentFormat", "HTML"}, {"status", "NOT_STARTED"}, {"reportStyle", "Formal"}}));
    EXPECT_EQ(listed("a1"), (std::vector<std::string>{"new-1"}));

    createReply = Reply::json(422, Json::object({{"error", "bad format"}}));
    EXPECT_EQ(settle(controller()->createReport(assessment, {.contentFormat = "HTML"})), nullptr);
    ASSERT_TRUE(state().error.has_value());
    EXPECT_NE(state().error->find("bad format"), std::string::npos);
}

TEST_F(ReportControllerTest, ACreatedReportSurvivesAFailingReload) {
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    failListings = true;
    vondi::ReportPtr report = settle(controller()->createReport(assessment, {.contentFormat = "HTML"}));
    ASSERT_TRUE(report);
    EXPECT_TRUE(loggedStartingWith("ReportProvider: created report new-1, but failed to refresh assessment reports: "));
}

}  // namespace
}  // namespace quillory
