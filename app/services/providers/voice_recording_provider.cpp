#include "app/services/providers/voice_recording_provider.h"

namespace quillory {

const engine::NotifierProvider<VoiceRecordingNotifier> voiceRecordingProvider =
    engine::notifierProvider<VoiceRecordingNotifier>("voiceRecordingProvider");

}  // namespace quillory
