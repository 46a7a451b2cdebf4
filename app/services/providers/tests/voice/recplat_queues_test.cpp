// The waiting uploads of a site visit, the sheet's discard and retry, and the
// shell's drain when the network comes back.

#include "app/services/providers/tests/voice/recplat_voice_fixture.h"

#include <gtest/gtest.h>

namespace quillory::voice_testing {
namespace {

class QueuesTest : public QueueHelpers {
protected:
    void SetUp() override {
        QueueHelpers::SetUp();
        signInAnn();
        recorderReady();
        // The recorder's start-up drain is over before a test writes the queue
        // itself: a pass in flight would write its older copy of a recording
        // over the test's change.
        settle(voice()->drainPendingUploads());
        summarizeOnline = false;
        bucket->online = false;
        siteVisitOffline();
    }
    void later(int seconds) { clock->advance(engine::seconds(seconds)); }
};

TEST_F(QueuesTest, ARecordsUploadsMergeItsRecordingsAndCapturesOldestFirst) {
    queueRecording("r-old", "rec-1");
    later(10);
    queueNote("n-1");
    later(10);
    queueRecording("r-plain", std::nullopt);
    queueRecording("r-other", "rec-2");
    later(10);
    queuePhoto("p-1");
    queueNote("n-other", "rec-2");
    later(10);
    queueRecording("r-new", "rec-1");

    const auto rows = rowsOf("rec-1");
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"r-old", "n-1", "p-1", "r-new"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].kind, QueuedUploadKind::note);
    EXPECT_EQ(rows[1].label, "Note n-1");
    EXPECT_EQ(rows[1].sectionId, "s-1");
    EXPECT_EQ(rows[2].kind, QueuedUploadKind::photo);
    ASSERT_TRUE(rows[2].photoPath.has_value());
    EXPECT_TRUE(fs::exists(*rows[2].photoPath));
    EXPECT_EQ(rows[3].entryId, "entry-of-r-new");
    EXPECT_EQ(idsOf(rowsOf("rec-2")), (std::vector<std::string>{"r-other", "n-other"}));
}

TEST_F(QueuesTest, AQueuedPhotoShowsInItsRecordsListWithoutARefresh) {
    std::vector<std::vector<std::string>> seen;
    keep.push_back(container->listen(
        inspectionQueuedUploadsProvider("rec-1"),
        [&](const engine::AsyncValue<std::vector<QueuedUpload>>& rows) {
            if (rows.hasValue()) seen.push_back(idsOf(rows.value()));
        },
        {.fireImmediately = true}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(seen.back().empty());
    queuePhoto("p-1");
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return seen.back() == std::vector<std::string>{"p-1"}; }));
}

TEST_F(QueuesTest, RetryingARefusedRecordingAsARecordDropsItsSiteVisit) {
    auto store = recordingStore();
    PendingRecording refused = queueRecording("r-1", "rec-1");
    settle(store->markRejected(refused, "The server rejected this recording (HTTP 404: no entry)", std::nullopt));
    auto rows = rowsOf("rec-1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front().isRefused());

    QueuedUploadActions actions(screenRef());
    settle(actions.retry(rows.front(), true));
    EXPECT_TRUE(rowsOf("rec-1").empty());
    const auto left = queued();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left.front().hasTargets());
    EXPECT_FALSE(left.front().isRefused());
    EXPECT_EQ(left.front().attempts, 1) << "sent again at once, and failed offline";
}

TEST_F(QueuesTest, DiscardingRowsEmptiesTheQueues) {
    queueRecording("r-1", "rec-1");
    queueNote("n-1");
    QueuedUploadActions actions(screenRef());
    for (const auto& row : rowsOf("rec-1")) settle(actions.discard(row));
    EXPECT_TRUE(rowsOf("rec-1").empty());
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(capturesOnDisk().empty());
    // A row that is no longer queued only refreshes.
    settle(actions.discard(QueuedUpload{.id = "gone", .kind = QueuedUploadKind::note, .recordId = "rec-1"}));
}

TEST_F(QueuesTest, RowsAndListsFollowTheSignedInUser) {
    queueRecording("r-ann", "rec-1");
    queueNote("n-ann");
    watch(pendingCapturesProvider);
    EXPECT_EQ(idsOf(rowsOf("rec-1")), (std::vector<std::string>{"r-ann", "n-ann"}));

    signOut();
    signInBob();
    queueNote("n-bob");
    EXPECT_EQ(idsOf(rowsOf("rec-1")), std::vector<std::string>{"n-bob"});
    const auto& listed = container->read(pendingCapturesProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& now = container->read(pendingCapturesProvider);
        return now.hasValue() && now.value().size() == 1;
    }));
    (void)listed;
    EXPECT_EQ(container->read(pendingCapturesProvider).value().front().id, "n-bob");
    EXPECT_EQ(container->read(voiceRecordingProvider).pendingUploadCount, 0);
}

