// The tender controller: loading, polling, the files provider and the
// programme summary refresh.

#include "app/services/providers/tests/tender/tender_fixture.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user_role.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::tender_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> roleIds(const vondi::Assessment& assessment) {
    std::vector<std::string> ids;
    for (const auto& role : assessment.userRoles) ids.push_back(role->id);
    return ids;
}

class TenderControllerTest : public TenderTest {};

TEST_F(TenderControllerTest, LoadFillsTheStateInOrder) {
    assessments[kId] = assessmentJson(kId);
    files[kId] = filesReply({fileJson("f1", "SUCCEEDED"), fileJson("f2", "SUCCEEDED")});
    trees[kId] = treeReply({lineItemJson("li1", Json::object({{"quantity", 5}}))});
    summaries[kId] = summaryJson("All files read");
    auto tree = container->listen(assessmentLineItemsProvider(kId), [](const auto&) {});
    load();
    ASSERT_TRUE(pumpUntil([&] { return state().allFilesSummary.has_value(); }));

    const auto& s = state();
    ASSERT_TRUE(s.assessment);
    EXPECT_EQ(s.assessment->id, kId);
    EXPECT_FALSE(s.isLoading);
    EXPECT_FALSE(s.error);
    ASSERT_EQ(s.files.size(), 2u);
    EXPECT_EQ(s.selectedFile, s.files.front());
    EXPECT_EQ(s.selectedPage, 0);
    ASSERT_EQ(s.lineItems.size(), 1u);
    EXPECT_EQ(s.lineItems.front()->id, "li1");
    EXPECT_EQ(s.allFilesSummary, "All files read");
    EXPECT_EQ(s.summaryContentFormat, "markdown");
    EXPECT_EQ(s.summaryBodySha256, "abc");
    EXPECT_FALSE(s.hasIndexedFilesWithoutScope());
    EXPECT_TRUE(logs->bufferedRecords().size() > 0);
    EXPECT_TRUE(record("[TenderProvider] loadAssessment called — id: a1, category: TENDER"));
    EXPECT_TRUE(record("[TenderProvider] Fetched assessment — id: a1, category: TENDER, name: Tender a1"));
    EXPECT_TRUE(record("[TenderProvider] Fetched 2 files"));
}

TEST_F(TenderControllerTest, AnEmptyAssessmentReplyEndsInTheNotFoundError) {
    load();
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().assessment);
    EXPECT_EQ(state().error, "ApiError: Assessment not found (code: ASSESSMENT_NOT_FOUND)");
}

TEST_F(TenderControllerTest, ReloadKeepsTheSummaryOfTheSameAssessmentAndClearsAnotherOne) {
    assessments[kId] = assessmentJson(kId);
    assessments["a2"] = assessmentJson("a2");
    files[kId] = filesReply({fileJson("f1", "SUCCEEDED")});
    summaries[kId] = summaryJson("Summary one", "p1");
    load();
    ASSERT_TRUE(pumpUntil([&] { return state().boundProgrammeProjectId.has_value(); }));

    // Held, the reload shows what it keeps and what it drops.
    assessmentReply = [](const LoggedRequest&) { return Reply::never(); };
    auto same = controller()->loadAssessment(given(kId));
    drain();
    {
        const auto& s = state();
        EXPECT_TRUE(s.isLoading);
        EXPECT_FALSE(s.assessment);
        EXPECT_THAT(s.files, IsEmpty());
        EXPECT_FALSE(s.selectedFile);
        EXPECT_EQ(s.allFilesSummary, "Summary one");
        EXPECT_EQ(s.summaryContentFormat, "markdown");
        EXPECT_EQ(s.summaryBodySha256, "abc");
        EXPECT_EQ(s.boundProgrammeProjectId, "p1");
    }

    auto other = controller()->loadAssessment(given("a2"));
    drain();
    {
        const auto& s = state();
        EXPECT_TRUE(s.isLoading);
        EXPECT_FALSE(s.allFilesSummary);
        EXPECT_FALSE(s.summaryContentFormat);
        EXPECT_FALSE(s.summaryBodySha256);
        EXPECT_FALSE(s.boundProgrammeProjectId);
    }
    assessmentReply.reset();
    backend.releasePending(Reply::json(200, assessmentJson("a2")));
    settle(same);
    settle(other);
}

TEST_F(TenderControllerTest, RolesTheFetchedCopyLacksFollowItsOwn) {
    Json fetched = assessmentJson(kId);
    fetched["userRoles"] = Json::array({Json::object({{"id", "B"}})});
    assessments[kId] = fetched;
    Json passed = assessmentJson(kId);
    passed["userRoles"] =
        Json::array({Json::object({{"id", "A"}}), Json::object({{"id", "B"}}), Json::object({{"id", "C"}})});
    settle(controller()->loadAssessment(vondi::Assessment::fromJson(passed)));
    ASSERT_TRUE(state().assessment);
    EXPECT_THAT(roleIds(*state().assessment), ElementsAre("B", "A", "C"));
}

