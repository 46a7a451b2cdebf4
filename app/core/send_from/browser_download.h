#pragma once

// Saving bytes the application produced or downloaded (report PDFs, exports,
// previews) through the desktop's save dialog.

#include "engine/async/future.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class DownloadOutcome { saved, cancelled };

// The chosen file could not be written; nothing was left behind.
class FileSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A name from a record or server reduced to one plain file name: the part
// after the last "/" or "\", without control characters, trimmed, at most 255
// bytes (the extension kept); "download" when nothing usable is left.
std::string safeDownloadFileName(std::string_view suggested);

// Writes bytes to a new file beside path and renames it over path, so a
// failed write leaves neither a partial file nor a stray temporary one.
// Throws FileSaveError.
void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Opens the save dialog titled "Save file" with the safe form of fileName
// offered and writes the bytes to the chosen file. Cancelling writes nothing
// and completes normally; a failed write fails with FileSaveError. The chosen
// path stays private. contentType is not used on this platform.
engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string contentType = {});

}  // namespace quillory
