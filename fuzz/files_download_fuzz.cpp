// Arbitrary display names, object keys and content types through the
// download file name, and arbitrary archive and entry names through the
// archive's file name and entry names. An entry name never climbs out of the
// archive: no "..", "." or empty segment, no leading "/", no backslash, and
// each one is given once.

#include "fuzz/fuzz_require.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/uploads/archive_download_service.h"
#include "vondi_common/uploads/document_download_service.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::vector<std::string> splitLines(const std::string& input) {
    std::vector<std::string> out(1);
    for (char c : input) {
        if (c == '\n') {
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

void checkEntry(const std::string& entry) {
    fuzzing::require(!entry.empty(), "empty entry", entry);
    fuzzing::require(entry.front() != '/', "entry starts with a slash", entry);
    fuzzing::require(entry.find('\\') == std::string::npos, "entry holds a backslash", entry);
    fuzzing::require(entry.find('\0') == std::string::npos, "entry holds a NUL", entry);
    std::size_t start = 0;
    while (start <= entry.size()) {
        std::size_t end = entry.find('/', start);
        if (end == std::string::npos) end = entry.size();
        const std::string_view segment = std::string_view(entry).substr(start, end - start);
        // The numbered suffix keeps a segment from being "." or "..".
        fuzzing::require(!segment.empty(), "empty segment", entry);
        fuzzing::require(segment != "." && segment != "..", "dot segment", entry);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = splitLines(std::string(reinterpret_cast<const char*>(data), size));

    // Lines in threes: display name, key, content type.
    for (std::size_t i = 0; i + 2 < lines.size() || i == 0; i += 3) {
        vondi::S3Object object("id", "bucket", lines[i]);
        if (i + 1 < lines.size()) object.key = lines[i + 1];
        if (i + 2 < lines.size()) object.contentType = lines[i + 2];
        const std::string name = vondi::DocumentDownloadService::fileNameFor(object, lines[i]);
        fuzzing::require(name.size() <= lines[i].size() + object.key.size() + 64, "name grew without bound", name);
        if (i + 2 >= lines.size()) break;
    }

    const std::string zipName = vondi::ArchiveDownloadService::zipFileName(lines[0]);
    fuzzing::require(zipName.find_first_of("\\/:*?\"<>|") == std::string::npos, "unsafe archive name", zipName);
    fuzzing::require(zipName.size() >= 4, "archive name without .zip", zipName);

    vondi::ArchiveEntryNames used;
    std::unordered_set<std::string> given;
    for (const std::string& line : lines) {
        const std::string entry = vondi::ArchiveDownloadService::uniqueName(line, used);
        checkEntry(entry);
        fuzzing::require(given.insert(entry).second, "entry given twice", entry);
    }
    return 0;
}
