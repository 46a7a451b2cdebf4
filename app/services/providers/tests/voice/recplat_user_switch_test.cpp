// One device, two users: what one user queued is sent only for that user,
// and never shown to the other.

#include "app/services/providers/tests/voice/recplat_voice_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory::voice_testing {
namespace {

class UserSwitchTest : public QueueHelpers {
protected:
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::unique_ptr<ReconnectWatcher> watcher;

    void TearDown() override {
        if (watcher) settle(watcher->stop());
        watcher.reset();
        QueueHelpers::TearDown();
    }

    void allOffline() {
        summarizeOnline = false;
        bucket->online = false;
        siteVisitOffline();
    }
    void allOnline() {
        summarizeOnline = true;
        bucket->online = true;
        siteVisitOnline();
    }
    // Records seconds of audio: a chunk of 1 s then a tick.
    void recordSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            microphone->send(32000);
            idle();
            clock->advance(engine::seconds(1));
            idle();
        }
    }
    // The shell's drains: the sign-in drain, then the watcher seeing the network come back.
    void shellDrains() {
        if (!watcher) {
            watcher = std::make_unique<ReconnectWatcher>(
                [this] { engine::unawaited(drainUploadQueues(screenRef())); }, connectivity);
            watcher->start();
        }
        settle(drainUploadQueues(screenRef()));
        connectivity->controller.add({"none"});
        connectivity->controller.add({"wifi"});
        for (int i = 0; i < 50; ++i) {
            idle();
            clock->advance(std::chrono::milliseconds(100));
        }
    }
    // Every sidecar of both queues, by path.
    std::map<std::string, std::string> sidecars() {
        std::map<std::string, std::string> out;
        for (const fs::path& folder : {pending(), support / "pending_captures"}) {
            std::error_code error;
            for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); ++it) {
                if (it->path().extension() != ".json") continue;
                std::ifstream in(it->path(), std::ios::binary);
                out[it->path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return out;
    }
    // The requests since index that delivery makes (not the session's own).
    std::vector<LoggedRequest> deliveryRequestsSince(std::size_t index) const {
        std::vector<LoggedRequest> out;
        const auto all = backend.requests();
        for (std::size_t i = index; i < all.size(); ++i) {
            const std::string& path = all[i].path;
            if (path.rfind("/go-api/users", 0) == 0 || path.rfind("/go-api/account", 0) == 0 ||
                path.rfind("/go-api/logs", 0) == 0) {
                continue;
            }
            out.push_back(all[i]);
        }
        return out;
    }
};

TEST_F(UserSwitchTest, WhatAQueuedIsSentOnlyForA) {
    signInAnn();
    recorderReady();
    allOffline();
    // Ann records an observation's audio, takes a photo and types a note, with the backend unreachable.
    settle(voice()->startRecording(RecordingTargets{.inspectionRecordUid = "rec-1", .recordEntryUid = "entry-7"}));
    recordSeconds(3);
    settle(voice()->stopRecording());
    settle(voice()->save());
    queuePhoto("p-1");
    queueNote("n-1");
    settle(captures()->drain());
    ASSERT_EQ(queued().size(), 1u);
    ASSERT_EQ(capturesOnDisk().size(), 2u);
    const std::string uuid = queued().front().uuid;
    signOut();

    // Bob signs in on the same device; the network is back.
    allOnline();
    signInBob();
    const auto before = sidecars();
    const std::size_t requestIndex = backend.requests().size();
    shellDrains();
    EXPECT_TRUE(deliveryRequestsSince(requestIndex).empty());
    EXPECT_TRUE(bucket->keys.empty());
    EXPECT_TRUE(rowsOf("rec-1").empty());
    EXPECT_EQ(container->read(voiceRecordingProvider).pendingUploadCount, 0);
    EXPECT_EQ(sidecars(), before) << "Ann's items are left as they were";

    // Ann again: each item goes out once, as hers.
    signOut();
    signInAnn();
    shellDrains();
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(capturesOnDisk().empty());
    EXPECT_EQ(bucket->keys, std::vector<std::string>{"files/u-ann/inspection/" + uuid + ".aac"});
    const auto summaries = summarizeRequests();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(bearerSub(summaries.front()), "cognito-ann");
    EXPECT_EQ(Json::parse(summaries.front().body).value("record_entry_uid", ""), "entry-7");
    const auto filed = siteVisit->actionBodies("file_entry");
    ASSERT_EQ(filed.size(), 2u);
    for (const auto& request : deliveryRequestsSince(requestIndex)) {
        EXPECT_EQ(bearerSub(request), "cognito-ann") << request.method << " " << request.path;
    }
}

TEST_F(UserSwitchTest, ACaptureOfAHeldForBIsQueuedUnderA) {
    signInAnn();
    recorderReady();
    allOffline();
    settle(voice()->startRecording(RecordingTargets{.inspectionRecordUid = "rec-1", .recordEntryUid = "entry-7"}));
    recordSeconds(6);
    // The program ends with the capture open; Bob is the one signed in at the next start.
    endRun();
    startRun();
    signInBob();
    recorderReady();
    const auto& state = container->read(voiceRecordingProvider);
    EXPECT_EQ(state.status, VoiceRecordingStatus::idle);
    EXPECT_TRUE(state.segments.empty());
    EXPECT_EQ(state.durationSec, 0);
    const auto left = queued();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().owner, std::optional<QueueOwner>(ownerOf("u-ann")));
    EXPECT_EQ(left.front().recordEntryUid, "entry-7");
    EXPECT_TRUE(rowsOf("rec-1").empty());
}

TEST_F(UserSwitchTest, AnAdoptedFileGoesOutOnlyWhenBSendsItAsBs) {
    signInBob();
    recorderReady();
    // Audio left in the queue without its sidecar: nobody's.
    fs::create_directories(pending());
    {
        std::ofstream out(pending() / "stray.m4a", std::ios::binary);
        out << std::string(3000, 's');
    }
    shellDrains();
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_FALSE(queued().front().owner.has_value());
    EXPECT_TRUE(summarizeRequests().empty());
    EXPECT_TRUE(bucket->keys.empty());

    settle(voice()->resendUpload("stray", false));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(bucket->keys, std::vector<std::string>{"files/u-bob/records/stray.m4a"});
    ASSERT_EQ(summarizeRequests().size(), 1u);
    EXPECT_EQ(bearerSub(summarizeRequests().front()), "cognito-bob");
}

}  // namespace
}  // namespace quillory::voice_testing
