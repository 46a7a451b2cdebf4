#pragma once

// An assessment's files and images (refetched every 5 s while a file is
// indexing), whether indexing may still run, adding files to an assessment,
// the folders of the user's file library and the files screen's preview.

#include "app/services/api/assessment_files_api.h"
#include "app/services/api/file_process_service.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

// Keyed by assessment id.
extern const engine::FutureProviderFamily<AssessmentFilesData, std::string> assessmentFilesProvider;

// True while some unfinished file changed less than 600 s ago; keyed by assessment id.
extern const engine::ProviderFamily<bool, std::string> assessmentFileIndexPendingProvider;

// Not deleted, and neither not started, succeeded nor errored.
bool isAssessmentFileIndexing(const vondi::AssessmentFile& file);

// When indexing of this file may still be running: its update (else creation)
// time plus 600 s; none for a deleted or finished file, or one without times.
std::optional<vondi::DateTime> assessmentFileIndexDeadline(const vondi::AssessmentFile& file);

// Creates the file record over a stored object, then starts indexing (a
// failure of that is only logged). A failed creation passes on.
engine::Future<vondi::AssessmentFilePtr> createAndIndexAssessmentFile(vondi::AssessmentPtr assessment,
                                                                      std::shared_ptr<vondi::HttpClientWrapper> client,
                                                                      std::string fileName, std::string objectId);

// Links library files to the assessment, then indexes them one after the
// other; an indexing failure is logged and the next goes on. An empty list
// sends nothing.
engine::Future<void> attachExistingFilesToAssessment(std::string assessmentId,
                                                     std::shared_ptr<vondi::HttpClientWrapper> client,
                                                     std::vector<std::string> fileIds);

// The library's root folders, the container named "Assessments".
std::vector<vondi::FolderItem> deriveUserFolders(const std::vector<vondi::AssessmentFilePtr>& files);

// Newest first; files without a creation time last.
std::vector<vondi::AssessmentFilePtr> sortAssessmentFiles(const std::vector<vondi::AssessmentFilePtr>& files);

// Folder views of the user's library; loading and errors are the library's.
// They end with the user scope, as the library does.
extern const engine::Provider<engine::AsyncValue<std::vector<vondi::FolderItem>>> foldersProvider;
extern const engine::Provider<engine::AsyncValue<std::vector<vondi::FolderItem>>> assessmentSubFoldersProvider;
// Keyed by assessment id.
extern const engine::ProviderFamily<engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>, std::string>
    assessmentFolderFilesProvider;
// Keyed by folder path.
extern const engine::ProviderFamily<engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>, std::string>
    folderFilesProvider;

// The file shown in the files screen's preview panel, and the page to open.
struct FilesPreviewState {
    vondi::AssessmentFilePtr file;
    std::int64_t page = 0;
};

// Kept for the signed-in user; ends with the user scope.
extern const engine::StateProvider<std::optional<FilesPreviewState>> filesPreviewProvider;

// The product and rate-book client on the signed-in HTTP client; a new one
// whenever that client is replaced. Kept for the run.
extern const engine::FutureProvider<std::shared_ptr<FileProcessService>> fileProcessServiceProvider;

}  // namespace quillory
