#pragma once

// The capture queue's stand-in until it is built: the names and shapes the
// root view drives, doing nothing yet. The voice recorder is the real one.
// Tests override the providers and count the calls.

#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/future.h"
#include "engine/state/state.h"

#include <memory>

namespace quillory {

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
