#pragma once

// Stand-ins for the voice recorder and the offline upload queues until they
// are built: the names and shapes the root view drives, doing nothing yet.
// Tests override the providers and count the calls.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <memory>

namespace quillory {

enum class RecordingStatus { idle, recording, paused, stopped };

struct VoiceRecordingState {
    RecordingStatus status = RecordingStatus::idle;
};

class VoiceRecordingNotifier : public engine::Notifier<VoiceRecordingState> {
public:
    // Delivers the queued recordings; failures are logged, never thrown.
    virtual engine::Future<void> drainPendingUploads();

protected:
    VoiceRecordingState build() override { return {}; }
};

extern const engine::NotifierProvider<VoiceRecordingNotifier> voiceRecordingProvider;

class PendingCaptureUploader {
public:
    virtual ~PendingCaptureUploader() = default;
    virtual engine::Future<void> drain();
};

extern const engine::FutureProvider<std::shared_ptr<PendingCaptureUploader>> pendingCaptureUploaderProvider;

// Waits for the uploader and drains it; failures are logged as
// "[PendingCaptures] Drain failed (non-fatal): …", never thrown.
engine::Future<void> drainPendingCaptures(engine::Future<std::shared_ptr<PendingCaptureUploader>> uploader);

}  // namespace quillory
