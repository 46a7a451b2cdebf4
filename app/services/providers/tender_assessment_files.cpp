// The tender workspace's files: uploads of picked and dropped files, attaching
// library files, indexing, retrying a failed index and deleting a file.

#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/task_scope.h"

#include "app/services/api/assessment_files_api.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/tender_files_rules.h"
#include "app/widgets/shared/assessment_upload_candidates.h"
#include "engine/async/future.h"
#include "engine/async/worker.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/uploads/file_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace quillory {

namespace {

using TenderClient = std::shared_ptr<vondi::HttpClientWrapper>;

std::string tenderAssessmentIdOf(const TenderAssessmentState& state) {
    // The upload and attach batches call this inside their try, so there the error also ends up in
    // the state; indexFile lets it go straight to its caller.
    if (!state.assessment) throw vondi::StateError("No assessment is loaded");
    return state.assessment->id;
}

// A large drop is read off the loop.
engine::Future<vondi::Bytes> readDroppedTenderPath(std::string path, std::string name) {
    // The lambda owns its copies of both strings, because it runs on a worker while the calling
    // function has already returned.
    return engine::runOnWorker([path = std::move(path), name = std::move(name)] {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("Could not read " + name);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        vondi::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("Could not read " + name);
        return bytes;
    });
}

// A dropped file travels through the same batch as picked ones but keeps its
// own naming: the last segment of its path, and the text after its last ".".
class DroppedTenderFile : public vondi::PlatformFile {
public:
    // Members are initialised in declaration order, so name_ is derived from dropped.path before
    // path_ moves that string away. Reordering the declarations would change this.
    explicit DroppedTenderFile(DroppedFile dropped)
        : name_(droppedFileName(dropped.path)), path_(std::move(dropped.path)), bytes_(std::move(dropped.bytes)) {}

    const std::string& name() const override { return name_; }
    const std::optional<std::string>& path() const override { return path_; }
    engine::Future<std::int64_t> length() const override {
        // Bytes that came with the drop take precedence over the path, here and in readAsBytes, so
        // the length and the content come from the same source.
        if (bytes_) return engine::makeReadyFuture(static_cast<std::int64_t>(bytes_->size()));
        std::error_code error;
        // The overload with an error code does not throw on a missing or unreadable file; the
        // failure travels in the returned future instead.
        const auto size = std::filesystem::file_size(*path_, error);
        if (error) return engine::makeErrorFuture<std::int64_t>(std::runtime_error("Could not read " + name_));
        return engine::makeReadyFuture(static_cast<std::int64_t>(size));
    }
    engine::Future<vondi::Bytes> readAsBytes() const override {
        // Hands out a copy, so the file can be read again.
        if (bytes_) return engine::makeReadyFuture(vondi::Bytes(*bytes_));
        return readDroppedTenderPath(*path_, name_);
    }

private:
    std::string name_;
    std::optional<std::string> path_;
    std::optional<vondi::Bytes> bytes_;
};

std::string tenderUploadExtensionOf(const vondi::PlatformFile& file) {
    // The concrete type decides the naming rule: a dropped file is judged by its name, a picked
    // one by its path, or by its name when it has no path.
    if (dynamic_cast<const DroppedTenderFile*>(&file)) return droppedFileExtension(file.name());
    return pickedFileExtension(file.path().value_or(file.name()));
}

// Stores the bytes, registers the file as queued and asks for its index; an
// index failure does not fail the file.
engine::Future<void> uploadTenderFile(std::string assessmentId, TenderClient client, TenderClient indexClient,
                               AssessmentUploadCandidate candidate) {
    // Copied out first, since it is needed both for the content type and for the registration. A
    // candidate without an extension uses an empty one.
    const std::string extension = candidate.extension.value_or("");
    // The order is fixed by the ids: registering needs the stored object's id, and indexing needs
    // the created file's id. The bytes are moved out here, while the candidate's name stays usable
    // for the next step.
    vondi::S3Object stored = co_await vondi::BaseUploadService::uploadBytesToS3(
        std::move(candidate.bytes), vondi::BaseUploadService::getContentType(extension));
    // A failure up to and including this call leaves the coroutine as an exception, and the batch
    // then counts the file as failed.
    vondi::AssessmentFilePtr created = co_await AssessmentFilesApi(client).create(
        assessmentId, newTenderFileBody(candidate.name, extension, stored.id));
    std::exception_ptr indexFailure;
    try {
        co_await vondi::FileUploadService::indexFile(assessmentId, indexClient, created->id);
    } catch (...) {
        // By now the file is stored and registered, so the failure ends as a warning in the log.
        indexFailure = std::current_exception();
    }
    if (indexFailure) {
        vondi::logWarning("Indexing failed for file " + created->id + ": " + vondi::errorText(indexFailure));
    }
}

}  // namespace

