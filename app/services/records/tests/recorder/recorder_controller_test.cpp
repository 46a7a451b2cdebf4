// Recording: start, pause, resume, stop, the heartbeat and append failures.

#include "app/services/records/tests/recorder/recorder_fixture.h"

namespace quillory::recorder_test {
namespace {

using engine::runLoopUntilIdle;
using testing_support::runUntilComplete;

// The recorder takes the voice records lock when it is made, not when it starts, so the check
// comes before any recording.
TEST_F(RecorderTest, StartRecordsIntoACaptureFileAndWritesTheDraft) {
    auto recorder = makeRecorder();
    EXPECT_TRUE(recorder->holdsVoiceRecordsLock());
    startWithoutTicks(*recorder);
    const VoiceRecordingState state = recorder->state();
    EXPECT_EQ(state.status, VoiceRecordingStatus::recording);
    EXPECT_EQ(state.durationSec, 0);
    EXPECT_TRUE(wakeLock->held);
    EXPECT_TRUE(microphone->streaming());
    // The very first encoder call is a cancel, so the start on the next line always lands on an
    // encoder that has been told to drop whatever it had open.
    EXPECT_EQ(encoder->calls.front(), "cancel");
    EXPECT_EQ(encoder->count("start " + captureOf("u1").string()), 1);
    EXPECT_EQ(linesContaining("[VoiceRecording] Recording started (PCM stream -> aacAdts " + captureOf("u1").string() + ")"),
              1);
    auto stored = draft();
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["uuid"], "u1");
    EXPECT_EQ((*stored)["status"], "recording");
    EXPECT_EQ((*stored)["owner"]["userId"], "user-a");

    recordSeconds(3);
    EXPECT_EQ(recorder->state().durationSec, 3);
    // The size must match exactly: 3 s at 32000 bytes per second is 96000 bytes, so a lost chunk
    // or one appended twice fails here.
    EXPECT_EQ(fs::file_size(captureOf("u1")), 3u * 32000u);
    // Both bounds are strict. -60 is what a paused recorder reports, so a level stuck at that
    // floor fails as surely as one at full scale.
    EXPECT_LT(recorder->amplitudeDb().value(), 0.0);
    EXPECT_GT(recorder->amplitudeDb().value(), -60.0);
}

TEST_F(RecorderTest, AStartWhileRecordingOrFinishingChangesNothing) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    // Comparing the whole log length means the second start may not write a single line, which is
    // stricter than looking for one message.
    const auto before = lines().size();
    settle(recorder->startRecording());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::recording);
    EXPECT_EQ(lines().size(), before);
    EXPECT_EQ(microphone->starts, 1);

    // While a stop finishes the capture, a start is refused with a warning.
    recordSeconds(2);
    encoder->failWith["finalizePath"] = "HELD";  // finishes anyway through the fallback
    // The stop is deliberately not settled before the start is called, so the start meets a
    // capture that is still being finalized. Settling the stop first would test an ordinary start
    // from idle instead.
    auto stopping = recorder->stopRecording();
    auto again = recorder->startRecording();
    settle(again);
    settle(stopping);
    EXPECT_EQ(linesContaining("startRecording ignored: previous recording is still being finalized"), 1);
    EXPECT_EQ(microphone->starts, 1);
}

TEST_F(RecorderTest, ASiteVisitCaptureIsNotMixedWithAnotherTarget) {
    auto recorder = makeRecorder();
    RecordingTargets entryA{.inspectionRecordUid = "rec-1", .recordEntryUid = "entry-a"};
    RecordingTargets entryB{.inspectionRecordUid = "rec-1", .recordEntryUid = "entry-b"};
    settle(recorder->startRecording(entryA));
    recordSeconds(2);
    settle(recorder->pauseRecording());
    ASSERT_EQ(recorder->state().status, VoiceRecordingStatus::paused);

    // Both targets share rec-1 and differ only in the entry, and that is enough to refuse. The
    // refusal comes back through the future, while the paused recording keeps its status and stays
    // resumable.
    EXPECT_EQ(testing_support::failureText(recorder->startRecording(entryB)),
              "Bad state: Save or discard the current recording before recording another site visit item");
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::paused);

    // The same entry resumes it, with the encoder still live.
    settle(recorder->startRecording(entryA));
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::recording);
    EXPECT_EQ(recorder->state().durationSec, 2);
    EXPECT_EQ(encoder->count("resume"), 1);
    // Still one start in total: going on with the same entry uses the encoder's resume and opens
    // no second capture.
    EXPECT_EQ(encoder->count("start "), 1);
}

