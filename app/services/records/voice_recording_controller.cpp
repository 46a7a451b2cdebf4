#include "app/services/records/voice_recording_controller.h"

#include "app/services/platform/recording_delivery.h"
#include "app/services/platform/recording_mobile_hooks.h"
#include "engine/async/clock.h"
#include "engine/embedding/method_channel.h"
#include "engine/ui/lifecycle.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/speech/speech_recognition_service.h"
#include "vondi_common/utils/error_text.h"

#include <cxxabi.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace quillory {

using vondi::logError;
using vondi::logInfo;
using vondi::logWarning;

namespace {

constexpr const char* kStalledMessage =
    "Recording has stopped receiving audio. Pause and resume, or save now — audio captured so far is safe.";
constexpr const char* kSizeLimitMessage = "This recording reached the maximum length and was saved automatically.";
constexpr const char* kInterruptionMessage =
    "Recording could not resume after the interruption. Tap record to continue — the audio so far is safe.";
constexpr const char* kOtherInstanceMessage =
    "Another Quillory window is using the recorder. Close it to record here.";

// Lets the notifier finish being built before recovery touches its state.
engine::Future<void> recorderNextTurn() {
    engine::Completer<void> turn;
    engine::postTask([turn] { turn.complete(); });
    return turn.future();
}

std::string lowerBool(bool value) { return value ? "true" : "false"; }

std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::vector<vondi::TranscriptSegment> promoted(const std::vector<vondi::TranscriptSegment>& segments) {
    std::vector<vondi::TranscriptSegment> out;
    out.reserve(segments.size());
    for (const auto& segment : segments) out.push_back(segment.isPartial ? segment.copyWith({}, {}, {}, false) : segment);
    return out;
}

std::optional<std::string> captureKeyOf(const std::optional<vondi::Json>& newEntry) {
    if (!newEntry || !newEntry->is_object() || !newEntry->contains("captureKey")) return std::nullopt;
    const vondi::Json& key = (*newEntry)["captureKey"];
    if (!key.is_string()) return std::nullopt;
    return key.get<std::string>();
}

// The platform's code of an append failure, else the name of its type.
std::string appendFailureCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::PlatformException& e) {
        return e.code();
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::string text = status == 0 && name ? name : typeid(e).name();
        std::free(name);
        const auto colon = text.rfind("::");
        return colon == std::string::npos ? text : text.substr(colon + 2);
    } catch (...) {
        return "unknown";
    }
}

}  // namespace

std::optional<std::filesystem::path> VoiceDeliverable::redundantPath() const {
    if (capture.files.capturesDeliverable()) return std::nullopt;
    return path == capture.files.capturePath ? capture.files.outputPath : capture.files.capturePath;
}

std::optional<int> VoiceDeliverable::playSeconds() const {
    if (!durationMs || *durationMs <= 0) return std::nullopt;
    return static_cast<int>(std::llround(static_cast<double>(*durationMs) / 1000.0));
}

VoiceRecordingNotifier::Impl::Impl(VoiceRecordingNotifier* owner, std::shared_ptr<VoiceRecordingPlatform> platform)
    : owner_(owner), platform_(std::move(platform)) {}

VoiceRecordingNotifier::Impl::~Impl() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

VoiceRecordingState VoiceRecordingNotifier::Impl::initialState() const { return {}; }

void VoiceRecordingNotifier::Impl::detach() {
    dispose();
    owner_ = nullptr;
}

bool VoiceRecordingNotifier::Impl::alive() const { return owner_ != nullptr && !disposed_ && owner_->mounted(); }

const VoiceRecordingState& VoiceRecordingNotifier::Impl::state() const {
    static const VoiceRecordingState initial;
    if (!alive()) return initial;
    return owner_->state();
}

void VoiceRecordingNotifier::Impl::setState(VoiceRecordingState next) {
    if (alive()) owner_->setState(std::move(next));
}

