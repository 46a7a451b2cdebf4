#pragma once

// What the chat composer's speech button watches: the service's model
// status, listening flag and segments, and the last error as a text.

#include "engine/state/notifiers.h"
#include "engine/state/providers.h"
#include "vondi_common/speech/speech_recognition_service.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct SpeechRecognitionState {
    ModelStatus modelStatus = ModelStatus::notReady;
    bool isListening = false;
    std::vector<TranscriptSegment> segments;
    std::string errorMessage;

    SpeechRecognitionState copyWith(std::optional<ModelStatus> modelStatus = std::nullopt,
                                    std::optional<bool> isListening = std::nullopt,
                                    std::optional<std::vector<TranscriptSegment>> segments = std::nullopt,
                                    std::optional<std::string> errorMessage = std::nullopt) const;
};

class SpeechRecognitionNotifier : public engine::Notifier<SpeechRecognitionState> {
public:
    // Over the process's service unless given another (tests).
    explicit SpeechRecognitionNotifier(SpeechRecognitionService* service = nullptr);

    engine::Future<void> startSimpleListening();
    // The segments; empty after a failure, whose text becomes the error message.
    engine::Future<std::vector<TranscriptSegment>> stopListening();

protected:
    SpeechRecognitionState build() override;

private:
    SpeechRecognitionService& service_;
};

// Global and kept alive.
extern const engine::NotifierProvider<SpeechRecognitionNotifier> speechRecognitionProvider;

}  // namespace vondi
