// An assessment's files: the indexing poll, the pending flag, adding files,
// the file picker's order and the preview across a user change.
#include "app/services/providers/assessment_files_providers.h"

#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::files_testing;

namespace {

// The virtual clock's wall time starts at 2026-01-01T00:00:00Z.
std::string secondsBeforeStart(int seconds) {
    // Counts back from the clock's starting time, not from its current one, so an age holds only
    // until a test advances the clock. For example, 599 gives 23:50:01 and 600 gives 23:50:00 on
    // 31 December 2025.
    return vondi::DateTime::utc(2026).subtract(engine::seconds(seconds)).toIso8601String();
}

Json filesReply(Json files) { return Json::object({{"images", Json::array()}, {"files", std::move(files)}}); }

// Carries no createdAt, updatedAt or deletedAt; a test that depends on one sets it on the returned
// object.
Json fileWith(const std::string& id, const std::string& status) {
    return Json::object({{"id", id}, {"status", status}});
}

class AssessmentFiles : public SignedInTest {
protected:
    // Counts the list requests for as-1 logged so far, so a test can tell a refetch from a cached
    // read.
    std::size_t listings() const { return requests("GET", "/go-api/assessments/as-1/files").size(); }
    // True once the latest fetch has ended, whether in a value or an error. The isLoading check
    // matters during a refetch, when an earlier result may still be present.
    bool listSettled() const {
        const auto& state = container->read(assessmentFilesProvider("as-1"));
        return !state.isLoading() && (state.hasValue() || state.hasError());
    }
    // Moves the virtual clock in a single step, then lets the work that came due run. Tests that
    // expect a new request still wait with pumpUntil, because its reply may arrive later.
    void advance(int seconds) {
        clock->advance(engine::seconds(seconds));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(AssessmentFiles, AnIndexingFileIsRefetchedEveryFiveSecondsUntilItEnds) {
    signInAnn();
    // The replies are used in turn: two leave f1 indexing and the third ends it, so exactly three
    // listings are expected.
    backend.onSequence("GET", "/go-api/assessments/as-1/files",
                       {Reply::json(200, filesReply(Json::array({fileWith("f1", "INDEXING")}))),
                        Reply::json(200, filesReply(Json::array({fileWith("f1", "INDEXING")}))),
                        Reply::json(200, filesReply(Json::array({fileWith("f1", "SUCCEEDED")})))});
    watch(assessmentFilesProvider("as-1"));
    ASSERT_TRUE(pumpUntil([&] { return listings() == 1 && listSettled(); }));
    // Stops one second short of the interval, to show that the refetch does not come early.
    advance(4);
    EXPECT_EQ(listings(), 1u);
    // The second listing is due at 5 s and the third at 10 s. Each pass adds the last second of an
    // interval, and the first pass then adds the 4 s that lead up to the next one.
    for (std::size_t expected : {2u, 3u}) {
        advance(1);
        ASSERT_TRUE(pumpUntil([&] { return listings() == expected && listSettled(); })) << expected;
        if (expected == 2u) advance(4);
    }
    // Long enough for six more intervals, so a poll that ignored SUCCEEDED would show up in the
    // count.
    advance(30);
    EXPECT_EQ(listings(), 3u);
    EXPECT_TRUE(record("assessmentFilesProvider: Fetching files for as-1"));
}

TEST_F(AssessmentFiles, FinishedOrUnstartedFilesStartNoRefetch) {
    signInAnn();
    // INDEXING alone would keep the poll going, as the test above shows; here deletedAt must
    // outweigh the status.
    Json deleted = fileWith("f4", "INDEXING");
    deleted["deletedAt"] = secondsBeforeStart(0);
    backend.on("GET", "/go-api/assessments/as-1/files",
               Reply::json(200, filesReply(Json::array({fileWith("f1", "NOT_STARTED"), fileWith("f2", "SUCCEEDED"),
                                                        fileWith("f3", "ERRORED"), deleted}))));
    watch(assessmentFilesProvider("as-1"));
    ASSERT_TRUE(pumpUntil([&] { return listings() == 1 && listSettled(); }));
    advance(30);
    EXPECT_EQ(listings(), 1u);
}

TEST_F(AssessmentFiles, NoRefetchAfterTheLastListenerLeavesNorAfterAFailedList) {
    signInAnn();
    backend.on("GET", "/go-api/assessments/as-1/files",
               Reply::json(200, filesReply(Json::array({fileWith("f1", "QUEUED")}))));
    watch(assessmentFilesProvider("as-1"));
    ASSERT_TRUE(pumpUntil([&] { return listings() == 1 && listSettled(); }));
    // Emptying keep drops the listener that watch added. The pump that follows lets this take
    // effect before time moves on.
    keep.clear();
    testing_support::pumpUntilIdle();
    advance(20);
    EXPECT_EQ(listings(), 1u);

    // A second assessment has its own provider and its own request count, so the listing made for
    // as-1 cannot affect the result.
    backend.on("GET", "/go-api/assessments/as-2/files", Reply::json(400, Json::object({{"error", "no"}})));
    watch(assessmentFilesProvider("as-2"));
    ASSERT_TRUE(pumpUntil([&] { return container->read(assessmentFilesProvider("as-2")).hasError(); }));
    advance(20);
    EXPECT_EQ(requests("GET", "/go-api/assessments/as-2/files").size(), 1u);
    EXPECT_TRUE(loggedStartingWith("Error fetching assessment files: "));
}

TEST_F(AssessmentFiles, PendingFlagEndsSixHundredSecondsAfterTheLastChange) {
    signInAnn();
    // The file is the only one in its assessment's list, so it alone decides the flag.
    struct Case {
        const char* name;
        Json file;
        bool pendingAtFirst;
    };
    Json notStarted599 = fileWith("f1", "NOT_STARTED");
    notStarted599["updatedAt"] = secondsBeforeStart(599);
    // Has no updatedAt, so its age must be taken from createdAt.
    Json created599 = fileWith("f1", "QUEUED");
    created599["createdAt"] = secondsBeforeStart(599);
    // Together with the 599 s case this fixes the limit as exclusive: at exactly 600 s the file no
    // longer counts as pending.
    Json notStarted600 = fileWith("f1", "NOT_STARTED");
    notStarted600["updatedAt"] = secondsBeforeStart(600);
    Json deletedIndexing = fileWith("f1", "INDEXING");
    // A fresh time rules out age as the reason for false, leaving only the deletion. The succeeded
    // case does the same for the status.
    deletedIndexing["updatedAt"] = secondsBeforeStart(0);
    deletedIndexing["deletedAt"] = secondsBeforeStart(0);
    Json succeeded = fileWith("f1", "SUCCEEDED");
    succeeded["updatedAt"] = secondsBeforeStart(0);
    Json noTimes = fileWith("f1", "NOT_STARTED");
    const std::vector<Case> cases = {
        {"not started, updated 599 s ago", notStarted599, true},
        {"queued, created 599 s ago", created599, true},
        {"updated 600 s ago", notStarted600, false},
        {"deleted while indexing", deletedIndexing, false},
        {"succeeded", succeeded, false},
        {"without times", noTimes, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new id per case gives each its own provider and route. The ids follow the order of the
        // table, and the checks after the loop rely on as-p1 and as-p2 being the two pending
        // cases.
        const std::string id = "as-p" + std::to_string(++n);
        backend.on("GET", "/go-api/assessments/" + id + "/files", Reply::json(200, filesReply(Json::array({c.file}))));
        watch(assessmentFileIndexPendingProvider(id));
        ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/assessments/" + id + "/files").size() == 1; }));
        // The request is logged before its reply has been handled, so the flag is read only after
        // the pump.
        testing_support::pumpUntilIdle();
        EXPECT_EQ(container->read(assessmentFileIndexPendingProvider(id)), c.pendingAtFirst) << c.name;
    }
    // A second later the first two have run out, without another request.
    const std::size_t before = backend.requests().size();
    // Takes both files from 599 s to 600 s. The step is shorter than the five-second poll, so the
    // flag has to change through time alone.
    advance(1);
    EXPECT_FALSE(container->read(assessmentFileIndexPendingProvider("as-p1")));
    EXPECT_FALSE(container->read(assessmentFileIndexPendingProvider("as-p2")));
    EXPECT_EQ(backend.requests().size(), before);
}

TEST_F(AssessmentFiles, AttachingSendsTheAttachThenEachIndexInOrderAndSurvivesAFailedIndex) {
    signInAnn();
    backend.on("POST", "/go-api/assessments/as-1/files/attach", Reply::json(200, Json::object()));
    // Only f2 fails; the :id route answers for f1 and f3.
    backend.on("POST", "/go-api/assessment/as-1/file/f2/index", Reply::json(400, Json::object({{"error", "busy"}})));
    backend.on("POST", "/go-api/assessment/as-1/file/:id/index", Reply::json(200, Json::object()));
    auto client = sharedClient();
    // With no ids nothing is sent, not even the attach request.
    settle(attachExistingFilesToAssessment("as-1", client, {}));
    EXPECT_TRUE(requestLines().empty());

    settle(attachExistingFilesToAssessment("as-1", client, {"f1", "f2", "f3"}));
    // The request for f3 after the failed one for f2 proves that one failure does not stop the
    // rest.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"POST /go-api/assessments/as-1/files/attach",
                                                        "POST /go-api/assessment/as-1/file/f1/index",
                                                        "POST /go-api/assessment/as-1/file/f2/index",
                                                        "POST /go-api/assessment/as-1/file/f3/index"}));
    EXPECT_EQ(Json::parse(requests("POST", "/go-api/assessments/as-1/files/attach")[0].body),
              Json::parse(R"({"assessmentFileIds":["f1","f2","f3"]})"));
    EXPECT_TRUE(loggedStartingWith("Indexing failed for appended file f2: "));
}

TEST_F(AssessmentFiles, CreatedFileIsQueuedThenIndexed) {
    signInAnn();
    // Echoes the name sent and assigns the id f-new, which the index request must then use in its
    // path.
    backend.on("POST", "/go-api/assessments/as-1/files", [](const LoggedRequest& request) {
        Json created = Json::parse(request.body);
        return Reply::json(201, Json::object({{"id", "f-new"}, {"name", created["name"]}, {"status", "QUEUED"}}));
    });
    // The index call fails, yet the created file must still be returned to the caller.
    backend.on("POST", "/go-api/assessment/as-1/file/f-new/index", Reply::json(500, Json::object()));
    auto assessment = std::make_shared<vondi::Assessment>();
    assessment->id = "as-1";
    auto created = settle(createAndIndexAssessmentFile(assessment, sharedClient(), "plan.pdf", "obj-1"));
    EXPECT_EQ(created->id, "f-new");
    // Compared as raw text, so the order of the keys counts too, unlike the parsed comparison in
    // the attach test.
    EXPECT_EQ(requests("POST", "/go-api/assessments/as-1/files")[0].body,
              R"({"name":"plan.pdf","isChecked":false,"status":"QUEUED","file":{"id":"obj-1"}})");
    EXPECT_TRUE(loggedStartingWith("Indexing failed for uploaded file f-new: "));
}

TEST(AssessmentFileOrder, NewestFirstAndUndatedLast) {
    auto file = [](std::string id, std::optional<vondi::DateTime> created) {
        auto f = std::make_shared<vondi::AssessmentFile>(std::move(id));
        f->createdAt = created;
        return f;
    };
    // Neither sorted nor reversed, with the undated file in the middle, so returning the input
    // order unchanged would fail.
    const std::vector<vondi::AssessmentFilePtr> input = {file("march1", vondi::DateTime::utc(2025, 3, 1)),
                                                         file("none", std::nullopt),
                                                         file("march5", vondi::DateTime::utc(2025, 3, 5))};
    auto sorted = sortAssessmentFiles(input);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->id, "march5");
    EXPECT_EQ(sorted[1]->id, "march1");
    EXPECT_EQ(sorted[2]->id, "none");
    // The sort works on a copy; the caller's list keeps its order.
    EXPECT_EQ(input[0]->id, "march1");
}

