#pragma once

// Every decision of the recorder screen as a pure function of the recorder's
// state and elapsed time, so it is tested without a display.

#include "app/services/records/voice_recording_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillory::voice_recording {

enum class ColorRole { muted, onSurface, primary, error, surfaceContainerHighest };

struct StatusLine {
    std::string text;
    ColorRole color = ColorRole::onSurface;
    bool blinkingDot = false;
    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};
StatusLine statusLine(VoiceRecordingStatus status);

enum class RecordIcon { busyRing, microphone, pause, play };
enum class RecordAction { none, start, pause, resume };

struct RecordButtonState {
    ColorRole fill = ColorRole::primary;
    RecordIcon icon = RecordIcon::microphone;
    RecordAction action = RecordAction::start;
    bool enabled = true;
    friend bool operator==(const RecordButtonState&, const RecordButtonState&) = default;
};
RecordButtonState recordButtonState(VoiceRecordingStatus status);

enum class SaveIcon { ring, refresh, save };

// The save button rebuilds only when this changes.
struct SaveButtonState {
    VoiceRecordingStatus status = VoiceRecordingStatus::idle;
    bool canSave = false;
    bool retry = false;

    bool saved() const { return status == VoiceRecordingStatus::saved; }
    bool saving() const { return status == VoiceRecordingStatus::saving; }
    bool enabled() const { return canSave && !saving(); }
    SaveIcon icon() const;
    std::string label() const;
    friend bool operator==(const SaveButtonState&, const SaveButtonState&) = default;
};
SaveButtonState saveButtonState(const VoiceRecordingState& state);

// "MM:SS", minutes not capped.
std::string clockText(int seconds);
// "42s" under a minute, else "2m 05s".
std::string formatDuration(int seconds);

struct SpeakerGroup {
    std::string speaker;
    std::string finalText;
    std::string partialText;
    friend bool operator==(const SpeakerGroup&, const SpeakerGroup&) = default;
};
std::vector<SpeakerGroup> groupedSegments(const std::vector<vondi::TranscriptSegment>& segments);

// The text shown when there is no transcript yet, or empty when the list shows.
std::string transcriptHint(const VoiceRecordingState& state, bool haveGroups);

// Animation phases in [0, 1]: breath reverses over 2400 ms, ripple runs forward over 2800 ms.
double breathAt(long long elapsedMs);
double rippleAt(long long elapsedMs);
// The blinking dot: 0.3 up to 1.0 over 900 ms and back.
double dotOpacityAt(long long elapsedMs);

// dBFS to [0, 1].
double normalisedLevel(double db);

// The level kept across frames.
struct LevelSmoothing {
    double smoothed = 0;
    // The level to draw this frame.
    double next(VoiceRecordingStatus status, double db, double breath);
};

struct AreaGeometry {
    double buttonDiameter = 0;  // B
    double reach = 0;           // R
};
AreaGeometry areaGeometry(double width, double height);

struct Ring {
    double diameter = 0;
    double border = 0;
    double opacity = 0;
};
// Ring i of six at ripple phase; k is the level weight.
double ringPhase(double ripple, int index);
double ringEnvelope(double d);
Ring ringAt(double d, const AreaGeometry& area, double k);
double ringWeight(VoiceRecordingStatus status, double level);

double glowAlpha(double level);
double haloDiameter(double level, double buttonDiameter);
double haloOpacity(double level);
// Whether the glow and the rings are drawn.
bool showsRipples(VoiceRecordingStatus status);

struct Banners {
    bool stalled = false;
    bool model = false;
    bool pending = false;
    bool uncompressed = false;
    bool transcriptSwitch = false;
    friend bool operator==(const Banners&, const Banners&) = default;
};
Banners bannersFor(const VoiceRecordingState& state);
std::string pendingNotice(int count);

// What Back does.
enum class LeaveStart { saveThenDecide, goNow };
LeaveStart leaveStart(const VoiceRecordingState& state);
// After the leave routine's save.
enum class LeaveAfterSave { savedGoHome, stay, queuedGoHome };
LeaveAfterSave leaveAfterSave(const VoiceRecordingState& state);

// On entry, after warmUp.
enum class EntryStep { clear, offerRecovery, nothing };
EntryStep entryStep(const VoiceRecordingState& state);

// The button's fill, shadow blur and spread move between states over 250 ms.
inline constexpr long long kButtonMorphMs = 250;
std::uint32_t mixArgb(std::uint32_t from, std::uint32_t to, double t);
struct ButtonShadow {
    double blur = 14;
    double spread = 0;
};
ButtonShadow buttonShadow(VoiceRecordingStatus status);

// The record area's vertical alignment target.
double areaAlignment(bool transcriptShown);

}  // namespace quillory::voice_recording
