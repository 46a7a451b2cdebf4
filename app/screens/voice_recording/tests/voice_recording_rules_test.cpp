/*
 * Pins down the recorder's pure rules with tables of inputs and expected results, without any
 * widget. One group covers what each status shows: status line, record and save buttons, hints and
 * banners. Another covers the numbers behind the animation, from level smoothing to ring geometry
 * and phases, and the last covers decisions on entering and leaving. Most states are made by
 * copyWith from a default state, so a case names only what it changes. LevelSmoothing is the
 * exception to independent cases: its calls build on each other and their order matters.
 */
#include "app/screens/voice_recording/voice_recording_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::voice_recording {
namespace {

using S = VoiceRecordingStatus;

std::string nameOf(S status) { return std::string(voiceRecordingStatusName(status)); }

TEST(VoiceRecordingRules, StatusLinePerStatus) {
    struct Case {
        S status;
        StatusLine line;
    };
    const std::vector<Case> cases = {
        {S::idle, {"Tap to record", ColorRole::muted, false}},
        {S::preparing, {"Preparing…", ColorRole::onSurface, false}},
        {S::recording, {"Recording", ColorRole::error, true}},
        {S::paused, {"Paused — tap to continue", ColorRole::onSurface, false}},
        {S::saving, {"Saving…", ColorRole::onSurface, false}},
        {S::transcribing, {"Finalizing transcription…", ColorRole::onSurface, false}},
        {S::saved, {"Saved", ColorRole::primary, false}},
        {S::error, {"Error", ColorRole::error, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.status));
        EXPECT_EQ(statusLine(c.status), c.line);
    }
}

// Preparing, saving and transcribing share one disabled button without an action, so a press
// cannot interrupt them. Idle, saved and error all offer a new start.
TEST(VoiceRecordingRules, RecordButtonPerStatus) {
    const RecordButtonState busy{ColorRole::surfaceContainerHighest, RecordIcon::busyRing, RecordAction::none, false};
    const RecordButtonState start{ColorRole::primary, RecordIcon::microphone, RecordAction::start, true};
    const std::vector<std::pair<S, RecordButtonState>> cases = {
        {S::idle, start},
        {S::preparing, busy},
        {S::recording, {ColorRole::error, RecordIcon::pause, RecordAction::pause, true}},
        {S::paused, {ColorRole::primary, RecordIcon::play, RecordAction::resume, true}},
        {S::saving, busy},
        {S::transcribing, busy},
        {S::saved, start},
        {S::error, start},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(nameOf(status));
        EXPECT_EQ(recordButtonState(status), expected);
    }
}

// Saving needs recorded seconds: idle is enabled at 5 but not at 0. An error offers a retry only
// when there is something to save, and otherwise looks like the plain disabled button.
TEST(VoiceRecordingRules, SaveButtonPerStatusAndSeconds) {
    struct Case {
        S status;
        int seconds;
        std::string label;
        SaveIcon icon;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {S::idle, 0, "Save Recording", SaveIcon::save, false},
        {S::idle, 5, "Save Recording", SaveIcon::save, true},
        {S::recording, 12, "Save Recording", SaveIcon::save, true},
        {S::paused, 12, "Save Recording", SaveIcon::save, true},
        {S::saving, 12, "Saving...", SaveIcon::ring, false},
        {S::transcribing, 12, "Save Recording", SaveIcon::save, false},
        {S::error, 10, "Retry save", SaveIcon::refresh, true},
        {S::error, 0, "Save Recording", SaveIcon::save, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.status) + " " + std::to_string(c.seconds));
        const SaveButtonState save = saveButtonState(VoiceRecordingState{}.copyWith(c.status, c.seconds));
        EXPECT_FALSE(save.saved());
        EXPECT_EQ(save.label(), c.label);
        EXPECT_EQ(save.icon(), c.icon);
        EXPECT_EQ(save.enabled(), c.enabled);
    }
    // Saved is a state of its own, asked through saved() instead of a label and icon.
    EXPECT_TRUE(saveButtonState(VoiceRecordingState{}.copyWith(S::saved, 12)).saved());
    // Seconds alone do not rebuild the button; what it shows does.
    EXPECT_EQ(saveButtonState(VoiceRecordingState{}.copyWith(S::recording, 12)),
              saveButtonState(VoiceRecordingState{}.copyWith(S::recording, 40)));
    // The same status must still compare unequal here, since 10 seconds show an enabled retry and
    // 0 seconds a disabled save.
    EXPECT_NE(saveButtonState(VoiceRecordingState{}.copyWith(S::error, 10)),
              saveButtonState(VoiceRecordingState{}.copyWith(S::error, 0)));
}

