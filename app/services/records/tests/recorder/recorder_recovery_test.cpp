// Drafts, recovery at start, older drafts, the rescue pass, owners and a
// second instance.

#include "app/services/records/tests/recorder/recorder_fixture.h"

#include <fstream>
#include <map>

namespace quillory::recorder_test {
namespace {

using testing_support::runUntilComplete;
using vondi::Json;

// Both paths are built from the uuid argument, so overriding "uuid" through extra leaves them
// naming the real capture. An override replaces the whole top-level value: passing "owner" or
// "segments" drops the default and does not merge with it.
Json draftFor(const fs::path& dir, const std::string& uuid, Json extra = Json::object()) {
    Json d = Json::object({{"uuid", uuid},
                           {"format", "aacAdts"},
                           {"capturePath", (dir / ("recording_" + uuid + ".aac")).string()},
                           {"outputPath", (dir / ("recording_" + uuid + ".aac")).string()},
                           {"owner", Json::object({{"userId", "user-a"}, {"environment", "dev"}})},
                           {"persistedAtMs", 0},
                           {"durationAtLastTick", 12},
                           {"status", "paused"},
                           {"segments", Json::array()}});
    for (const auto& [key, value] : extra.items()) d[key] = value;
    return d;
}

// Each case stores one draft, puts its capture on disk or leaves it out, and starts a recorder as
// user-a. It then checks the restored state, whether the draft survived, how many recordings were
// queued and what was logged. The preferences are shared by the cases, so each draft overwrites
// whatever the one before left under the key.
TEST_F(RecorderTest, RecoveryOfTheCurrentDraft) {
    struct Case {
        std::string name;
        std::size_t captureBytes;  // 0: no capture file
        Json extra;
        VoiceRecordingStatus status;
        int duration;
        bool draftKept;
        std::size_t queuedAfter;
        std::string line;
    };
    // Taken once so that the drafts' persistedAtMs and the captures' file times are measured from
    // the same instant. A draft written at now - 3000 with a file time of now leaves a gap of 3 s,
    // so 12 + 3 = 15. A gap of 60 s adds only 6, giving 18, and a negative gap adds nothing. The
    // gap counts only for a draft whose status is "recording".
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000;
    // The first two rows fix the size limit: 100 bytes are restored, 99 are discarded. A
    // queuedAfter of 1 covers two routes, a draft that is queued on purpose and a draft that is
    // dropped while its capture is picked up by the rescue; the expected log line tells them
    // apart.
    const std::vector<Case> cases = {
        {"restored", 100, Json::object(), VoiceRecordingStatus::paused, 12, true, 0,
         "[VoiceRecording] Recovered draft: uuid=d1, duration=12s, aacAdts=100 bytes, segments=0"},
        {"too small", 99, Json::object(), VoiceRecordingStatus::idle, 0, false, 0,
         "[VoiceRecording] Draft capture too small (99 bytes), discarding"},
        {"killed while recording 3 s after the write", 4000,
         Json::object({{"status", "recording"}, {"persistedAtMs", now - 3000}}), VoiceRecordingStatus::paused, 15, true, 0,
         "duration=15s"},
        {"killed long after the write adds 6", 4000,
         Json::object({{"status", "recording"}, {"persistedAtMs", now - 60000}}), VoiceRecordingStatus::paused, 18,
         true, 0, "duration=18s"},
        {"a write after the file's time adds nothing", 4000,
         Json::object({{"status", "recording"}, {"persistedAtMs", now + 5000}}), VoiceRecordingStatus::paused, 12,
         true, 0, "duration=12s"},
        {"killed while paused adds nothing", 4000, Json::object({{"persistedAtMs", now - 3000}}),
         VoiceRecordingStatus::paused, 12, true, 0, "duration=12s"},
        {"a site-visit entry is queued, not resumed", 4000,
         Json::object({{"inspectionRecordUid", "rec-1"}, {"recordEntryUid", "e-1"}}), VoiceRecordingStatus::idle, 0,
         false, 1, "[VoiceRecording] Draft d1 (aacAdts, inspection) cannot be resumed here; queueing it as is."},
        {"a briefing is queued", 4000, Json::object({{"inspectionBriefing", true}}), VoiceRecordingStatus::idle, 0,
         false, 1, "cannot be resumed here"},
        {"segments without text restore no transcript", 4000,
         Json::object({{"segments", Json::array({Json::object({{"speaker", "1"}, {"startTime", 0}})})}}),
         VoiceRecordingStatus::paused, 12, true, 0, "[VoiceRecording] Could not restore draft segments"},
        {"the capture is gone and there is no transcript", 0, Json::object(), VoiceRecordingStatus::idle, 0, false, 0,
         "[VoiceRecording] Draft audio missing on disk (uuid=d1, 12s, 0 segments)"},
        {"the capture is gone but its transcript is kept", 0,
         Json::object({{"segments", Json::array({Json::object({{"text", "hi"}, {"speaker", "1"}, {"startTime", 0.5}})})}}),
         VoiceRecordingStatus::error, 0, false, 0, "[VoiceRecording] Draft audio missing on disk (uuid=d1, 12s, 1 segments)"},
        {"another user's draft goes to their queue", 4000,
         Json::object({{"owner", Json::object({{"userId", "user-b"}, {"environment", "dev"}})}}),
         VoiceRecordingStatus::idle, 0, false, 1, "belongs to another user or none"},
        // A dropped draft's own capture is still a leftover of the folder: the rescue queues it.
        {"a draft naming another file is dropped", 4000,
         Json::object({{"capturePath", "/etc/passwd"}}), VoiceRecordingStatus::idle, 0, false, 1,
         "[VoiceRecording] Draft names files that are not its capture's"},
        {"a uuid that climbs out is dropped", 4000, Json::object({{"uuid", "../x"}}), VoiceRecordingStatus::idle, 0,
         false, 1, "its uuid is not a plain name"},
        {"a discard cut short is finished", 4000, Json::object({{"discarded", true}}), VoiceRecordingStatus::idle, 0,
         false, 0, "[VoiceRecording] Discarded recording d1 (12s) at user request"},
        {"not JSON", 4000, Json(), VoiceRecordingStatus::idle, 0, false, 1, "[VoiceRecording] Draft prefs corrupt, clearing"},
    };
    // Kept aside because support is reassigned in the loop; building on support itself would nest
    // each case's folder inside the previous one.
    const fs::path base = support;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case: the last case's uploader may still be finishing in its own.
        support = base / ("case" + std::to_string(++n));
        // And a uuid per case: the log keeps one of two equal lines in a row.
        const std::string id = "d" + std::to_string(n);
        std::string line = c.line;
        // Searching on from behind the inserted id is what ends this loop. From the tenth case the
        // id is "d10", which itself contains "d1", so looking again at the same position would
        // match forever.
        for (auto at = line.find("d1"); at != std::string::npos; at = line.find("d1", at + id.size())) line.replace(at, 2, id);
        fs::create_directories(voiceRecords());
        // A size of 0 means that no file exists at all, which is a different case from an empty
        // capture.
        if (c.captureBytes > 0) {
            writeBytes(captureOf(id), c.captureBytes);
            // The capture's time is the table's own "now", however long the cases before took.
            setMtime(captureOf(id), now - engine::Clock::current().wallNowMicros() / 1000);
        }
        // Offline, so that what recovery queues stays to be looked at.
        delivery.online = false;
        // A null extra selects text that does not parse; the other cases store a complete draft
        // with their overrides.
        putDraft(VoiceRecordingNotifier::kDraftKey, c.extra.is_null() ? "{not json" : draftFor(voiceRecords(), id, c.extra).dump());
        // Only lines logged from here on are searched, so a message from an earlier case cannot
        // satisfy this one.
        const auto before = lines().size();
        auto recorder = makeRecorder();
        idle();
        const VoiceRecordingState state = recorder->state();
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.durationSec, c.duration);
        EXPECT_EQ(draft().has_value(), c.draftKept);
        EXPECT_EQ(queued().size(), c.queuedAfter);
        bool found = false;
        for (std::size_t i = before; i < lines().size(); ++i) found = found || lines()[i].find(line) != std::string::npos;
        EXPECT_TRUE(found) << line;
        // These extra checks are chosen by the case's name, so renaming a case in the table
        // without changing it here drops its checks without any failure.
        if (c.name == "too small") EXPECT_FALSE(fs::exists(captureOf(id)));
        if (c.name == "a discard cut short is finished") EXPECT_FALSE(fs::exists(captureOf(id)));
        if (c.name == "another user's draft goes to their queue") {
            // The signed-in user is user-a, yet the entry keeps user-b from the draft, and none of
            // the transcript may appear in user-a's state.
            ASSERT_EQ(queued().size(), 1u);
            EXPECT_EQ(queued()[0].owner->userId, "user-b");
            EXPECT_TRUE(state.segments.empty());
        }
        if (c.name == "the capture is gone but its transcript is kept") {
            ASSERT_EQ(state.segments.size(), 1u);
            EXPECT_EQ(state.errorMessage.value_or(""),
                      "The audio of your last recording could not be found on this device. Its transcript is shown below.");
        }
        // Ends this case's recorder and frees the slot. Without it the old recorder would live on
        // through the later cases and the next container would go into others_.
        container.reset();
        idle();
    }
}

