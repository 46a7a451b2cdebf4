#pragma once

// The decisions of the tender workspace's file operations, apart from the
// controller: how a picked or dropped file is named and typed, the body that
// registers a new file, which files and selection remain after a delete, and
// which replies count as a delete.

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Lower-case extensions that mark a new file as a photo.
bool isTenderImageExtension(std::string_view extension);

// A picked file's extension: the text after the last "." of the last segment
// of its path, lower-cased; empty when there is none. A leading dot (".env")
// starts a name, not an extension.
std::string pickedFileExtension(std::string_view path);

// A dropped file's name: the last segment of its path split at "/".
std::string droppedFileName(std::string_view path);
// The text after the name's last ".", lower-cased; empty without a ".".
std::string droppedFileExtension(std::string_view name);

// {"name", "status": "QUEUED", "isChecked": photo or not, "file": {"id"}}.
vondi::Json newTenderFileBody(const std::string& name, std::string_view extension, const std::string& objectId);

// What the list and selection become when the file with deletedId is gone.
struct TenderFileDeletion {
    std::vector<vondi::AssessmentFilePtr> remaining;
    // The kept selection; the first remaining file when the deleted one was
    // selected; null when nothing is left or nothing was selected.
    vondi::AssessmentFilePtr selected;
    // No file is shown any more, so the line items go too.
    bool clearsLineItems = false;
};
TenderFileDeletion tenderFileDeletion(const std::vector<vondi::AssessmentFilePtr>& files,
                                      const vondi::AssessmentFilePtr& selected, const std::string& deletedId);

// A new list whose record with the id carries the status. The record itself
// is changed, so every holder of it sees the new status.
std::vector<vondi::AssessmentFilePtr> withTenderFileStatus(const std::vector<vondi::AssessmentFilePtr>& files,
                                                           const std::string& id, vondi::ProcessingStatus status);

// Only 200 deletes; another success status raises ApiError
// "Failed to delete file: <status>" (code "DELETE_FAILED", the body attached).
void requireTenderFileDeleted(const vondi::HttpResponse& reply);

}  // namespace quillory
