// Saving, clearing, discarding and the queue views of the recorder.

#include "app/services/records/queued_upload.h"
#include "app/services/records/tests/recorder/recorder_fixture.h"

namespace quillory::recorder_test {
namespace {

using testing_support::runUntilComplete;

TEST_F(RecorderTest, ASaveWhileRecordingDeliversTheCapture) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording(RecordingTargets{.assessmentUid = "as-1"}));
    recordSeconds(5);
    auto first = recorder->save();
    auto second = recorder->save();
    EXPECT_EQ(first.state(), second.state());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saving);
    settle(first);
    const VoiceRecordingState state = recorder->state();
    EXPECT_EQ(state.status, VoiceRecordingStatus::saved);
    EXPECT_EQ(state.assessmentFileUid.value_or(""), "afu-1");
    EXPECT_EQ(state.pendingUploadCount, 0);
    EXPECT_EQ(delivery.uploadedKeys, (std::vector<std::string>{"files/user-a/records/u1.aac"}));
    ASSERT_EQ(delivery.summarizeBodies.size(), 1u);
    EXPECT_EQ(delivery.summarizeBodies[0], "{\"s3_bucket\":\"test-bucket\",\"s3_key_audio\":\"files/user-a/records/u1.aac\"}");
    EXPECT_EQ(encoder->count("finalizePath"), 1);
    EXPECT_FALSE(draft().has_value());
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(fs::exists(captureOf("u1")));
    EXPECT_EQ(linesContaining("[VoiceRecording] Queued u1.aac for upload (5s, 0 segments)"), 1);
    EXPECT_EQ(linesContaining("[VoiceRecording] Save complete — assessmentFileUid=afu-1"), 1);
    EXPECT_FALSE(runUntilComplete(recorder->hasRetainedAudio()));
    recorder->clear();
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
}

TEST_F(RecorderTest, ASaveAfterAStopUsesTheStopsDeliverable) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(3);
    settle(recorder->stopRecording());
    settle(recorder->save());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saved);
    EXPECT_EQ(encoder->count("finalizePath"), 1);
}

// The second count falls behind the audio when ticks come late (17 s counted
// for 21.2 s recorded): what the stop shows, and what is queued and sent, is
// the play time of the encoded audio.
TEST_F(RecorderTest, TheDurationShownAndSentIsTheEncodedAudios) {
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stop, then save" : "save while recording");
        support = support / (stopFirst ? "stopped" : "recording");
        auto recorder = makeRecorder();
        delivery.online = false;
        settle(recorder->startRecording());
        recordSeconds(17);
        // Four seconds and a fifth more of audio whose ticks never came.
        for (int i = 0; i < 4; ++i) microphone->send(32000);
        microphone->send(6400);
        idle();
        ASSERT_EQ(recorder->state().durationSec, 17);
        if (stopFirst) {
            settle(recorder->stopRecording());
            EXPECT_EQ(recorder->state().durationSec, 21);
        }
        settle(recorder->save());
        EXPECT_EQ(recorder->state().durationSec, 21);
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(queued()[0].durationSec, 21);
        container.reset();
        idle();
        support = support.parent_path();
    }
}

TEST_F(RecorderTest, AnOfflineSaveWaitsInTheQueueAndTurnsSavedWhenDelivered) {
    auto recorder = makeRecorder();
    delivery.online = false;
    settle(recorder->startRecording());
    recordSeconds(3);
    settle(recorder->save());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::error);
    EXPECT_EQ(recorder->state().errorMessage.value_or(""),
              "Upload did not complete. The recording is saved on this device and will upload automatically.");
    EXPECT_EQ(recorder->state().pendingUploadCount, 1);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].owner, (std::optional<QueueOwner>{QueueOwner{"user-a", "dev"}}));
    EXPECT_FALSE(draft().has_value());
    EXPECT_EQ(linesContaining("[VoiceRecording] Save deferred — u1 still queued (1 pending, receipt=retry)"), 1);

    // Saving again only retries the delivery.
    settle(recorder->save());
    EXPECT_EQ(linesContaining("[VoiceRecording] Retrying delivery of already-queued u1"), 1);
    EXPECT_EQ(encoder->count("finalizePath"), 1);

    // The uploader's own retry delivers it; the recorder follows.
    delivery.online = true;
    EXPECT_TRUE(settleUntil([&] { return recorder->state().status == VoiceRecordingStatus::saved; }));
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saved);
    EXPECT_EQ(recorder->state().assessmentFileUid.value_or(""), "afu-1");
    EXPECT_EQ(recorder->state().pendingUploadCount, 0);
}