// Minutes do not roll over into hours: 3725 seconds are 62 * 60 + 5, shown as 62:05, and the
// minutes may grow to three digits. The duration text pads its seconds only once there are
// minutes, so 125 gives "2m 05s".
TEST(VoiceRecordingRules, ClockAndDurationTexts) {
    const std::vector<std::pair<int, std::string>> clocks = {
        {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {3725, "62:05"}, {6000, "100:00"}};
    for (const auto& [seconds, text] : clocks) EXPECT_EQ(clockText(seconds), text) << seconds;
    const std::vector<std::pair<int, std::string>> durations = {
        {0, "0s"}, {42, "42s"}, {59, "59s"}, {60, "1m 00s"}, {125, "2m 05s"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

// Neighbouring segments of one speaker form a group. Final texts are joined with a space, while
// each partial replaces the one before, so "thet" supersedes "the". When A speaks again after B a
// new group begins, even if it holds nothing but a partial.
TEST(VoiceRecordingRules, GroupsSegmentsBySpeakerTurn) {
    const std::vector<vondi::TranscriptSegment> segments = {
        {.text = "hi", .speaker = "A"},
        {.text = "there", .speaker = "A"},
        {.text = "the", .speaker = "A", .isPartial = true},
        {.text = "thet", .speaker = "A", .isPartial = true},
        {.text = "ok", .speaker = "B"},
        {.text = "back", .speaker = "A", .isPartial = true},
    };
    const std::vector<SpeakerGroup> expected = {
        {"A", "hi there", "thet"}, {"B", "ok", ""}, {"A", "", "back"}};
    EXPECT_EQ(groupedSegments(segments), expected);

    const std::vector<vondi::TranscriptSegment> example = {
        {.text = "hi", .speaker = "A"}, {.text = "the", .speaker = "A", .isPartial = true}, {.text = "ok", .speaker = "B"}};
    EXPECT_EQ(groupedSegments(example), (std::vector<SpeakerGroup>{{"A", "hi", "the"}, {"B", "ok", ""}}));
}

TEST(VoiceRecordingRules, TranscriptHint) {
    const VoiceRecordingState base;
    EXPECT_EQ(transcriptHint(base.copyWith(S::recording), false), "Listening… transcript will appear as you speak.");
    EXPECT_EQ(transcriptHint(base.copyWith(S::paused), false), "Listening… transcript will appear as you speak.");
    EXPECT_EQ(transcriptHint(base.copyWith(S::idle), false), "Tap record to start — your transcript will appear here.");
    // Transcribing with nothing yet shows the (empty) list, not a hint.
    EXPECT_EQ(transcriptHint(base.copyWith(S::transcribing), false), "");
    // The second argument being true removes the hint even while recording.
    EXPECT_EQ(transcriptHint(base.copyWith(S::recording), true), "");
}

TEST(VoiceRecordingRules, LevelNormalisingAndSmoothing) {
    // The scale runs from -45 dB to 0 dB: -22.5 lies halfway and gives 0.5, and anything lower is
    // held at 0.
    const std::vector<std::pair<double, double>> levels = {{-60, 0}, {-45, 0}, {-22.5, 0.5}, {0, 1}};
    for (const auto& [db, n] : levels) EXPECT_DOUBLE_EQ(normalisedLevel(db), n) << db;

    // Each recording step keeps 0.7 of the previous value and adds 0.3 of the new level. At full
    // level that gives 0.3, then 0.21 + 0.3 = 0.51; the half level then gives 0.357 + 0.15 =
    // 0.507.
    LevelSmoothing smoothing;
    EXPECT_DOUBLE_EQ(smoothing.next(S::recording, 0, 0), 0.3);
    EXPECT_DOUBLE_EQ(smoothing.next(S::recording, 0, 0), 0.51);
    EXPECT_DOUBLE_EQ(smoothing.next(S::recording, -22.5, 0), 0.7 * 0.51 + 0.15);
    // Paused holds a fixed level and forgets the smoothed one.
    EXPECT_DOUBLE_EQ(smoothing.next(S::paused, 0, 0), 0.12);
    EXPECT_DOUBLE_EQ(smoothing.next(S::recording, 0, 0), 0.3);
    // At rest the level breathes.
    EXPECT_DOUBLE_EQ(smoothing.next(S::idle, 0, 0), 0.04);
    // The third argument moves the resting level between 0.04 and 0.10 and leaves no trace in the
    // smoothed value, as the next check confirms.
    EXPECT_DOUBLE_EQ(smoothing.next(S::idle, 0, 1), 0.10);
    EXPECT_DOUBLE_EQ(smoothing.smoothed, 0);
}

TEST(VoiceRecordingRules, RingGeometryAndOpacity) {
    // The button takes 0.22 of the shorter side, and that side is held between 320 and 900. So 500
    // gives 110, 200 counts as 320, and 1080 counts as 900.
    const AreaGeometry area = areaGeometry(1000, 500);  // S = 500
    EXPECT_DOUBLE_EQ(area.buttonDiameter, 110);
    EXPECT_DOUBLE_EQ(area.reach, 575);
    EXPECT_DOUBLE_EQ(areaGeometry(200, 300).buttonDiameter, 320 * 0.22);
    EXPECT_DOUBLE_EQ(areaGeometry(1920, 1080).buttonDiameter, 900 * 0.22);

    struct Case {
        double d;
        double diameter;
        double border;
        double envelope;
    };
    // Along its path d from 0 to 1 a ring grows by 575 - 110 = 465 and its border thins from 8 to
    // 3. The envelope climbs to 1 at 0.15 and then falls to 0 at 1; 0.575 is the middle of that
    // fall, hence 0.5.
    const std::vector<Case> cases = {
        {0, 110, 8, 0}, {0.075, 110 + 465 * 0.075, 3 + 5 * 0.925, 0.5}, {0.15, 110 + 465 * 0.15, 3 + 5 * 0.85, 1},
        {0.575, 110 + 465 * 0.575, 3 + 5 * 0.425, 0.5}, {1, 575, 3, 0}};
    for (const double k : {ringWeight(S::recording, 1.0), ringWeight(S::paused, 1.0)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.d) + " k " + std::to_string(k));
            const Ring ring = ringAt(c.d, area, k);
            EXPECT_NEAR(ring.diameter, c.diameter, 1e-9);
            EXPECT_NEAR(ring.border, c.border, 1e-9);
            EXPECT_NEAR(ring.opacity, k * 0.3 * c.envelope, 1e-9);
            // The ends have to be exactly zero or below, not merely close to it, because the
            // drawing loop skips a ring only when its opacity is not above zero.
            EXPECT_EQ(ring.opacity > 0, c.envelope > 0);
        }
    }
    // Silence while recording still leaves a weight of 0.3, whereas paused stays at 0.25 whatever
    // the level.
    EXPECT_DOUBLE_EQ(ringWeight(S::recording, 0), 0.3);
    EXPECT_DOUBLE_EQ(ringWeight(S::paused, 0.9), 0.25);
    // Neighbouring rings are a sixth of a cycle apart and wrap at 1, so 0.9 + 0.1667 becomes about
    // 0.0667.
    EXPECT_NEAR(ringPhase(0.9, 1), 0.9 + 1.0 / 6 - 1, 1e-12);
    EXPECT_DOUBLE_EQ(haloDiameter(1, 100), 155);
    EXPECT_DOUBLE_EQ(haloOpacity(1), 0.34);
    EXPECT_TRUE(showsRipples(S::paused));
    EXPECT_FALSE(showsRipples(S::saving));
}

// Breathing rises for 2400 ms and then comes back down, being at 0.5 again at 3600. The ripple
// instead starts over from 0 at 2800, and the dot swings between 0.3 and 1.0 every 1800 ms.
TEST(VoiceRecordingRules, AnimationPhases) {
    EXPECT_DOUBLE_EQ(breathAt(0), 0);
    EXPECT_DOUBLE_EQ(breathAt(2400), 1);
    EXPECT_DOUBLE_EQ(breathAt(3600), 0.5);
    EXPECT_DOUBLE_EQ(rippleAt(1400), 0.5);
    EXPECT_DOUBLE_EQ(rippleAt(2800), 0);
    EXPECT_DOUBLE_EQ(dotOpacityAt(0), 0.3);
    EXPECT_DOUBLE_EQ(dotOpacityAt(900), 1.0);
    EXPECT_DOUBLE_EQ(dotOpacityAt(1800), 0.3);
}

// The stall flag alone is not enough: the same flagged state shows its banner while recording and
// none while saving. A ready model turns on the transcript switch.
TEST(VoiceRecordingRules, WhichBannersShow) {
    struct Case {
        std::string name;
        VoiceRecordingState state;
        Banners banners;
    };
    const VoiceRecordingState base;
    VoiceRecordingState stalled = base.copyWith(S::recording, 5);
    stalled.captureStalled = true;
    VoiceRecordingState everything = base.copyWith(S::paused, 5);
    everything.captureStalled = true;
    everything.modelStatus = vondi::ModelStatus::error;
    everything.pendingUploadCount = 2;
    everything.savedUncompressed = true;
    VoiceRecordingState ready = base;
    ready.modelStatus = vondi::ModelStatus::ready;
    const std::vector<Case> cases = {
        {"idle", base, {}},
        {"stalled while recording", stalled, {.stalled = true}},
        {"stall still set while saving", stalled.copyWith(S::saving), {}},
        {"everything", everything, {true, true, true, true, false}},
        {"model ready", ready, {.transcriptSwitch = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bannersFor(c.state), c.banners);
    }
    EXPECT_EQ(pendingNotice(1), "1 recording waiting to upload — saved on this device");
    EXPECT_EQ(pendingNotice(3), "3 recordings waiting to upload — saved on this device");
}

// An error with neither seconds nor segments is cleared on entry, but a single transcribed segment
// is enough to leave it alone. Paused or failed recordings with seconds are offered for recovery,
// while a running one is not touched.
TEST(VoiceRecordingRules, EntryAndLeaveDecisions) {
    const VoiceRecordingState base;
    EXPECT_EQ(entryStep(base.copyWith(S::error, 0)), EntryStep::clear);
    VoiceRecordingState errorWithWords = base.copyWith(S::error, 0);
    errorWithWords.segments.push_back({.text = "hi", .speaker = "A"});
    EXPECT_EQ(entryStep(errorWithWords), EntryStep::nothing);
    EXPECT_EQ(entryStep(base.copyWith(S::paused, 42)), EntryStep::offerRecovery);
    EXPECT_EQ(entryStep(base.copyWith(S::error, 10)), EntryStep::offerRecovery);
    EXPECT_EQ(entryStep(base.copyWith(S::recording, 10)), EntryStep::nothing);

    // Only an idle state that still holds seconds is saved before leaving; recording and paused go
    // at once. After that save an error keeps the user on the page.
    EXPECT_EQ(leaveStart(base.copyWith(S::idle, 5)), LeaveStart::saveThenDecide);
    EXPECT_EQ(leaveStart(base.copyWith(S::idle, 0)), LeaveStart::goNow);
    EXPECT_EQ(leaveStart(base.copyWith(S::recording, 5)), LeaveStart::goNow);
    EXPECT_EQ(leaveStart(base.copyWith(S::paused, 5)), LeaveStart::goNow);
    EXPECT_EQ(leaveAfterSave(base.copyWith(S::saved, 5)), LeaveAfterSave::savedGoHome);
    EXPECT_EQ(leaveAfterSave(base.copyWith(S::error, 5)), LeaveAfterSave::stay);
    EXPECT_EQ(leaveAfterSave(base.copyWith(S::idle, 5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2)),
              LeaveAfterSave::queuedGoHome);
    // Channels are mixed separately and rounded: half of 255 is 127.5, which becomes 0x80. Alpha
    // is mixed as well, and at 1.0 the target comes out exactly, so a finished button blend ends
    // on its true colour.
    EXPECT_EQ(mixArgb(0xff000000, 0xff0000ff, 0.5), 0xff000080u);
    EXPECT_EQ(mixArgb(0x00ffffff, 0xffffffff, 1.0), 0xffffffffu);
    EXPECT_EQ(buttonShadow(S::recording).blur, 28);
    EXPECT_EQ(buttonShadow(S::paused).spread, 0);
    EXPECT_DOUBLE_EQ(areaAlignment(true), 0.55);
    EXPECT_DOUBLE_EQ(areaAlignment(false), 0.0);
}

}  // namespace
}  // namespace quillory::voice_recording
