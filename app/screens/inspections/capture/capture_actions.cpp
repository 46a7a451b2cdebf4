/*
 * Picks photos or one audio file and hands them to queues on the device, with the pick and the
 * queueing run inside the session controller's perform. The two entry points at the end read the
 * controller, the record id and the queue's provider first, then start the work detached from
 * their caller. The perform lambdas leave their results in shared pointers, which the code after
 * perform reads to refresh the visit and choose one notice. Photos are also delivered here, after
 * queueing, and a failure there is logged without undoing the capture.
 */
#include "app/screens/inspections/capture/capture_actions.h"

#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/records/audio_import.h"
#include "app/services/records/voice_recording_notifier.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/storage/supported_file_picker.h"
#include "vondi_common/utils/uuid.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quillory {

namespace {

using vondi::Json;

Json newObservation(const std::optional<std::string>& sectionId, const std::optional<std::string>& label,
                    const char* kind) {
    // A new captureKey is drawn on every call, so a caller that wants several files in one
    // observation must build the map once and reuse it.
    Json map = Json::object({{"captureKey", vondi::randomUuid()},
                             {"sectionId", sectionId ? Json(*sectionId) : Json(nullptr)},
                             {"kind", kind}});
    if (label) map["label"] = *label;
    map["status"] = "DONE";
    return map;
}

// A picked name as the user knows it: never a path.
std::string baseName(const std::string& name) {
    // The file name is cut from the path, so "visit/hall.m4a" becomes "hall.m4a". A name ending in
    // a separator has an empty last part and is returned as it came.
    const std::string base = std::filesystem::path(name).filename().string();
    return base.empty() ? name : base;
}

// An exception_ptr can be read only by rethrowing it. The catch-all covers thrown values that do
// not derive from std::exception.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

engine::Future<void> photoWork(std::shared_ptr<InspectionController> controller,
                               engine::Future<std::shared_ptr<PendingCaptureUploader>> uploaderFuture,
                               std::string recordId, std::optional<std::string> sectionId, CaptureInto options) {
    const std::optional<std::string> entryId =
        options.into ? std::optional<std::string>(options.into->id) : std::nullopt;
    // Exactly one of entryId and map is set. The map is built once, ahead of the loop, so three
    // photos from one pick make three queue items that share one captureKey and thus one
    // observation.
    const std::optional<Json> map =
        options.into ? std::nullopt : std::optional<Json>(newPhotoObservation(sectionId, options.label));
    // The lambda captures by copy, so its results travel through shared pointers; plain locals
    // would still be empty after perform returns.
    auto queued = std::make_shared<std::vector<std::string>>();
    auto uploader = std::make_shared<std::shared_ptr<PendingCaptureUploader>>();

    const bool done = co_await controller->perform([=]() -> engine::Future<void> {
        auto files = co_await vondi::FilePickerLock::pickFiles(vondi::FilePickerType::image);
        // A cancelled pick ends the lambda normally, before the uploader is awaited. The empty
        // queued list then leads to a plain refresh below.
        if (files.empty()) co_return;
        *uploader = co_await uploaderFuture;
        for (const auto& file : files) {
            std::string id = vondi::randomUuid();
            co_await (*uploader)->enqueuePhoto(entryId, id, map, file, recordId);
            // The id is noted after its enqueue has completed, so the list holds just the captures
            // the queue has taken.
            queued->push_back(std::move(id));
        }
    });
    if (!done) co_return;
    if (queued->empty()) {
        co_await controller->refresh();
        co_return;
    }
    // This part runs outside perform, so a delivery failure does not become the controller's
    // error.
    try {
        for (const std::string& id : *queued) co_await (*uploader)->drain(id);
        co_await controller->refresh();
        std::vector<PendingCapture> mine;
        for (PendingCapture& capture : co_await (*uploader)->items()) {
            // The uploader's list may hold captures from earlier picks. Matching on the ids queued
            // here keeps the notice about this pick.
            if (std::find(queued->begin(), queued->end(), capture.id) != queued->end()) mine.push_back(std::move(capture));
        }
        // A refusal outranks the general notice: with three photos left and one refused, the user
        // reads the reason for that one. When none of this pick is left in the queue, no notice is
        // shown.
        const auto refused = std::find_if(mine.begin(), mine.end(), [](const PendingCapture& c) { return c.isRefused(); });
        if (refused != mine.end()) {
            controller->showNotice(kPhotoKeptPrefix + refused->rejection.value_or(""));
        } else if (!mine.empty()) {
            controller->showNotice(kPhotoSaved);
        }
    } catch (...) {
        // Queued is kept: the uploader's own retries deliver it.
        vondi::logWarning("[PendingCaptures] Photo delivery after capture failed (non-fatal): " +
                          errorText(std::current_exception()));
    }
}

engine::Future<void> audioWork(std::shared_ptr<InspectionController> controller,
                               std::shared_ptr<VoiceRecordingNotifier> recorder, std::string recordId,
                               std::optional<std::string> sectionId, CaptureInto options) {
    auto notice = std::make_shared<std::optional<std::string>>();
    const bool done = co_await controller->perform([=]() -> engine::Future<void> {
        auto picked = co_await vondi::SupportedFilePicker::pickFiles(false, importableAudioExtensions(),
                                                                      kImportableAudioSummary);
        if (picked.isEmpty()) {
            // Rejections count as an error just when nothing was accepted; a cancelled pick has
            // neither and ends quietly. The throw happens inside perform, which turns it into the
            // controller's error.
            if (picked.hasRejections()) throw std::runtime_error(picked.rejectionMessage());
            co_return;
        }
        const auto& file = picked.accepted().front();
        const std::string name = baseName(file->name());
        // The import works from a file path, so a picked file without one is refused before any
        // entry is marked.
        if (!file->path()) throw std::runtime_error(name + " has no file to import");
        std::optional<std::string> entryId;
        if (options.into) {
            entryId = options.into->id;
            std::optional<std::string> offline;
            // The existing entry is marked as waiting for audio before the file is imported. A
            // network error is tolerated, so the import also works offline; any other exception
            // leaves the lambda and the file is not imported.
            try {
                co_await controller->act("mark_audio_pending", Json::object({{"entryId", *entryId}}));
            } catch (const vondi::NetworkError& e) {
                offline = e.what();
            }
            if (offline) {
                vondi::logWarning("Importing audio into " + *entryId +
                                  " offline; the upload queue holds sign-off: " + *offline);
            }
        }
        std::optional<Json> map;
        if (!options.into) map = newAudioObservation(sectionId, options.label);
        const AudioImportResult result = co_await recorder->importAudioFile(name, *file->path(), recordId, entryId, map);
        // A refusal and a queued recording each set a notice. With neither, the notice stays empty
        // and the refreshed visit is the user's only sign of the result.
        if (result.refusal) *notice = kAudioKeptPrefix + *result.refusal;
        else if (result.queued()) *notice = std::string(kAudioSaved);
    });
    if (!done) co_return;
    co_await controller->refresh();
    if (*notice) controller->showNotice(**notice);
}

}  // namespace