TEST_F(RecorderTest, PausedTimeDoesNotCountAndPauseFlushesTheEncoder) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(2);
    settle(recorder->pauseRecording());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::paused);
    EXPECT_FALSE(wakeLock->held);
    EXPECT_FALSE(microphone->streaming());
    EXPECT_EQ(recorder->amplitudeDb().value(), -60.0);
    const auto n = encoder->calls.size();
    // Indexed from the end, so the earlier cancel and start calls don't matter. The pause has to
    // come first and the flush last, with nothing sent to the encoder after it.
    EXPECT_EQ(encoder->calls[n - 2], "pause");
    EXPECT_EQ(encoder->calls[n - 1], "flush");
    EXPECT_EQ((*draft())["status"], "paused");
    EXPECT_EQ((*draft())["durationAtLastTick"], 2);

    // Ten seconds pass on the clock while paused. The duration must stay at 2 and reach 3 after
    // one more recorded second; counting from the start time alone would give 13.
    clock->advance(engine::seconds(10));
    idle();
    EXPECT_EQ(recorder->state().durationSec, 2);
    settle(recorder->resumeRecording());
    recordSeconds(1);
    EXPECT_EQ(recorder->state().durationSec, 3);
    // Under one second nothing can be saved.
    VoiceRecordingState fresh;
    EXPECT_FALSE(fresh.canSave());
    EXPECT_TRUE(recorder->state().canSave());
}

// Ending a capture has to take in what the microphone still holds before the encoder is paused or
// finalized. Each way of ending is tried on the same recorder, one after another.
TEST_F(RecorderTest, ChunksTheMicrophoneHoldsAtAPauseStopOrSaveReachTheFile) {
    constexpr std::int64_t kSecond = 32000;
    // Two chunks of 1600 bytes are 100 ms of sound at 32000 bytes per second. Each step therefore
    // has to add 32000 + 3200 = 35200 bytes; a result of 32000 means the tail was dropped.
    constexpr std::int64_t kInTransit = 2 * 1600;
    auto recorder = makeRecorder();
    struct Step {
        const char* name;
        std::function<engine::Future<void>()> end;
        VoiceRecordingStatus after;
    };
    // The order matters, since each step begins from what the last one left: the start after the
    // pause carries on the paused capture, and the one after the stop needs that capture saved and
    // cleared first.
    const std::vector<Step> steps{
        {"pause", [&] { return recorder->pauseRecording(); }, VoiceRecordingStatus::paused},
        {"stop", [&] { return recorder->stopRecording(); }, VoiceRecordingStatus::idle},
        {"save while recording", [&] { return recorder->save(); }, VoiceRecordingStatus::saved},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A stop ends in idle with its capture still unsaved, so it is saved and cleared here to
        // let the next step begin a new recording.
        if (recorder->state().status == VoiceRecordingStatus::idle) {
            settle(recorder->save());
            recorder->clear();
        }
        settle(recorder->startRecording());
        ASSERT_EQ(recorder->state().status, VoiceRecordingStatus::recording);
        // Read after the start, so the difference covers this step alone, even when the step
        // carries on a capture that already has bytes in it.
        const std::int64_t before = encoder->bytesInFile;
        recordSeconds(1);
        // Set only after the recorded second has gone through, so these chunks can arrive no
        // earlier than the call that ends the step.
        microphone->heldAtStop = {1600, 1600};
        settle(step.end());
        EXPECT_EQ(recorder->state().status, step.after) << recorder->state().errorMessage.value_or("");
        EXPECT_EQ(encoder->bytesInFile - before, kSecond + kInTransit);
        EXPECT_EQ(encoder->appendedBytes, encoder->bytesInFile);
    }
}

// Writes are throttled by time since the last one, so the stored duration can lag up to four
// seconds behind: at 5 s the draft still says 1. Eleven rounds are needed to see the third write,
// at 1, 6 and 11.
TEST_F(RecorderTest, TheDraftIsRewrittenEveryFifthSecondOfRecording) {
    auto recorder = makeRecorder();
    startWithoutTicks(*recorder);
    std::vector<int> durations;
    for (int i = 0; i < 11; ++i) {
        recordSeconds(1);
        durations.push_back(static_cast<int>((*draft())["durationAtLastTick"].get<std::int64_t>()));
    }
    // The first tick writes (nothing throttled yet), then every fifth second.
    EXPECT_EQ(durations, (std::vector<int>{1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 11}));
}

