/*
 * Runs the file dialog through FilePickerLock and hands its answer to
 * SupportedUploadTypes::filter, which sorts the files by name into accepted and rejected. The
 * single-file and multi-file paths meet in one vector, so both give the same kind of result.
 */
#include "vondi_common/storage/supported_file_picker.h"

#include "vondi_common/storage/file_picker_lock.h"

#include <utility>

namespace vondi {

engine::Future<PickedFilesResult> SupportedFilePicker::pickFiles(bool allowMultiple,
                                                                 std::vector<std::string> allowedExtensions,
                                                                 std::string supportedSummary) {
    std::vector<PlatformFilePtr> picked;
    if (allowMultiple) {
        // The extensions are passed without a move because the filter below needs them again.
        picked = co_await FilePickerLock::pickFiles(FilePickerType::custom, allowedExtensions);
    } else if (auto file = co_await FilePickerLock::pickFile(FilePickerType::custom, allowedExtensions)) {
        // A null file skips this, and the filter then sees an empty list.
        picked.push_back(std::move(file));
    }
    co_return filterPlatformFiles(std::move(picked), std::optional<std::vector<std::string>>(std::move(allowedExtensions)),
                                  std::move(supportedSummary));
}

PickedFilesResult SupportedFilePicker::filterPlatformFiles(std::vector<PlatformFilePtr> files,
                                                           const std::optional<std::vector<std::string>>& allowedExtensions,
                                                           std::string supportedSummary) {
    return SupportedUploadTypes::filter(
        std::move(files), [](const PlatformFilePtr& file) -> const std::string& { return file->name(); },
        allowedExtensions, std::move(supportedSummary));
}

}  // namespace vondi