Json newPhotoObservation(const std::optional<std::string>& sectionId, const std::optional<std::string>& label) {
    return newObservation(sectionId, label, "PHOTO");
}

Json newAudioObservation(const std::optional<std::string>& sectionId, const std::optional<std::string>& label) {
    Json map = newObservation(sectionId, label, "NOTE");
    map["audioPending"] = true;
    return map;
}

engine::Future<void> captureInspectionPhoto(engine::Ref ref, std::optional<std::string> sectionId,
                                            InspectionTarget target, CaptureInto options) {
    auto controller = ref.read(inspectionProvider(target).notifier());
    std::optional<std::string> recordId = controller->recordId();
    if (!recordId) return engine::makeReadyFuture();
    // Everything the work needs is taken now: the screen (and its ref) may be gone before it ends.
    engine::Future<std::shared_ptr<PendingCaptureUploader>> uploader = ref.read(pendingCaptureUploaderProvider.future());
    // The uploader's future is passed on without being awaited. If it fails, the error therefore
    // surfaces inside photoWork's perform, and not before something has been picked.
    return engine::outlivingTheCaller(
        photoWork(std::move(controller), std::move(uploader), std::move(*recordId), std::move(sectionId),
                  std::move(options)));
}

engine::Future<void> importInspectionAudio(engine::Ref ref, std::optional<std::string> sectionId,
                                           InspectionTarget target, CaptureInto options) {
    auto controller = ref.read(inspectionProvider(target).notifier());
    std::optional<std::string> recordId = controller->recordId();
    if (!recordId) return engine::makeReadyFuture();
    // The recorder is read here for the same reason as the uploader above: audioWork gets no ref
    // and must not depend on the screen.
    auto recorder = ref.read(voiceRecordingProvider.notifier());
    return engine::outlivingTheCaller(audioWork(std::move(controller), std::move(recorder), std::move(*recordId),
                                                std::move(sectionId), std::move(options)));
}

}  // namespace quillory
