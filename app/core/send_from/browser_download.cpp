/*
 * Moves the bytes and the name straight into the shared save dialog and hands its future back
 * unchanged.
 */
#include "app/core/send_from/browser_download.h"

#include <utility>

namespace quillory {

engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string /*contentType*/) {
    return vondi::saveBytesWithDialog(std::move(bytes), std::move(fileName), "Save file");
}

}  // namespace quillory