TEST_F(TenderControllerTest, TheLoadStartedLastDecidesTheState) {
    assessments["a2"] = assessmentJson("a2");
    int held = 0;
    assessmentReply = [&](const LoggedRequest& request) {
        if (request.params.at("id") == kId && held++ == 0) return Reply::never();
        return Reply::json(200, assessmentJson(request.params.at("id")));
    };
    auto first = controller()->loadAssessment(given(kId));
    ASSERT_TRUE(backend.waitForRequests(1));
    auto second = controller()->loadAssessment(given("a2"));
    settle(second);
    ASSERT_TRUE(state().assessment);
    EXPECT_EQ(state().assessment->id, "a2");

    backend.releasePending(Reply::json(200, assessmentJson(kId)));
    settle(first);
    drainRequests();
    EXPECT_EQ(state().assessment->id, "a2");
    EXPECT_FALSE(state().isLoading);
}

TEST_F(TenderControllerTest, NothingProcessingStartsNoPoll) {
    assessments[kId] = assessmentJson(kId, "SUCCEEDED");
    files[kId] = filesReply({fileJson("f1", "SUCCEEDED")});
    load();
    const std::size_t fetches = count("GET", "/go-api/assessments/a1");
    advance(std::chrono::seconds(20));
    EXPECT_EQ(count("GET", "/go-api/assessments/a1"), fetches);
}

TEST_F(TenderControllerTest, ScopeGenerationEndingStopsThePoll) {
    struct Case {
        std::string ended;
        std::size_t treeRefetches;
    };
    for (const Case& c : {Case{"SUCCEEDED", 1}, Case{"ERRORED", 0}}) {
        SCOPED_TRACE(c.ended);
        assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
        trees[kId] = treeReply({lineItemJson("li1")});
        auto tree = container->listen(assessmentLineItemsProvider(kId), [](const auto&) {});
        load();
        drainRequests();
        const std::size_t fetches = count("GET", "/go-api/assessments/a1");
        const std::size_t treeFetches = count("GET", "/go-api/assessments/a1/line-items-tree");

        assessments[kId] = assessmentJson(kId, c.ended);
        advance(std::chrono::seconds(5));
        ASSERT_TRUE(pumpUntil([&] { return status() == c.ended; }));
        drainRequests();
        EXPECT_EQ(count("GET", "/go-api/assessments/a1"), fetches + 1);
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/line-items-tree"), treeFetches + c.treeRefetches);

        advance(std::chrono::seconds(15));
        EXPECT_EQ(count("GET", "/go-api/assessments/a1"), fetches + 1);
    }
}

TEST_F(TenderControllerTest, QueuedToInProgressKeepsPolling) {
    assessments[kId] = assessmentJson(kId, "QUEUED");
    load();
    const std::size_t fetches = count("GET", "/go-api/assessments/a1");
    assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return status() == "IN_PROGRESS"; }));
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return count("GET", "/go-api/assessments/a1") == fetches + 2; }));
}

TEST_F(TenderControllerTest, AFailingTickIsLoggedAndTheNextRuns) {
    assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
    load();
    const std::size_t fetches = count("GET", "/go-api/assessments/a1");
    assessmentReply = [](const LoggedRequest&) { return Reply::json(404, Json::object({{"error", "gone"}})); };
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Polling error: "); }));
    assessmentReply.reset();
    assessments[kId] = assessmentJson(kId, "SUCCEEDED");
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return status() == "SUCCEEDED"; }));
    EXPECT_GT(count("GET", "/go-api/assessments/a1"), fetches + 1);
}

TEST_F(TenderControllerTest, ATickHeldForAMinuteStartsNoSecond) {
    assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
    load();
    const std::size_t fetches = count("GET", "/go-api/assessments/a1");
    assessmentReply = [](const LoggedRequest&) { return Reply::never(); };
    for (int second = 5; second <= 60; second += 5) advance(std::chrono::seconds(5));
    // Only the one tick's own attempts (at most three); overlapping ticks
    // would have sent one request every 5 s.
    const std::size_t during = count("GET", "/go-api/assessments/a1") - fetches;
    EXPECT_GE(during, 1u);
    EXPECT_LE(during, 3u);

    // Once it ends, the next period ticks again.
    assessmentReply.reset();
    backend.releasePending(Reply::json(200, assessmentJson(kId, "IN_PROGRESS")));
    drainRequests();
    const std::size_t after = count("GET", "/go-api/assessments/a1");
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return count("GET", "/go-api/assessments/a1") == after + 1; }));
}

