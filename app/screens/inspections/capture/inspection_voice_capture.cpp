/*
 * Carries a spoken clip from the press of a button to saved audio, and a briefing further to its
 * transcript. toggle chooses between start and stop; both pass a step (beginStep, keepStep) to the
 * session controller's perform, and the steps drive the recorder. Recorder states come back
 * through onRecorder, which also finishes a clip delivered after its keep. A briefing's recording
 * id goes to delivered, which polls the record until settle stores a transcript or a message.
 * State changes are announced through changed(), which compares snapshots first. The coroutines
 * hold a shared_ptr to the object across their awaits, so it must be owned by one, as create
 * arranges.
 */
#include "app/screens/inspections/capture/inspection_voice_capture.h"

#include "app/screens/records/diarized_transcript.h"
#include "app/services/api/records_share_api.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/async/future.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/uuid.h"

#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using vondi::Json;

// Paused counts as well, since that clip is still open. Audio already stopped but not yet saved is
// not covered here; callers ask hasRetainedAudio for that.
bool holdsCapture(VoiceRecordingStatus status) {
    return status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::paused;
}

// "Briefing transcript read failed: ..." and the like: the text, then the stack on the next line.
void warnWithStack(const std::string& text, const std::string& stack) {
    vondi::logWarning(stack.empty() ? text : text + "\n" + stack);
}

// The segments' trimmed texts, empty ones left out, joined with single spaces.
std::string joinedTranscript(const std::string& transcriptJson) {
    // A parse error is not handled here: it reaches the catch in readTranscript and ends the poll
    // with a message.
    const DiarizedTranscript transcript = DiarizedTranscript::fromJson(Json::parse(transcriptJson));
    std::string out;
    for (const TranscriptSegment& segment : transcript.segments) {
        const std::size_t first = segment.text.find_first_not_of(" \t\r\n\f\v");
        if (first == std::string::npos) continue;
        const std::size_t last = segment.text.find_last_not_of(" \t\r\n\f\v");
        if (!out.empty()) out += ' ';
        // The length is last - first + 1 because both indexes are inclusive: " Roof ok " gives
        // first 1 and last 7, so 7 characters from index 1, "Roof ok".
        out += segment.text.substr(first, last - first + 1);
    }
    return out;
}

}  // namespace

// Construction has two stages because the recorder listener needs a weak_ptr to the object, which
// exists only once a shared_ptr owns it. The listener holds it weakly so that the subscription
// does not keep the capture alive.
std::shared_ptr<InspectionVoiceCapture> InspectionVoiceCapture::create(engine::Ref ref, InspectionTarget target,
                                                                       CurrentSection currentSectionId,
                                                                       CanCapture canCapture) {
    std::shared_ptr<InspectionVoiceCapture> capture(new InspectionVoiceCapture(
        std::move(ref), std::move(target), std::move(currentSectionId), std::move(canCapture)));
    std::weak_ptr<InspectionVoiceCapture> weak = capture;
    try {
        // With fireImmediately the recorder's present state goes through onRecorder at once, so a
        // capture opened while the recorder is already recording or failed starts with the right
        // recorderStatus_.
        capture->recorderWatch_ = capture->ref_.listen(
            voiceRecordingProvider,
            [weak](const VoiceRecordingState& state) {
                if (auto self = weak.lock()) self->onRecorder(state);
            },
            {.fireImmediately = true});
    } catch (...) {
        // No recorder on this platform: the screen still opens; a clip's start reports the failure.
        vondi::logWarning("Voice capture has no recorder: " + vondi::errorText(std::current_exception()));
    }
    return capture;
}

// controller_ is read through the members ref_ and target_, not the parameters, which have been
// moved from by then. Those two must therefore stay declared before controller_ in the class.
InspectionVoiceCapture::InspectionVoiceCapture(engine::Ref ref, InspectionTarget target, CurrentSection currentSectionId,
                                               CanCapture canCapture)
    : ref_(std::move(ref)),
      target_(std::move(target)),
      currentSectionId_(std::move(currentSectionId)),
      canCapture_(std::move(canCapture)),
      controller_(ref_.read(inspectionProvider(target_).notifier())) {}

