#pragma once

// The two offline queues in the state container: the capture uploader and
// its list, the waiting uploads of one site visit (recordings and captures
// as one row type), the discard and retry actions of the uploads sheet, and
// the capture drain the shell runs. Rows and lists follow the signed-in user:
// another user's items never appear.

#include "app/services/inspection/pending_capture.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/records/queued_upload.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/state/state.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

class PendingCaptureUploader;

// "<support folder>/pending_captures"; kept.
extern const engine::FutureProvider<std::string> pendingCapturesDirectoryProvider;

// The one capture uploader of the container; disposed with it. Kept.
extern const engine::FutureProvider<std::shared_ptr<PendingCaptureUploader>> pendingCaptureUploaderProvider;

// The signed-in user's queued captures, fresh after every change of the
// queue; kept for the signed-in user.
class PendingCapturesNotifier : public engine::AsyncNotifier<std::vector<PendingCapture>> {
protected:
    engine::Future<std::vector<PendingCapture>> build() override;

private:
    engine::Future<void> relist(std::shared_ptr<PendingCaptureUploader> uploader, std::uint64_t generation);

    engine::Subscription changes_;
    std::uint64_t generation_ = 0;
    std::uint64_t listings_ = 0;
};
extern const engine::AsyncNotifierProvider<PendingCapturesNotifier> pendingCapturesProvider;

// The waiting uploads of one site visit, oldest first, of the signed-in user.
// Disposed when unwatched.
extern const engine::FutureProviderFamily<std::vector<QueuedUpload>, std::string> inspectionQueuedUploadsProvider;

// The row of a queued capture.
QueuedUpload queuedUploadOf(const PendingCapture& capture, const std::string& photoPath);

// Waits for the uploader and drains it. everyWaitingDue: every waiting
// capture of the signed-in user is tried now (the shell's drain at sign-in
// and when the network returns). Failures are logged as "[PendingCaptures]
// Drain failed (non-fatal): …", never thrown.
engine::Future<void> drainPendingCaptures(engine::Future<std::shared_ptr<PendingCaptureUploader>> uploader,
                                          bool everyWaitingDue = false);

// The shell's drain, at every sign-in (also one restored at start) and when
// the network returns: when a user is signed in, both queues, with every
// waiting item of that user due now (a wait earned while offline must not
// hold back the delivery once the network is back). Completes when both
// drains have; never fails.
engine::Future<void> drainUploadQueues(engine::Ref ref);

// The discard and retry behind the uploads sheet.
class QueuedUploadActions {
public:
    explicit QueuedUploadActions(engine::Ref ref) : ref_(std::move(ref)) {}

    engine::Future<void> discard(QueuedUpload row);
    // asRecord: a refused site-visit recording goes again as a plain voice record.
    engine::Future<void> retry(QueuedUpload row, bool asRecord = false);

private:
    engine::Future<std::shared_ptr<PendingCapture>> findCapture(const std::string& id);
    void refresh(const QueuedUpload& row);

    engine::Ref ref_;
};

}  // namespace quillory
