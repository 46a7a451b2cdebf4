/*
 * Loads an assessment's files, refetches them while some are being indexed, and derives folder
 * views from the user's file library. loadAssessmentFiles() sets a timer that invalidates its own
 * provider, so the polling is a chain of rebuilds. computeIndexPending() watches that list and
 * stays true while some unfinished file is within its deadline. Creating or attaching files goes
 * through the API first and then asks for indexing, whose failure does not undo the result. The
 * folder providers fetch nothing themselves and only reshape the watched library.
 */
#include "app/services/providers/assessment_files_providers.h"

#include "engine/async/timer.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/uploads/file_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

namespace {

using vondi::ProcessingStatus;

constexpr engine::Duration kIndexingRefetch = engine::seconds(5);
// Counted from a file's last change, so a file whose indexing never ends stops counting as pending
// after ten minutes.
constexpr engine::Duration kIndexPendingWindow = engine::seconds(600);

// A deleted file counts as finished whatever its status, and a file without a status counts as
// unfinished. An errored file is finished too, so it is not waited for.
bool isUnfinished(const vondi::AssessmentFile& file) {
    if (file.deletedAt) return false;
    return !file.status || (*file.status != ProcessingStatus::succeeded && *file.status != ProcessingStatus::errored);
}

// A one-shot timer that ends with the build that started it.
void startBuildTimer(const engine::Ref& ref, engine::Duration delay, std::function<void()> fire) {
    // The dispose callback shares ownership of the timer, which keeps the timer object alive after
    // this function returns.
    auto timer = std::make_shared<engine::Timer>(delay, std::move(fire));
    ref.onDispose([timer] { timer->cancel(); });
}

engine::Future<AssessmentFilesData> loadAssessmentFiles(engine::Ref ref, std::string assessmentId) {
    // Taken before the first wait, so that it stands for the build that started this load and can
    // tell later whether another has replaced it.
    const engine::BuildCheck build = ref.currentBuild();
    vondi::logInfo("assessmentFilesProvider: Fetching files for " + assessmentId);
    std::exception_ptr failure;
    try {
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        AssessmentFilesData data = co_await AssessmentFilesApi(std::move(client)).listAssessmentFiles(assessmentId);
        const bool indexing = std::any_of(data.files.begin(), data.files.end(), [](const vondi::AssessmentFilePtr& f) {
            return f && isAssessmentFileIndexing(*f);
        });
        // The build may have been replaced during the request, and then it must not start a timer.
        // The callback checks again, since the same can happen in the five seconds before it
        // fires. Each refetch that still finds a file indexing sets the next timer; a list without
        // one, or a failed load, ends the chain.
        if (indexing && build.current()) {
            startBuildTimer(ref, kIndexingRefetch, [ref, build, assessmentId] {
                if (build.current()) ref.invalidate(assessmentFilesProvider(assessmentId));
            });
        }
        co_return data;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error fetching assessment files: " + vondi::errorText(failure));
    // Rethrown after logging so that the provider's future fails and watchers see the error
    // instead of an empty list.
    std::rethrow_exception(failure);
}

// Needs no polling of its own: it finds the nearest deadline still ahead and reruns when that
// passes. With deadlines at 12:07 and 12:10 and the time 12:03, it returns true and sets a timer
// for four minutes; the rerun at 12:07 finds only 12:10 and waits three more. A changed list also
// reruns it through the watch.
bool computeIndexPending(engine::Ref& ref, const std::string& assessmentId) {
    const auto& files = ref.watch(assessmentFilesProvider(assessmentId));
    // A failed list counts as no files; a reload goes on with the files it shows.
    const AssessmentFilesData* data = files.hasError() ? nullptr : files.valueOrNull();
    if (!data) return false;
    const vondi::DateTime now = vondi::DateTime::now();
    std::optional<vondi::DateTime> earliest;
    for (const auto& file : data->files) {
        if (!file) continue;
        auto deadline = assessmentFileIndexDeadline(*file);
        // A deadline equal to now counts as passed, so a rerun exactly on time does not wait for
        // the same file again.
        if (deadline && deadline->isAfter(now) && (!earliest || deadline->isBefore(*earliest))) earliest = deadline;
    }
    if (!earliest) return false;
    const engine::BuildCheck build = ref.currentBuild();
    // The callback outlives this call, so it keeps its own Ref instead of the reference parameter.
    startBuildTimer(ref, earliest->difference(now), [ref = engine::Ref(ref), build, assessmentId] {
        if (build.current()) ref.invalidate(assessmentFileIndexPendingProvider(assessmentId));
    });
    return true;
}

// Indexing is best effort once the file record stands: a failure is only logged.
engine::Future<void> indexLoggingFailure(std::string assessmentId, std::shared_ptr<vondi::HttpClientWrapper> client,
                                         std::string fileId, const char* which) {
    std::exception_ptr failure;
    try {
        // The file id is not moved, unlike the other two arguments, because the warning below
        // still needs it.
        co_await vondi::FileUploadService::indexFile(std::move(assessmentId), std::move(client), fileId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning(std::string("Indexing failed for ") + which + " file " + fileId + ": " +
                          vondi::errorText(failure));
    }
}

engine::Future<std::shared_ptr<FileProcessService>> buildFileProcessService(engine::Ref ref) {
    // Watched rather than read, so a new client leads to a new service. Holders of the earlier
    // shared pointer keep the service with the client it was built on.
    auto client = co_await ref.watch(vondi::httpClientControllerProvider.future());
    co_return std::make_shared<FileProcessService>(std::move(client));
}

// Shared by the four folder providers. The derive function may capture its caller's arguments by
// reference, as the two keyed providers do, so it must not be stored beyond this call.
template <typename T>
engine::AsyncValue<T> fromLibrary(engine::Ref& ref, std::function<T(const std::vector<vondi::AssessmentFilePtr>&)> derive) {
    return ref.watch(vondi::userFilesProvider).whenData([&](const vondi::LibraryFiles& library) {
        return derive(library.files);
    });
}

}  // namespace

const engine::FutureProviderFamily<AssessmentFilesData, std::string> assessmentFilesProvider =
    engine::futureProviderFamily<std::string>("assessmentFilesProvider",
                                              [](engine::Ref& ref, const std::string& assessmentId) {
                                                  return loadAssessmentFiles(ref, assessmentId);
                                              })
        .autoDispose().userScoped();

const engine::ProviderFamily<bool, std::string> assessmentFileIndexPendingProvider =
    engine::providerFamily<std::string>("assessmentFileIndexPendingProvider", &computeIndexPending).autoDispose().userScoped();

// Narrower than the unfinished check: a file without a status or not yet started does not count,
// so it causes no refetching. It can still have a deadline and so count as pending.
bool isAssessmentFileIndexing(const vondi::AssessmentFile& file) {
    return isUnfinished(file) && file.status && *file.status != ProcessingStatus::notStarted;
}

std::optional<vondi::DateTime> assessmentFileIndexDeadline(const vondi::AssessmentFile& file) {
    if (!isUnfinished(file)) return std::nullopt;
    // The last update wins over the creation time, so each update moves the deadline: created
    // 12:00 and updated 12:04 gives 12:14. With neither time there is no deadline, and the file is
    // never pending.
    const std::optional<vondi::DateTime>& changed = file.updatedAt ? file.updatedAt : file.createdAt;
    if (!changed) return std::nullopt;
    return changed->add(kIndexPendingWindow);
}

engine::Future<vondi::AssessmentFilePtr> createAndIndexAssessmentFile(vondi::AssessmentPtr assessment,
                                                                      std::shared_ptr<vondi::HttpClientWrapper> client,
                                                                      std::string fileName, std::string objectId) {
    if (!assessment) throw vondi::ArgumentError("createAndIndexAssessmentFile needs an assessment");
    vondi::Json body = vondi::Json::object();
    body["name"] = std::move(fileName);
    body["isChecked"] = false;
    body["status"] = "QUEUED";
    body["file"] = vondi::Json::object({{"id", std::move(objectId)}});
    // If this fails, the error goes to the caller and no indexing is asked for. Once it succeeds,
    // the record is returned even if indexing fails, and it is not fetched again afterwards.
    vondi::AssessmentFilePtr created = co_await AssessmentFilesApi(client).create(assessment->id, std::move(body));
    co_await indexLoggingFailure(assessment->id, std::move(client), created->id, "uploaded");
    co_return created;
}

engine::Future<void> attachExistingFilesToAssessment(std::string assessmentId,
                                                     std::shared_ptr<vondi::HttpClientWrapper> client,
                                                     std::vector<std::string> fileIds) {
    // An empty selection sends no request at all.
    if (fileIds.empty()) co_return;
    co_await AssessmentFilesApi(client).attachExistingFiles(assessmentId, fileIds);
    // Files are indexed one after another, each waiting for the one before. A failure is logged
    // inside the helper, so the remaining files still get their turn; a failed attach above stops
    // before any indexing.
    for (const auto& fileId : fileIds) co_await indexLoggingFailure(assessmentId, client, fileId, "appended");
}

std::vector<vondi::FolderItem> deriveUserFolders(const std::vector<vondi::AssessmentFilePtr>& files) {
    return vondi::deriveUserFileFolders(files, "Assessments");
}

// Newest first, on a copy, so the input keeps its order. Null entries and files without a creation
// time count as 1970 and sink to the end: 10:00, none, 12:00 becomes 12:00, 10:00, none. The sort
// is not stable, so files with equal times may come out in either order.
std::vector<vondi::AssessmentFilePtr> sortAssessmentFiles(const std::vector<vondi::AssessmentFilePtr>& files) {
    const vondi::DateTime epoch = vondi::DateTime::local(1970);
    auto createdOf = [&](const vondi::AssessmentFilePtr& file) {
        return file && file->createdAt ? *file->createdAt : epoch;
    };
    std::vector<vondi::AssessmentFilePtr> sorted = files;
    std::sort(sorted.begin(), sorted.end(),
              [&](const auto& a, const auto& b) { return createdOf(a) > createdOf(b); });
    return sorted;
}

const engine::Provider<engine::AsyncValue<std::vector<vondi::FolderItem>>> foldersProvider =
    engine::provider("foldersProvider", [](engine::Ref& ref) {
        return fromLibrary<std::vector<vondi::FolderItem>>(ref, &deriveUserFolders);
    }).autoDispose().userScoped();

const engine::Provider<engine::AsyncValue<std::vector<vondi::FolderItem>>> assessmentSubFoldersProvider =
    engine::provider("assessmentSubFoldersProvider", [](engine::Ref& ref) {
        return fromLibrary<std::vector<vondi::FolderItem>>(
            ref, [](const std::vector<vondi::AssessmentFilePtr>& files) {
                return vondi::deriveAssessmentFileSubFolders(files);
            });
    }).autoDispose().userScoped();

// Keyed by assessment id, while the provider below is keyed by a folder path; both filter the same
// library list.
const engine::ProviderFamily<engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>, std::string>
    assessmentFolderFilesProvider =
        engine::providerFamily<std::string>("assessmentFolderFilesProvider", [](engine::Ref& ref,
                                                                                const std::string& assessmentId) {
            return fromLibrary<std::vector<vondi::AssessmentFilePtr>>(
                ref, [&](const std::vector<vondi::AssessmentFilePtr>& files) {
                    return vondi::filterAssessmentFileFolderFiles(files, assessmentId);
                });
        }).autoDispose().userScoped();

const engine::ProviderFamily<engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>, std::string>
    folderFilesProvider = engine::providerFamily<std::string>("folderFilesProvider", [](engine::Ref& ref,
                                                                                        const std::string& path) {
        return fromLibrary<std::vector<vondi::AssessmentFilePtr>>(
            ref, [&](const std::vector<vondi::AssessmentFilePtr>& files) {
                return vondi::filterUserFilePathFolderFiles(files, path);
            });
    }).autoDispose().userScoped();

// Ends with the user scope: one user's file must not stay open for the next.
const engine::StateProvider<std::optional<FilesPreviewState>> filesPreviewProvider =
    engine::stateProvider<std::optional<FilesPreviewState>>("filesPreviewProvider", [](engine::Ref&) {
        return std::optional<FilesPreviewState>{};
    }).userScoped();

// Neither auto-disposed nor user-scoped, unlike the other providers here; it is renewed through
// the client it watches.
const engine::FutureProvider<std::shared_ptr<FileProcessService>> fileProcessServiceProvider =
    engine::futureProvider("fileProcessServiceProvider",
                           [](engine::Ref& ref) { return buildFileProcessService(ref); });

}  // namespace quillory
