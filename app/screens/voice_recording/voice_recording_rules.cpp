/*
 * Takes a state, a level or a time and returns plain values for the recorder screen to apply.
 * Nothing is kept between calls except in LevelSmoothing, whose caller owns the running level. For
 * a ring the values chain: ripple phase and index give d, d gives size, border and envelope, and
 * status and level give the weight k that scales the opacity. Negative seconds and elapsed times
 * count as zero.
 */
#include "app/screens/voice_recording/voice_recording_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quillory::voice_recording {

using S = VoiceRecordingStatus;

StatusLine statusLine(VoiceRecordingStatus status) {
    switch (status) {
        case S::idle: return {"Tap to record", ColorRole::muted, false};
        case S::preparing: return {"Preparing…", ColorRole::onSurface, false};
        case S::recording: return {"Recording", ColorRole::error, true};
        case S::paused: return {"Paused — tap to continue", ColorRole::onSurface, false};
        case S::saving: return {"Saving…", ColorRole::onSurface, false};
        case S::transcribing: return {"Finalizing transcription…", ColorRole::onSurface, false};
        case S::saved: return {"Saved", ColorRole::primary, false};
        case S::error: return {"Error", ColorRole::error, false};
    }
    return {};
}

RecordButtonState recordButtonState(VoiceRecordingStatus status) {
    switch (status) {
        case S::preparing:
        case S::saving:
        case S::transcribing:
            return {ColorRole::surfaceContainerHighest, RecordIcon::busyRing, RecordAction::none, false};
        case S::recording: return {ColorRole::error, RecordIcon::pause, RecordAction::pause, true};
        case S::paused: return {ColorRole::primary, RecordIcon::play, RecordAction::resume, true};
        default: return {ColorRole::primary, RecordIcon::microphone, RecordAction::start, true};
    }
}

SaveIcon SaveButtonState::icon() const {
    if (saving()) return SaveIcon::ring;
    if (retry) return SaveIcon::refresh;
    return SaveIcon::save;
}

std::string SaveButtonState::label() const {
    if (saving()) return "Saving...";
    if (retry) return "Retry save";
    return "Save Recording";
}

SaveButtonState saveButtonState(const VoiceRecordingState& state) {
    // An error counts as a retry only when some audio was timed, so a failure at 0 seconds keeps
    // the plain save label.
    return {state.status, state.canSave(), state.status == S::error && state.durationSec > 0};
}

std::string clockText(int seconds) {
    const int s = std::max(0, seconds);
    return fmt::format("{:02d}:{:02d}", s / 60, s % 60);
}

std::string formatDuration(int seconds) {
    const int s = std::max(0, seconds);
    if (s < 60) return fmt::format("{}s", s);
    return fmt::format("{}m {:02d}s", s / 60, s % 60);
}

// Only neighbours merge, so speakers A, A, B, A give three groups. Final texts are joined with
// single spaces, while a partial overwrites the partial before it in the same group.
std::vector<SpeakerGroup> groupedSegments(const std::vector<vondi::TranscriptSegment>& segments) {
    std::vector<SpeakerGroup> groups;
    for (const auto& segment : segments) {
        if (groups.empty() || groups.back().speaker != segment.speaker) groups.push_back({segment.speaker, "", ""});
        SpeakerGroup& group = groups.back();
        if (segment.isPartial) {
            group.partialText = segment.text;
        } else if (group.finalText.empty()) {
            group.finalText = segment.text;
        } else {
            group.finalText += ' ';
            group.finalText += segment.text;
        }
    }
    return groups;
}

std::string transcriptHint(const VoiceRecordingState& state, bool haveGroups) {
    if (haveGroups || state.status == S::transcribing) return {};
    if (state.status == S::recording || state.status == S::paused)
        return "Listening… transcript will appear as you speak.";
    return "Tap record to start — your transcript will appear here.";
}

namespace {
// A triangle wave, halfMs up and halfMs down. With a half of 2400, 3600 ms gives (4800 - 3600) /
// 2400 = 0.5 on the way back. halfMs must be above zero, as it is a divisor.
double reversing(long long elapsedMs, long long halfMs) {
    const long long phase = std::max(0LL, elapsedMs) % (2 * halfMs);
    return phase <= halfMs ? double(phase) / halfMs : double(2 * halfMs - phase) / halfMs;
}
}  // namespace

double breathAt(long long elapsedMs) { return reversing(elapsedMs, 2400); }
double rippleAt(long long elapsedMs) { return double(std::max(0LL, elapsedMs) % 2800) / 2800.0; }
double dotOpacityAt(long long elapsedMs) { return 0.3 + 0.7 * reversing(elapsedMs, 900); }

// -45 dB and below give 0, -22.5 gives 0.5, and 0 or more gives 1.
double normalisedLevel(double db) { return std::clamp((db + 45.0) / 45.0, 0.0, 1.0); }

