// Saving, clearing and discarding a capture, and the hand-over to the
// pending recording queue and its uploader.

#include "app/services/records/voice_recording_controller.h"

#include "app/services/api/inspection_api.h"
#include "app/services/platform/recording_delivery.h"
#include "app/services/platform/recording_mobile_hooks.h"
#include "app/services/records/pending_recording_store.h"
#include "app/services/records/pending_recording_uploader.h"
#include "app/services/records/queued_upload.h"
#include "engine/async/clock.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace quillory {

using vondi::logError;
using vondi::logInfo;
using vondi::logWarning;

namespace {

// Integer division drops the fraction, so 5,900,000 microseconds give 5. Queue entries carry whole
// epoch seconds.
std::int64_t saveWallNowSec() { return engine::Clock::current().wallNowMicros() / 1000000; }

// Waits for a future to settle, ignoring its failure.
template <typename T>
engine::Future<void> settledIgnoringFailure(std::optional<engine::Future<T>> future) {
    // An absent or invalid future counts as settled, so callers can pass the in-flight members as
    // they are. The future is taken by value, so this wait survives the member being reset or
    // replaced meanwhile.
    if (!future || !future->valid()) co_return;
    try {
        co_await *future;
    } catch (...) {
    }
}

// Gives nullopt for a missing object, a non-object, a missing key or a value of another type, so
// an odd payload never makes the typed get throw. An empty string still counts as present.
std::optional<std::string> jsonTextMember(const std::optional<vondi::Json>& object, const char* key) {
    if (!object || !object->is_object() || !object->contains(key)) return std::nullopt;
    const vondi::Json& value = (*object)[key];
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// A missing receipt prints as "null", so the log tells "no answer recorded" apart from the named
// outcomes.
std::string outcomeName(const std::optional<DeliveryReceipt>& receipt) {
    if (!receipt) return "null";
    switch (receipt->outcome) {
        case UploadOutcome::succeeded: return "succeeded";
        case UploadOutcome::retry: return "retry";
        case UploadOutcome::notReady: return "notReady";
        case UploadOutcome::lost: return "lost";
        case UploadOutcome::rejected: return "rejected";
    }
    return "null";
}

bool holdsUuid(const std::vector<PendingRecording>& list, const std::string& uuid) {
    return std::any_of(list.begin(), list.end(), [&](const PendingRecording& r) { return r.uuid == uuid; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Save

engine::Future<void> VoiceRecordingNotifier::Impl::save() {
    // 1.
    if (saveInFlight_ && !saveInFlight_->isDone()) return *saveInFlight_;
    // 2.
    const VoiceRecordingState current = state();
    // A save may go ahead on any one of these grounds: the state itself allows it, a capture aimed
    // at an existing entry is recording, paused or finished, a capture is left over from an error,
    // a finished deliverable exists, or the capture is just being ended. The error ground is what
    // makes a second save a retry.
    const auto status = current.status;
    const bool endRunning = endInFlight_ && !endInFlight_->isDone();
    const bool allowed =
        current.canSave() ||
        (capture_ && capture_->targets.recordEntryUid &&
         (status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::paused || deliverable_)) ||
        (capture_ && status == VoiceRecordingStatus::error) || deliverable_.has_value() || endRunning;
    // A save that is not allowed completes at once and leaves the state untouched, so a completed
    // future does not by itself mean that something was saved.
    if (!allowed) return engine::makeReadyFuture();
    // 4.
    if (!capture_) {
        setState(current.copyWith(VoiceRecordingStatus::error, {}, std::string("No recording found to save")));
        return engine::makeReadyFuture();
    }
    // 3.
    bool began = false;
    engine::Future<EndedCapture> end = beginEndOfCapture(true, &began);
    // An invalid future means there is no end to wait for. The flag is passed on so that saveBody
    // knows whether to await the end or to look for audio that is already finished.
    const bool endBegun = end.valid();
    const int durationSec = current.durationSec;
    std::vector<vondi::TranscriptSegment> segments = current.segments;
    // clear() and discard() raise generation_, so this copy lets the running save notice later
    // that the state on show no longer belongs to it.
    const std::uint64_t generation = generation_;
    setState(current.copyWith(VoiceRecordingStatus::saving, {}, {}, {}, {}, {}, {}, {}, {}, true));
    auto self = shared_from_this();
    // Copied because clear() or discard() can reset capture_ while the save is suspended, and the
    // save must still finish with the right files and targets.
    VoiceCapture capture = *capture_;
    // The whole save runs inside one delivery hold, from ending the capture to the upload. The
    // lambda holds self, so the recorder stays alive for as long as the action does.
    engine::Future<void> run = RecordingDelivery::instance().hold(
        [self, endBegun, end, capture, durationSec, segments, generation]() -> engine::Future<void> {
            return self->saveBody(endBegun, end, capture, durationSec, segments, generation);
        });
    // Stored so that a second save() joins this run, and so that clear() and discard() can wait
    // for it.
    saveInFlight_ = run;
    std::weak_ptr<Impl> weak = self;
    // The callback holds the recorder weakly and resets saveInFlight_ only if it still refers to
    // this run. Without that comparison, a late completion could wipe the handle of a newer save.
    run.onComplete([weak, run] {
        run.ignoreError();
        auto s = weak.lock();
        if (s && s->saveInFlight_ && s->saveInFlight_->state() == run.state()) s->saveInFlight_.reset();
    });
    return run;
}

// Works in the order end, queue, upload, judge. Whatever is thrown on the way is caught and turned
// into the error state, so callers learn the result from the state and not from a failed future.
engine::Future<void> VoiceRecordingNotifier::Impl::saveBody(bool endBegun, engine::Future<EndedCapture> end,
                                                           VoiceCapture capture, int durationSec,
                                                           std::vector<vondi::TranscriptSegment> segments,
                                                           std::uint64_t generation) {
    auto self = shared_from_this();
    // True while the recorder lives and nothing was cleared or discarded since the save began. If
    // the save started at generation 4 and clear() moves it to 5, the upload still goes on, but
    // the later state updates guarded by this check are skipped.
    const auto owned = [&] { return alive() && generation_ == generation; };
    const std::string& uuid = capture.files.uuid;
    std::exception_ptr failure;
    try {
        // 1.
        std::optional<VoiceDeliverable> deliverable;
        // Ending the capture yields its own segment list, which replaces the snapshot taken in
        // save(). Text that arrived while the capture was closing is therefore queued too.
        if (endBegun) {
            EndedCapture ended = co_await end;
            segments = ended.segments;
            if (owned()) setState(state().copyWith({}, ended.deliverable.playSeconds(), {}, {}, segments));
            deliverable = ended.deliverable;
        } else {
            // No value here is not a failure: it means that the queue already holds this uuid, so
            // the enqueue step is skipped and only the upload is tried again.
            deliverable = co_await savedDeliverable(capture);
        }
        // 2.
        const auto finals = std::count_if(segments.begin(), segments.end(),
                                          [](const vondi::TranscriptSegment& s) { return !s.isPartial; });
        logInfo("save: segments=" + std::to_string(segments.size()) + " (finals=" + std::to_string(finals) + ")");
        // 3.
        if (!deliverable) {
            logInfo("[VoiceRecording] Retrying delivery of already-queued " + uuid);
        } else {
            if (deliverable->uncompressed && owned()) {
                setState(state().copyWith({}, {}, {}, {}, {}, {}, {}, true));
            }
            const auto queued = co_await enqueue(*deliverable, durationSec, segments);
            // The draft is cleared only after the store has returned an entry. If queueing yields
            // nothing or throws, the draft is still there to describe the capture.
            if (!queued) throw VoiceRecordingStateError(kEmptyRecordingMessage);
            co_await clearDraft();
        }
        // 4.
        auto uploader = co_await pendingUploader();
        // Only after the drain has finished can the receipt and the queue listing be read
        // together, and the verdict below needs both.
        co_await uploader->drain(std::optional<std::string>(uuid));
        const std::optional<DeliveryReceipt> receipt = uploader->receiptFor(uuid);
        auto store = co_await pendingStore();
        const std::vector<PendingRecording> list = co_await store->list();
        const PendingUploadCount counted = co_await queueCount();
        const std::optional<int> visible = countForSignedInOwner(counted);
        // Receipt and queue together decide. Gone and succeeded means saved, rejected is an error
        // whether or not the entry is still queued, gone for any other reason means the recording
        // was lost, and still queued means the upload is deferred.
        const bool queuedStill = holdsUuid(list, uuid);
        // 5.
        if (!queuedStill && receipt && receipt->outcome == UploadOutcome::succeeded) {
            // A different capture may have become current during the awaits above, so the members
            // are reset only when they still hold this uuid. The check stands apart from owned(),
            // which guards the state alone.
            if (capture_ && capture_->files.uuid == uuid) {
                capture_.reset();
                deliverable_.reset();
            }
            if (owned()) {
                setState(state().copyWith(VoiceRecordingStatus::saved, {}, {}, receipt->assessmentFileUid, {}, {},
                                          visible));
            }
            logInfo("[VoiceRecording] Save complete — assessmentFileUid=" + receipt->assessmentFileUid.value_or("null"));
        } else if (receipt && receipt->outcome == UploadOutcome::rejected) {
            // 6.1 the refused recording stays in the queue for the uploads sheet
            if (capture_ && capture_->files.uuid == uuid) {
                // Dropped before the throw, because save() accepts an error state as a retry only
                // while capture_ is set, and a refused recording should not be retried that way.
                capture_.reset();
                deliverable_.reset();
            }
            throw std::runtime_error(receipt->message.value_or("The server rejected this recording"));
        } else if (!queuedStill) {
            // 6.2
            logError("[VoiceRecording] " + uuid + " left the queue without being accepted (receipt=" +
                     outcomeName(receipt) + ")");
            throw VoiceRecordingStateError("The recording file disappeared before it could be uploaded.");
        } else {
            // 6.3
            if (owned()) {
                // capture_ is kept on this path on purpose: onPendingCount() looks up the receipt
                // by its uuid and turns this error into saved once a later drain succeeds.
                setState(state().copyWith(
                    VoiceRecordingStatus::error, {},
                    std::string("Upload did not complete. The recording is saved on this device and will upload "
                                "automatically."),
                    {}, {}, {}, visible));
            }
            logWarning("[VoiceRecording] Save deferred — " + uuid + " still queued (" + std::to_string(counted.count) +
                       " pending, receipt=" + outcomeName(receipt) + ")");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // 7.
        logError("[VoiceRecording] save() failed: " + vondi::errorText(failure));
        if (owned()) setState(state().copyWith(VoiceRecordingStatus::error, {}, vondi::errorText(failure)));
    }
    // 8.
    IosRecordingNowPlaying::instance().saved();
}

engine::Future<std::optional<VoiceDeliverable>> VoiceRecordingNotifier::Impl::savedDeliverable(
    const VoiceCapture& capture) {
    auto self = shared_from_this();
    // Tries the cheapest source first: a deliverable in memory that matches the uuid and still has
    // usable audio on disk, then the queue, and last the encoder. The queue is asked before the
    // encoder so that a retried save does not finalize and queue the same capture twice.
    if (deliverable_ && deliverable_->capture.files.uuid == capture.files.uuid && hasUsableAudio(deliverable_->path)) {
        co_return deliverable_;
    }
    auto store = co_await pendingStore();
    if (holdsUuid(co_await store->list(), capture.files.uuid)) co_return std::nullopt;
    co_return co_await finalizeEncoder(capture);
}

engine::Future<VoiceDeliverable> VoiceRecordingNotifier::Impl::finalizeEncoder(const VoiceCapture& capture) {
    auto self = shared_from_this();
    // Falls back step by step: the verified encode, then the capture file marked as uncompressed,
    // then an output file that failed verification. It throws only when none of them holds usable
    // audio, so a failed encode alone does not lose a recording.
    const auto& files = capture.files;
    // 1.
    try {
        const sonvelle::EncodedAudio audio =
            co_await encoder_.finalizePath(files.capturePath.string(), files.outputPath.string());
        // Cleared on success and again in the catch below, since after a finalize attempt the
        // encoder no longer counts as running on this capture.
        encoderLive_ = false;
        // 2.
        if (audio.droppedAppendBytes > 0) {
            // Dropped bytes are only logged. Whether the encode is accepted depends on
            // encodeVerified() alone.
            logWarning("[VoiceRecording] Encoder dropped " + std::to_string(audio.droppedAppendBytes) +
                       " PCM bytes that arrived while paused");
        }
        // 3. and 4.
        if (encodeVerified(capture, audio)) {
            logInfo("[VoiceRecording] Finalized " + audio.toString());
            co_return VoiceDeliverable{capture, files.outputPath, false, audio.durationMs};
        }
        logError("[VoiceRecording] Finalized audio failed verification, delivering the capture as it stands: " +
                 audio.toString());
    } catch (const std::exception& e) {
        encoderLive_ = false;
        logError(std::string("[VoiceRecording] Finalize failed, delivering the capture as it stands: ") + e.what());
    }
    // 5.
    if (!files.capturesDeliverable() && hasUsableAudio(files.capturePath)) {
        // Finalized before its duration is read, so wavDurationMs() sees the file in its last
        // form. A failure in that step is swallowed there, and the file is delivered anyway.
        co_await finalizeWavOnly(files.capturePath);
        co_return VoiceDeliverable{capture, files.capturePath, true, wavDurationMs(files.capturePath)};
    }
    // 6.
    if (hasUsableAudio(files.outputPath)) {
        logError("[VoiceRecording] Delivering unverified " + files.outputPath.string() + " for " + files.uuid);
        // No duration is passed because the encoder's figure was not confirmed. When playSeconds()
        // yields nothing, enqueue() keeps the recorder's own count.
        co_return VoiceDeliverable{capture, files.outputPath, false};
    }
    // 7.
    std::string message = "Recording could not be finalized: no audio at " + files.capturePath.string();
    if (!files.capturesDeliverable()) message += " or " + files.outputPath.string();
    throw VoiceRecordingStateError(message);
}

// Checks the encoder's report against the disk: the expected path, positive size and length, the
// exact byte count and a duration close to the source. A false result sends finalizeEncoder() to
// its fallbacks and deletes nothing.
bool VoiceRecordingNotifier::Impl::encodeVerified(const VoiceCapture& capture, const sonvelle::EncodedAudio& audio) {
    if (audio.path != capture.files.outputPath.string()) return false;
    if (audio.bytes <= 0 || audio.durationMs <= 0) return false;
    std::error_code error;
    // The error_code overload reports failure without throwing. A missing file is simply
    // unverified, while other errors are logged as well.
    const auto size = std::filesystem::file_size(capture.files.outputPath, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) {
            logWarning("[VoiceRecording] Could not stat finalized audio: " + error.message());
        }
        return false;
    }
    // file_size() is unsigned and the reported count is signed, hence the cast. Any difference,
    // even one byte, fails the check.
    if (static_cast<std::int64_t>(size) != audio.bytes) return false;
    // The tolerance is one percent of the source length, but at least 1000 ms. A source of 60,000
    // ms would get 600 and is raised to 1000, while one of 600,000 ms gets 6000. For the latter,
    // an encode of 594,500 ms passes and one of 593,500 ms does not.
    const double tolerance =
        std::max(1000.0, std::round(static_cast<double>(audio.sourceDurationMs) / 100.0));
    return std::abs(static_cast<double>(audio.durationMs - audio.sourceDurationMs)) <= tolerance;
}

engine::Future<void> VoiceRecordingNotifier::Impl::finalizeWavOnly(const std::filesystem::path& path) {
    auto self = shared_from_this();
    // Failure is only a warning, because the samples already in the file are still worth
    // delivering.
    try {
        co_await encoder_.finalizeWavOnly(path.string());
        encoderLive_ = false;
    } catch (const std::exception& e) {
        logWarning("[VoiceRecording] finalizeWavOnly failed for " + path.string() + " (keeping raw PCM): " + e.what());
    }
}

engine::Future<std::optional<PendingRecording>> VoiceRecordingNotifier::Impl::enqueue(
    const VoiceDeliverable& deliverable, int durationSec, const std::vector<vondi::TranscriptSegment>& segments) {
    // Hands the audio to the store first and deletes leftovers afterwards. If the store returns
    // nothing or throws, no file has been removed here.
    auto self = shared_from_this();
    auto store = co_await pendingStore();
    const VoiceCapture& capture = deliverable.capture;
    // The audio's own play time, whatever the recorder's second count made of it.
    if (auto seconds = deliverable.playSeconds()) durationSec = *seconds;
    RecordingEnqueueRequest request;
    request.uuid = capture.files.uuid;
    request.source = deliverable.path.string();
    // The stamp is the moment of queueing, not the start of the recording.
    request.createdAtEpoch = saveWallNowSec();
    request.durationSec = durationSec;
    for (const auto& segment : segments) {
        // Partial segments are provisional text and are left out, so the logged segment count can
        // be lower than the number shown in the state.
        if (!segment.isPartial) request.segments.push_back(segment.toMap());
    }
    request.inspectionRecordUid = capture.targets.inspectionRecordUid;
    request.recordEntryUid = capture.targets.recordEntryUid;
    request.newEntry = capture.targets.newEntry;
    request.assessmentUid = capture.targets.assessmentUid;
    request.inspectionBriefing = capture.targets.inspectionBriefing;
    // The owner comes from the capture, so signing in as someone else between recording and saving
    // does not move the recording to that user.
    request.owner = capture.owner;
    // Counted before the request is moved from, since its segment list cannot be relied on
    // afterwards.
    const std::size_t segmentCount = request.segments.size();
    // 1. and 2.
    std::optional<PendingRecording> queued = co_await store->enqueue(std::move(request));
    if (!queued) co_return std::nullopt;
    // 3.
    logInfo("[VoiceRecording] Queued " + queued->audioFileName + " for upload (" + std::to_string(durationSec) + "s, " +
            std::to_string(segmentCount) + " segments" + (deliverable.uncompressed ? ", uncompressed" : "") + ")");
    // 4.
    if (auto redundant = deliverable.redundantPath()) safeDeleteFile(*redundant);
    // The partial encode is removed unless it is the very file that was delivered.
    if (capture.files.partialEncodePath() != deliverable.path) safeDeleteFile(capture.files.partialEncodePath());
    co_return queued;
}

// ---------------------------------------------------------------------------
// Clear and discard

void VoiceRecordingNotifier::Impl::clear() {
    // 1.
    const int durationSec = state().durationSec;
    // The capture's data is copied to locals and the members are reset before any background work
    // starts, so the visible state can go back to idle at once while the files are still being
    // dealt with.
    std::vector<vondi::TranscriptSegment> segments = state().segments;
    std::optional<VoiceCapture> capture = capture_;
    std::optional<VoiceDeliverable> known = deliverable_;
    capture_.reset();
    deliverable_.reset();
    // From here on a save in flight fails its owned() check and cannot write its result over the
    // cleared state.
    ++generation_;
    // Read before clearInFlight_ is overwritten below. Otherwise the new work would wait for
    // itself instead of for the clear before it.
    auto earlierClear = clearInFlight_;
    auto end = endInFlight_;
    auto saveRun = saveInFlight_;
    // 2. and 3.
    engine::Future<void> work =
        clearBackground(std::move(capture), std::move(known), durationSec, std::move(segments), earlierClear, end, saveRun);
    clearInFlight_ = work;
    std::weak_ptr<Impl> weak = weak_from_this();
    work.onComplete([weak, work] {
        work.ignoreError();
        auto self = weak.lock();
        if (!self) return;
        // Reset only if no newer clear has taken its place. The drain that follows starts once
        // this clear is over and is skipped after disposal.
        if (self->clearInFlight_ && self->clearInFlight_->state() == work.state()) self->clearInFlight_.reset();
        if (!self->disposed_) engine::unawaited(self->drainPendingUploads(false));
    });
    // 4.
    const auto& current = state();
    // Starts from a blank state and carries over just the model status and the pending count,
    // which do not belong to the cleared capture.
    setState(VoiceRecordingState{}.copyWith({}, {}, {}, {}, {}, current.modelStatus, current.pendingUploadCount));
    // 5.
    IosRecordingNowPlaying::instance().cleared();
    releaseWakeLock();
}

engine::Future<void> VoiceRecordingNotifier::Impl::clearBackground(
    std::optional<VoiceCapture> capture, std::optional<VoiceDeliverable> known, int durationSec,
    std::vector<vondi::TranscriptSegment> segments, std::optional<engine::Future<void>> earlierClear,
    std::optional<engine::Future<EndedCapture>> end, std::optional<engine::Future<void>> saveRun) {
    auto self = shared_from_this();
    // The pipeline is torn down only after the earlier clear, the end of the capture and the save
    // have settled, because each may still be using the encoder or the files. Their failures do
    // not matter here.
    co_await settledIgnoringFailure(earlierClear);
    co_await settledIgnoringFailure(end);
    co_await settledIgnoringFailure(saveRun);
    co_await teardownCapturePipeline();
    // With no capture there is nothing to quarantine, so only the draft is removed. Otherwise
    // quarantineCapture() receives the audio and its details.
    if (!capture) {
        co_await clearDraft();
    } else {
        co_await quarantineCapture(*capture, known, durationSec, segments);
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::discard() {
    auto self = shared_from_this();
    // 1.
    std::optional<VoiceCapture> capture = capture_;
    const int durationSec = state().durationSec;
    // Members are reset before the first await, so a save in flight loses ownership of the state
    // immediately. Unlike clear(), this method resets the visible state only when the files have
    // been dealt with.
    capture_.reset();
    deliverable_.reset();
    ++generation_;
    // 2.
    co_await settledIgnoringFailure(endInFlight_);
    // A running save may be adding this capture to the queue, so waiting for it means
    // finishDiscard() meets a settled queue entry and not one that appears behind its back.
    co_await settledIgnoringFailure(saveInFlight_);
    co_await settledIgnoringFailure(clearInFlight_);
    // Noted first, so that a kill before the files are gone is finished at the next start.
    if (capture) co_await writeDiscardDraft(*capture);
    // 3.
    co_await teardownCapturePipeline();
    // 4.
    if (capture) co_await finishDiscard(*capture, durationSec);
    // 5.
    co_await clearDraft();
    // Counted after the discard so that the number reflects the queue as it now stands. If the
    // user changed meanwhile, there is no count and the state keeps the old one.
    const std::optional<int> count = countForSignedInOwner(co_await queueCount());
    // 6.
    if (alive()) {
        const auto& current = state();
        setState(VoiceRecordingState{}.copyWith({}, {}, {}, {}, {}, current.modelStatus,
                                                count.value_or(current.pendingUploadCount)));
    }
    // 7.
    IosRecordingNowPlaying::instance().discarded();
    releaseWakeLock();
}

engine::Future<void> VoiceRecordingNotifier::Impl::removeQueued(std::string uuid) {
    auto self = shared_from_this();
    // The uploader may be sending it right now, or about to retry it.
    if (uploader_) uploader_->withdraw(uuid);
    auto store = co_await pendingStore();
    // Uses uploader_ directly above, so removing an entry never creates an uploader. A uuid that
    // is not in the store removes nothing.
    for (const auto& recording : co_await store->list()) {
        if (recording.uuid == uuid) co_await store->remove(recording);
    }
}

engine::Future<bool> VoiceRecordingNotifier::Impl::hasRetainedAudio() {
    auto self = shared_from_this();
    if (!capture_) co_return false;
    // Copied because capture_ may be reset while the store is being listed. The capture's own
    // files are checked first, and then the queue, since after enqueue() the audio may exist only
    // there.
    const VoiceCapture capture = *capture_;
    if (hasUsableAudio(capture.files.capturePath) || hasUsableAudio(capture.files.outputPath)) co_return true;
    auto store = co_await pendingStore();
    for (const auto& recording : co_await store->list()) {
        if (recording.uuid == capture.files.uuid && hasUsableAudio(store->audioFile(recording))) co_return true;
    }
    co_return false;
}

// ---------------------------------------------------------------------------
// The queue's store and uploader

engine::Future<std::shared_ptr<PendingRecordingStore>> VoiceRecordingNotifier::Impl::pendingStore() {
    // No suspension lies between the check and the assignment, so later callers get this same
    // store.
    if (!store_) store_ = std::make_shared<PendingRecordingStore>((voiceRecordsDirectory() / "pending").string());
    co_return store_;
}

engine::Future<std::shared_ptr<PendingRecordingUploader>> VoiceRecordingNotifier::Impl::pendingUploader() {
    auto self = shared_from_this();
    if (uploader_) co_return uploader_;
    auto store = co_await pendingStore();
    // Checked again because another caller may have built the uploader while this one waited for
    // the store. There is no await from here to the assignment, so only one is created.
    if (uploader_) co_return uploader_;
    // The uploader belongs to this object and keeps these callbacks, so a strong reference in them
    // would form a cycle and neither would be released.
    std::weak_ptr<Impl> weak = self;
    PendingRecordingUploaderDeps deps;
    deps.store = store;
    // The REST client of the site-visit calls, on the container's authenticated HTTP client.
    auto inspections = [weak]() -> engine::Future<std::shared_ptr<InspectionApi>> {
        auto s = weak.lock();
        if (!s) throw std::runtime_error("the recorder is gone");
        // The client is read anew for each request and is not stored with the uploader, so each
        // call uses what the provider supplies at that time.
        auto client = co_await s->ref_.read(vondi::httpClientProvider.future());
        co_return std::make_shared<InspectionApi>(client);
    };
    deps.releaseEntry = [inspections](PendingRecording recording) -> engine::Future<void> {
        // Without an existing entry there is nothing on the server to release.
        if (!recording.recordEntryUid) co_return;
        auto api = co_await inspections();
        co_await api->abandonAudio(*recording.recordEntryUid, recording.assessmentUid, recording.inspectionRecordUid);
    };
    deps.fileEntry = [inspections](PendingRecording recording) -> engine::Future<std::string> {
        auto api = co_await inspections();
        const vondi::RecordEntry entry = co_await api->fileCaptured(recording.inspectionRecordUid.value_or(""),
                                                                     recording.newEntry.value_or(vondi::Json::object()));
        co_return entry.id;
    };
    deps.findFiledEntry = [inspections](PendingRecording recording) -> engine::Future<std::optional<std::string>> {
        // Looks for an entry that already carries this recording's capture key, so that one filed
        // by an earlier attempt can be recognised. No value covers both a recording that cannot be
        // looked up and a record without a match.
        const auto key = recording.captureKey();
        if (!key || !recording.inspectionRecordUid) co_return std::nullopt;
        auto api = co_await inspections();
        const vondi::InspectionRecord record = co_await api->getById(*recording.inspectionRecordUid);
        const vondi::RecordEntry* entry = record.entryByCaptureKey(*key);
        if (entry == nullptr) co_return std::nullopt;
        co_return entry->id;
    };
    deps.accessToken = [weak]() -> engine::Future<std::string> {
        auto s = weak.lock();
        if (!s) throw std::runtime_error("the recorder is gone");
        // A token source supplied by the platform takes precedence over the signed-in session.
        if (s->platform_->accessToken) return s->platform_->accessToken();
        return s->ref_.read(vondi::authControllerProvider.notifier())->getAccessToken();
    };
    deps.userId = [weak]() -> engine::Future<std::optional<std::string>> {
        auto s = weak.lock();
        if (!s) co_return std::nullopt;
        auto owner = s->currentOwner();
        if (!owner) co_return std::nullopt;
        co_return owner->userId;
    };
    // Copied when the uploader is built, so a later change of the selected environment does not
    // alter this field.
    deps.environment = std::string(vondi::Config::selectedEnvironment().value());
    deps.hold = [](std::function<engine::Future<void>()> action) -> engine::Future<void> {
        return RecordingDelivery::instance().hold(std::move(action));
    };
    // Runs after the callbacks are filled in and before they are moved into the uploader, so the
    // hook sees the complete set.
    if (platform_->configureUploader) platform_->configureUploader(deps);
    uploader_ = PendingRecordingUploader::create(std::move(deps));
    pendingCountSubscription_ = uploader_->pendingCountStream().listen([weak](const PendingUploadCount& count) {
        if (auto s = weak.lock()) s->onPendingCount(count);
    });
    co_return uploader_;
}

void VoiceRecordingNotifier::Impl::disposeUploader() {
    // uploader_ stays set, so a call that resumes after disposal finds the existing uploader and
    // pendingUploader() does not build a new one.
    if (uploader_) uploader_->dispose();
}

void VoiceRecordingNotifier::Impl::onPendingCount(const PendingUploadCount& counted) {
    if (!alive()) return;
    const std::optional<int> count = countForSignedInOwner(counted);
    // A count that belongs to another user is ignored entirely, including the check for a
    // delivered save below.
    if (!count) return;
    setState(state().copyWith({}, {}, {}, {}, {}, {}, *count));
    // A deferred save turns into saved when a later drain delivers it.
    if (!capture_ || (saveInFlight_ && !saveInFlight_->isDone()) || state().status != VoiceRecordingStatus::error) {
        return;
    }
    // Reached only for an error state with a capture and no save running, because a running save
    // judges its own receipt. Success here completes a save that had been deferred.
    const auto receipt = uploader_ ? uploader_->receiptFor(capture_->files.uuid) : std::nullopt;
    if (!receipt || receipt->outcome != UploadOutcome::succeeded) return;
    capture_.reset();
    deliverable_.reset();
    setState(state().copyWith(VoiceRecordingStatus::saved, {}, {}, receipt->assessmentFileUid, {}, {}, {}, {}, {}, true));
}

engine::Future<PendingUploadCount> VoiceRecordingNotifier::Impl::queueCount() {
    auto self = shared_from_this();
    auto uploader = co_await pendingUploader();
    // The owner is read before the listing and returned with the count, so a user switch during
    // the wait can be detected afterwards.
    const std::optional<RecordingOwnerId> owner = currentOwner();
    const std::vector<PendingRecording> visible = co_await uploader->visibleItemsOf(owner);
    co_return PendingUploadCount{static_cast<int>(visible.size()), owner};
}

std::optional<int> VoiceRecordingNotifier::Impl::countForSignedInOwner(const PendingUploadCount& count) const {
    // A count begun before a sign-out or a user switch is someone else's.
    if (count.owner != currentOwner()) return std::nullopt;
    return count.count;
}

engine::Future<void> VoiceRecordingNotifier::Impl::recountPendingUploads() {
    auto self = shared_from_this();
    try {
        const PendingUploadCount counted = co_await queueCount();
        const std::optional<int> count = countForSignedInOwner(counted);
        // The state is set only when the number really differs, which spares listeners an update
        // without news.
        if (alive() && count && *count != state().pendingUploadCount) {
            setState(state().copyWith({}, {}, {}, {}, {}, {}, *count));
        }
    } catch (...) {
        logWarning("[VoiceRecording] Could not count the pending uploads: " + vondi::errorText(std::current_exception()));
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::drainPendingUploads(bool everyWaitingDue) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        // Checked before pendingUploader(), which would otherwise create an uploader for a
        // disposed recorder. Failures are logged and not rethrown, which lets clear() start a
        // drain without awaiting it.
        if (disposed_) co_return;
        auto uploader = co_await pendingUploader();
        // The lambda is itself a coroutine and reads its captures when it runs, so its closure has
        // to live until the returned future settles.
        co_await RecordingDelivery::instance().hold([uploader, everyWaitingDue]() -> engine::Future<void> {
            PendingRecordingUploader::DrainOptions options;
            options.everyWaitingDue = everyWaitingDue;
            co_await uploader->drain(options);
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning("[VoiceRecording] Pending upload drain failed (non-fatal): " + vondi::errorText(failure));
}

engine::Future<std::vector<QueuedUpload>> VoiceRecordingNotifier::Impl::queuedUploads() {
    auto self = shared_from_this();
    auto uploader = co_await pendingUploader();
    std::vector<QueuedUpload> rows;
    for (const auto& recording : co_await uploader->visibleItems()) {
        QueuedUpload row;
        row.id = recording.uuid;
        row.kind = QueuedUploadKind::recording;
        row.createdAtEpoch = recording.createdAtEpoch;
        row.recordId = recording.inspectionRecordUid;
        row.entryId = recording.recordEntryUid;
        row.sectionId = jsonTextMember(recording.newEntry, "sectionId");
        // An imported file shows its own name. A recording without one falls back to the label of
        // the entry it is to create, and may have neither.
        row.label = recording.sourceName ? recording.sourceName : jsonTextMember(recording.newEntry, "label");
        row.attempts = recording.attempts;
        row.lastError = recording.lastError;
        row.rejection = recording.rejection;
        // An entry without an owner is presented as recovered.
        row.recovered = !recording.owner.has_value();
        rows.push_back(std::move(row));
    }
    co_return rows;
}

engine::Future<void> VoiceRecordingNotifier::Impl::discardUpload(std::string id) {
    auto self = shared_from_this();
    auto uploader = co_await pendingUploader();
    // Searches only the items visible through the uploader, so an id that is unknown or hidden
    // from this user is quietly left alone.
    for (const auto& recording : co_await uploader->visibleItems()) {
        if (recording.uuid != id) continue;
        co_await uploader->discard(recording);
        co_return;
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::resendUpload(std::string id, bool asRecord) {
    auto self = shared_from_this();
    auto uploader = co_await pendingUploader();
    for (const auto& recording : co_await uploader->visibleItems()) {
        if (recording.uuid != id) continue;
        // The recording is captured by value because the loop variable is a reference, and the
        // resend may suspend for as long as the upload takes.
        co_await RecordingDelivery::instance().hold([uploader, recording, asRecord]() -> engine::Future<void> {
            co_await uploader->resend(recording, asRecord);
        });
        co_return;
    }
}

// ---------------------------------------------------------------------------
// Importing a file

engine::Future<AudioImportResult> VoiceRecordingNotifier::Impl::importAudioFile(
    std::string displayName, std::string path, std::optional<std::string> inspectionRecordUid,
    std::optional<std::string> recordEntryUid, std::optional<vondi::Json> newEntry) {
    auto self = shared_from_this();
    // 1.
    auto store = co_await pendingStore();
    RecordingImportRequest request;
    request.uuid = platform_->newUuid();
    // 2.
    request.createdAtEpoch = saveWallNowSec();
    request.inspectionRecordUid = std::move(inspectionRecordUid);
    request.recordEntryUid = std::move(recordEntryUid);
    request.newEntry = std::move(newEntry);
    request.source = std::move(path);
    // The name is copied and not moved, because the error messages further down still use it.
    request.sourceName = displayName;
    // An import belongs to whoever is signed in now, whereas a capture brings along the owner it
    // was recorded under.
    request.owner = currentOwner();
    const std::optional<PendingRecording> queued = co_await store->importFile(std::move(request));
    // 3.
    if (!queued) throw VoiceRecordingStateError(displayName + " has no audio to upload");
    // 4.
    auto uploader = co_await pendingUploader();
    // Drains without naming a uuid, unlike save(), and then reads only the receipt of the new
    // entry.
    co_await RecordingDelivery::instance().hold([uploader]() -> engine::Future<void> { co_await uploader->drain(); });
    // 5.
    const auto receipt = uploader->receiptFor(queued->uuid);
    AudioImportResult result;
    // An empty result, with neither a file uid nor a refusal, means that the import has no final
    // answer yet. The retry and notReady outcomes end the same way through the default case.
    if (!receipt) co_return result;
    switch (receipt->outcome) {
        case UploadOutcome::succeeded: result.assessmentFileUid = receipt->assessmentFileUid; break;
        case UploadOutcome::rejected:
            result.refusal = receipt->message.value_or("The server refused " + displayName);
            break;
        case UploadOutcome::lost:
            // Loss is thrown and not returned as a refusal, since the server never judged the
            // file.
            throw VoiceRecordingStateError(displayName + " was lost before it could be uploaded");
        default: break;
    }
    co_return result;
}

}  // namespace quillory
