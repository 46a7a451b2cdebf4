// The assessment lists, their count and the controller, through the providers.
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/tests/lists/lists_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/error_text.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::lists_testing;
using vondi::ApiError;
using vondi::AssessmentPtr;
using vondi::AssessmentState;

namespace {

std::vector<std::string> reportIdsOf(const AssessmentState& state) {
    std::vector<std::string> ids;
    for (const auto& report : state.recentReports) ids.push_back(report->id);
    return ids;
}

template <typename F>
ApiError apiErrorOf(F&& run) {
    try {
        run();
    } catch (const ApiError& error) {
        return error;
    }
    ADD_FAILURE() << "no ApiError";
    return ApiError("none");
}

class AssessmentLists : public ListsTest {
protected:
    std::shared_ptr<AssessmentController> controller() {
        return container->read(assessmentControllerProvider.notifier());
    }
    std::size_t listingsOfSize(std::int64_t first) const {
        std::size_t count = 0;
        for (const auto& request : requests("POST", "/go-api/assessments")) {
            count += Json::parse(request.body)["first"].get<std::int64_t>() == first;
        }
        return count;
    }
    // 22 succeeded ones with a report each (s22 newest), one in progress
    // newest of all, two drafts inspected in March and February, five errored:
    // 30; then five more drafts the controller never sees.
    void serveMixedListForAnn() {
        std::vector<Json> list;
        for (int i = 1; i <= 22; ++i) {
            char created[32];
            std::snprintf(created, sizeof created, "2026-02-%02dT00:00:00Z", i);
            list.push_back(assessmentJson("s" + std::to_string(i), "SUCCEEDED", created, {"rep-s" + std::to_string(i)}));
        }
        list.push_back(assessmentJson("p1", "IN_PROGRESS", "2026-03-01T00:00:00Z"));
        Json march = assessmentJson("d-march", "DRAFT");
        march["dateInspected"] = "2026-03-10T00:00:00Z";
        Json february = assessmentJson("d-feb", "DRAFT");
        february["dateInspected"] = "2026-02-10T00:00:00Z";
        list.push_back(march);
        list.push_back(february);
        for (int i = 1; i <= 5; ++i) list.push_back(assessmentJson("e" + std::to_string(i), "ERRORED"));
        for (int i = 1; i <= 5; ++i) {
            Json late = assessmentJson("late-draft" + std::to_string(i), "DRAFT");
            late["dateInspected"] = "2026-01-01T00:00:00Z";
            list.push_back(late);
        }
        assessmentsOf["ann@example.com"] = list;
    }
};

TEST_F(AssessmentLists, PagingStopsAtAShortPageOrAFullPageWithNothingNew) {
    signInAnn();
    struct Row {
        const char* what;
        int count;
        bool ignoreOffset;
        std::vector<long> offsets;
        std::size_t listed;
        std::size_t warnings;
    };
    const std::vector<Row> rows = {
        {"199 assessments", 199, false, {0}, 199, 0},
        {"exactly 200", 200, false, {0, 200}, 200, 0},
        {"401 assessments", 401, false, {0, 200, 400}, 401, 0},
        {"a server that repeats page 1", 300, true, {0, 200}, 200, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        assessmentsOf["ann@example.com"] = numberedAssessments("a", row.count);
        ignoreOffset = row.ignoreOffset;
        const std::size_t before = requests("POST", "/go-api/assessments").size();
        const std::size_t warningsBefore = records("warn").size();
        auto all = settle(container->read(allAssessmentsProvider.future()));
        auto offsets = listingOffsets();
        offsets.erase(offsets.begin(), offsets.begin() + static_cast<long>(before));
        EXPECT_EQ(offsets, row.offsets);
        EXPECT_EQ(all.size(), row.listed);
        EXPECT_EQ(records("warn").size() - warningsBefore, row.warnings);
        // Newest first.
        EXPECT_EQ(all.front()->id, "a" + std::to_string(row.ignoreOffset ? 200 : row.count));

        container->invalidate(assessmentTotalCountProvider);
        EXPECT_EQ(settle(container->read(assessmentTotalCountProvider.future())), static_cast<std::int64_t>(row.listed));
    }
}

TEST_F(AssessmentLists, SignedOutTheListsFailWithoutARequest) {
    EXPECT_THROW(container->read(allAssessmentsProvider.future()), engine::SignedOutError);
    EXPECT_THROW(container->read(assessmentTotalCountProvider.future()), engine::SignedOutError);
    EXPECT_THROW(container->read(assessmentControllerProvider), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requests("POST", "/go-api/assessments").empty());
}

TEST_F(AssessmentLists, ControllerKeepsTwentyOfTheFirstThirtyAndEveryRecentReport) {
    serveMixedListForAnn();
    signInAnn();
    const AssessmentState state = settle(container->read(assessmentControllerProvider.future()));
    ASSERT_EQ(requests("POST", "/go-api/assessments").size(), 1u);
    const Json body = Json::parse(requests("POST", "/go-api/assessments")[0].body);
    EXPECT_EQ(body["first"].get<std::int64_t>(), 30);
    EXPECT_EQ(body["offset"].get<std::int64_t>(), 0);
    EXPECT_EQ(body["userEmail"].get<std::string>(), "ann@example.com");
    EXPECT_TRUE(body["excludeProjectManagement"].get<bool>());

    ASSERT_EQ(state.recentAssessments.size(), 20u);
    EXPECT_EQ(state.recentAssessments.front()->id, "p1");
    EXPECT_EQ(state.recentAssessments[1]->id, "s22");
    EXPECT_EQ(state.recentAssessments.back()->id, "s4");
    // Reports of all 22 succeeded ones, beyond the 20 listed.
    EXPECT_EQ(reportIdsOf(state).size(), 22u);
    EXPECT_EQ(reportIdsOf(state).back(), "rep-s1");
    // Drafts beyond the first 30 never show.
    EXPECT_EQ(idsOf(state.upcomingAssessments), (std::vector<std::string>{"d-feb", "d-march"}));
    EXPECT_FALSE(state.isLoading);
}

TEST_F(AssessmentLists, CreateSendsThePropertyRefreshesAndInvalidatesTheListAndTheFigures) {
    serveMixedListForAnn();
    backend.on("POST", "/go-api/assessments/create",
               Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1"}})")));
    backend.on("GET", "/go-api/dashboard/stats", Reply::json(200, Json::object()));
    backend.on("GET", "/go-api/dashboard/damage-type-distribution", Reply::json(200, Json::object()));
    signInAnn();
    watch(assessmentControllerProvider);
    watch(allAssessmentsProvider);
    watch(dashboardStatsProvider);
    watch(damageTypeDistributionProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return container->read(allAssessmentsProvider).hasValue() && container->read(dashboardStatsProvider).hasValue() &&
               container->read(damageTypeDistributionProvider).hasValue() &&
               container->read(assessmentControllerProvider).hasValue();
    }));
    const std::size_t pages = listingsOfSize(200), controllerFetches = listingsOfSize(30);

    auto property = std::make_shared<vondi::Property>("prop-1");
    AssessmentPtr created = settle(
        controller()->createAssessment(Json::object({{"name", "Roof"}, {"category", "damage"}}), property));
    EXPECT_EQ(created->id, "new-1");
    ASSERT_EQ(requests("POST", "/go-api/assessments/create").size(), 1u);
    EXPECT_EQ(requests("POST", "/go-api/assessments/create")[0].body,
              R"({"name":"Roof","category":"damage","property":{"id":"prop-1"}})");
    EXPECT_EQ(listingsOfSize(30), controllerFetches + 1);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return listingsOfSize(200) == pages + 1 && requests("GET", "/go-api/dashboard/stats").size() == 2 &&
               requests("GET", "/go-api/dashboard/damage-type-distribution").size() == 2;
    }));
    const auto& value = container->read(assessmentControllerProvider);
    EXPECT_FALSE(value.isLoading());
    EXPECT_EQ(value.value().recentAssessments.size(), 20u);
}