TEST_F(RecorderTest, AClearAfterADeferredSaveLeavesTheRecordingQueued) {
    auto recorder = makeRecorder();
    delivery.online = false;
    settle(recorder->startRecording());
    recordSeconds(3);
    settle(recorder->save());
    recorder->clear();
    settle(engine::makeReadyFuture());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
    EXPECT_EQ(queued().size(), 1u);
    auto rows = runUntilComplete(recorder->queuedUploads());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "u1");
    EXPECT_EQ(rows[0].kind, QueuedUploadKind::recording);
    EXPECT_FALSE(rows[0].recovered);
    // Discarding an unknown id does nothing; the real one goes.
    settle(recorder->discardUpload("nope"));
    EXPECT_EQ(queued().size(), 1u);
    settle(recorder->discardUpload("u1"));
    EXPECT_TRUE(queued().empty());
}

TEST_F(RecorderTest, SavesThatCannotDeliverSayWhy) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::size_t audioBytes;
        std::string message;
        std::size_t queuedAfter;
    };
    const std::vector<Case> cases = {
        {"a near-empty capture", [] {}, 50,
         "Bad state: Recording produced an empty or near-empty file. Make sure a PulseAudio or PipeWire sound server "
         "is running and has a working microphone.",
         0},
        {"a refusal", [this] {
             delivery.status = 422;
             delivery.body = "{\"error\":\"bad audio\",\"reason\":\"codec\"}";
         },
         64000, "The server rejected this recording (HTTP 422: bad audio)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivery = FakeDelivery{};
        c.arrange();
        auto recorder = makeRecorder();
        settle(recorder->startRecording());
        microphone->send(c.audioBytes);
        idle();
        clock->advance(engine::seconds(1));
        idle();
        settle(recorder->save());
        EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::error);
        EXPECT_EQ(recorder->state().errorMessage.value_or(""), c.message);
        EXPECT_EQ(queued().size(), c.queuedAfter);
        for (const auto& r : queued()) settle(PendingRecordingStore(pending().string()).remove(r));
        settle(recorder->discard());
        container.reset();
        idle();
    }
}

TEST_F(RecorderTest, AnEncodeOffByMoreThanItsToleranceIsDeliveredAsTheRawCapture) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(60);
    encoder->finalizeDurationSkewMs = 1500;
    settle(recorder->save());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saved);
    EXPECT_EQ(linesContaining("[VoiceRecording] Finalized audio failed verification"), 1);
    EXPECT_EQ(linesContaining("[VoiceRecording] Delivering unverified " + captureOf("u1").string() + " for u1"), 1);
}

TEST_F(RecorderTest, DiscardWaitsForASaveThenRemovesEverything) {
    auto recorder = makeRecorder();
    delivery.online = false;
    settle(recorder->startRecording());
    recordSeconds(3);
    auto saving = recorder->save();
    auto discarding = recorder->discard();
    settle(discarding);
    EXPECT_TRUE(saving.isDone());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
    EXPECT_EQ(recorder->state().pendingUploadCount, 0);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(fs::exists(captureOf("u1")));
    EXPECT_FALSE(draft().has_value());
    EXPECT_FALSE(runUntilComplete(recorder->hasRetainedAudio()));
    EXPECT_EQ(linesContaining("[VoiceRecording] Discarded recording u1 (3s) at user request"), 1);
}

TEST_F(RecorderTest, ImportQueuesACopyAndReportsTheOutcome) {
    auto recorder = makeRecorder();
    const fs::path picked = support / "picked" / "memo.m4a";
    writeBytes(picked, 4000);
    auto result = settle(recorder->importAudioFile("memo.m4a", picked.string()));
    EXPECT_EQ(result.assessmentFileUid.value_or(""), "afu-1");
    EXPECT_TRUE(fs::exists(picked));
    EXPECT_EQ(delivery.uploadedKeys, (std::vector<std::string>{"files/user-a/records/u1.m4a"}));

    writeBytes(support / "picked" / "tiny.wav", 50);
    EXPECT_EQ(testing_support::failureText(recorder->importAudioFile("tiny.wav", (support / "picked" / "tiny.wav").string())),
              "Bad state: tiny.wav has no audio to upload");

    delivery.online = false;
    auto waiting = settle(recorder->importAudioFile("memo.m4a", picked.string()));
    EXPECT_TRUE(waiting.queued());
    EXPECT_EQ(queued().size(), 1u);
}

}  // namespace
}  // namespace quillory::recorder_test
