#pragma once

// The inside of VoiceRecordingNotifier, shared by the files that build it:
// recording (voice_recording_controller.cpp), drafts and recovery
// (recording_recovery.cpp), saving and the queue (recording_save.cpp).

#include "app/services/records/pending_recording.h"
#include "app/services/records/recording_draft.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/async/listenable.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/state.h"
#include "plugins/sonvelle/client/sonvelle.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct PendingUploadCount;

// A failure the recorder raises itself; its text reads "Bad state: <message>".
class VoiceRecordingStateError : public std::logic_error {
public:
    explicit VoiceRecordingStateError(const std::string& message) : std::logic_error("Bad state: " + message) {}
};

// The empty-file message of a save whose capture holds no usable audio.
inline constexpr const char* kEmptyRecordingMessage =
    "Recording produced an empty or near-empty file. Make sure a PulseAudio or PipeWire sound server is running "
    "and has a working microphone.";

struct VoiceCapture {
    CaptureFiles files;
    RecordingTargets targets;
    // Whose capture this is; none for one rescued without a draft.
    std::optional<RecordingOwnerId> owner;
};

struct VoiceDeliverable {
    VoiceCapture capture;
    std::filesystem::path path;
    bool uncompressed = false;
    // How long the delivered audio plays, read from the file itself (the
    // encoder's scan, or a WAV's sizes); none when it could not be told.
    std::optional<std::int64_t> durationMs{};

    // The file of the capture that is not delivered, if the two differ.
    std::optional<std::filesystem::path> redundantPath() const;
    // durationMs in whole seconds, rounded; none when unknown.
    std::optional<int> playSeconds() const;
};

struct EndedCapture {
    VoiceDeliverable deliverable;
    std::vector<vondi::TranscriptSegment> segments;
};

struct VoiceRecordingNotifier::Impl : std::enable_shared_from_this<VoiceRecordingNotifier::Impl> {
    Impl(VoiceRecordingNotifier* owner, std::shared_ptr<VoiceRecordingPlatform> platform);
    ~Impl();

    // --- the notifier's side ---
    bool constructed() const { return constructed_; }
    void construct(const engine::Ref& ref);
    VoiceRecordingState initialState() const;
    void detach();
    void dispose();
    const engine::ValueNotifier<double>& amplitude() const { return amplitude_; }
    engine::Future<void> recovered() const { return recovery_; }
    bool holdsLock() const { return lockFd_ >= 0; }

    // --- recording (voice_recording_controller.cpp) ---
    engine::Future<void> startRecording(RecordingTargets targets);
    engine::Future<void> pauseRecording(bool byInterruption);
    engine::Future<void> resumeRecording();
    engine::Future<void> stopRecording();
    engine::Future<void> resumeAfterInterruption();
    engine::Future<void> warmUp();
    void didChangeAppLifecycleState(engine::ui::AppLifecycleState state);
    void onSignedInOwnerChanged();

    // --- saving and the queue (recording_save.cpp) ---
    engine::Future<void> save();
    void clear();
    engine::Future<void> discard();
    engine::Future<bool> hasRetainedAudio();
    engine::Future<void> drainPendingUploads(bool everyWaitingDue);
    engine::Future<std::vector<QueuedUpload>> queuedUploads();
    engine::Future<void> discardUpload(std::string id);
    engine::Future<void> resendUpload(std::string id, bool asRecord);
    engine::Future<AudioImportResult> importAudioFile(std::string displayName, std::string path,
                                                      std::optional<std::string> inspectionRecordUid,
                                                      std::optional<std::string> recordEntryUid,
                                                      std::optional<vondi::Json> newEntry);
    engine::Future<std::shared_ptr<PendingRecordingStore>> pendingStore();
    engine::Future<std::shared_ptr<PendingRecordingUploader>> pendingUploader();

    // --- state ---
    bool alive() const;
    const VoiceRecordingState& state() const;
    void setState(VoiceRecordingState next);
    std::optional<RecordingOwnerId> currentOwner() const;

    // --- the capture pipeline ---
    engine::Future<EndedCapture> beginEndOfCapture(bool forSave, bool* began);
    engine::Future<EndedCapture> endCapture(VoiceCapture capture, bool forSave);
    engine::Future<std::vector<vondi::TranscriptSegment>> flushTranscript();
    void handleChunk(std::vector<std::uint8_t> chunk);
    void handleAppendFailure(std::exception_ptr error);
    void handleStreamError(std::exception_ptr error);
    void tick();
    engine::Future<void> heartbeat();
    void flagStall();
    void enableWakeLock();
    void releaseWakeLock();
    engine::Future<void> teardownCapturePipeline();
    std::shared_ptr<MicrophoneRecorder> recorder();
    vondi::SpeechRecognitionService& speech();