std::optional<RecordingOwnerId> VoiceRecordingNotifier::Impl::currentOwner() const {
    if (platform_->currentOwner) return platform_->currentOwner();
    if (!ref_.mounted()) return std::nullopt;
    try {
        const auto& session = ref_.read(vondi::authControllerProvider);
        const vondi::UserPtr* user = session.valueOrNull();
        if (user == nullptr || !*user || (*user)->id.empty()) return std::nullopt;
        return RecordingOwnerId{(*user)->id, std::string(vondi::Config::selectedEnvironment().value())};
    } catch (...) {
        return std::nullopt;
    }
}

vondi::SpeechRecognitionService& VoiceRecordingNotifier::Impl::speech() {
    return platform_->speech ? *platform_->speech : vondi::SpeechRecognitionService::instance();
}

std::shared_ptr<MicrophoneRecorder> VoiceRecordingNotifier::Impl::recorder() {
    if (!recorder_) recorder_ = platform_->makeRecorder();
    return recorder_;
}

void VoiceRecordingNotifier::Impl::construct(const engine::Ref& ref) {
    constructed_ = true;
    ref_ = ref;
    std::weak_ptr<Impl> weak = weak_from_this();
    // 1. the encoder's log lines
    encoderLogSubscription_ = encoder_.logs().listen(
        [](const sonvelle::NativeEncoderLog& log) {
            const std::string line = "[VoiceRecording][Native] " + log.message;
            switch (log.level) {
                case sonvelle::NativeEncoderLogLevel::error: logError(line); break;
                case sonvelle::NativeEncoderLogLevel::warning: logWarning(line); break;
                default: logInfo(line); break;
            }
        },
        [](std::exception_ptr error) {
            logWarning("[VoiceRecording] Native encoder log relay failed: " + vondi::errorText(error));
        });
    // 2. recovery, once the folder lock says this instance owns the folder
    recovery_ = [](std::shared_ptr<Impl> self) -> engine::Future<void> {
        co_await recorderNextTurn();
        if (self->disposed_) co_return;
        if (!self->tryTakeLock()) {
            logWarning("[VoiceRecording] Another instance holds the voice records folder; not recovering its drafts");
            co_return;
        }
        co_await self->bootstrapRecovery();
    }(shared_from_this());
    // 3. the mobile hooks
    IosRecordingNowPlaying::instance().setCallbacks(
        [weak] {
            if (auto self = weak.lock()) {
                logWarning("[VoiceRecording] Audio session interrupted — pausing capture");
                engine::unawaited(self->pauseRecording(true));
            }
        },
        [weak](std::optional<bool>) {
            if (auto self = weak.lock()) engine::unawaited(self->resumeAfterInterruption());
        },
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->pauseRecording(false));
        },
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->resumeRecording());
        },
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->stopRecording());
        });
    AndroidRecordingNotifications::instance().setCallbacks(
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->pauseRecording(false));
        },
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->resumeRecording());
        },
        [weak] {
            if (auto self = weak.lock()) engine::unawaited(self->stopRecording());
        });
    // 4. the application's lifecycle
    lifecycleSubscription_ = engine::ui::appLifecycle().addListener([weak] {
        if (auto self = weak.lock()) self->didChangeAppLifecycleState(engine::ui::appLifecycle().state());
    });
    // 5. the speech service's transcription client
    auto& speech = this->speech();
    if (!speech.hasTranscriptionClient()) {
        speech.configure(
            [weak]() -> engine::Future<std::optional<std::string>> {
                auto self = weak.lock();
                if (!self) co_return std::nullopt;
                if (self->platform_->accessToken) co_return co_await self->platform_->accessToken();
                co_return co_await self->ref_.read(vondi::authControllerProvider.notifier())->getAccessToken();
            },
            [weak]() -> std::optional<std::string> {
                auto self = weak.lock();
                if (!self) return std::nullopt;
                auto owner = self->currentOwner();
                if (!owner) return std::nullopt;
                return owner->userId;
            });
    }
    // 6. model status
    modelStatusSubscription_ = speech.modelStatusStream().listen([weak](const vondi::ModelStatus& status) {
        auto self = weak.lock();
        if (self && self->alive()) self->setState(self->state().copyWith({}, {}, {}, {}, {}, status));
    });
    engine::unawaited(speech.checkModelStatus());
    // A capture held across a sign-out or a user switch goes to its owner's queue.
    lastOwner_ = currentOwner();
    if (!platform_->currentOwner) {
        ownerListener_ = ref.listen(vondi::authControllerProvider, [weak](const engine::AsyncValue<vondi::UserPtr>&) {
            if (auto self = weak.lock()) self->onSignedInOwnerChanged();
        });
    }
}