// Each recording frame keeps 70 % of the old level, so a steady 0 dB climbs through 0.3, 0.51 and
// 0.657. Any other status drops the kept level to zero, so a resumed recording rises from nothing.
// Paused holds 0.12, and the rest breathe between 0.04 and 0.10.
double LevelSmoothing::next(VoiceRecordingStatus status, double db, double breath) {
    if (status == S::recording) {
        smoothed = 0.7 * smoothed + 0.3 * normalisedLevel(db);
        return smoothed;
    }
    smoothed = 0;
    if (status == S::paused) return 0.12;
    return 0.04 + 0.06 * breath;
}

// The button stops shrinking below a shorter side of 320 and growing above 900, but the reach
// follows that side unclamped. A 400 by 800 area gives 88 and 460.
AreaGeometry areaGeometry(double width, double height) {
    const double shortest = std::min(width, height);
    return {std::clamp(shortest, 320.0, 900.0) * 0.22, shortest * 1.15};
}

double ringPhase(double ripple, int index) {
    // Spaces the rings a sixth apart: ripple 0.9 with index 3 makes 1.4, which wraps to 0.4.
    const double d = std::fmod(ripple + index / 6.0, 1.0);
    return d < 0 ? d + 1 : d;
}

// Fades in over the first 15 % of the way and out over the rest: 0.075 gives 0.5, 0.15 gives 1,
// 0.575 gives 0.5 again.
double ringEnvelope(double d) {
    if (d < 0.15) return d / 0.15;
    return 1.0 - std::clamp((d - 0.15) / 0.85, 0.0, 1.0);
}

Ring ringAt(double d, const AreaGeometry& area, double k) {
    return {area.buttonDiameter + (area.reach - area.buttonDiameter) * d, 3.0 + 5.0 * (1.0 - d),
            std::clamp(k * 0.3 * ringEnvelope(d), 0.0, 1.0)};
}

double ringWeight(VoiceRecordingStatus status, double level) {
    return status == S::recording ? 0.3 + 0.7 * level : 0.25;
}

double glowAlpha(double level) { return 0.08 + 0.18 * level; }
double haloDiameter(double level, double buttonDiameter) { return (1.2 + 0.35 * level) * buttonDiameter; }
double haloOpacity(double level) { return std::clamp(0.14 + 0.2 * level, 0.0, 1.0); }
bool showsRipples(VoiceRecordingStatus status) { return status == S::recording || status == S::paused; }

Banners bannersFor(const VoiceRecordingState& state) {
    Banners banners;
    banners.stalled = state.captureStalled && (state.status == S::recording || state.status == S::paused);
    banners.model = state.modelStatus == vondi::ModelStatus::error;
    banners.pending = state.pendingUploadCount >= 1;
    banners.uncompressed = state.savedUncompressed;
    banners.transcriptSwitch = state.modelStatus == vondi::ModelStatus::ready;
    return banners;
}

std::string pendingNotice(int count) {
    const std::string head =
        count == 1 ? std::string("1 recording waiting to upload") : fmt::format("{} recordings waiting to upload", count);
    return head + " — saved on this device";
}

// Only an idle state with something to save asks for a save first; recording and paused leave at
// once.
LeaveStart leaveStart(const VoiceRecordingState& state) {
    return state.status == S::idle && state.canSave() ? LeaveStart::saveThenDecide : LeaveStart::goNow;
}

LeaveAfterSave leaveAfterSave(const VoiceRecordingState& state) {
    // Saved is tested first, so uploads already waiting do not turn a finished save into a queued
    // one.
    if (state.status == S::saved) return LeaveAfterSave::savedGoHome;
    if (state.pendingUploadCount < 1) return LeaveAfterSave::stay;
    return LeaveAfterSave::queuedGoHome;
}

EntryStep entryStep(const VoiceRecordingState& state) {
    // An error with no time but with segments falls through to nothing, so its words are not
    // cleared.
    if (state.status == S::error && state.durationSec == 0 && state.segments.empty()) return EntryStep::clear;
    if ((state.status == S::paused || state.status == S::error) && state.durationSec > 0)
        return EntryStep::offerRecovery;
    return EntryStep::nothing;
}

// Blends the four bytes one by one. The clamp on t keeps each result within 0 to 255, so no byte
// spills into its neighbour. Opaque black to opaque white at 0.5 gives 127.5 per color byte,
// rounded to 0x80.
std::uint32_t mixArgb(std::uint32_t from, std::uint32_t to, double t) {
    const double k = std::clamp(t, 0.0, 1.0);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = (from >> shift) & 0xff, b = (to >> shift) & 0xff;
        out |= std::uint32_t(std::lround(a + (b - a) * k)) << shift;
    }
    return out;
}

ButtonShadow buttonShadow(VoiceRecordingStatus status) {
    return status == S::recording ? ButtonShadow{28, 2} : ButtonShadow{14, 0};
}

double areaAlignment(bool transcriptShown) { return transcriptShown ? 0.55 : 0.0; }

}  // namespace quillory::voice_recording
