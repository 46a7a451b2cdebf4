// Kept holders across a change of the signed-in user: none of the previous
// user's data shows, the next user's loads, and a reply for the previous user
// that was held across the switch never reaches the next user's state.
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/tests/lists/lists_fixture.h"
#include "app/services/providers/ticket_providers.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/report.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::lists_testing;

namespace {

class UserChange : public ListsTest {
protected:
    std::set<std::string> holdSubjects;
    std::vector<std::string> seenIds;
    std::vector<std::int64_t> seenCounts;
    std::vector<std::int64_t> seenStats;

    void SetUp() override {
        ListsTest::SetUp();
        assessmentsOf["ann@example.com"] = {assessmentJson("ann-1", "SUCCEEDED", "2026-01-01T00:00:00Z", {"ann-rep"}),
                                            assessmentJson("ann-2", "DRAFT")};
        assessmentsOf["bob@example.com"] = {assessmentJson("bob-1")};
        backend.on("GET", "/go-api/dashboard/stats", [this](const LoggedRequest& request) {
            const std::string who = subjectOf(request.header("Authorization"));
            if (holdSubjects.count(who)) return Reply::never();
            return Reply::json(200, Json::object({{"assessmentsThisMonth", who == "cognito-ann" ? 41 : 7}}));
        });
        backend.on("GET", "/go-api/tickets", [this](const LoggedRequest& request) {
            const std::string who = subjectOf(request.header("Authorization"));
            if (holdSubjects.count(who)) return Reply::never();
            const std::string id = who == "cognito-ann" ? "ann-ticket" : "bob-ticket";
            return Reply::json(200, Json::object({{"tickets", Json::array({Json::object({{"id", id}})})},
                                                  {"projectFound", who == "cognito-ann"}}));
        });
    }

    // Every state of the four holders from now on, as ids and numbers.
    void record() {
        keep.push_back(container->listen(assessmentControllerProvider, [this](const engine::AsyncValue<vondi::AssessmentState>& v) {
            if (const auto* state = v.valueOrNull()) {
                for (const auto& a : state->recentAssessments) seenIds.push_back(a->id);
                for (const auto& a : state->upcomingAssessments) seenIds.push_back(a->id);
                for (const auto& r : state->recentReports) seenIds.push_back(r->id);
            }
        }));
        keep.push_back(container->listen(assessmentTotalCountProvider, [this](const engine::AsyncValue<std::int64_t>& v) {
            if (const auto* count = v.valueOrNull()) seenCounts.push_back(*count);
        }));
        keep.push_back(container->listen(dashboardStatsProvider, [this](const engine::AsyncValue<DashboardStats>& v) {
            if (const auto* stats = v.valueOrNull()) seenStats.push_back(stats->assessmentsThisMonth);
        }));
        keep.push_back(container->listen(ticketProvider, [this](const engine::AsyncValue<std::vector<vondi::LineItemPtr>>& v) {
            if (const auto* tickets = v.valueOrNull()) {
                for (const auto& t : *tickets) seenIds.push_back(t->id);
            }
        }));
    }

    bool bobLoaded() {
        const auto& controller = container->read(assessmentControllerProvider);
        const auto& count = container->read(assessmentTotalCountProvider);
        const auto& stats = container->read(dashboardStatsProvider);
        const auto& tickets = container->read(ticketProvider);
        return !controller.isLoading() && controller.hasValue() && !controller.value().recentAssessments.empty() &&
               controller.value().recentAssessments[0]->id == "bob-1" && !count.isLoading() && count.hasValue() &&
               count.value() == 1 && !stats.isLoading() && stats.hasValue() && stats.value().assessmentsThisMonth == 7 &&
               !tickets.isLoading() && tickets.hasValue() && tickets.value().size() == 1 &&
               tickets.value()[0]->id == "bob-ticket";
    }
};

TEST_F(UserChange, NothingOfTheFirstUserShowsAndHeldRepliesForThemAreDropped) {
    signInAnn();
    watch(assessmentControllerProvider);
    watch(assessmentTotalCountProvider);
    watch(dashboardStatsProvider);
    watch(ticketProvider);
    watch(ticketProjectFoundProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& count = container->read(assessmentTotalCountProvider);
        const auto& stats = container->read(dashboardStatsProvider);
        const auto& tickets = container->read(ticketProvider);
        return container->read(assessmentControllerProvider).hasValue() && count.hasValue() && count.value() == 2 &&
               stats.hasValue() && stats.value().assessmentsThisMonth == 41 && tickets.hasValue() &&
               container->read(ticketProjectFoundProvider).hasValue();
    }));
    EXPECT_TRUE(container->read(ticketProjectFoundProvider).value());

    // Ann's reloads are held on the wire when Bob signs in (two at once: the
    // HTTP client opens two connections to a host).
    holdListingsFor.insert("ann@example.com");
    container->invalidate(assessmentControllerProvider);
    container->invalidate(assessmentTotalCountProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));

    record();
    switchTo("cognito-bob", "bob@example.com", "u-bob");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return bobLoaded(); }));
    EXPECT_FALSE(container->read(ticketProjectFoundProvider).isLoading() &&
                 container->read(ticketProjectFoundProvider).hasValue());

    backend.releasePending(Reply::json(200, Json::array({assessmentJson("ann-late")})));
    for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(bobLoaded());
    for (const auto& id : seenIds) EXPECT_EQ(id.rfind("ann", 0), std::string::npos) << id;
    for (auto count : seenCounts) EXPECT_NE(count, 2);
    for (auto stats : seenStats) EXPECT_NE(stats, 41);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& found = container->read(ticketProjectFoundProvider);
        return !found.isLoading() && found.hasValue();
    }));
    EXPECT_FALSE(container->read(ticketProjectFoundProvider).value());
}

TEST_F(UserChange, SigningOutClearsTheKeptValues) {
    signInAnn();
    watch(assessmentTotalCountProvider);
    watch(dashboardStatsProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& count = container->read(assessmentTotalCountProvider);
        return count.hasValue() && count.value() == 2 && container->read(dashboardStatsProvider).hasValue();
    }));
    record();
    settle(auth()->signOut());
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& count = container->read(assessmentTotalCountProvider);
        return !count.isLoading() && count.hasValue() && count.value() == 0;
    }));
    EXPECT_EQ(container->read(dashboardStatsProvider).value(), DashboardStats::empty());
    for (auto count : seenCounts) EXPECT_EQ(count, 0);
    for (auto stats : seenStats) EXPECT_EQ(stats, 0);
}

}  // namespace
