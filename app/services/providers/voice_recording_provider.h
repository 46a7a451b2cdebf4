#pragma once

// The application's one voice recording controller: created on first read
// and kept for the whole run.

#include "app/services/records/voice_recording_notifier.h"
#include "engine/state/state.h"

namespace quillory {

extern const engine::NotifierProvider<VoiceRecordingNotifier> voiceRecordingProvider;

}  // namespace quillory