InspectionVoiceCapture::~InspectionVoiceCapture() {
    poll_.cancel();
    recorderWatch_.close();
}

// A recorder taken by an earlier step is preferred, so work that outlives the screen, such as a
// late commitDiscard, can still reach it after ref_ is unmounted. Without one and without a
// mounted ref the result is null, and callers must check for it.
std::shared_ptr<VoiceRecordingNotifier> InspectionVoiceCapture::recorderNow() const {
    if (recorder_) return recorder_;
    if (!ref_.mounted()) return nullptr;
    return ref_.read(voiceRecordingProvider.notifier());
}

// An unmounted controller counts as busy, so start refuses; the short circuit also keeps state()
// from being read on it.
bool InspectionVoiceCapture::sessionBusy() const { return !controller_->mounted() || controller_->state().busy; }

// --- starting a clip ---

engine::Future<void> InspectionVoiceCapture::toggle(bool briefing, std::optional<std::string> into,
                                                    std::optional<std::string> label) {
    auto self = shared_from_this();
    if (disposed_) co_return;
    // A start in flight counts as in hand before the recorder shows anything, so a quick second
    // press goes to stop, not to a second start. hasRetainedAudio is asked last, and only when the
    // recorder is neither recording nor paused.
    bool inHand = starting_.has_value();
    if (!inHand) {
        std::shared_ptr<VoiceRecordingNotifier> recorder = recorderNow();
        if (recorder) inHand = holdsCapture(recorder->state().status);
        if (recorder && !inHand) inHand = co_await recorder->hasRetainedAudio();
    }
    // Checked again because the screen may have gone while hasRetainedAudio was awaited.
    if (disposed_) co_return;
    if (inHand) {
        co_await stop(briefing);
    } else {
        co_await start(briefing, std::move(into), std::move(label));
    }
}

void InspectionVoiceCapture::toggleBriefing() { engine::unawaited(toggle(true)); }

engine::Future<void> InspectionVoiceCapture::start(bool briefing, std::optional<std::string> into,
                                                   std::optional<std::string> label) {
    auto self = shared_from_this();
    // Refusals are silent: the coroutine returns without an exception. An empty canCapture_ also
    // refuses.
    if (disposed_ || starting_ || active_ || sessionBusy() || !canCapture_ || !canCapture_(briefing)) co_return;
    if (!briefing) {
        // Both fields describe the new clip's entry, so leftovers of the previous one are
        // overwritten before beginStep reads them. With no id in into, entryId_ becomes empty and
        // beginStep files a new observation.
        entryFiledHere_ = false;
        entryId_ = std::move(into);
    }
    engine::Future<bool> run =
        controller_->perform([self, briefing, label] { return self->beginStep(briefing, label); });
    // The future is shared through starting_ so that stop and finalizeOnExit can wait for the same
    // run before touching the recorder.
    starting_ = run;
    bool began = false;
    std::exception_ptr failure;
    try {
        began = co_await run;
    } catch (...) {
        // Held rather than passed on at once, so that starting_ is cleared first. If it stayed
        // set, start would refuse later clips and toggle would keep choosing stop.
        failure = std::current_exception();
    }
    starting_.reset();
    // Refused, or failed before anything was filed here: the clip belongs to nothing.
    if (!began && !active_ && !entryFiledHere_) entryId_.reset();
    changed();
    if (failure) std::rethrow_exception(failure);
}

