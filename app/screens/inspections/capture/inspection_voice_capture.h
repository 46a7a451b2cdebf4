#pragma once

// The one voice capture of an open site-visit screen: what a spoken clip
// belongs to (an existing observation, a new one, or the visit's briefing),
// holding sign-off while an entry waits for audio, starting and keeping clips
// on the application's recorder, retry and discard of a failed clip, and the
// delivered briefing's transcript. Every server write goes through the
// visit's session controller. A change notifier without widgets: the start
// step, the capture bar, the entry cards and the guide read it.

#include "app/screens/inspections/start/start_briefing_capture.h"
#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/voice_recording_state.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class VoiceRecordingNotifier;

class InspectionVoiceCapture : public StartBriefingCapture,
                               public std::enable_shared_from_this<InspectionVoiceCapture> {
public:
    static constexpr const char* kDiscardedLabel = "Captured audio discarded";
    static constexpr const char* kMicrophoneFailed = "Could not start microphone";
    static constexpr const char* kSaveFailed = "Recording could not be saved";
    static constexpr const char* kTranscriptionFailed = "Briefing transcription failed. The recording is kept.";
    static constexpr const char* kNoSpeech = "No speech was found in the briefing recording.";

    // The screen's current section, none when no section is chosen.
    using CurrentSection = std::function<std::optional<std::string>()>;
    // Whether a clip (a briefing or not) may begin now.
    using CanCapture = std::function<bool(bool briefing)>;

    // ref: the screen's; the recorder, the session controller of target and
    // the HTTP client are read through it.
    static std::shared_ptr<InspectionVoiceCapture> create(engine::Ref ref, InspectionTarget target,
                                                          CurrentSection currentSectionId, CanCapture canCapture);
    ~InspectionVoiceCapture() override;

    // The one action behind Talk, an entry's record button and the briefing
    // microphone: starts a clip unless one is in hand (a start in flight, the
    // recorder recording, or audio it still retains); then keeps that one.
    // into: the id of an existing observation to record into (not for a
    // briefing); label: the label of a new observation.
    engine::Future<void> toggle(bool briefing = false, std::optional<std::string> into = std::nullopt,
                                std::optional<std::string> label = std::nullopt);
    engine::Future<void> start(bool briefing, std::optional<std::string> into = std::nullopt,
                               std::optional<std::string> label = std::nullopt);
    engine::Future<void> stop(bool briefing = false);
    // Keeps the failed clip again.
    engine::Future<void> retryFailedClip(bool briefing = false);
    // Hides the failed clip and offers the discard for undo.
    void discardFailedClip() override;
    // The screen is going: a clip still active is stopped and saved; the
    // recording otherwise stays with the recorder and its queue.
    engine::Future<void> finalizeOnExit();
    void dispose();

    bool hasFailedClip() const override;
    bool active() const { return active_; }
    bool briefing() const override { return briefing_; }
    bool briefingWaiting() const override { return briefingWaiting_; }
    bool discardPending() const { return discardPending_; }
    bool starting() const { return starting_.has_value(); }
    bool reading() const { return reading_; }
    // The transcript poll runs.
    bool transcribing() const override { return poll_.isActive(); }
    const std::optional<std::string>& entryId() const { return entryId_; }
    bool entryFiledHere() const { return entryFiledHere_; }
    std::optional<std::string> briefingRecordingId() const override { return briefingRecordingId_; }
    std::optional<std::string> briefingTranscript() const override { return briefingTranscript_; }
    std::optional<std::string> briefingMessage() const override { return briefingMessage_; }

    // The start step's microphone.
    void toggleBriefing() override;

private:
    // What listeners read; a notification goes out only when it changes.
    struct Shown {
        bool active = false, briefing = false, briefingWaiting = false, discardPending = false, reading = false,
             transcribing = false, failed = false, entryFiledHere = false;
        std::optional<std::string> entryId, recordingId, transcript, message;
        bool operator==(const Shown&) const = default;
    };
    InspectionVoiceCapture(engine::Ref ref, InspectionTarget target, CurrentSection currentSectionId,
                           CanCapture canCapture);

    std::shared_ptr<VoiceRecordingNotifier> recorderNow() const;
    bool sessionBusy() const;
    engine::Future<void> beginStep(bool briefing, std::optional<std::string> label);
    engine::Future<void> keepStep(bool briefing);
    void onRecorder(const VoiceRecordingState& state);
    void delivered(const std::string& recordingId);
    engine::Future<void> readTranscript();
    void settle(std::optional<std::string> transcript, std::optional<std::string> message);
    engine::Future<void> commitDiscard();
    // Notifies when something listeners read has changed since the last time.
    void changed();
    Shown shown() const;

    engine::Ref ref_;
    InspectionTarget target_;
    CurrentSection currentSectionId_;
    CanCapture canCapture_;
    std::shared_ptr<InspectionController> controller_;
    std::shared_ptr<VoiceRecordingNotifier> recorder_;
    engine::ListenerHandle recorderWatch_;
    std::optional<engine::Future<bool>> starting_;
    bool disposed_ = false;
    bool active_ = false;
    bool briefing_ = false;
    bool briefingWaiting_ = false;
    bool discardPending_ = false;
    std::optional<std::string> entryId_;
    bool entryFiledHere_ = false;
    std::optional<std::string> briefingRecordingId_;
    std::optional<std::string> briefingTranscript_;
    std::optional<std::string> briefingMessage_;
    engine::PeriodicTimer poll_;
    bool reading_ = false;
    VoiceRecordingStatus recorderStatus_ = VoiceRecordingStatus::idle;
    Shown lastShown_;
};

}  // namespace quillory