void VoiceRecordingNotifier::Impl::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Never built (a stand-in subclass in tests): nothing was started.
    if (!constructed_) return;
    lifecycleSubscription_.cancel();
    durationTimer_.cancel();
    pcmSubscription_.cancel();
    liveTranscript_.cancel();
    modelStatusSubscription_.cancel();
    encoderLogSubscription_.cancel();
    pendingCountSubscription_.cancel();
    if (ownerListener_) ownerListener_->close();
    disposeUploader();
    if (recorder_) {
        auto recorder = recorder_;
        engine::Future<void> stopping = recorder->stop();
        stopping.onComplete([stopping, recorder] { stopping.ignoreError(); });
    }
    try {
        engine::Future<void> cancelling = encoder_.cancel();
        cancelling.onComplete([cancelling] { cancelling.ignoreError(); });
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Encoder cancel failed (non-fatal): ") + e.what());
    }
    releaseWakeLock();
    // The open capture and its draft stay for the next start; the folder lock goes with the process or here.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// ---------------------------------------------------------------------------
// Start

engine::Future<void> VoiceRecordingNotifier::Impl::startRecording(RecordingTargets targets) {
    auto self = shared_from_this();
    const VoiceRecordingStatus status = state().status;
    const bool active = status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::preparing ||
                        status == VoiceRecordingStatus::paused;
    // 1. a site-visit capture is not mixed with another target
    if (capture_ && active && targets.any()) {
        const RecordingTargets& held = capture_->targets;
        const bool same = held.assessmentUid == targets.assessmentUid &&
                          held.inspectionRecordUid == targets.inspectionRecordUid &&
                          held.recordEntryUid == targets.recordEntryUid &&
                          captureKeyOf(held.newEntry) == captureKeyOf(targets.newEntry) &&
                          held.inspectionBriefing == targets.inspectionBriefing;
        if (!same) {
            throw RecordingTargetMismatch("Save or discard the current recording before recording another site visit item");
        }
    }
    // 2.
    if (status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::preparing) co_return;
    // 3.
    if ((endInFlight_ && !endInFlight_->isDone()) || (saveInFlight_ && !saveInFlight_->isDone())) {
        logWarning("[VoiceRecording] startRecording ignored: previous recording is still being finalized");
        co_return;
    }
    // 4.
    const bool isResume = status == VoiceRecordingStatus::paused && capture_.has_value();
    std::exception_ptr failure;
    try {
        // 5.
        recorder();
        setState(state().copyWith(VoiceRecordingStatus::preparing, {}, {}, {}, {}, {}, {}, {}, {}, true));
        if (clearInFlight_) co_await *clearInFlight_;
        // Only the instance that holds the voice records folder records.
        if (!holdsLock()) {
            if (!tryTakeLock()) throw VoiceRecordingStateError(kOtherInstanceMessage);
            // The other instance has gone: its draft is this instance's to recover first.
            co_await bootstrapRecovery();
            if (state().status != VoiceRecordingStatus::preparing) co_return;
        }
        // 6.
        if (!co_await recorder()->hasPermission()) throw VoiceRecordingStateError("Microphone permission not granted");
        if (!co_await AndroidRecordingNotifications::instance().requestPermissionIfNeeded()) {
            logWarning("[VoiceRecording] Recording notification permission was not granted");
        }
        // 7. a fresh start
        if (!isResume) {
            if (capture_) {
                VoiceCapture held = *capture_;
                auto known = deliverable_;
                co_await quarantineCapture(held, known, state().durationSec, state().segments);
            }
            capture_.reset();
            deliverable_.reset();
            co_await quarantineOrphans();
            const auto directory = voiceRecordsDirectory();
            VoiceCapture capture{CaptureFiles::named(directory, platform_->newUuid(), encoder_.captureFormat()),
                                 std::move(targets), currentOwner()};
            capture_ = std::move(capture);
            acceptedBytes_ = 0;
            lastAppendFailureCode_.reset();
            setState(state().copyWith({}, 0, {}, {}, std::vector<vondi::TranscriptSegment>{}, {}, {}, false));
            try {
                co_await encoder_.cancel();
            } catch (...) {
            }
            encoderLive_ = false;
            engine::unawaited(drainPendingUploads(false));
        }
        // 8.
        co_await IosRecordingNowPlaying::instance().activateSessionForRecording();
        AndroidRecordingNotifications::instance().start();
        // 9. the microphone; its chunks are listened to once the encoder is open (12.)
        pcmListening_ = false;
        std::weak_ptr<Impl> weak = self;
        pcmSubscription_ = co_await recorder()->startStream(
            [weak](std::vector<std::uint8_t> chunk) {
                if (auto s = weak.lock()) s->handleChunk(std::move(chunk));
            },
            [weak](std::exception_ptr error) {
                if (auto s = weak.lock()) s->handleStreamError(error);
            });
        // 10. the encoder
        const std::string capturePath = capture_->files.capturePath.string();
        if (!isResume) {
            co_await encoder_.start(capturePath);
            encoderLive_ = true;
        } else if (encoderLive_) {
            co_await encoder_.resume();
        } else {
            co_await encoder_.resumePath(capturePath);
            encoderLive_ = true;
        }
        // 11.
        deliverable_.reset();
        // 12.
        pcmListening_ = true;
        // 13. the live transcript
        auto& speech = this->speech();
        liveTranscript_ = speech.segmentsStream().listen([weak](const std::vector<vondi::TranscriptSegment>& segments) {
            auto s = weak.lock();
            if (s && s->alive()) s->setState(s->state().copyWith({}, {}, {}, {}, segments));
        });
        // 14.
        co_await speech.beginExternalStreamingSession(isResume);
        // 15.
        pausedByInterruption_ = false;
        baselineDurationSec_ = state().durationSec;
        baselineAcceptedBytes_ = acceptedBytes_;
        durationTimer_ = engine::PeriodicTimer(engine::seconds(1), [weak](int) {
            if (auto s = weak.lock()) s->tick();
        });
        // 16.
        enableWakeLock();
        // 17.
        setState(state().copyWith(VoiceRecordingStatus::recording, {}, {}, {}, {}, {}, {}, {}, false, true));
        logInfo("[VoiceRecording] Recording started (PCM stream -> " +
                std::string(sonvelle::captureFormatName(capture_->files.format)) + " " + capturePath + ")");
        IosRecordingNowPlaying::instance().start();
        co_await persistDraft(false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[VoiceRecording] startRecording failed: " + vondi::errorText(failure));
    pcmSubscription_.cancel();
    pcmListening_ = false;
    durationTimer_.cancel();
    try {
        co_await recorder()->stop();
    } catch (...) {
    }
    AndroidRecordingNotifications::instance().stop();
    releaseWakeLock();
    if (alive()) {
        setState(state().copyWith(isResume ? VoiceRecordingStatus::paused : VoiceRecordingStatus::error, {},
                                  vondi::errorText(failure)));
    }
}

// ---------------------------------------------------------------------------
// PCM, the duration tick and the heartbeat

void VoiceRecordingNotifier::Impl::handleChunk(std::vector<std::uint8_t> chunk) {
    if (!pcmListening_) return;
    // 1. to the encoder, not awaited: the channel keeps the order
    const auto size = static_cast<std::int64_t>(chunk.size());
    engine::Future<void> append = encoder_.appendPcm(chunk);
    std::weak_ptr<Impl> weak = weak_from_this();
    append.onComplete([weak, append, size] {
        auto self = weak.lock();
        if (append.hasError()) {
            const auto error = append.error();
            if (self) self->handleAppendFailure(error);
            return;
        }
        if (self) self->acceptedBytes_ += size;
    });
    // 2.
    auto& speech = this->speech();
    speech.pushPcm(chunk);
    // 3. the level
    if (chunk.size() < 2) return;
    double sum = 0;
    const std::size_t samples = chunk.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8)));
        sum += static_cast<double>(sample) * sample;
    }
    const double rms = std::sqrt(sum / static_cast<double>(samples));
    double level = rms >= 1 ? 20.0 * std::log10(rms / 32768.0) : -60.0;
    level = std::clamp(level, -60.0, 0.0);
    amplitude_.setValue(level);
    IosRecordingNowPlaying::instance().pushAmplitude(std::clamp((level + 60.0) / 60.0, 0.0, 1.0));
}

