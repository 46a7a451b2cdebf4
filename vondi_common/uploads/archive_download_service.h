#pragma once

// Saving several stored files as one ZIP archive: fetched four at a time,
// encoded off the UI thread, offered in the save dialog.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/s3_object.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vondi {

struct ArchiveDownloadItem {
    // The entry's path inside the archive; "/" separates folders.
    std::string name;
    S3Object object;
};

struct ArchiveDownloadResult {
    std::size_t zippedCount = 0;
    std::size_t failedCount = 0;
    // False when the save dialog was cancelled: nothing reached the disk.
    bool saved = false;
};

struct ArchiveBuild {
    Bytes bytes;
    ArchiveDownloadResult result;
};

// The entry names an archive has given so far.
struct ArchiveEntryNames {
    std::unordered_set<std::string> used;
    // Per repeated name, the first number not yet known to be taken: every
    // smaller one is in `used`, so a thousand repeats do not retry from 2.
    std::unordered_map<std::string, std::size_t> nextNumber;
};

class ArchiveDownloadService {
public:
    // Builds the archive, offers it as "<archive name>.zip" and completes with
    // the counts, also when the dialog was cancelled.
    static engine::Future<ArchiveDownloadResult> downloadAsZip(std::string archiveName,
                                                               std::vector<ArchiveDownloadItem> items);

    // Fetches every item (an unreadable one is skipped and counted) and
    // encodes the rest. Fails with ArgumentError "Nothing to download" for no
    // items, and when none could be read.
    static engine::Future<ArchiveBuild> buildZip(std::vector<ArchiveDownloadItem> items);

    // The archive's file name: characters no file system takes become "_",
    // "files" when nothing is left, ".zip" added unless present in any case.
    static std::string zipFileName(const std::string& archiveName);

    // An entry path that stays inside the archive: separators normalised,
    // empty, "." and ".." segments dropped ("file" when nothing is left), and
    // " (2)", " (3)"... before the extension when the archive holds it
    // already. The chosen name is added to `names`.
    static std::string uniqueName(const std::string& name, ArchiveEntryNames& names);
};

}  // namespace vondi