TEST_F(AssessmentLists, AFailedReloadAfterTheServerCreatedTheAssessmentStillSucceeds) {
    serveMixedListForAnn();
    backend.on("POST", "/go-api/assessments/create",
               Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1"}})")));
    signInAnn();
    watch(assessmentControllerProvider);
    watch(allAssessmentsProvider);
    settle(container->read(assessmentControllerProvider.future()));
    settle(container->read(allAssessmentsProvider.future()));
    const std::size_t pages = listingsOfSize(200);

    failListings = true;
    AssessmentPtr created = settle(controller()->createAssessment(Json::object({{"name", "Roof"}})));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, "new-1");
    EXPECT_EQ(requests("POST", "/go-api/assessments/create").size(), 1u);
    EXPECT_TRUE(loggedStartingWith("Failed to reload assessments after creating new-1: "));
    const auto& value = container->read(assessmentControllerProvider);
    EXPECT_FALSE(value.isLoading());
    EXPECT_FALSE(value.hasError());
    EXPECT_EQ(value.value().recentAssessments.size(), 20u);
    // The lists are asked for again.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return listingsOfSize(200) > pages; }));
}

TEST_F(AssessmentLists, FailedCreateRestoresTheListsAndPassesTheFailureOn) {
    serveMixedListForAnn();
    signInAnn();
    watch(assessmentControllerProvider);
    settle(container->read(assessmentControllerProvider.future()));
    const std::size_t fetches = requests("POST", "/go-api/assessments").size();

    struct Row {
        const char* what;
        Reply reply;
        std::string code;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"refused", Reply::json(422, Json::object({{"error", "name required"}})), "HTTP_422", "name required"},
        {"no assessment", Reply::json(200, Json::object({{"id", "role-1"}})), "ASSESSMENT_CREATION_ERROR",
         "Assessment creation failed - no assessment returned"},
    };
    Reply createReply = Reply::empty(500);
    backend.on("POST", "/go-api/assessments/create", [&](const LoggedRequest&) { return createReply; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        createReply = row.reply;
        std::vector<engine::AsyncValue<AssessmentState>> seen;
        auto sub = container->listen(assessmentControllerProvider,
                                     [&](const engine::AsyncValue<AssessmentState>& next) { seen.push_back(next); });
        const ApiError error = apiErrorOf([&] { settle(controller()->createAssessment(Json::object({{"name", "x"}}))); });
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(error.message(), row.message);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen[0].isLoading());
        const auto& restored = container->read(assessmentControllerProvider);
        EXPECT_FALSE(restored.isLoading());
        EXPECT_FALSE(restored.hasError());
        EXPECT_EQ(restored.value().recentAssessments.size(), 20u);
    }
    EXPECT_EQ(requests("POST", "/go-api/assessments").size(), fetches);
}