    // --- drafts, recovery and rescue (recording_recovery.cpp) ---
    std::filesystem::path voiceRecordsDirectory();
    std::shared_ptr<vondi::Preferences> preferences() const;
    bool tryTakeLock();
    engine::Future<void> persistDraft(bool throttled);
    engine::Future<void> clearDraft();
    engine::Future<void> bootstrapRecovery();
    engine::Future<void> recoverDraft();
    engine::Future<void> recoverWithoutCapture(VoiceCapture capture, int seconds,
                                               std::vector<vondi::TranscriptSegment> segments, bool ownCapture);
    engine::Future<void> writeDiscardDraft(const VoiceCapture& capture);
    engine::Future<void> finishDiscard(const VoiceCapture& capture, int durationSec);
    engine::Future<void> removeQueued(std::string uuid);
    int unpersistedRecordingSec(const RecordingDraft& draft, const std::filesystem::path& captureFile);
    engine::Future<std::optional<std::string>> migrateOlderDraft();
    engine::Future<bool> quarantineCapture(VoiceCapture capture, std::optional<VoiceDeliverable> known, int seconds,
                                           std::vector<vondi::TranscriptSegment> segments);
    engine::Future<std::optional<VoiceDeliverable>> existingDeliverable(const VoiceCapture& capture,
                                                                        const std::optional<VoiceDeliverable>& known);
    engine::Future<VoiceDeliverable> sealedCapture(const VoiceCapture& capture);
    engine::Future<void> quarantineOrphans();
    // The rescue pass of a start: once a user is signed in, for that user.
    engine::Future<void> rescueAtStart();
    std::optional<VoiceCapture> captureFromName(const std::filesystem::path& directory, const std::string& name);
    engine::Future<VoiceDeliverable> movedAsideDeliverable(const std::filesystem::path& file);
    bool hasUsableAudio(const std::filesystem::path& path);
    // The play time of a WAV file by its header and size; none for another file.
    static std::optional<std::int64_t> wavDurationMs(const std::filesystem::path& path);
    void safeDeleteFile(const std::filesystem::path& path);

    // --- finishing and queueing (recording_save.cpp) ---
    engine::Future<void> saveBody(bool endBegun, engine::Future<EndedCapture> end, VoiceCapture capture,
                                  int durationSec, std::vector<vondi::TranscriptSegment> segments,
                                  std::uint64_t generation);
    engine::Future<std::optional<VoiceDeliverable>> savedDeliverable(const VoiceCapture& capture);
    engine::Future<VoiceDeliverable> finalizeEncoder(const VoiceCapture& capture);
    bool encodeVerified(const VoiceCapture& capture, const sonvelle::EncodedAudio& audio);
    engine::Future<void> finalizeWavOnly(const std::filesystem::path& path);
    engine::Future<std::optional<PendingRecording>> enqueue(const VoiceDeliverable& deliverable, int durationSec,
                                                            const std::vector<vondi::TranscriptSegment>& segments);
    engine::Future<void> clearBackground(std::optional<VoiceCapture> capture, std::optional<VoiceDeliverable> known,
                                         int durationSec, std::vector<vondi::TranscriptSegment> segments,
                                         std::optional<engine::Future<void>> earlierClear,
                                         std::optional<engine::Future<EndedCapture>> end,
                                         std::optional<engine::Future<void>> saveRun);
    void onPendingCount(const PendingUploadCount& count);
    void disposeUploader();
    // The signed-in owner's visible recordings, counted for that owner.
    engine::Future<PendingUploadCount> queueCount();
    // The count when it was counted for the owner signed in now, else none.
    std::optional<int> countForSignedInOwner(const PendingUploadCount& count) const;
    engine::Future<void> recountPendingUploads();

    // --- fields ---
    VoiceRecordingNotifier* owner_;
    std::shared_ptr<VoiceRecordingPlatform> platform_;
    bool constructed_ = false;
    bool disposed_ = false;
    engine::Ref ref_;
    sonvelle::Sonvelle encoder_;
    std::shared_ptr<MicrophoneRecorder> recorder_;
    engine::PeriodicTimer durationTimer_;
    engine::Subscription pcmSubscription_;
    engine::Subscription liveTranscript_;
    engine::Subscription modelStatusSubscription_;
    engine::Subscription encoderLogSubscription_;
    engine::Subscription pendingCountSubscription_;
    engine::Subscription lifecycleSubscription_;
    std::optional<engine::ListenerHandle> ownerListener_;
    std::optional<VoiceCapture> capture_;
    std::optional<VoiceDeliverable> deliverable_;
    bool encoderLive_ = false;
    std::optional<engine::Future<EndedCapture>> endInFlight_;
    std::optional<engine::Future<void>> saveInFlight_;
    std::optional<engine::Future<void>> clearInFlight_;
    std::uint64_t generation_ = 0;
    std::optional<std::string> lastAppendFailureCode_;
    std::int64_t lastThrottledDraftSec_ = 0;
    int baselineDurationSec_ = 0;
    std::int64_t baselineAcceptedBytes_ = 0;
    bool heartbeatRunning_ = false;
    std::int64_t acceptedBytes_ = 0;
    bool pausedByInterruption_ = false;
    // Chunks count only once the encoder is open; earlier ones would fail
    // their append and read as a stall.
    bool pcmListening_ = false;
    bool wakeLockHeld_ = false;
    engine::ValueNotifier<double> amplitude_{-60.0};
    std::shared_ptr<PendingRecordingStore> store_;
    std::shared_ptr<PendingRecordingUploader> uploader_;
    std::optional<std::filesystem::path> voiceRecordsDirectory_;
    int lockFd_ = -1;
    engine::Future<void> recovery_;
    std::optional<RecordingOwnerId> lastOwner_;
    // The start found nobody signed in: the rescue waits for the first sign-in.
    bool rescueWaitsForSignIn_ = false;
};

}  // namespace quillory
