#pragma once

// One native file dialog at a time, process-wide: a request while a dialog is
// open is answered with nothing at once (logged, not queued), and every
// dialog is logged with its outcome and duration.

#include "engine/async/future.h"
#include "vondi_common/storage/platform_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_selector {
class FileSelector;
}

namespace vondi {

// What the dialog offers: every file, a media kind, or the given extensions.
enum class FilePickerType : std::uint8_t { any, media, image, video, audio, custom };

// "any", "image", …: the name the log lines carry.
std::string_view filePickerTypeName(FilePickerType type);

class FilePickerLock {
public:
    FilePickerLock() = delete;

    // The chosen files; empty when the dialog is refused, cancelled or busy.
    // allowedExtensions (without the dot) narrow the dialog to those files.
    static engine::Future<std::vector<PlatformFilePtr>> pickFiles(
        FilePickerType type = FilePickerType::any, std::optional<std::vector<std::string>> allowedExtensions = {});
    // The chosen file, or null when the dialog is refused, cancelled or busy.
    static engine::Future<PlatformFilePtr> pickFile(FilePickerType type = FilePickerType::any,
                                                    std::optional<std::vector<std::string>> allowedExtensions = {});

    // Whether a dialog opened through the lock is showing now.
    static bool isActive();

    // The dialogs come from selector; null goes back to the plug-in on the
    // default messenger.
    static void setSelectorForTesting(std::shared_ptr<const file_selector::FileSelector> selector);
};

}  // namespace vondi