void VoiceRecordingNotifier::Impl::handleAppendFailure(std::exception_ptr error) {
    const std::string code = appendFailureCode(error);
    if (lastAppendFailureCode_ == code) return;
    lastAppendFailureCode_ = code;
    logError("[VoiceRecording] PCM append failed (" + code + "): " + vondi::errorText(error));
    if (!alive()) return;
    if (code == "WAV_SIZE_LIMIT") {
        setState(state().copyWith({}, {}, std::string(kSizeLimitMessage)));
        engine::unawaited(save());
    } else {
        flagStall();
    }
}

void VoiceRecordingNotifier::Impl::handleStreamError(std::exception_ptr error) {
    // The microphone's stream failed ("stream_failed"): no more audio will come.
    logError("[VoiceRecording] Microphone stream failed (" + appendFailureCode(error) + "): " + vondi::errorText(error));
    flagStall();
}

void VoiceRecordingNotifier::Impl::flagStall() {
    if (!alive() || state().captureStalled) return;
    setState(state().copyWith({}, {}, std::string(kStalledMessage), {}, {}, {}, {}, {}, true));
}

void VoiceRecordingNotifier::Impl::tick() {
    if (!alive() || state().status != VoiceRecordingStatus::recording) return;
    setState(state().copyWith({}, state().durationSec + 1));
    engine::unawaited(persistDraft(true));
    IosRecordingNowPlaying::instance().updateElapsed(state().durationSec);
    if (state().durationSec - baselineDurationSec_ >= 30 && !heartbeatRunning_) engine::unawaited(heartbeat());
}