engine::Future<void> TenderAssessmentController::uploadFiles(
    std::vector<std::shared_ptr<const vondi::PlatformFile>> files) {
    return engine::outlivingTheCaller(uploadFileBatch(std::move(files)));
}

engine::Future<void> TenderAssessmentController::uploadFileBatch(
    std::vector<std::shared_ptr<const vondi::PlatformFile>> files) {
    // Keeps the controller alive until the batch ends, even when its other owners let go during an
    // upload.
    auto keep = shared_from_this();
    if (disposed()) co_return;
    patchState({.isLoading = true, .error = Clearable<std::string>(std::in_place)});
    // Collects the files that could not be read as well as those whose upload failed, so that one
    // message covers both.
    std::vector<AssessmentUploadFailure> failed;

    std::exception_ptr batchFailure;
    try {
        // Read once, so the whole batch goes to the same assessment even if the state changes
        // during the awaits.
        const std::string assessmentId = tenderAssessmentIdOf(state());
        // Both clients are awaited together and come back in the order requested: the first
        // registers files, the second is used for indexing.
        auto clients = co_await engine::whenAll(std::vector<engine::Future<TenderClient>>{
            ref().read(vondi::httpClientProvider.future()), ref().read(vondi::httpClientControllerProvider.future())});
        // The controller may be disposed during any suspension, so this is checked again before
        // ref() is used.
        if (disposed()) co_return;
        const TenderClient client = clients[0];
        const TenderClient indexClient = clients[1];
        // What is attached already, photos included, to leave out repeated content.
        AssessmentFilesData attached = co_await ref().refresh(assessmentFilesProvider(assessmentId).future());

        std::vector<AssessmentUploadCandidate> candidates;
        for (const auto& file : files) {
            // A null entry is skipped and not counted as a failure.
            if (!file) continue;
            // The extension is worked out here, while the file object that tells dropped from
            // picked is still at hand; the candidate carries only the result.
            AssessmentUploadCandidate candidate{file->name(), {}, tenderUploadExtensionOf(*file)};
            bool readable = true;
            try {
                candidate.bytes = co_await file->readAsBytes();
            } catch (...) {
                // One unreadable file is only marked, and reading goes on with the next.
                readable = false;
            }
            if (readable) {
                candidates.push_back(std::move(candidate));
            } else {
                failed.push_back({candidate.name});
            }
        }

        // Repeated content is dropped without a word.
        AssessmentUploadFilterResult filtered = filterAssessmentUploadCandidates(candidates, attached);
        // One after the other; a failed file does not stop the batch, nor does disposal.
        for (auto& candidate : filtered.accepted) {
            // Copied before the candidate is moved into the upload, because the failure list and
            // the log need it afterwards.
            const std::string name = candidate.name;
            std::exception_ptr fileFailure;
            try {
                co_await uploadTenderFile(assessmentId, client, indexClient, std::move(candidate));
            } catch (...) {
                fileFailure = std::current_exception();
            }
            if (fileFailure) {
                failed.push_back({name});
                vondi::logError("Tender upload failed for " + name + ": " + vondi::errorText(fileFailure));
            }
        }

        // The uploads are done at this point; disposal only skips the update of the local state.
        if (disposed()) co_return;
        std::vector<vondi::AssessmentFilePtr> refreshed = co_await refreshFiles(assessmentId);
        if (disposed()) co_return;
        patchState({.files = std::move(refreshed), .isLoading = false});
        // Called after the patch, so that the refreshed files are already in the state.
        startPollingIfNeeded();
        // A partial failure shows up as error text in the state, while the future completes
        // normally. With three files of which one is unreadable, the other two go on to the filter
        // and upload, and failed holds one entry.
        if (!failed.empty()) {
            const std::string text = formatAssessmentUploadResult({.failed = std::move(failed)});
            patchState({.isLoading = false, .error = Clearable<std::string>(text)});
        }
        co_return;
    } catch (...) {
        batchFailure = std::current_exception();
    }
    // Reached when the batch as a whole could not go on, for example with no assessment loaded or
    // a failed client. The loading flag is cleared here too, or the workspace would stay in its
    // loading state.
    patchState({.isLoading = false, .error = Clearable<std::string>(vondi::errorText(batchFailure))});
    std::rethrow_exception(batchFailure);
}

