#include "app/services/providers/audio_upload_provider.h"

#include "app/services/platform/support_folder.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/clock.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/utils/error_text.h"

#include <unistd.h>

#include <optional>
#include <utility>

namespace quillory {

namespace {

// Removes the private copy of picked bytes once the queue has its own.
class ImportFileGuard {
public:
    explicit ImportFileGuard(std::string path) : path_(std::move(path)) {}
    ~ImportFileGuard() {
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            vondi::logWarning("[AudioUpload] Could not delete " + path_ + " (non-fatal)");
        }
    }
    ImportFileGuard(const ImportFileGuard&) = delete;
    ImportFileGuard& operator=(const ImportFileGuard&) = delete;

private:
    std::string path_;
};

}  // namespace

AudioUploadNotifier::AudioUploadNotifier(Picker picker, ImportFolder importFolder)
    : picker_(std::move(picker)), importFolder_(std::move(importFolder)) {
    if (!picker_) {
        picker_ = [] {
            return vondi::SupportedFilePicker::pickFiles(false, importableAudioExtensions(), kImportableAudioSummary);
        };
    }
    if (!importFolder_) importFolder_ = [] { return ensureSupportSubfolder("voice_records"); };
}

void AudioUploadNotifier::reset() { setState({}); }

void AudioUploadNotifier::fail(const std::string& message) {
    if (mounted()) setState({.status = AudioUploadStatus::error, .errorMessage = message});
}

engine::Future<void> AudioUploadNotifier::pickAndUpload() {
    const AudioUploadStatus status = state().status;
    if (status == AudioUploadStatus::picking || status == AudioUploadStatus::uploading) co_return;
    auto self = std::static_pointer_cast<AudioUploadNotifier>(shared_from_this());
    setState({.status = AudioUploadStatus::picking});
    try {
        vondi::PickedFilesResult picked = co_await picker_();
        if (!mounted()) co_return;
        if (picked.isEmpty()) {
            if (!picked.hasRejections()) {
                setState({});
            } else {
                fail(picked.rejectionMessage());
            }
            co_return;
        }
        co_await importPicked(picked.accepted().front());
    } catch (...) {
        const std::string text = vondi::errorText(std::current_exception());
        vondi::logError("[AudioUpload] Failed: " + text);
        fail(text);
    }
}

void AudioUploadNotifier::deleteLeftoverImportFiles() {
    // A kill mid-import leaves its private file behind; nothing else removes it.
    try {
        const std::string folder = importFolder_();
        const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
        for (const std::string& name : deleteStaleImportFiles(folder, now)) {
            vondi::logInfo("[AudioUpload] Deleted leftover import file " + name);
        }
    } catch (...) {
        vondi::logWarning("[AudioUpload] Could not check for leftover import files (non-fatal): " +
                          vondi::errorText(std::current_exception()));
    }
}

engine::Future<void> AudioUploadNotifier::importPicked(std::shared_ptr<const vondi::PlatformFile> file) {
    const std::string name = file->name();
    deleteLeftoverImportFiles();
    if (file->path()) {
        setState({.status = AudioUploadStatus::uploading});
        co_await importOnDevice(name, *file->path());
        co_return;
    }
    // Bytes without a path: a private file in the voice records folder goes
    // through the queue like any picked file, then is removed.
    vondi::Bytes bytes;
    try {
        bytes = co_await file->readAsBytes();
    } catch (...) {
        vondi::logError("Could not read picked audio file " + name + ": " + vondi::errorText(std::current_exception()));
        fail("Could not read the selected file");
        co_return;
    }
    if (!mounted()) co_return;
    setState({.status = AudioUploadStatus::uploading});
    if (!currentSignedInUserId(ref())) {
        fail("User not authenticated");
        co_return;
    }
    const std::string path = writePrivateImportFile(importFolder_(), name, bytes);
    ImportFileGuard guard(path);
    bytes.clear();
    co_await importOnDevice(name, path);
}

engine::Future<void> AudioUploadNotifier::importOnDevice(std::string name, std::string path) {
    auto recorder = ref().read(voiceRecordingProvider.notifier());
    const AudioImportResult result = co_await recorder->importAudioFile(name, path);
    if (!mounted()) co_return;
    AudioUploadState next;
    if (result.refusal) {
        next = {.status = AudioUploadStatus::error, .errorMessage = result.refusal};
    } else if (result.assessmentFileUid) {
        next = {.status = AudioUploadStatus::done, .assessmentFileUid = result.assessmentFileUid};
    } else {
        next = {.status = AudioUploadStatus::queued};
    }
    setState(next);
    vondi::logInfo("[AudioUpload] " + name + " imported: " + std::string(audioUploadStatusName(next.status)));
}

const engine::NotifierProvider<AudioUploadNotifier> audioUploadProvider =
    engine::notifierProvider<AudioUploadNotifier>("audioUploadProvider").autoDispose();

}  // namespace quillory
