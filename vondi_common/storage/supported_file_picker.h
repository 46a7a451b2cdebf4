#pragma once

// Picking files restricted to the accepted upload types, and filtering any
// list of picked or dropped items against them.

#include "engine/async/future.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/storage/supported_upload_types.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

using PickedFilesResult = UploadFileFilterResult<PlatformFilePtr>;

class SupportedFilePicker {
public:
    SupportedFilePicker() = delete;

    // Through the one-dialog lock (one file unless allowMultiple); a
    // cancelled or busy picker gives an empty result. Picker failures pass on.
    static engine::Future<PickedFilesResult> pickFiles(
        bool allowMultiple = true, std::vector<std::string> allowedExtensions = SupportedUploadTypes::extensions(),
        std::string supportedSummary = SupportedUploadTypes::summary());

    // By the files' names.
    static PickedFilesResult filterPlatformFiles(std::vector<PlatformFilePtr> files,
                                                 const std::optional<std::vector<std::string>>& allowedExtensions = {},
                                                 std::string supportedSummary = SupportedUploadTypes::summary());

    // Items of any type; nameOf gives an item's file name.
    template <typename T, typename NameOf>
    static UploadFileFilterResult<T> filter(std::vector<T> items, NameOf&& nameOf,
                                            const std::optional<std::vector<std::string>>& allowedExtensions = {},
                                            std::string supportedSummary = SupportedUploadTypes::summary()) {
        return SupportedUploadTypes::filter(std::move(items), std::forward<NameOf>(nameOf), allowedExtensions,
                                            std::move(supportedSummary));
    }
};

}  // namespace vondi