// Follows a restored draft through resume, more audio, save and upload. The encoder has to be
// reopened with resumePath, because start would truncate the audio recorded before the restart.
TEST_F(RecorderTest, ARestoredCaptureResumesWithResumePathAndSavesWhole) {
    writeBytes(captureOf("d1"), 64000);
    putDraft(VoiceRecordingNotifier::kDraftKey, draftFor(voiceRecords(), "d1").dump());
    auto recorder = makeRecorder();
    ASSERT_EQ(recorder->state().status, VoiceRecordingStatus::paused);
    settle(recorder->resumeRecording());
    EXPECT_EQ(encoder->count("resumePath " + captureOf("d1").string()), 1);
    recordSeconds(2);
    // The 12 s come from the draft and 2 s from the new ticks. The length is not taken from the
    // file, whose first 64,000 bytes would be only 2 s of PCM.
    EXPECT_EQ(recorder->state().durationSec, 14);
    settle(recorder->save());
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::saved);
    // The key is made of the owner's id and the draft's own uuid; a resumed recording does not get
    // a new uuid. The whole list is compared, so a second upload would fail too.
    EXPECT_EQ(delivery.uploadedKeys, (std::vector<std::string>{"files/user-a/records/d1.aac"}));
}

// Drafts under the two older keys cannot be resumed. Their audio must end in the upload queue and
// the recorder must start idle, with neither the old key nor a current draft left behind.
TEST_F(RecorderTest, OlderDraftsAreConvertedAndQueued) {
    struct Case {
        std::string name;
        std::string key;
        Json old;
        std::size_t queuedAfter;
        bool filesLeft;
    };
    const fs::path dir = voiceRecords();
    // In the first case the draft names only the .m4a, which does not exist; the capture on disk
    // is the .tmp.wav with the same uuid, and that is what has to be found and queued.
    const std::vector<Case> cases = {
        {"v1 with an output path only", VoiceRecordingNotifier::kDraftKeyV1,
         Json::object({{"uuid", "old1"}, {"path", (dir / "recording_old1.m4a").string()}, {"durationAtLastTick", 7}}),
         1, false},
        {"v2 with both paths", VoiceRecordingNotifier::kDraftKeyV2,
         Json::object({{"uuid", "old1"},
                       {"m4aPath", (dir / "recording_old1.m4a").string()},
                       {"wavPath", (dir / "recording_old1.tmp.wav").string()}}),
         1, false},
        // Nothing to convert: its capture is rescued as a leftover.
        {"without a uuid", VoiceRecordingNotifier::kDraftKeyV1,
         Json::object({{"path", (dir / "recording_old1.m4a").string()}}), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one uuid and one folder, so what the last case queued has to go or the
        // counts would add up. writeBytes creates the folders again.
        fs::remove_all(support);
        writeBytes(dir / "recording_old1.tmp.wav", 4000);
        putDraft(c.key, c.old.dump());
        // Offline, so that what is queued stays to be looked at.
        delivery.online = false;
        auto recorder = makeRecorder();
        idle();
        EXPECT_FALSE(runUntilComplete(prefs->getString(c.key)).has_value());
        EXPECT_FALSE(draft().has_value());
        EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
        EXPECT_EQ(queued().size(), c.queuedAfter);
        EXPECT_EQ(fs::exists(dir / "recording_old1.tmp.wav"), c.filesLeft);
        if (c.queuedAfter == 1) {
            // A capture cut off by a kill has to be finalized as WAV exactly once before it is
            // queued. The queued name is the uuid with .wav, without the recording_ prefix and the
            // .tmp part.
            EXPECT_EQ(encoder->count("finalizeWavOnly " + (dir / "recording_old1.tmp.wav").string()), 1);
            EXPECT_EQ(queued()[0].audioFileName, "old1.wav");
            // An older draft names no owner: it waits as recovered. A rescued leftover is the signed-in user's.
            EXPECT_EQ(queued()[0].owner.has_value(), c.name == "without a uuid");
        }
        // The next case expects one finalizeWavOnly call for the same path, so calls left from
        // this case would make its count 2.
        encoder->calls.clear();
        container.reset();
        idle();
    }
}

// 16 kHz mono PCM behind a header whose sizes a kill left unpatched (0).
void writeWav(const fs::path& path, std::size_t pcmBytes) {
    // The length of 44 is passed because the literal contains zero bytes; without it the string
    // would end after "RIFF".
    std::string header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data\0\0\0\0", 44);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header << std::string(pcmBytes, '\0');
}

// What a kill left in the folder (no draft names it) is rescued when the
// program starts, once a user is signed in: it becomes that user's, with the
// play time of its audio, counted among the waiting uploads and sent as they
// are. With nobody signed in it waits for the first sign-in.
TEST_F(RecorderTest, TheRescueAtStartQueuesLeftoversForTheSignedInUser) {
    // Both rounds use the same fixture, so the log, the uuid counter and the uploaded keys carry
    // over from the first round to the second.
    for (const bool signedInAtStart : {true, false}) {
        SCOPED_TRACE(signedInAtStart ? "signed in at start" : "signed in later");
        support = support / (signedInAtStart ? "in" : "later");
        // The rescue line is later expected exactly once in the whole log, so the second round
        // needs a name of its own.
        const std::string orphan = signedInAtStart ? "orphan1" : "orphan2";
        fs::create_directories(voiceRecords());
        writeBytes(captureOf(orphan), 678400);  // 21.2 s as the encoder's seal measures it
        // Has no uuid between the prefix and the extension, so it is expected to stay where it is,
        // neither queued nor deleted. The .part file below is expected to be removed.
        writeBytes(voiceRecords() / "recording_.aac", 4000);
        writeBytes(voiceRecords() / "recording_part1.aac.part", 4000);
        // 96,000 bytes at 32 per millisecond are 3 s, which must come from the amount of audio
        // because the sizes in the header are 0.
        writeWav(voiceRecords() / "recording_x.orphan-1.wav", 96000);
        delivery.online = false;
        owner = signedInAtStart ? std::optional<RecordingOwnerId>(RecordingOwnerId{"user-a", "dev"}) : std::nullopt;
        auto recorder = makeRecorder();
        idle();
        if (!signedInAtStart) {
            // With no owner to give it to, the capture must be neither queued nor touched until
            // the sign-in below.
            EXPECT_TRUE(queued().empty());
            EXPECT_TRUE(fs::exists(captureOf(orphan)));
            owner = RecordingOwnerId{"user-a", "dev"};
            recorder->onSignedInUserChanged();
        }
        // Waits for both the files on disk and the notifier's own count. The ASSERT ends the test
        // here, since the checks below need both entries.
        ASSERT_TRUE(settleUntil([&] { return queued().size() == 2 && recorder->state().pendingUploadCount == 2; }));
        std::map<std::string, std::int64_t> durations;
        for (const auto& r : queued()) {
            durations[r.audioFileName] = r.durationSec;
            ASSERT_TRUE(r.owner.has_value());
            EXPECT_EQ(r.owner->userId, "user-a");
        }
        // The capture keeps its uuid and its 21,200 ms are cut to 21 s, while the WAV is queued
        // under a fresh uuid, the last one newUuid gave out. A map is compared so that the order
        // of the queue does not matter.
        EXPECT_EQ(durations, (std::map<std::string, std::int64_t>{{orphan + ".aac", 21}, {"u" + std::to_string(uuidCounter) + ".wav", 3}}));
        EXPECT_TRUE(fs::exists(voiceRecords() / "recording_.aac"));
        EXPECT_FALSE(fs::exists(voiceRecords() / "recording_part1.aac.part"));
        EXPECT_EQ(linesContaining("[VoiceRecording] Rescued orphan capture recording_" + orphan + ".aac into the upload queue"),
                  1);
        EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
        // Sent as any waiting upload is, with no resend asked for.
        delivery.online = true;
        settle(recorder->drainPendingUploads());
        EXPECT_TRUE(settleUntil([&] { return queued().empty(); }));
        // The list is never cleared: two uploads in the first round and two more in the second
        // make 4.
        EXPECT_EQ(delivery.uploadedKeys.size(), signedInAtStart ? 2u : 4u);
        container.reset();
        idle();
        // Goes back to the top folder, so the second round is not nested in the first and TearDown
        // removes both.
        support = support.parent_path();
    }
}

// Switches the user in the middle of a recording. The capture has to leave the screen at once, be
// queued for the user who made it, and stay out of the new user's reach.
TEST_F(RecorderTest, AUserSwitchQueuesTheHeldCaptureForItsOwner) {
    auto recorder = makeRecorder();
    settle(recorder->startRecording());
    recordSeconds(3);
    // Set before the switch so that the queued recording cannot be sent before it is checked.
    delivery.online = false;
    owner = RecordingOwnerId{"user-b", "dev"};
    recorder->onSignedInUserChanged();
    // Checked without running the loop first: the state must be cleared before
    // onSignedInUserChanged returns, so the new user never sees the old recording. Queueing the
    // file may finish later, which the settleUntil below waits for.
    EXPECT_EQ(recorder->state().status, VoiceRecordingStatus::idle);
    EXPECT_EQ(recorder->state().durationSec, 0);
    EXPECT_TRUE(recorder->state().segments.empty());
    EXPECT_TRUE(settleUntil([&] { return queued().size() == 1 && !draft().has_value(); }));
    const auto list = queued();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uuid, "u1");
    // The owner is the one at the time of recording, although owner already holds user-b when the
    // entry is written.
    EXPECT_EQ(list[0].owner->userId, "user-a");
    EXPECT_EQ(list[0].durationSec, 3);
    EXPECT_FALSE(draft().has_value());
    EXPECT_FALSE(microphone->streaming());
    EXPECT_FALSE(wakeLock->held);
    // A's recording is not B's to see, nor sent with B's sign-in.
    delivery.online = true;
    settle(recorder->drainPendingUploads());
    // queuedUploads() gives only what user-b may see. The entry of user-a may still be in the
    // folder, where queued() would list it.
    EXPECT_TRUE(runUntilComplete(recorder->queuedUploads()).empty());
    EXPECT_TRUE(delivery.uploadedKeys.empty());
    // B's next capture is B's.
    settle(recorder->startRecording());
    EXPECT_EQ((*draft())["owner"]["userId"], "user-b");
}

