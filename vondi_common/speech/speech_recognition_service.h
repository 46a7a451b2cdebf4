#pragma once

// Speech input for the whole process: dictation (microphone audio sent to
// the transcription endpoint when the user stops) and external streaming
// sessions fed by the voice recorder, with a native recogniser when the
// platform has one.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "vondi_common/speech/audio_transcription_api.h"
#include "vondi_common/speech/transcript_segment.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio_recorder {
class AudioRecorderClient;
}

namespace vondi {

class AppleSpeechBackend;

enum class ModelStatus { notReady, initializing, ready, error };

struct SpeechStopResult {
    std::optional<std::string> audioFilePath;  // always none
    std::vector<TranscriptSegment> segments;
};

struct ExternalSessionResult {
    std::vector<TranscriptSegment> segments;
    std::map<std::string, std::string> speakerMergeMap;  // always empty
};

class SpeechRecognitionService {
public:
    // The one service of the process, on the default messenger.
    static SpeechRecognitionService& instance();

    // Tests make their own on a messenger of theirs; the application uses instance().
    explicit SpeechRecognitionService(FlBinaryMessenger* messenger = nullptr);
    ~SpeechRecognitionService();
    SpeechRecognitionService(const SpeechRecognitionService&) = delete;
    SpeechRecognitionService& operator=(const SpeechRecognitionService&) = delete;

    void configure(AudioTranscriptionApi::TokenSupplier token, AudioTranscriptionApi::UserIdSupplier userId);
    // Dictation is offered only once there is a transcription client.
    bool hasTranscriptionClient() const { return transcription_ != nullptr; }

    engine::Future<void> checkModelStatus();
    void warmUp();
    engine::Future<void> startSimpleListening();
    engine::Future<SpeechStopResult> stopListening();

    engine::Future<void> beginExternalStreamingSession(bool continueSession);
    void pushPcm(std::span<const std::uint8_t> chunk);
    engine::Future<ExternalSessionResult> endExternalStreamingSession();
    void clearExternalSession();

    engine::Stream<ModelStatus> modelStatusStream() const { return modelStatus_.stream(); }
    engine::Stream<bool> listeningStream() const { return listeningStream_.stream(); }
    engine::Stream<std::vector<TranscriptSegment>> segmentsStream() const { return segmentsStream_.stream(); }
    const std::string& lastError() const { return lastError_; }
    bool isListening() const { return listening_; }

private:
    AppleSpeechBackend& backend();
    void ensureRecorder();
    void setListening(bool listening);
    void handleAppleSegment(const TranscriptSegment& segment);
    void clearBuffers();

    FlBinaryMessenger* messenger_;
    bool listening_ = false;
    bool starting_ = false;
    std::string lastError_;
    std::unique_ptr<audio_recorder::AudioRecorderClient> recorder_;
    engine::Subscription recorderSubscription_;
    std::vector<std::vector<std::uint8_t>> pcm_;
    std::vector<TranscriptSegment> segments_;
    std::optional<std::size_t> partialIndex_;
    std::unique_ptr<AppleSpeechBackend> backend_;
    engine::Subscription backendSubscription_;
    bool realtime_ = false;
    std::unique_ptr<AudioTranscriptionApi> transcription_;
    engine::StreamController<ModelStatus> modelStatus_;
    engine::StreamController<bool> listeningStream_;
    engine::StreamController<std::vector<TranscriptSegment>> segmentsStream_;
};

}  // namespace vondi
