#include "app/services/providers/pending_captures_provider.h"

#include "app/services/inspection/pending_capture_store.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/platform/recording_delivery.h"
#include "app/services/platform/support_folder.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/task_scope.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quillory {

namespace {

// The signed-in user of this environment, read when asked: the uploader
// sends only their captures.
engine::Future<std::optional<CaptureOwner>> signedInCaptureOwner(engine::Ref ref) {
    const std::optional<std::string> userId = currentSignedInUserId(ref);
    if (!userId || userId->empty()) co_return std::nullopt;
    co_return CaptureOwner{*userId, std::string(vondi::Config::selectedEnvironment().value())};
}

engine::Future<std::string> loadDirectory(engine::Ref) {
    co_return co_await applicationSupportDirectory() + "/pending_captures";
}

engine::Future<std::shared_ptr<PendingCaptureUploader>> loadUploader(engine::Ref ref) {
    auto directoryFuture = ref.watch(pendingCapturesDirectoryProvider.future());
    const std::string directory = co_await directoryFuture;
    auto store = std::make_shared<PendingCaptureStore>(directory);
    auto api = std::make_shared<HttpCaptureDeliveryApi>([ref]() { return ref.read(vondi::httpClientProvider.future()); });
    auto uploader = std::make_shared<PendingCaptureUploader>(
        store, api, [ref]() { return signedInCaptureOwner(ref); },
        [](std::function<engine::Future<void>()> action) {
            return RecordingDelivery::instance().hold(std::move(action));
        });
    ref.onDispose([uploader] { uploader->dispose(); });
    co_return uploader;
}

engine::Future<std::vector<QueuedUpload>> loadQueuedUploads(engine::Ref ref, std::string recordId) {
    ref.watch(voiceRecordingProvider.select([](const VoiceRecordingState& state) { return state.pendingUploadCount; }));
    const engine::AsyncValue<std::vector<PendingCapture>>& captures = ref.watch(pendingCapturesProvider);
    std::optional<std::vector<PendingCapture>> latest;
    if (captures.hasValue()) latest = captures.value();
    auto uploaderFuture = ref.read(pendingCaptureUploaderProvider.future());
    auto voice = ref.read(voiceRecordingProvider.notifier());

    auto uploader = co_await uploaderFuture;
    std::vector<QueuedUpload> rows;
    for (QueuedUpload& row : co_await voice->queuedUploads()) {
        if (row.recordId == recordId) rows.push_back(std::move(row));
    }
    if (latest) {
        for (const PendingCapture& capture : *latest) {
            if (capture.recordId != recordId) continue;
            rows.push_back(queuedUploadOf(
                capture, capture.isPhoto() ? uploader->store()->photoFile(capture).string() : std::string()));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QueuedUpload& a, const QueuedUpload& b) {
        return a.createdAtEpoch < b.createdAtEpoch;
    });
    co_return rows;
}

}  // namespace

engine::Future<std::vector<PendingCapture>> PendingCapturesNotifier::build() {
    const std::uint64_t generation = ++generation_;
    changes_ = {};
    auto self = std::static_pointer_cast<PendingCapturesNotifier>(shared_from_this());
    auto uploader = co_await ref().read(pendingCaptureUploaderProvider.future());
    std::weak_ptr<PendingCapturesNotifier> weak = self;
    changes_ = uploader->changes().listen([weak, uploader, generation](const std::monostate&) {
        if (auto notifier = weak.lock()) engine::unawaited(notifier->relist(uploader, generation));
    });
    co_return co_await uploader->items();
}

engine::Future<void> PendingCapturesNotifier::relist(std::shared_ptr<PendingCaptureUploader> uploader,
                                                     std::uint64_t generation) {
    auto self = std::static_pointer_cast<PendingCapturesNotifier>(shared_from_this());
    // Listings that overlap all read the folder after the change; the newest wins.
    const std::uint64_t listing = ++listings_;
    try {
        auto items = co_await uploader->items();
        if (generation != generation_ || listing != listings_ || !mounted()) co_return;
        setData(std::move(items));
    } catch (...) {
        vondi::logWarning("[PendingCaptures] Could not list the queue: " +
                          vondi::errorText(std::current_exception()));
    }
}

