#include "app/services/inspection/inspection_support_folder.h"

#include "app/services/inspection/inspection_record_cache.h"

#include <cstdlib>

namespace quillory {

std::string inspectionRecordsFolder(const std::string& userId) {
    std::string folderName = InspectionRecordCache::fileNameFor(userId);
    folderName.resize(folderName.size() - 5);  // without ".json"
    if (folderName == "." || folderName == "..") folderName = folderName == "." ? "%2E" : "%2E%2E";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string data = dataHome && *dataHome ? std::string(dataHome) : std::string(home ? home : "") + "/.local/share";
    const std::string support = data + "/com.quillory.app";
    return support + "/inspection_records/" + folderName;
}

}  // namespace quillory
