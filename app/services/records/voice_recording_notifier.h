#pragma once

// The application's one voice capture: microphone PCM streamed into the
// native encoder's crash-safe capture file, a live transcript, the draft that
// lets a capture survive a crash, and the hand-over to the upload queue.

#include "app/services/records/queued_upload.h"
#include "app/services/records/voice_recording_platform.h"
#include "app/services/records/voice_recording_state.h"
#include "engine/async/future.h"
#include "engine/async/listenable.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
enum class AppLifecycleState;
}

namespace quillory {

class PendingRecordingStore;
class PendingRecordingUploader;

// startRecording over a capture of another site-visit target; its text
// reads "Bad state: <message>".
class RecordingTargetMismatch : public std::logic_error {
public:
    explicit RecordingTargetMismatch(const std::string& message) : std::logic_error("Bad state: " + message) {}
};

class VoiceRecordingNotifier : public engine::Notifier<VoiceRecordingState> {
public:
    static constexpr const char* kDraftKey = "voice_recording_draft_v3";
    static constexpr const char* kDraftKeyV2 = "voice_recording_draft_v2";
    static constexpr const char* kDraftKeyV1 = "voice_recording_draft_v1";

    // Null: the desktop's platform kinds.
    explicit VoiceRecordingNotifier(std::shared_ptr<VoiceRecordingPlatform> platform = nullptr);
    ~VoiceRecordingNotifier() override;

    // Completes when recording runs or the start failed (the state says
    // which); fails only with RecordingTargetMismatch.
    engine::Future<void> startRecording(RecordingTargets targets = {});
    engine::Future<void> pauseRecording();
    engine::Future<void> resumeRecording();
    // Completes when the capture is finished and the transcript flushed.
    engine::Future<void> stopRecording();
    engine::Future<void> resumeAfterInterruption();
    engine::Future<void> warmUp();
    void didChangeAppLifecycleState(engine::ui::AppLifecycleState state);
    // Leaves an open capture and its draft on disk for recovery.
    void dispose();

    // The same future while a save runs.
    engine::Future<void> save();
    // Idle at once; an unsaved capture goes to the queue in the background.
    void clear();
    engine::Future<void> discard();
    engine::Future<bool> hasRetainedAudio();

    // Never fails: failures are logged. Virtual so the shell's tests can count drains.
    virtual engine::Future<void> drainPendingUploads();
    // The same with every waiting recording of the signed-in user due now:
    // the shell's drain at sign-in and when the network returns.
    virtual engine::Future<void> drainAllPendingUploads();
    engine::Future<std::vector<QueuedUpload>> queuedUploads();
    engine::Future<void> discardUpload(std::string id);
    engine::Future<void> resendUpload(std::string id, bool asRecord);

    // Copies a file into the queue and tries to deliver it at once. Fails
    // with "<name> has no audio to upload" or "<name> was lost before it
    // could be uploaded".
    engine::Future<AudioImportResult> importAudioFile(std::string displayName, std::string path,
                                                      std::optional<std::string> inspectionRecordUid = std::nullopt,
                                                      std::optional<std::string> recordEntryUid = std::nullopt,
                                                      std::optional<vondi::Json> newEntry = std::nullopt);

    // The input level in dB, -60 at rest.
    const engine::ValueNotifier<double>& amplitudeDb() const;

    // Another user signed in (or out): a capture held for someone else goes to
    // its owner's queue and the recorder turns idle. The sign-in session calls
    // it; so do tests that supply the owner themselves.
    void onSignedInUserChanged();

    // The first start-up recovery pass, for whoever needs to wait for it.
    engine::Future<void> recovered() const;
    // Whether this instance holds "voice_records/.lock": only the holder
    // recovers, rescues, records and writes the draft.
    bool holdsVoiceRecordsLock() const;
    // The queue's store and uploader (built on first use).
    engine::Future<std::shared_ptr<PendingRecordingStore>> pendingStore();
    engine::Future<std::shared_ptr<PendingRecordingUploader>> pendingUploader();

protected:
    VoiceRecordingState build() override;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace quillory