// Settles which entry the clip belongs to, then opens the microphone. A briefing has no entry, an
// existing entry is marked as waiting for audio, and otherwise a new one is filed. A NetworkError
// in either request does not stop the recording; other errors end the step before the microphone
// is opened.
engine::Future<void> InspectionVoiceCapture::beginStep(bool briefing, std::optional<std::string> label) {
    auto self = shared_from_this();
    recorder_ = recorderNow();
    if (!recorder_) throw std::runtime_error(kMicrophoneFailed);
    std::optional<Json> newEntry;
    std::exception_ptr failure;
    std::string offline;
    if (briefing || entryId_) {
        if (!briefing && !entryFiledHere_) {
            const std::string id = *entryId_;
            try {
                // Sign-off waits until the clip has arrived.
                co_await controller_->act("mark_audio_pending", Json::object({{"entryId", id}}));
            } catch (const vondi::NetworkError& e) {
                offline = std::string("Recording into ") + id + " offline; the upload queue holds sign-off: " + e.what();
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // The existing entry could not be marked, so the clip must not remain tied to it.
                entryId_.reset();
                std::rethrow_exception(failure);
            }
        }
    } else {
        // These same fields, captureKey included, go to fileEntry and, after a NetworkError, into
        // the recording's targets. A filing whose reply was lost and the later one from the queue
        // therefore carry the same key.
        Json fields = Json::object({{"captureKey", vondi::randomUuid()}});
        const std::optional<std::string> section = currentSectionId_ ? currentSectionId_() : std::nullopt;
        // The key is present even without a section, holding a JSON null.
        fields["sectionId"] = section ? Json(*section) : Json();
        fields["kind"] = "NOTE";
        if (label) fields["label"] = *label;
        fields["status"] = "DONE";
        fields["audioPending"] = true;
        try {
            vondi::RecordEntry filed = co_await controller_->fileEntry(fields);
            entryId_ = filed.id;
            // Remembers that this capture created the entry. A failed start then keeps its id, and
            // commitDiscard abandons the entry on the server; an observation that existed before
            // is not abandoned.
            entryFiledHere_ = true;
        } catch (const vondi::NetworkError& e) {
            offline = std::string("Recording a new observation offline: ") + e.what();
            // The queue files it when it delivers the clip.
            newEntry = std::move(fields);
        }
    }
    if (!offline.empty()) vondi::logWarning(offline);

    // Set before startRecording is awaited, so listeners and finalizeOnExit already see a clip
    // while the microphone is opening. The failure branch below takes both flags back.
    active_ = true;
    briefing_ = briefing;
    changed();
    try {
        // A briefing carries neither record nor entry id, just its flag. A new observation
        // recorded offline has an empty recordEntryUid and its fields in newEntry instead.
        RecordingTargets targets;
        if (!briefing) {
            targets.inspectionRecordUid = controller_->recordId();
            targets.recordEntryUid = entryId_;
        }
        targets.inspectionBriefing = briefing;
        targets.newEntry = std::move(newEntry);
        co_await recorder_->startRecording(std::move(targets));
        const VoiceRecordingState& state = recorder_->state();
        // A failed start can also show up as an error state without an exception; it is turned
        // into one here so that both take the same cleanup path.
        if (state.status == VoiceRecordingStatus::error) {
            throw std::runtime_error(state.errorMessage.value_or(kMicrophoneFailed));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Read directly from the recorder so that hasFailedClip is right in the changed() below.
        // With an entry filed here the id stays and the failure can be discarded; otherwise the id
        // is dropped and no failed clip is shown.
        recorderStatus_ = recorder_->state().status;
        if (!entryFiledHere_) entryId_.reset();
        active_ = false;
        briefing_ = false;
        changed();
        std::rethrow_exception(failure);
    }
}

// --- keeping a clip ---

engine::Future<void> InspectionVoiceCapture::stop(bool briefing) {
    // Waits for a start in flight, then keeps whatever audio is in hand. If that start failed with
    // an exception, the await rethrows it and nothing is saved.
    auto self = shared_from_this();
    if (starting_) {
        // Copied before the await, because start clears starting_ once the run has ended.
        engine::Future<bool> begun = *starting_;
        co_await begun;
    }
    if (disposed_) co_return;
    std::shared_ptr<VoiceRecordingNotifier> recorder = recorderNow();
    if (!recorder) co_return;
    bool inHand = holdsCapture(recorder->state().status);
    // Audio that was stopped but not saved is still worth keeping, so the recorder's status alone
    // does not decide.
    if (!inHand) inHand = co_await recorder->hasRetainedAudio();
    if (!inHand) co_return;
    if (disposed_) co_return;
    co_await controller_->perform([self, briefing] { return self->keepStep(briefing); });
}

engine::Future<void> InspectionVoiceCapture::retryFailedClip(bool briefing) {
    auto self = shared_from_this();
    if (disposed_) co_return;
    // In the error state holdsCapture is false, so keepStep skips stopRecording and goes straight
    // to saving the retained clip again.
    co_await controller_->perform([self, briefing] { return self->keepStep(briefing); });
}

engine::Future<void> InspectionVoiceCapture::keepStep(bool briefing) {
    auto self = shared_from_this();
    recorder_ = recorderNow();
    if (!recorder_) throw std::runtime_error(kSaveFailed);
    // The local pointer keeps this recorder in use throughout the step, even if recorder_ is
    // reassigned during an await.
    std::shared_ptr<VoiceRecordingNotifier> recorder = recorder_;
    if (holdsCapture(recorder->state().status)) co_await recorder->stopRecording();
    if (briefing) {
        // Raised before save, because onRecorder may report the delivery while save is still
        // running and lower it. Raised afterwards, it could stay set for a briefing that has
        // already arrived.
        briefingWaiting_ = true;
        changed();
    }
    std::exception_ptr failure;
    try {
        co_await recorder->save();
        const VoiceRecordingState& state = recorder->state();
        // save can end in an error state without throwing, so the state is checked as well.
        if (state.status == VoiceRecordingStatus::error) throw std::runtime_error(state.errorMessage.value_or(kSaveFailed));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not saved: nothing waits for delivery; the clip stays failed for retry or discard.
        if (briefing) briefingWaiting_ = false;
        // active_ and entryId_ are left alone here; together with the error status they are what
        // makes hasFailedClip true.
        recorderStatus_ = recorder->state().status;
        changed();
        std::rethrow_exception(failure);
    }
    // briefing_ stays set on purpose of the later path: when no file uid is known yet, onRecorder
    // needs it to recognise the saved state that brings one.
    active_ = false;
    entryId_.reset();
    if (briefing) {
        const std::optional<std::string> uid = recorder->state().assessmentFileUid;
        if (uid) {
            delivered(*uid);
        } else {
            changed();
        }
        co_return;
    }
    changed();
    co_await controller_->refresh();
}

// Runs for each recorder state, including the first one during create. The status is stored before
// changed() because the failed flag in the snapshot is derived from it.
void InspectionVoiceCapture::onRecorder(const VoiceRecordingState& state) {
    if (disposed_) return;
    recorderStatus_ = state.status;
    if (briefing_ && state.status == VoiceRecordingStatus::saved && state.assessmentFileUid) {
        delivered(*state.assessmentFileUid);
    }
    // The queue delivered the clip after its keep ended (a start in flight has set a new entry):
    // nothing is left to keep, so the next press starts a new clip.
    if (state.status == VoiceRecordingStatus::saved && !starting_) {
        entryId_.reset();
        active_ = false;
    }
    changed();
}

// --- the briefing's transcript ---

void InspectionVoiceCapture::delivered(const std::string& recordingId) {
    briefingWaiting_ = false;
    // The same delivery can be reported by both keepStep and onRecorder. The second report must
    // not wipe a transcript already read or start the poll again.
    if (briefingRecordingId_ == recordingId) {
        changed();
        return;
    }
    briefingRecordingId_ = recordingId;
    briefingTranscript_.reset();
    briefingMessage_.reset();
    poll_.cancel();
    std::weak_ptr<InspectionVoiceCapture> weak = weak_from_this();
    // The timer must be in place before the direct call to readTranscript below, which returns at
    // once when poll_ is inactive. That direct call spares the first read the one-second wait.
    poll_ = engine::PeriodicTimer(engine::seconds(1), [weak](int) {
        if (auto self = weak.lock()) engine::unawaited(self->readTranscript());
    });
    changed();
    engine::unawaited(readTranscript());
}

engine::Future<void> InspectionVoiceCapture::readTranscript() {
    auto self = shared_from_this();
    // reading_ keeps reads from overlapping: if one takes 3.5 seconds, the ticks at 1, 2 and 3
    // seconds return here and the tick at 4 reads again.
    if (disposed_ || reading_ || !briefingRecordingId_ || !poll_.isActive()) co_return;
    reading_ = true;
    changed();
    // A copy, since delivered may replace briefingRecordingId_ during the awaits; stale compares
    // against it.
    const std::string id = *briefingRecordingId_;
    // Dropped when another recording was delivered meanwhile, or the poll stopped.
    auto stale = [&] { return disposed_ || briefingRecordingId_ != id || !poll_.isActive(); };
    std::optional<std::string> failure;
    try {
        engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref_.read(vondi::httpClientProvider.future());
        const PublicRecordsApi api(co_await client);
        PublicRecord record = co_await api.getAuthenticatedRecord(id);
        if (!stale()) {
            // Errored, or succeeded with a transcript, settles the briefing. In other cases,
            // including succeeded with an empty transcriptJson, nothing is stored and the next
            // tick asks again.
            const vondi::ProcessingStatus status = vondi::ProcessingStatus::fromString(record.status);
            if (status == vondi::ProcessingStatus::errored) {
                settle(std::nullopt, kTranscriptionFailed);
            } else if (status == vondi::ProcessingStatus::succeeded && !record.transcriptJson.empty()) {
                std::string text = joinedTranscript(record.transcriptJson);
                if (text.empty()) {
                    settle(std::nullopt, kNoSpeech);
                } else {
                    settle(std::move(text), std::nullopt);
                }
            }
        }
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
        warnWithStack("Briefing transcript read failed: " + *failure, engine::detail::stackTextForCurrentException());
    }
    // One failed read ends the poll, with no further attempt. A failure belonging to a replaced
    // recording is logged but not shown.
    if (failure && !stale()) settle(std::nullopt, "Could not read the briefing transcript: " + *failure);
    // Reached by stale reads too; otherwise the poll for a newly delivered recording would be
    // blocked at the guard above.
    reading_ = false;
    changed();
}

// Callers pass either a transcript or a message and none for the other. The poll ends before
// changed(), so listeners see the result and the end of transcribing in the same notification.
void InspectionVoiceCapture::settle(std::optional<std::string> transcript, std::optional<std::string> message) {
    poll_.cancel();
    poll_ = engine::PeriodicTimer();
    briefingTranscript_ = std::move(transcript);
    briefingMessage_ = std::move(message);
    changed();
}

// --- failed clips ---

bool InspectionVoiceCapture::hasFailedClip() const {
    // A pending discard hides the clip without touching its status or entry, so an undo makes it
    // appear again unchanged.
    if (discardPending_ || recorderStatus_ != VoiceRecordingStatus::error) return false;
    // A briefing has no entry: its failed keep counts while the clip is active.
    return entryId_.has_value() || (briefing_ && active_);
}

// Nothing is deleted yet: this raises discardPending_, and the audio goes when commitDiscard runs.
// That is why undo has just the flag to lower.
void InspectionVoiceCapture::discardFailedClip() {
    if (disposed_) return;
    discardPending_ = true;
    changed();
    std::weak_ptr<InspectionVoiceCapture> weak = weak_from_this();
    // The commit holds the capture: it may run after the screen has gone.
    auto self = shared_from_this();
    controller_->offerUndo(InspectionUndo{
        .label = kDiscardedLabel,
        .undo = [weak]() -> engine::Future<void> {
            if (auto capture = weak.lock()) {
                capture->discardPending_ = false;
                capture->changed();
            }
            co_return;
        },
        .commit = [self] { return self->commitDiscard(); }});
}

engine::Future<void> InspectionVoiceCapture::commitDiscard() {
    auto self = shared_from_this();
    // After an undo the flag is down, so a commit that still arrives leaves the clip alone.
    if (!discardPending_) co_return;
    std::shared_ptr<VoiceRecordingNotifier> recorder = recorderNow();
    std::exception_ptr failure;
    try {
        if (recorder) co_await recorder->discard();
        // The recorder's audio goes first; if discard throws, the entry id is kept and the server
        // is not told. The exchange empties entryId_ before the request, so a failing request does
        // not leave the id behind.
        const std::optional<std::string> id = std::exchange(entryId_, std::nullopt);
        if (id && entryFiledHere_) co_await controller_->act("abandon_audio", Json::object({{"entryId", *id}}));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared after success and failure alike, so a failed discard does not leave the clip hidden;
    // the error is rethrown afterwards.
    entryFiledHere_ = false;
    discardPending_ = false;
    briefing_ = false;
    briefingWaiting_ = false;
    active_ = false;
    changed();
    if (failure) std::rethrow_exception(failure);
}

// --- leaving ---

engine::Future<void> InspectionVoiceCapture::finalizeOnExit() {
    // Works on the recorder directly rather than through the controller's perform. Failures are
    // written to the log and not thrown.
    auto self = shared_from_this();
    if (!active_ || !recorder_) co_return;
    std::shared_ptr<VoiceRecordingNotifier> recorder = recorder_;
    std::optional<std::string> failure;
    std::string stack;
    try {
        // A recorder still opening the microphone is waited for before being stopped. If that
        // start fails, the catch below logs it and save is skipped.
        if (starting_) {
            engine::Future<bool> begun = *starting_;
            co_await begun;
        }
        co_await recorder->stopRecording();
        co_await recorder->save();
        const VoiceRecordingState& state = recorder->state();
        if (state.status == VoiceRecordingStatus::error) {
            failure = state.errorMessage.value_or(kSaveFailed);
            // This failure came as a state, not an exception, so the stack is captured here.
            stack = engine::captureStackText();
        }
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
        stack = engine::detail::stackTextForCurrentException();
    }
    if (failure) warnWithStack("Inspection capture remains pending after leaving the screen: " + *failure, stack);
}

// From here on listeners hear nothing and new clips are refused, while the recorder itself is left
// untouched. commitDiscard and finalizeOnExit do not check disposed_, so they can still finish
// afterwards.
void InspectionVoiceCapture::dispose() {
    disposed_ = true;
    poll_.cancel();
    recorderWatch_.close();
}

// --- notifying ---

InspectionVoiceCapture::Shown InspectionVoiceCapture::shown() const {
    return Shown{.active = active_, .briefing = briefing_, .briefingWaiting = briefingWaiting_,
                 .discardPending = discardPending_, .reading = reading_, .transcribing = poll_.isActive(),
                 .failed = hasFailedClip(), .entryFiledHere = entryFiledHere_, .entryId = entryId_,
                 .recordingId = briefingRecordingId_, .transcript = briefingTranscript_, .message = briefingMessage_};
}

void InspectionVoiceCapture::changed() {
    // Recorder updates that alter nothing in Shown end at the comparison. A new field that
    // listeners depend on must be added to Shown and shown(), or its changes alone will not be
    // announced.
    Shown now = shown();
    if (now == lastShown_) return;
    // Stored before notifying, so a listener that leads back into changed() compares against the
    // current snapshot and does not set off the same notification again.
    lastShown_ = std::move(now);
    if (!disposed_) notifyListeners();
}

}  // namespace quillory