TEST_F(TenderControllerTest, ATickOvertakenByALoadDropsItsReply) {
    assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
    assessments["a2"] = assessmentJson("a2", "SUCCEEDED");
    load();
    assessmentReply = [this](const LoggedRequest& request) {
        if (request.params.at("id") == kId) return Reply::never();
        return Reply::json(200, assessments.at(request.params.at("id")));
    };
    advance(std::chrono::seconds(5));
    ASSERT_EQ(backend.pendingCount(), 1u);
    settle(controller()->loadAssessment(given("a2")));
    ASSERT_EQ(state().assessment->id, "a2");

    backend.releasePending(Reply::json(200, assessmentJson(kId, "SUCCEEDED")));
    drainRequests();
    EXPECT_EQ(state().assessment->id, "a2");
}

TEST_F(TenderControllerTest, FilesFinishingIndexingLoadTheSummaryOnce) {
    assessments[kId] = assessmentJson(kId);
    files[kId] = filesReply({fileJson("f1", "INDEXING")});
    summaries[kId] = summaryJson("Partial");
    load();
    ASSERT_TRUE(pumpUntil([&] { return count("GET", "/go-api/assessment/a1/summary") == 1; }));
    EXPECT_TRUE(state().hasProcessingFiles());

    files[kId] = filesReply({fileJson("f1", "SUCCEEDED")});
    summaries[kId] = summaryJson("Complete");
    advance(std::chrono::seconds(5));
    ASSERT_TRUE(pumpUntil([&] { return state().allFilesSummary == "Complete"; }));
    EXPECT_FALSE(state().hasProcessingFiles());
    EXPECT_TRUE(state().hasIndexedFilesWithoutScope());
    advance(std::chrono::seconds(10));
    EXPECT_EQ(count("GET", "/go-api/assessment/a1/summary"), 2u);
}

TEST_F(TenderControllerTest, ProgrammeRefreshesDebounceOnTheBoundProject) {
    assessments[kId] = assessmentJson(kId);
    summaries[kId] = summaryJson("Programme", "p1");
    load();
    ASSERT_TRUE(pumpUntil([&] { return state().boundProgrammeProjectId == "p1"; }));
    drainRequests();
    const std::size_t before = count("GET", "/go-api/assessment/a1/summary");

    auto tender = controller();
    tender->scheduleProgrammeRefresh("p1");
    advance(std::chrono::milliseconds(100));
    tender->scheduleProgrammeRefresh("p1");
    advance(std::chrono::milliseconds(100));
    tender->scheduleProgrammeRefresh("p1");
    tender->scheduleProgrammeRefresh("p9");  // not bound: nothing
    advance(std::chrono::milliseconds(299));
    EXPECT_EQ(count("GET", "/go-api/assessment/a1/summary"), before);
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return count("GET", "/go-api/assessment/a1/summary") == before + 1; }));
    advance(std::chrono::seconds(1));
    EXPECT_EQ(count("GET", "/go-api/assessment/a1/summary"), before + 1);
}

TEST_F(TenderControllerTest, ARebindWhileTheTimerRunsDropsTheRefresh) {
    assessments[kId] = assessmentJson(kId);
    summaries[kId] = summaryJson("Programme", "p1");
    load();
    ASSERT_TRUE(pumpUntil([&] { return state().boundProgrammeProjectId == "p1"; }));
    drainRequests();

    auto tender = controller();
    tender->scheduleProgrammeRefresh("p1");
    summaries[kId] = summaryJson("Programme", "p2");
    settle(tender->refreshSummary());
    ASSERT_EQ(state().boundProgrammeProjectId, "p2");
    const std::size_t before = count("GET", "/go-api/assessment/a1/summary");
    advance(std::chrono::seconds(1));
    EXPECT_EQ(count("GET", "/go-api/assessment/a1/summary"), before);

    // A reply without a project clears the binding.
    summaries[kId] = summaryJson("Plain");
    settle(tender->refreshSummary());
    EXPECT_FALSE(state().boundProgrammeProjectId);
}

TEST_F(TenderControllerTest, RefreshLineItemsFetchesTheTreeAgain) {
    assessments[kId] = assessmentJson(kId);
    trees[kId] = treeReply({lineItemJson("li1")});
    auto tree = container->listen(assessmentLineItemsProvider(kId), [](const auto&) {});
    load();
    drainRequests();
    trees[kId] = treeReply({lineItemJson("li1"), lineItemJson("li2")});
    settle(controller()->refreshLineItems());
    EXPECT_EQ(state().lineItems.size(), 2u);

    trees.erase(kId);
    settle(controller()->refreshLineItems());
    EXPECT_EQ(state().lineItems.size(), 2u);
    EXPECT_TRUE(loggedStartingWith("Error refreshing line items from API: "));
}

}  // namespace
}  // namespace quillory::tender_testing