TEST_F(AssessmentFiles, PreviewIsClearedWhenAnotherUserSignsIn) {
    signInAnn();
    watch(filesPreviewProvider);
    auto opened = std::make_shared<vondi::AssessmentFile>("ann-file");
    container->read(filesPreviewProvider.notifier())->setState(FilesPreviewState{opened, 2});
    // Makes sure there is a preview to clear, as otherwise the final check would pass without
    // proving anything.
    ASSERT_TRUE(container->read(filesPreviewProvider).has_value());
    switchToBob();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(container->read(filesPreviewProvider).has_value());
}

TEST_F(AssessmentFiles, FoldersFollowTheLibrary) {
    // f1 gets its folder from its path, while f2 has no path and is grouped under Assessments
    // because of its assessmentId.
    backend.on("GET", "/go-api/user/files",
               Reply::json(200, Json::parse(R"({"files":[{"id":"f1","path":"Plans"},{"id":"f2","assessmentId":"as-1"}]})")));
    signInAnn();
    watch(foldersProvider);
    ASSERT_TRUE(pumpUntil([&] { return container->read(foldersProvider).hasValue(); }));
    const auto& folders = container->read(foldersProvider).value();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].label, "Plans");
    EXPECT_EQ(folders[1].label, "Assessments");
    EXPECT_TRUE(folders[1].isContainer);
}

}  // namespace
