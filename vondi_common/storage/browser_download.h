#pragma once

// Saving bytes through the desktop's save dialog: the one implementation
// behind every "save this file" of the application.

#include "engine/async/future.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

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

// Opens the save dialog with this title and the safe form of fileName
// offered, and writes the bytes to the chosen file off the UI thread.
// Cancelling writes nothing and completes normally; a failed write fails with
// FileSaveError. Logs nothing: the chosen path stays private.
engine::Future<DownloadOutcome> saveBytesWithDialog(std::vector<std::uint8_t> bytes, std::string fileName,
                                                    std::string title);

// The save dialog titled "Save <fileName>", with one log line for the
// outcome: a cancel, the saved file's base name and size (never the folder it
// went to), or the failure, which is rethrown. mimeType is not used on this
// platform.
engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string mimeType = {});

}  // namespace vondi
