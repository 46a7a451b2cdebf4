/*
 * Maps a user id to that user's own folder for offline copies, reusing the cache's file name
 * encoding.
 */
#include "app/services/inspection/inspection_support_folder.h"

#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/platform/support_folder.h"

namespace quillory {

std::string inspectionRecordsFolder(const std::string& userId) {
    std::string folderName = InspectionRecordCache::fileNameFor(userId);
    folderName.resize(folderName.size() - 5);  // without ".json"
    // Dots pass through the encoding unchanged, so these two names would lead out of the user's
    // own folder.
    if (folderName == "." || folderName == "..") folderName = folderName == "." ? "%2E" : "%2E%2E";
    return ensureSupportSubfolder("inspection_records") + "/" + folderName;
}

}  // namespace quillory
