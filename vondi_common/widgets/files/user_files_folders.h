#pragma once

// How a flat library of files and photos groups into the file browser's
// folders: path folders, one container of everything linked to an
// assessment, and one folder per assessment inside that container.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct FolderItem {
    // For a path folder, the path itself.
    std::string label;
    // Set for an assessment folder.
    std::optional<std::string> assessmentId;
    std::int64_t itemCount = 0;
    // The earliest creation time of its files and photos.
    std::optional<DateTime> createdAt;
    // The folder of every assessment-linked file and photo.
    bool isContainer = false;
    std::vector<AssessmentFilePtr> files;
    std::vector<AssessmentImagePtr> images;

    // "assessment:<id>", "container:" or "path:<label>".
    std::string selectionKey() const;
};

// One folder per non-empty path of the unlinked files, in order of first
// appearance, then (only when something is linked) the container.
std::vector<FolderItem> deriveUserFileFolders(const std::vector<AssessmentFilePtr>& files,
                                              const std::string& containerLabel,
                                              const std::vector<AssessmentImagePtr>& images = {});
// One folder per assessment id of the files, then of the photos.
std::vector<FolderItem> deriveAssessmentFileSubFolders(const std::vector<AssessmentFilePtr>& files,
                                                       const std::vector<AssessmentImagePtr>& images = {});
// The files of that assessment (an empty assessment id counts as none).
std::vector<AssessmentFilePtr> filterAssessmentFileFolderFiles(const std::vector<AssessmentFilePtr>& files,
                                                               const std::string& assessmentId);
// The unlinked files whose path is exactly `path`.
std::vector<AssessmentFilePtr> filterUserFilePathFolderFiles(const std::vector<AssessmentFilePtr>& files,
                                                             const std::string& path);

// A sorted copy: name and type by lower-cased label, date by creation time
// (none counts as 1 January 1970, local), size by item count; no tie-break.
std::vector<FolderItem> sortFolderItems(const std::vector<FolderItem>& folders, FilesSortField field,
                                        SortDirection direction);

}  // namespace vondi