engine::Future<void> TenderAssessmentController::uploadXFiles(std::vector<DroppedFile> files) {
    std::vector<std::shared_ptr<const vondi::PlatformFile>> dropped;
    dropped.reserve(files.size());
    // Wrapping each drop lets it share the path of picked files while tenderUploadExtensionOf
    // still recognises it by type. The contents are moved, so files holds nothing useful
    // afterwards.
    for (auto& file : files) dropped.push_back(std::make_shared<DroppedTenderFile>(std::move(file)));
    return uploadFiles(std::move(dropped));
}

engine::Future<void> TenderAssessmentController::attachExistingFiles(std::vector<vondi::AssessmentFilePtr> files) {
    auto keep = shared_from_this();
    // An empty selection returns before the loading flag is set, so nothing in the state changes.
    if (files.empty() || disposed()) co_return;
    patchState({.isLoading = true, .error = Clearable<std::string>(std::in_place)});

    std::exception_ptr failure;
    try {
        const std::string assessmentId = tenderAssessmentIdOf(state());
        TenderClient client = co_await ref().read(vondi::httpClientProvider.future());
        std::vector<std::string> ids;
        for (const auto& file : files) {
            // Null entries are left out; only ids are needed for attaching.
            if (file) ids.push_back(file->id);
        }
        // Indexes each attached file too; an index failure there is only logged.
        co_await attachExistingFilesToAssessment(assessmentId, std::move(client), std::move(ids));
        if (disposed()) co_return;
        // These two lists are kept outside this controller, so they are invalidated separately
        // from the assessment's own files, which are refreshed next.
        ref().invalidate(vondi::userFilesProvider);
        ref().invalidate(vondi::userAssessmentFilesProvider);

        std::vector<vondi::AssessmentFilePtr> refreshed = co_await refreshFiles(assessmentId);
        if (disposed()) co_return;
        // Taken before refreshed is moved into the state, after which its contents can no longer
        // be relied on.
        const bool anyFile = !refreshed.empty();
        patchState({.files = std::move(refreshed), .isLoading = false});
        startPollingIfNeeded();
        // The summary is loaded only when there is at least one file and none is still being
        // processed. It is not awaited, so the attach completes without waiting for it.
        if (!state().hasProcessingFiles() && anyFile) engine::unawaited(loadSummaryInBackground(state().assessment));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    patchState({.isLoading = false, .error = Clearable<std::string>(vondi::errorText(failure))});
    std::rethrow_exception(failure);
}

engine::Future<void> TenderAssessmentController::indexFile(std::string fileId) {
    auto keep = shared_from_this();
    // Throws where the batch methods return quietly, so a caller cannot mistake a skipped request
    // for a started index.
    if (disposed()) throw engine::ProviderDisposedError("tender assessment controller disposed");
    const std::string assessmentId = tenderAssessmentIdOf(state());
    // The same client that the upload batch uses for indexing.
    TenderClient client = co_await ref().read(vondi::httpClientControllerProvider.future());
    co_await vondi::FileUploadService::indexFile(assessmentId, std::move(client), std::move(fileId));
    // The request has been accepted even if the controller is gone by now; only the polling is
    // left out.
    if (!disposed()) startPollingIfNeeded();
}

engine::Future<void> TenderAssessmentController::retryIndexFile(vondi::AssessmentFilePtr file) {
    auto keep = shared_from_this();
    if (!file || disposed()) co_return;
    // Shown as queued before the request is sent, so that the retry is visible at once.
    updateState([&](const TenderAssessmentState& current) {
        return current.copyWith(
            {.files = withTenderFileStatus(current.files, file->id, vondi::ProcessingStatus::queued)});
    });

    std::exception_ptr failure;
    try {
        co_await indexFile(file->id);
        vondi::logInfo("Retry index started for file " + file->name.value_or("null"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error retrying index for file " + file->id + ": " + vondi::errorText(failure));
    // The change is made on the state as it is now, not on a copy from before the await, so
    // updates that arrived during the request are kept. The file moves from queued to errored.
    updateState([&](const TenderAssessmentState& current) {
        return current.copyWith(
            {.files = withTenderFileStatus(current.files, file->id, vondi::ProcessingStatus::errored)});
    });
    std::rethrow_exception(failure);
}

engine::Future<void> TenderAssessmentController::deleteFile(vondi::AssessmentFilePtr file) {
    auto keep = shared_from_this();
    std::exception_ptr failure;
    try {
        // This check and the next sit inside the try, so a null file or a disposed controller is
        // logged and reported like a failed request.
        if (!file) throw vondi::ArgumentError("No file to delete");
        if (disposed()) throw engine::ProviderDisposedError("tender assessment controller disposed");
        const std::string assessmentId = tenderAssessmentIdOf(state());
        TenderClient client = co_await ref().read(vondi::httpClientControllerProvider.future());
        vondi::HttpResponse reply =
            co_await client->del(vondi::apiUrl({"assessment", assessmentId, "file", file->id}),
                                 {.operationName = "deleteFile"});
        // Another success status (a 204 included) is not taken as a delete.
        requireTenderFileDeleted(reply);
        // The server has already deleted the file, so this still completes without an error.
        if (disposed()) co_return;

        // Read after the await, so the deletion applies to the files and selection of this moment.
        // The reference is used only up to the patch below; later lines call state() again.
        const TenderAssessmentState& current = state();
        TenderFileDeletion deletion = tenderFileDeletion(current.files, current.selectedFile, file->id);
        patchState({.files = std::move(deletion.remaining), .selectedFile = deletion.selected});
        ref().invalidate(vondi::userFilesProvider);
        ref().invalidate(vondi::userAssessmentFilesProvider);
        // Looks at the state after the patch: when no file is selected any more, the line items
        // are emptied as well.
        if (!state().selectedFile) patchState({.lineItems = std::vector<vondi::LineItemPtr>{}});
        vondi::logInfo("File deleted successfully: " + file->name.value_or("null"));
        // The set of files has changed, so the summary is loaded again, without holding up the
        // delete.
        if (state().assessment) engine::unawaited(loadSummaryInBackground(state().assessment));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error deleting file: " + vondi::errorText(failure));
    vondi::CentralizedErrorHandler::instance().handleException(failure, "Failed to delete file");
    std::rethrow_exception(failure);
}

}  // namespace quillory
