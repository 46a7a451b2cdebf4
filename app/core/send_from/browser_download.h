#pragma once

// Saving bytes the application produced or downloaded (report PDFs, exports,
// previews) through the desktop's save dialog.

#include "engine/async/future.h"
#include "vondi_common/storage/browser_download.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

using vondi::DownloadOutcome;
using vondi::FileSaveError;
using vondi::safeDownloadFileName;
using vondi::writeFileReplacing;

// Opens the save dialog titled "Save file" with the safe form of fileName
// offered and writes the bytes to the chosen file. Cancelling writes nothing
// and completes normally; a failed write fails with FileSaveError. The chosen
// path stays private. contentType is not used on this platform.
engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string contentType = {});

}  // namespace quillory