// Both recorders use the same support folder and preferences, as two running copies of the program
// would. The first holds the lock on the voice records folder, so the second must neither recover
// the draft nor queue the capture as a leftover.
TEST_F(RecorderTest, ASecondInstanceLeavesTheFirstOnesCaptureAlone) {
    auto first = makeRecorder();
    settle(first->startRecording());
    recordSeconds(6);
    // The raw text is kept instead of the parsed draft, so that even a rewrite that changes only
    // persistedAtMs is noticed.
    const auto draftBefore = draftText();
    const auto sizeBefore = fs::file_size(captureOf("u1"));

    auto secondPlatform = makePlatform();
    // The first container is still in place, so this one goes into others_ and both recorders stay
    // alive to the end of the test.
    auto second = makeRecorder(secondPlatform);
    EXPECT_FALSE(second->holdsVoiceRecordsLock());
    EXPECT_EQ(second->state().status, VoiceRecordingStatus::idle);
    // The refusal has to come before the shared microphone and encoder are reached: a start that
    // got through would replace the stream callbacks and openPath, and the first recorder would
    // lose its audio.
    settle(second->startRecording());
    EXPECT_EQ(second->state().status, VoiceRecordingStatus::error);
    EXPECT_EQ(second->state().errorMessage.value_or(""),
              "Bad state: Another Quillory window is using the recorder. Close it to record here.");
    EXPECT_EQ(draftText(), draftBefore);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(fs::file_size(captureOf("u1")), sizeBefore);
    EXPECT_EQ(first->state().status, VoiceRecordingStatus::recording);
}

}  // namespace
}  // namespace quillory::recorder_test