engine::Future<void> VoiceRecordingNotifier::Impl::heartbeat() {
    auto self = shared_from_this();
    heartbeatRunning_ = true;
    struct Done {
        Impl* impl;
        ~Done() { impl->heartbeatRunning_ = false; }
    } done{this};
    // 1.
    std::optional<std::uintmax_t> size;
    if (capture_) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(capture_->files.capturePath, error);
        if (!error) {
            size = bytes;
        } else if (error != std::errc::no_such_file_or_directory) {
            logWarning("[VoiceRecording] Could not stat capture file: " + error.message());
        }
    }
    if (!size) {
        logError("[VoiceRecording][Heartbeat] capture file unreadable at " + std::to_string(state().durationSec) + "s");
        flagStall();
        co_return;
    }
    // 2.
    const int previousDuration = baselineDurationSec_;
    const std::int64_t previousBytes = baselineAcceptedBytes_;
    baselineDurationSec_ = state().durationSec;
    baselineAcceptedBytes_ = acceptedBytes_;
    // 3.
    logInfo("[VoiceRecording][Heartbeat] elapsed=" + std::to_string(state().durationSec) +
            "s accepted=" + oneDecimal(static_cast<double>(acceptedBytes_) / 32000.0) + "s this session file=" +
            std::to_string(*size) + "B");
    // 4.
    const int window = state().durationSec - previousDuration;
    const double written = static_cast<double>(acceptedBytes_ - previousBytes) / 32000.0;
    if (window >= 1 && written < window / 2.0) {
        logError("[VoiceRecording][Heartbeat] capture stalled: " + oneDecimal(written) +
                 "s of audio written over the last " + std::to_string(window) + "s");
        flagStall();
    } else if (state().captureStalled && alive()) {
        // 5.
        logInfo("[VoiceRecording][Heartbeat] capture recovered");
        setState(state().copyWith({}, {}, {}, {}, {}, {}, {}, {}, false));
    }
    co_return;
}