TEST_F(RecorderTest, TheHeartbeatFlagsAStallAndSeesItRecover) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    // 30 s with 10 s of audio: stalled.
    for (int i = 0; i < 30; ++i) {
        // Sent when i is 0, 3, 6 and so on up to 27: ten chunks of 32000 bytes, 320000 bytes or
        // 10.0 s of audio in 30 s. Both figures appear in the heartbeat lines checked below.
        if (i % 3 == 0) microphone->send(32000);
        idle();
        clock->advance(engine::seconds(1));
        idle();
    }
    // A stall is a flag beside the status, not a status of its own: the recording goes on and can
    // still take audio.
    EXPECT_TRUE(recorder->state().captureStalled);
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::recording);
    EXPECT_EQ(recorder->state().errorMessage.value_or(""),
              "Recording has stopped receiving audio. Pause and resume, or save now — audio captured so far is safe.");
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] capture stalled: 10.0s of audio written over the last 30s"), 1);
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] elapsed=30s accepted=10.0s this session file=320000B"), 1);

    // The next 30 s are whole: the flag clears, the message stays.
    recordSeconds(30);
    EXPECT_FALSE(recorder->state().captureStalled);
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] capture recovered"), 1);
    EXPECT_TRUE(recorder->state().errorMessage.has_value());
}

TEST_F(RecorderTest, AVanishedCaptureFileIsAStallOnEveryTickUntilItIsBack) {
    auto recorder = makeRecorder();
    startWithoutTicks(*recorder);
    // Stops one second short of the 30 s heartbeat, so the first tick with the file gone is the
    // one that checks it.
    recordSeconds(29);
    fs::rename(captureOf("u1"), voiceRecords() / "aside");
    // No audio arrives meanwhile: the file is not made anew.
    for (int i = 0; i < 3; ++i) {
        clock->advance(engine::seconds(1));
        idle();
    }
    EXPECT_TRUE(recorder->state().captureStalled);
    // The ticks at 30, 31 and 32 s each report the missing file; once it is found gone, the check
    // no longer waits for the next 30 s mark.
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] capture file unreadable at"), 3);
    fs::rename(voiceRecords() / "aside", captureOf("u1"));
    clock->advance(engine::seconds(1));
    idle();
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] capture file unreadable at"), 3);
    // With the file back, the tick at 33 s logs a normal heartbeat at once and the unreadable
    // count stays at 3.
    EXPECT_EQ(linesContaining("[VoiceRecording][Heartbeat] elapsed=33s"), 1);
}

TEST_F(RecorderTest, AppendFailuresAreLoggedOncePerCode) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    encoder->failWith["append"] = "WRITE_FAILED";
    // Ten failing chunks must leave one log line, or a broken encoder would fill the log at the
    // rate the microphone delivers.
    for (int i = 0; i < 10; ++i) microphone->send(640);
    idle();
    EXPECT_EQ(linesContaining("[VoiceRecording] PCM append failed (WRITE_FAILED): "), 1);
    EXPECT_TRUE(recorder->state().captureStalled);
    // A code not seen before gets a line of its own, so a change in the cause still shows after
    // the first failure was logged.
    encoder->failWith["append"] = "NOT_RECORDING";
    microphone->send(640);
    idle();
    EXPECT_EQ(linesContaining("[VoiceRecording] PCM append failed (NOT_RECORDING)"), 1);
}

// This append error is handled apart from the others: it makes the recorder save by itself, with
// no call to save from the test.
TEST_F(RecorderTest, TheSizeLimitSavesTheRecording) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(3);
    encoder->failWith["append"] = "WAV_SIZE_LIMIT";
    microphone->send(640);
    idle();
    encoder->failWith.clear();
    // The save is started inside the recorder and gives the test no future to settle, so the
    // status is polled instead.
    settleUntil([&] { return recorder->state().status == VoiceRecordingStatus::saved; });
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saved);
    EXPECT_EQ(delivery.uploadedKeys, (std::vector<std::string>{"files/user-a/records/u1.aac"}));
}

TEST_F(RecorderTest, AStreamFailureFlagsTheStallAtOnce) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(2);
    microphone->failStream("stream_failed");
    // The clock isn't advanced between the failure and the checks, so the flag has to come from
    // the stream error itself and not from a heartbeat.
    idle();
    EXPECT_TRUE(recorder->state().captureStalled);
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::recording);
}