TEST_F(AssessmentLists, UpdateSendsWireTextsAndAFailureBecomesTheValue) {
    serveMixedListForAnn();
    backend.on("PATCH", "/go-api/assessments/s1", [](const LoggedRequest& request) {
        Json reply = Json::parse(request.body);
        reply["id"] = "s1";
        return Reply::json(200, reply);
    });
    backend.on("PATCH", "/go-api/assessments/gone", Reply::json(409, Json::object({{"error", "stale revision"}})));
    signInAnn();
    watch(assessmentControllerProvider);
    settle(container->read(assessmentControllerProvider.future()));
    auto s1 = std::make_shared<vondi::Assessment>("s1");

    settle(controller()->updateAssessment(
        s1, {{"name", "Roof v2"},
             {"status", vondi::ProcessingStatus(vondi::ProcessingStatus::archived)},
             {"dateInspected", vondi::DateTime::utc(2026, 3, 4, 5, 6, 7)}}));
    settle(controller()->updateAssessment(s1, {{"status", "archived"}}));
    const auto patches = requests("PATCH", "/go-api/assessments/s1");
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].body, R"({"name":"Roof v2","status":"ARCHIVED","dateInspected":"2026-03-04T05:06:07.000Z"})");
    EXPECT_EQ(patches[1].body, R"({"status":"archived"})");
    EXPECT_EQ(container->read(assessmentControllerProvider).value().recentAssessments.size(), 20u);

    // Never fails towards the caller: the failure is the controller's value.
    settle(controller()->updateAssessment(std::make_shared<vondi::Assessment>("gone"), {{"name", "x"}}));
    const auto& failed = container->read(assessmentControllerProvider);
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(vondi::errorText(failed.error()), "ApiError: Failed to update assessment: ApiError: stale revision (code: HTTP_409) "
                                  "(code: ASSESSMENT_UPDATE_ERROR)");
}