// ---------------------------------------------------------------------------
// Pause, resume and interruptions

engine::Future<void> VoiceRecordingNotifier::Impl::pauseRecording(bool byInterruption) {
    auto self = shared_from_this();
    if (state().status != VoiceRecordingStatus::recording) co_return;
    std::exception_ptr failure;
    try {
        // 1. stopped while still listening: the recorder hands over what it
        // holds before its stop completes, and those chunks belong in the file
        co_await recorder()->stop();
        pcmSubscription_.cancel();
        // 2.
        co_await encoder_.pause();
        co_await encoder_.flush();
        // 3.
        amplitude_.setValue(-60.0);
        durationTimer_.cancel();
        releaseWakeLock();
        // 4.
        pausedByInterruption_ = byInterruption;
        setState(state().copyWith(VoiceRecordingStatus::paused));
        logInfo("[VoiceRecording] Recording paused");
        AndroidRecordingNotifications::instance().pause();
        IosRecordingNowPlaying::instance().paused();
        // 5.
        co_await persistDraft(false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[VoiceRecording] pauseRecording failed: " + vondi::errorText(failure));
    pcmSubscription_.cancel();
    setState(state().copyWith(VoiceRecordingStatus::error, {}, vondi::errorText(failure)));
}

engine::Future<void> VoiceRecordingNotifier::Impl::resumeRecording() {
    if (state().status != VoiceRecordingStatus::paused) return engine::makeReadyFuture();
    return startRecording({});
}

engine::Future<void> VoiceRecordingNotifier::Impl::resumeAfterInterruption() {
    auto self = shared_from_this();
    if (!pausedByInterruption_) co_return;
    pausedByInterruption_ = false;
    if (state().status != VoiceRecordingStatus::paused) co_return;
    logInfo("[VoiceRecording] Interruption ended — resuming capture");
    co_await startRecording({});
    if (alive() && state().status != VoiceRecordingStatus::recording) {
        setState(state().copyWith({}, {}, std::string(kInterruptionMessage)));
    }
}

// ---------------------------------------------------------------------------
// Stop and the end of a capture

engine::Future<EndedCapture> VoiceRecordingNotifier::Impl::beginEndOfCapture(bool forSave, bool* began) {
    *began = false;
    if (endInFlight_ && !endInFlight_->isDone()) return *endInFlight_;
    const auto status = state().status;
    if (!capture_ || (status != VoiceRecordingStatus::recording && status != VoiceRecordingStatus::paused)) return {};
    *began = true;
    engine::Future<EndedCapture> end = endCapture(*capture_, forSave);
    endInFlight_ = end;
    std::weak_ptr<Impl> weak = weak_from_this();
    end.onComplete([weak, end] {
        end.ignoreError();
        auto self = weak.lock();
        if (self && self->endInFlight_ && self->endInFlight_->state() == end.state()) self->endInFlight_.reset();
    });
    return end;
}

engine::Future<void> VoiceRecordingNotifier::Impl::stopRecording() {
    auto self = shared_from_this();
    // 1.
    if (endInFlight_ && !endInFlight_->isDone()) {
        try {
            co_await *endInFlight_;
        } catch (...) {
        }
        co_return;
    }
    // 2.
    bool began = false;
    engine::Future<EndedCapture> end = beginEndOfCapture(false, &began);
    if (!began) co_return;
    // 3.
    const std::uint64_t generation = generation_;
    setState(state().copyWith(VoiceRecordingStatus::transcribing));
    logInfo("[VoiceRecording] Stopping — finalizing audio and flushing transcript");
    // 4.
    co_await RecordingDelivery::instance().hold([self, end, generation]() -> engine::Future<void> {
        const auto owned = [&] {
            return self->alive() && self->generation_ == generation &&
                   !(self->saveInFlight_ && !self->saveInFlight_->isDone());
        };
        std::exception_ptr failure;
        try {
            EndedCapture ended = co_await end;
            if (owned()) {
                self->setState(self->state().copyWith(VoiceRecordingStatus::idle, ended.deliverable.playSeconds(), {},
                                                      {}, ended.segments, {}, {}, ended.deliverable.uncompressed));
                co_await self->persistDraft(false);
            }
            IosRecordingNowPlaying::instance().stopped();
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        logError("[VoiceRecording] stopRecording failed: " + vondi::errorText(failure));
        if (owned()) {
            self->setState(self->state().copyWith(VoiceRecordingStatus::error, {}, vondi::errorText(failure)));
        }
    });
}

engine::Future<EndedCapture> VoiceRecordingNotifier::Impl::endCapture(VoiceCapture capture, bool forSave) {
    auto self = shared_from_this();
    // 1. as for a pause, the chunks the recorder still holds reach the encoder
    durationTimer_.cancel();
    try {
        co_await recorder()->stop();
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Recorder stop failed (non-fatal): ") + e.what());
    }
    pcmSubscription_.cancel();
    amplitude_.setValue(-60.0);
    // 2.
    std::optional<VoiceDeliverable> deliverable;
    std::exception_ptr failure;
    try {
        deliverable = co_await finalizeEncoder(capture);
        deliverable_ = deliverable;
    } catch (...) {
        failure = std::current_exception();
    }
    // 3.
    std::vector<vondi::TranscriptSegment> segments = co_await flushTranscript();
    // 4.
    releaseWakeLock();
    AndroidRecordingNotifications::instance().stop();
    (void)forSave;
    // 5.
    if (failure) std::rethrow_exception(failure);
    co_return EndedCapture{*deliverable, std::move(segments)};
}

engine::Future<std::vector<vondi::TranscriptSegment>> VoiceRecordingNotifier::Impl::flushTranscript() {
    auto self = shared_from_this();
    auto& speech = this->speech();
    std::vector<vondi::TranscriptSegment> result;
    bool timedOut = false;
    std::exception_ptr failure;
    try {
        vondi::ExternalSessionResult ended = co_await engine::withTimeout(
            engine::seconds(20), [&speech](engine::AbortSignal) { return speech.endExternalStreamingSession(); });
        std::size_t partial = 0;
        for (const auto& segment : ended.segments) partial += segment.isPartial ? 1 : 0;
        result = promoted(ended.segments);
        logInfo("endCapture: " + std::to_string(result.size()) + " segments promoted (wasPartial=" +
                std::to_string(partial) + ")");
        if (result.empty()) result = promoted(state().segments);
    } catch (const engine::TimeoutError&) {
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (timedOut) {
        logError("[VoiceRecording] Transcript flush timed out after 20s; keeping the live transcript");
        speech.clearExternalSession();
        result = promoted(state().segments);
    } else if (failure) {
        logWarning("[VoiceRecording] Transcript flush failed (non-fatal): " + vondi::errorText(failure));
        result = promoted(state().segments);
    }
    liveTranscript_.cancel();
    co_return result;
}

// ---------------------------------------------------------------------------
// Warm-up, lifecycle, owner changes, wake lock and teardown

engine::Future<void> VoiceRecordingNotifier::Impl::warmUp() {
    auto self = shared_from_this();
    const auto status = state().status;
    if (status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::preparing) co_return;
    std::exception_ptr failure;
    try {
        if (!co_await recorder()->hasPermission()) {
            setState(state().copyWith({}, {}, std::string("Microphone permission is required to record.")));
            co_return;
        }
        auto& speech = this->speech();
        co_await speech.checkModelStatus();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning("[VoiceRecording] warmUp failed (non-fatal): " + vondi::errorText(failure));
}

void VoiceRecordingNotifier::Impl::didChangeAppLifecycleState(engine::ui::AppLifecycleState lifecycle) {
    const auto status = state().status;
    logInfo(std::string("[VoiceRecording][Lifecycle] ") + engine::ui::toString(lifecycle) +
            " (status=" + std::string(voiceRecordingStatusName(status)) + ", duration=" +
            std::to_string(state().durationSec) + "s, encoderLive=" + lowerBool(encoderLive_) + ")");
    if (lifecycle != engine::ui::AppLifecycleState::resumed) return;
    if (status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::paused) {
        IosRecordingNowPlaying::instance().updateElapsed(state().durationSec);
    } else {
        engine::unawaited(drainPendingUploads(false));
    }
}

void VoiceRecordingNotifier::Impl::onSignedInOwnerChanged() {
    const auto owner = currentOwner();
    if (owner == lastOwner_) return;
    lastOwner_ = owner;
    // The count shown was the previous owner's.
    engine::unawaited(recountPendingUploads());
    if (owner && rescueWaitsForSignIn_ && holdsLock()) engine::unawaited(rescueAtStart());
    if (!capture_ || !holdsLock()) return;
    if (capture_->owner && owner == capture_->owner) return;
    // Someone else's capture never continues under this user: it goes to its
    // owner's queue as it stands, and the recorder is idle for the new user.
    VoiceCapture held = *capture_;
    auto known = deliverable_;
    const int seconds = state().durationSec;
    auto segments = state().segments;
    logWarning("[VoiceRecording] The signed-in user changed; queueing capture " + held.files.uuid + " for its owner");
    capture_.reset();
    deliverable_.reset();
    ++generation_;
    setState(VoiceRecordingState{}.copyWith({}, {}, {}, {}, {}, state().modelStatus, state().pendingUploadCount));
    releaseWakeLock();
    IosRecordingNowPlaying::instance().cleared();
    auto self = shared_from_this();
    engine::unawaited([](std::shared_ptr<Impl> self, VoiceCapture held, std::optional<VoiceDeliverable> known,
                         int seconds, std::vector<vondi::TranscriptSegment> segments) -> engine::Future<void> {
        co_await self->teardownCapturePipeline();
        if (!co_await self->quarantineCapture(held, known, seconds, segments)) co_await self->clearDraft();
    }(self, std::move(held), std::move(known), seconds, std::move(segments)));
}

void VoiceRecordingNotifier::Impl::enableWakeLock() {
    try {
        if (platform_->wakeLock) platform_->wakeLock->enable();
        wakeLockHeld_ = true;
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Enabling the wake lock failed (non-fatal): ") + e.what());
    }
}

void VoiceRecordingNotifier::Impl::releaseWakeLock() {
    wakeLockHeld_ = false;
    try {
        if (platform_->wakeLock) platform_->wakeLock->release();
    } catch (...) {
    }
}

engine::Future<void> VoiceRecordingNotifier::Impl::teardownCapturePipeline() {
    auto self = shared_from_this();
    // 1.
    durationTimer_.cancel();
    pcmSubscription_.cancel();
    liveTranscript_.cancel();
    // 2.
    amplitude_.setValue(-60.0);
    // 3.
    try {
        co_await recorder()->stop();
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Recorder stop failed (non-fatal): ") + e.what());
    }
    // 4.
    auto& speech = this->speech();
    speech.clearExternalSession();
    AndroidRecordingNotifications::instance().stop();
    // 5.
    try {
        co_await encoder_.cancel();
    } catch (const std::exception& e) {
        logWarning(std::string("[VoiceRecording] Encoder cancel failed (non-fatal): ") + e.what());
    }
    // 6.
    encoderLive_ = false;
}

}  // namespace quillory