const engine::FutureProvider<std::string> pendingCapturesDirectoryProvider =
    engine::futureProvider("pendingCapturesDirectoryProvider", [](engine::Ref& ref) { return loadDirectory(ref); });

const engine::FutureProvider<std::shared_ptr<PendingCaptureUploader>> pendingCaptureUploaderProvider =
    engine::futureProvider("pendingCaptureUploaderProvider", [](engine::Ref& ref) { return loadUploader(ref); });

const engine::AsyncNotifierProvider<PendingCapturesNotifier> pendingCapturesProvider =
    engine::asyncNotifierProvider<PendingCapturesNotifier>("pendingCapturesProvider").userScoped();

const engine::FutureProviderFamily<std::vector<QueuedUpload>, std::string> inspectionQueuedUploadsProvider =
    engine::futureProviderFamily<std::string>(
        "inspectionQueuedUploadsProvider",
        [](engine::Ref& ref, const std::string& recordId) { return loadQueuedUploads(ref, recordId); })
        .autoDispose()
        .userScoped();

QueuedUpload queuedUploadOf(const PendingCapture& capture, const std::string& photoPath) {
    QueuedUpload row;
    row.id = capture.id;
    row.kind = capture.isPhoto() ? QueuedUploadKind::photo : QueuedUploadKind::note;
    row.createdAtEpoch = capture.createdAtEpoch;
    row.recordId = capture.recordId;
    row.entryId = capture.entryId;
    row.sectionId = capture.sectionId();
    row.label = capture.label();
    if (!row.label) row.label = capture.text();
    if (capture.isPhoto() && !photoPath.empty()) row.photoPath = photoPath;
    row.attempts = capture.attempts;
    row.lastError = capture.lastError;
    row.rejection = capture.rejection;
    row.recovered = !capture.owner.has_value();
    return row;
}

engine::Future<void> drainPendingCaptures(engine::Future<std::shared_ptr<PendingCaptureUploader>> uploader,
                                          bool everyWaitingDue) {
    try {
        auto ready = co_await uploader;
        if (ready) co_await (everyWaitingDue ? ready->drainAllDue() : ready->drain());
    } catch (...) {
        vondi::logWarning("[PendingCaptures] Drain failed (non-fatal): " + vondi::errorText(std::current_exception()) +
                          "\n" + engine::detail::stackTextForCurrentException());
    }
}

engine::Future<std::shared_ptr<PendingCapture>> QueuedUploadActions::findCapture(const std::string& id) {
    auto uploader = co_await ref_.read(pendingCaptureUploaderProvider.future());
    for (PendingCapture& capture : co_await uploader->items()) {
        if (capture.id == id) co_return std::make_shared<PendingCapture>(std::move(capture));
    }
    co_return nullptr;
}

void QueuedUploadActions::refresh(const QueuedUpload& row) {
    if (row.recordId) ref_.invalidate(inspectionQueuedUploadsProvider(*row.recordId));
}

engine::Future<void> QueuedUploadActions::discard(QueuedUpload row) {
    if (row.kind == QueuedUploadKind::recording) {
        co_await ref_.read(voiceRecordingProvider.notifier())->discardUpload(row.id);
    } else if (auto capture = co_await findCapture(row.id)) {
        auto uploader = co_await ref_.read(pendingCaptureUploaderProvider.future());
        co_await uploader->discard(*capture);
    }
    refresh(row);
}

engine::Future<void> QueuedUploadActions::retry(QueuedUpload row, bool asRecord) {
    if (row.kind == QueuedUploadKind::recording) {
        co_await ref_.read(voiceRecordingProvider.notifier())->resendUpload(row.id, asRecord);
    } else if (auto capture = co_await findCapture(row.id)) {
        auto uploader = co_await ref_.read(pendingCaptureUploaderProvider.future());
        co_await uploader->resend(*capture);
    }
    refresh(row);
}

}  // namespace quillory

namespace quillory {

engine::Future<void> drainUploadQueues(engine::Ref ref) {
    const vondi::UserPtr* user = ref.read(vondi::authControllerProvider).valueOrNull();
    if (!user || !*user) co_return;
    auto recordings = ref.read(voiceRecordingProvider.notifier())->drainAllPendingUploads();
    auto captures = drainPendingCaptures(ref.read(pendingCaptureUploaderProvider.future()), true);
    co_await recordings;
    co_await captures;
}

}  // namespace quillory