TEST_F(AssessmentLists, DeleteDropsTheReportsOfAnAssessmentBeyondTheListWithoutRefetching) {
    serveMixedListForAnn();
    Reply deleteReply = Reply::empty(204);
    backend.on("DELETE", "/go-api/assessments/:id", [&](const LoggedRequest&) { return deleteReply; });
    signInAnn();
    watch(assessmentControllerProvider);
    settle(container->read(assessmentControllerProvider.future()));
    const std::size_t fetches = requests("POST", "/go-api/assessments").size();

    // s1 is the oldest: not among the 20 listed, but its report is held.
    settle(controller()->deleteAssessment(std::make_shared<vondi::Assessment>("s1")));
    EXPECT_EQ(requests("DELETE", "/go-api/assessments/s1").size(), 1u);
    EXPECT_EQ(requests("POST", "/go-api/assessments").size(), fetches);
    const AssessmentState& state = container->read(assessmentControllerProvider).value();
    EXPECT_EQ(state.recentAssessments.size(), 20u);
    EXPECT_EQ(reportIdsOf(state).size(), 21u);
    EXPECT_EQ(reportIdsOf(state).back(), "rep-s2");

    settle(controller()->deleteAssessment(std::make_shared<vondi::Assessment>("d-feb")));
    EXPECT_EQ(idsOf(container->read(assessmentControllerProvider).value().upcomingAssessments),
              (std::vector<std::string>{"d-march"}));

    deleteReply = Reply::json(403, Json::object({{"error", "not yours"}}));
    const ApiError error = apiErrorOf([&] { settle(controller()->deleteAssessment(std::make_shared<vondi::Assessment>("s5"))); });
    EXPECT_EQ(error.code(), "ASSESSMENT_DELETE_ERROR");
    EXPECT_EQ(reportIdsOf(container->read(assessmentControllerProvider).value()).size(), 21u);
}

TEST_F(AssessmentLists, TeamAssessmentsComeNewestFirstAndAFailureIsAnEmptyList) {
    backend.onSequence("POST", "/go-api/assessments/team",
                       {Reply::json(200, Json::array({assessmentJson("old", "SUCCEEDED", "2025-01-01T00:00:00Z"),
                                                      assessmentJson("new", "SUCCEEDED", "2026-01-01T00:00:00Z")})),
                        Reply::json(400, Json::object({{"error", "bad"}}))});
    signInAnn();
    EXPECT_EQ(idsOf(settle(container->read(teamAssessmentsProvider.future()))),
              (std::vector<std::string>{"new", "old"}));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(settle(container->read(teamAssessmentsProvider.future())).empty());
    EXPECT_TRUE(loggedStartingWith("❌ Error loading team assessments: "));
}

}  // namespace
