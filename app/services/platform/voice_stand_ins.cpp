/*
 * Supplies an uploader whose drain finishes at once, the provider that makes it, and the function
 * that waits for one and drains it.
 */
#include "app/services/platform/voice_stand_ins.h"

#include "engine/async/future.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

engine::Future<void> PendingCaptureUploader::drain() { co_return; }

const engine::FutureProvider<std::shared_ptr<PendingCaptureUploader>> pendingCaptureUploaderProvider =
    engine::futureProvider("pendingCaptureUploaderProvider",
                           [](engine::Ref&) -> engine::Future<std::shared_ptr<PendingCaptureUploader>> {
                               co_return std::make_shared<PendingCaptureUploader>();
                           });

// Both waits sit inside the try, so a provider that fails to build the uploader is logged the same
// way as a failed drain.
engine::Future<void> drainPendingCaptures(engine::Future<std::shared_ptr<PendingCaptureUploader>> uploader) {
    try {
        auto ready = co_await uploader;
        // A null uploader is taken as nothing to drain.
        if (ready) co_await ready->drain();
    } catch (...) {
        vondi::logWarning("[PendingCaptures] Drain failed (non-fatal): " +
                          vondi::errorText(std::current_exception()) + "\n" +
                          engine::detail::stackTextForCurrentException());
    }
}

}  // namespace quillory
