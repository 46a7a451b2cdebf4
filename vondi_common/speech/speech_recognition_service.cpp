/*
 * Collects speech in two ways that share one PCM buffer and one segment list. Dictation gathers
 * microphone chunks from startSimpleListening() on and has them transcribed as one recording in
 * stopListening(). An external session is begun, fed through pushPcm() and ended; its segments
 * come from the native recogniser while it runs, and without one none are added. Status, listening
 * flag and segments are published on streams, and a new dictation, or a session that doesn't
 * continue, first drops what either way had collected.
 */
#include "vondi_common/speech/speech_recognition_service.h"

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"
#include "plugins/audio_recorder/client/audio_recorder_client.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/speech/apple_speech_backend.h"
#include "vondi_common/speech/speech_audio.h"
#include "vondi_common/utils/errors.h"

#include <exception>
#include <utility>

namespace vondi {

namespace {

// Recordings of a quarter of a second or less are not sent.
constexpr std::size_t kMinTranscribedSamples = 4000;

// Lets events already queued on the loop run first.
engine::Future<void> yieldToLoop() {
    engine::Completer<void> turn;
    engine::postTask([turn] { turn.complete(); });
    return turn.future();
}

}  // namespace

SpeechRecognitionService& SpeechRecognitionService::instance() {
    // Allocated and not deleted, so no destructor runs at process exit.
    static SpeechRecognitionService* service = new SpeechRecognitionService();
    return *service;
}

SpeechRecognitionService::SpeechRecognitionService(FlBinaryMessenger* messenger) : messenger_(messenger) {}

SpeechRecognitionService::~SpeechRecognitionService() = default;

void SpeechRecognitionService::configure(AudioTranscriptionApi::TokenSupplier token,
                                         AudioTranscriptionApi::UserIdSupplier userId) {
    // Replaces the earlier client together with its suppliers.
    transcription_ = std::make_unique<AudioTranscriptionApi>(std::move(token), std::move(userId));
}

AppleSpeechBackend& SpeechRecognitionService::backend() {
    if (!backend_) backend_ = std::make_unique<AppleSpeechBackend>(messenger_);
    return *backend_;
}

void SpeechRecognitionService::ensureRecorder() {
    if (!recorder_) recorder_ = std::make_unique<audio_recorder::AudioRecorderClient>(messenger_);
}

void SpeechRecognitionService::setListening(bool listening) {
    // The flag changes before the event goes out, so a listener that calls isListening() sees the
    // new value.
    listening_ = listening;
    listeningStream_.add(listening);
}

void SpeechRecognitionService::clearBuffers() {
    segments_.clear();
    pcm_.clear();
    // The index points into segments_ and has to go with it.
    partialIndex_.reset();
}

engine::Future<void> SpeechRecognitionService::checkModelStatus() {
    // Sent on every check, even when the backend already remembers its answer.
    modelStatus_.add(ModelStatus::initializing);
    std::exception_ptr failure;
    try {
        const bool available = co_await backend().isAvailable();
        modelStatus_.add(available ? ModelStatus::ready : ModelStatus::notReady);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Set before the error status is sent, because listeners read lastError() when that status
    // arrives.
    lastError_ = errorText(failure);
    logWarning("[Speech] Realtime availability check failed: " + lastError_);
    modelStatus_.add(ModelStatus::error);
}

// Creates the recorder and asks for the permission ahead of a dictation. Nothing is recorded, and
// a failure is logged without touching the model status or lastError_.
void SpeechRecognitionService::warmUp() {
    if (listening_ || starting_) return;
    ensureRecorder();
    auto asking = recorder_->hasPermission();
    asking.onComplete([asking] {
        try {
            (void)asking.value();
        } catch (...) {
            logWarning("[Speech] warmUp failed (non-fatal): " + errorText(std::current_exception()));
        }
    });
}

engine::Future<void> SpeechRecognitionService::startSimpleListening() {
    if (listening_ || starting_) {
        logWarning("[Speech] Already listening/starting, ignoring startListening()");
        co_return;
    }
    // Covers the waits before listening_ is set; without it a second call during the permission
    // question would open a second stream.
    starting_ = true;
    std::exception_ptr failure;
    try {
        ensureRecorder();
        const bool granted = co_await recorder_->hasPermission();
        if (!granted) throw StateError("Microphone permission not granted");
        // Cleared only once permission is granted, so a refusal leaves the earlier segments in
        // place.
        clearBuffers();
        recorderSubscription_ = co_await recorder_->startStream(
            kSpeechSampleRate, 1, [this](std::vector<std::uint8_t> chunk) { pcm_.push_back(std::move(chunk)); });
        setListening(true);
        logInfo("[Speech] Audio stream started, now listening");
        starting_ = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[Speech] startListening failed: " + errorText(failure) + "\n" + engine::captureStackText());
    setListening(false);
    // Lowered before the rethrow, or every later start would be ignored as already starting.
    starting_ = false;
    std::rethrow_exception(failure);
}

engine::Future<SpeechStopResult> SpeechRecognitionService::stopListening() {
    // A stop without a running dictation just returns the segments held so far.
    if (!listening_) co_return SpeechStopResult{std::nullopt, segments_};
    // Comes first, so the service counts as stopped even if transcribe() throws below for want of
    // a user id.
    setListening(false);
    recorderSubscription_.cancel();
    // The audio is already captured: a recorder that fails to stop must not lose it.
    std::exception_ptr stopFailure;
    try {
        co_await recorder_->stop();
    } catch (...) {
        stopFailure = std::current_exception();
    }
    if (stopFailure) logWarning("[Speech] Stopping the recorder failed: " + errorText(stopFailure));
    if (segments_.empty() && !pcm_.empty() && transcription_) {
        std::vector<float> samples = pcmChunksToFloat32(pcm_);
        // 4000 samples at 16000 a second are 0.25 s: 0.2 s of audio has 3200 and is dropped, 1 s
        // has 16000 and is sent.
        if (samples.size() > kMinTranscribedSamples) {
            const std::string text = co_await transcription_->transcribe(std::move(samples));
            if (!text.empty()) {
                segments_.push_back(TranscriptSegment{text, "Speaker 1", 0, false});
                segmentsStream_.add(segments_);
            }
        }
    }
    co_return SpeechStopResult{std::nullopt, segments_};
}

engine::Future<void> SpeechRecognitionService::beginExternalStreamingSession(bool continueSession) {
    // Remembered for the session, so pushPcm() and the end follow the same path as the beginning.
    realtime_ = co_await backend().isAvailable();
    if (!continueSession) clearBuffers();
    if (realtime_) {
        // Subscribed before the recogniser starts, so its first segments have a listener.
        backendSubscription_ = backend().segmentStream().listen(
            [this](const TranscriptSegment& segment) { handleAppleSegment(segment); });
        co_await backend().start(continueSession);
        logInfo("[Speech] External streaming session started via Apple SpeechTranscriber");
    } else {
        logInfo(
            "[Speech] External streaming session started without a realtime backend; transcript will be produced "
            "server-side after upload");
    }
}

void SpeechRecognitionService::pushPcm(std::span<const std::uint8_t> chunk) {
    pcm_.emplace_back(chunk.begin(), chunk.end());
    if (realtime_ && backend_) backend_->pushPcm(chunk);
}

engine::Future<ExternalSessionResult> SpeechRecognitionService::endExternalStreamingSession() {
    if (realtime_ && backend_) {
        const std::size_t before = segments_.size();
        co_await backend_->stop();
        // The last transcripts may still be queued when the stop reply arrives. The subscription
        // stays until they have had their turn; cancelled earlier, they would be lost.
        co_await yieldToLoop();
        logInfo("endSession: drain yielded " + std::to_string(before) + " -> " + std::to_string(segments_.size()) +
                " segments");
        backendSubscription_.cancel();
        realtime_ = false;
        // A partial still open stays in the list as it is, and a continued session adds a new
        // entry instead of overwriting it.
        partialIndex_.reset();
        logInfo("[Speech] Apple streaming session ended, " + std::to_string(segments_.size()) + " segments");
        co_return ExternalSessionResult{segments_, {}};
    }
    partialIndex_.reset();
    logInfo("[Speech] External streaming session ended, " + std::to_string(segments_.size()) + " segments");
    co_return ExternalSessionResult{segments_, {}};
}

void SpeechRecognitionService::clearExternalSession() { clearBuffers(); }

// Keeps at most one open partial, which each later segment replaces. "hel", "hello", then a final
// "hello world" leave one entry; a following "and" opens a second. Empty text changes nothing, not
// even the open partial.
void SpeechRecognitionService::handleAppleSegment(const TranscriptSegment& segment) {
    if (segment.text.empty()) return;
    if (!partialIndex_ || *partialIndex_ >= segments_.size()) {
        segments_.push_back(segment);
        partialIndex_ = segments_.size() - 1;
    } else {
        segments_[*partialIndex_] = segment;
    }
    if (!segment.isPartial) partialIndex_.reset();
    segmentsStream_.add(segments_);
}

}  // namespace vondi