// The cases fail at different stages: the permission check, the microphone's start and the
// encoder's start. Whichever it is, the wake lock must be released and the microphone left
// stopped.
TEST_F(RecorderTest, FailedStartsSayWhy) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no permission", [this] { microphone->permission = false; }, "Bad state: Microphone permission not granted"},
        {"dictation holds the microphone", [this] { microphone->startFailure = "already_recording"; },
         "a recording is already running"},
        {"the encoder refuses", [this] { encoder->failWith["start"] = "START_FAILED"; }, "start failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the permission denied, which would hide the failures the later
        // cases are after.
        microphone->permission = true;
        auto recorder = makeRecorder();
        c.arrange();
        settle(recorder->startRecording());
        EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::error);
        EXPECT_NE(recorder->state().errorMessage.value_or("").find(c.message), std::string::npos)
            << recorder->state().errorMessage.value_or("");
        EXPECT_FALSE(wakeLock->held);
        EXPECT_FALSE(microphone->streaming());
        settle(recorder->discard());
        container.reset();
        idle();
    }
}

TEST_F(RecorderTest, AStopFinishesTheCaptureAndKeepsItForASave) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(4);
    settle(recorder->stopRecording());
    const VoiceRecordingState state = recorder->state();
    // Idle doesn't mean empty here: the duration stays at 4 and canSave holds, so code that treats
    // idle as having nothing to lose would drop the capture.
    EXPECT_EQ(state.status, VoiceRecordingStatus::idle);
    EXPECT_EQ(state.durationSec, 4);
    EXPECT_TRUE(state.canSave());
    EXPECT_FALSE(wakeLock->held);
    EXPECT_EQ((*draft())["status"], "idle");
    EXPECT_EQ(encoder->count("finalizePath"), 1);
    EXPECT_EQ(linesContaining("[VoiceRecording] Stopping — finalizing audio and flushing transcript"), 1);
    EXPECT_TRUE(runUntilComplete(recorder->hasRetainedAudio()));
}

TEST_F(RecorderTest, AStopWithoutUsableAudioEndsInErrorAndStillReleases) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    // Forty bytes are 20 samples, just over a millisecond, so when finalizing fails there is
    // nothing usable to fall back on. The error then speaks of missing audio and not of the
    // encoder's code.
    microphone->send(40);
    idle();
    clock->advance(engine::seconds(1));
    idle();
    encoder->failWith["finalizePath"] = "ENCODE_FAILED";
    settle(recorder->stopRecording());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::error);
    EXPECT_EQ(recorder->state().errorMessage.value_or(""),
              "Bad state: Recording could not be finalized: no audio at " + captureOf("u1").string());
    EXPECT_FALSE(wakeLock->held);
    EXPECT_GE(linesContaining("[Speech] External streaming session ended"), 1);
}

TEST_F(RecorderTest, AClearDuringAStopLeavesTheNewStateAlone) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(3);
    auto stopping = recorder->stopRecording();
    // Called while the stop is still running. The state is reset at once, and the checks are
    // repeated after the stop settles because its late result must not put the 3 s back.
    recorder->clear();
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
    EXPECT_EQ(recorder->state().durationSec, 0);
    settle(stopping);
    idle();
    EXPECT_EQ(recorder->state().durationSec, 0);
    EXPECT_TRUE(recorder->state().segments.empty());
    // The unsaved capture went to the queue (and on to the backend), not away.
    EXPECT_TRUE(settleUntil([&] { return !delivery.uploadedKeys.empty(); }));
    EXPECT_FALSE(draft().has_value());
}

TEST_F(RecorderTest, ResumingTheApplicationDrainsOnlyWhenNotRecording) {
    auto recorder = makeRecorder();
    startWithoutTicks(*recorder);
    recordSeconds(2);
    // Offline, the later save cannot deliver and ends in error, which gives a recorder that is no
    // longer recording for the second half.
    delivery.online = false;
    auto drains = [&] { return linesContaining("[PendingRecordings] Draining"); };
    // Drains are compared with a count taken just before, since other steps may have logged some
    // already. The same is done again after the save.
    const int before = drains();
    recorder->didChangeAppLifecycleState(engine::ui::AppLifecycleState::resumed);
    // Several idle turns give a wrongly started drain time to reach the log, as a check right
    // after the call could pass too early.
    for (int i = 0; i < 3; ++i) idle();
    EXPECT_EQ(linesContaining("[VoiceRecording][Lifecycle] resumed (status=recording, duration=2s, encoderLive=true)"), 1);
    EXPECT_EQ(drains(), before);
    settle(recorder->save());
    ASSERT_EQ(recorder->state().status, VoiceRecordingStatus::error);
    const int afterSave = drains();
    recorder->didChangeAppLifecycleState(engine::ui::AppLifecycleState::resumed);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return drains() == afterSave + 1; }, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace quillory::recorder_test
