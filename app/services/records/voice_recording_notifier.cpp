/*
 * Forwards the notifier's public calls to a shared Impl, which holds the recorder's state and does
 * the work. The first build() hooks up disposal and constructs the Impl; later builds only ask it
 * for a state again. The Impl is held by shared pointer and may outlive the notifier, so the
 * destructor detaches it first. The methods add little beyond moving their arguments along and
 * fixing the flags that tell two similar requests apart.
 */
#include "app/services/records/voice_recording_notifier.h"

#include "app/services/records/recording_draft.h"
#include "app/services/records/voice_recording_controller.h"

#include <utility>

namespace quillory {

// One target is enough, and the fields are not checked against each other: two set at once also
// give true.
bool RecordingTargets::any() const {
    return assessmentUid || inspectionRecordUid || recordEntryUid || newEntry || inspectionBriefing;
}

// A null platform is replaced here, so the Impl is handed a platform either way. It also gets a
// raw pointer back to this notifier, which does not keep the notifier alive.
VoiceRecordingNotifier::VoiceRecordingNotifier(std::shared_ptr<VoiceRecordingPlatform> platform)
    : impl_(std::make_shared<Impl>(this, platform ? std::move(platform) : VoiceRecordingPlatform::desktop())) {}

// The dispose callback from build() holds its own reference to the Impl, so the Impl can survive
// this object while its back pointer cannot; detach() has to run before that pointer dangles.
VoiceRecordingNotifier::~VoiceRecordingNotifier() { impl_->detach(); }

VoiceRecordingState VoiceRecordingNotifier::build() {
    if (!impl_->constructed()) {
        // Registered before construct(), so disposal is already arranged if construction throws.
        // The lambda copies the shared pointer instead of capturing this, which keeps the Impl
        // alive for the callback even after the notifier is gone.
        ref().onDispose([impl = impl_] { impl->dispose(); });
        impl_->construct(ref());
    }
    return impl_->initialState();
}

engine::Future<void> VoiceRecordingNotifier::startRecording(RecordingTargets targets) {
    return impl_->startRecording(std::move(targets));
}
// False marks a pause asked for by the caller, not one caused by an interruption.
engine::Future<void> VoiceRecordingNotifier::pauseRecording() { return impl_->pauseRecording(false); }
engine::Future<void> VoiceRecordingNotifier::resumeRecording() { return impl_->resumeRecording(); }
engine::Future<void> VoiceRecordingNotifier::stopRecording() { return impl_->stopRecording(); }
engine::Future<void> VoiceRecordingNotifier::resumeAfterInterruption() { return impl_->resumeAfterInterruption(); }
engine::Future<void> VoiceRecordingNotifier::warmUp() { return impl_->warmUp(); }
void VoiceRecordingNotifier::didChangeAppLifecycleState(engine::ui::AppLifecycleState state) {
    impl_->didChangeAppLifecycleState(state);
}
// Reaches the same Impl::dispose() as the callback registered in build(), so one instance can see
// that call twice.
void VoiceRecordingNotifier::dispose() { impl_->dispose(); }
engine::Future<void> VoiceRecordingNotifier::save() { return impl_->save(); }
void VoiceRecordingNotifier::clear() { impl_->clear(); }
engine::Future<void> VoiceRecordingNotifier::discard() { return impl_->discard(); }
engine::Future<bool> VoiceRecordingNotifier::hasRetainedAudio() { return impl_->hasRetainedAudio(); }
// False leaves waiting recordings to their own due times; drainAllPendingUploads() passes true to
// make them due now.
engine::Future<void> VoiceRecordingNotifier::drainPendingUploads() { return impl_->drainPendingUploads(false); }
engine::Future<void> VoiceRecordingNotifier::drainAllPendingUploads() { return impl_->drainPendingUploads(true); }
engine::Future<std::vector<QueuedUpload>> VoiceRecordingNotifier::queuedUploads() { return impl_->queuedUploads(); }
engine::Future<void> VoiceRecordingNotifier::discardUpload(std::string id) { return impl_->discardUpload(std::move(id)); }
engine::Future<void> VoiceRecordingNotifier::resendUpload(std::string id, bool asRecord) {
    return impl_->resendUpload(std::move(id), asRecord);
}
engine::Future<AudioImportResult> VoiceRecordingNotifier::importAudioFile(std::string displayName, std::string path,
                                                                          std::optional<std::string> inspectionRecordUid,
                                                                          std::optional<std::string> recordEntryUid,
                                                                          std::optional<vondi::Json> newEntry) {
    return impl_->importAudioFile(std::move(displayName), std::move(path), std::move(inspectionRecordUid),
                                  std::move(recordEntryUid), std::move(newEntry));
}
// The reference points into the Impl, so a listener must not use it once the Impl is gone.
const engine::ValueNotifier<double>& VoiceRecordingNotifier::amplitudeDb() const { return impl_->amplitude(); }
void VoiceRecordingNotifier::onSignedInUserChanged() { impl_->onSignedInOwnerChanged(); }
engine::Future<void> VoiceRecordingNotifier::recovered() const { return impl_->recovered(); }
bool VoiceRecordingNotifier::holdsVoiceRecordsLock() const { return impl_->holdsLock(); }
engine::Future<std::shared_ptr<PendingRecordingStore>> VoiceRecordingNotifier::pendingStore() {
    return impl_->pendingStore();
}
engine::Future<std::shared_ptr<PendingRecordingUploader>> VoiceRecordingNotifier::pendingUploader() {
    return impl_->pendingUploader();
}

}  // namespace quillory