TEST_F(QueuesTest, ACountBegunForAnnIsDroppedOnceBobIsSignedIn) {
    queueRecording("r-ann", std::nullopt);
    settle(voice()->drainAllPendingUploads());
    idle();
    EXPECT_EQ(container->read(voiceRecordingProvider).pendingUploadCount, 1) << "Ann's recording waits offline";

    // Ann's next pass is held in its upload while the user changes.
    bucket->gate.emplace();
    auto annsPass = voice()->drainAllPendingUploads();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return bucket->held == 1; }));
    signOut();
    signInBob();
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return container->read(voiceRecordingProvider).pendingUploadCount == 0; }))
        << "Bob has nothing waiting";

    // The pass ends with Ann's count of 1: it is not Bob's.
    bucket->gate->complete();
    settle(annsPass);
    idle();
    EXPECT_EQ(queued().front().attempts, 2) << "the held attempt did end";
    EXPECT_EQ(container->read(voiceRecordingProvider).pendingUploadCount, 0);
}

// --- the network comes back ---

class ReconnectTest : public QueuesTest {
protected:
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::unique_ptr<ReconnectWatcher> watcher;
    int drains = 0;

    void SetUp() override {
        QueuesTest::SetUp();
        // The shell's own drain, as the root view runs it.
        watcher = std::make_unique<ReconnectWatcher>(
            [this] {
                ++drains;
                engine::unawaited(drainUploadQueues(screenRef()));
            },
            connectivity);
        watcher->start();
    }
    void TearDown() override {
        if (watcher) settle(watcher->stop());
        watcher.reset();
        QueuesTest::TearDown();
    }
    void send(const ConnectionKinds& kinds) {
        connectivity->controller.add(kinds);
        idle();
    }
    void networkBack() {
        summarizeOnline = true;
        bucket->online = true;
        siteVisitOnline();
    }
};

TEST_F(ReconnectTest, OnlyAReturnFromNoConnectionDrainsAWaitingRecording) {
    struct Case {
        std::vector<ConnectionKinds> events;
        int drains;
    };
    const std::vector<Case> cases = {
        {{{"wifi"}, {"none"}, {"wifi"}}, 1},
        {{{"wifi"}, {"wifi"}}, 0},
        {{{"none"}, {"none"}, {"ethernet"}}, 1},
        {{{}, {"wifi"}}, 1},
        {{{"none", "none"}, {"none", "mobile"}}, 1},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // A fresh watcher for each sequence: it starts online.
        settle(watcher->stop());
        watcher->start();
        drains = 0;
        const std::string uuid = "r-" + std::to_string(index++);
        queueRecording(uuid, std::nullopt, "u-ann", 3);
        networkBack();
        const std::size_t before = summarizeRequests().size();
        for (const auto& kinds : c.events) send(kinds);
        EXPECT_EQ(drains, c.drains);
        if (c.drains > 0) {
            EXPECT_TRUE(testing_support::pumpUntil([&] { return queued().empty(); }));
            EXPECT_EQ(summarizeRequests().size(), before + 1);
        } else {
            EXPECT_EQ(queued().size(), 1u) << "its wait after three failures has not passed";
        }
        for (const auto& left : queued()) settle(recordingStore()->remove(left));
        summarizeOnline = false;
        bucket->online = false;
    }
}

TEST_F(ReconnectTest, EverythingWaitingAfterFailuresGoesOutAtOnceWhenTheNetworkReturns) {
    queueRecording("r-1", std::nullopt, "u-ann", 5);
    queueRecording("r-2", "rec-1", "u-ann", 2);
    queuePhoto("p-1");
    queueNote("n-1");
    // Their first attempts run into the dead network (the client's own retries included).
    settle(captures()->drain());
    const auto listed = capturesOnDisk();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_GE(listed[0].attempts, 1);
    EXPECT_GE(listed[1].attempts, 1);
    const auto startedAt = engine::Clock::current().monotonicNow();

    send({"none"});
    networkBack();
    send({"wifi"});
    EXPECT_EQ(drains, 1);
    // Photo analysis reads the image off the loop; time moves in small steps meanwhile.
    bool delivered = false;
    for (int i = 0; i < 200 && !delivered; ++i) {
        idle();
        delivered = queued().empty() && capturesOnDisk().empty();
        if (!delivered) clock->advance(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(delivered) << queued().size() << " recordings and " << capturesOnDisk().size() << " captures left";
    // None of them served the wait its failures earned (30 s and more).
    EXPECT_LT(engine::Clock::current().monotonicNow() - startedAt, engine::seconds(30));
    EXPECT_EQ(summarizeRequests().size(), 2u);
    EXPECT_EQ(bucket->keys.size(), 2u);
    EXPECT_EQ(siteVisit->actionBodies("file_entry").size(), 2u);
}

TEST_F(ReconnectTest, SignedOutTheReturningNetworkSendsNothing) {
    queueRecording("r-1", std::nullopt, "u-ann", 1);
    queueNote("n-1");
    signOut();
    const std::size_t requestsBefore = backend.requests().size();
    send({"none"});
    networkBack();
    send({"wifi"});
    EXPECT_EQ(drains, 1);
    idle();
    EXPECT_EQ(queued().size(), 1u);
    EXPECT_EQ(capturesOnDisk().size(), 1u);
    EXPECT_TRUE(bucket->keys.empty());
    for (std::size_t i = requestsBefore; i < backend.requests().size(); ++i) {
        const auto& request = backend.requests()[i];
        EXPECT_TRUE(request.path.rfind("/go-api/logs", 0) == 0) << request.method << " " << request.path;
    }
}

}  // namespace
}  // namespace quillory::voice_testing
