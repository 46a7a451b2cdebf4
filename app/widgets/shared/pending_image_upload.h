#pragma once

// A photo being uploaded to an assessment, as the detail state holds it and
// the image panel shows it: a plain record, changed only through copyWith.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/storage/platform_file.h"

#include <optional>
#include <string>

namespace quillory {

// In this order; the panel shows "Uploading...", "Analyzing...", a done mark,
// and "Error" with "Retry".
enum class ImageUploadPhase { uploading, analyzing, completed, error };

struct PendingImageUpload {
    // A random UUID (version 4); the key of every update.
    std::string id;
    vondi::PlatformFilePtr file;
    // The file's bytes for a thumbnail; none when reading them failed.
    std::optional<vondi::Bytes> previewBytes;
    ImageUploadPhase phase = ImageUploadPhase::uploading;
    std::optional<std::string> errorMessage;
    // The photo record the upload created.
    vondi::AssessmentImagePtr result;

    // A none (or null) argument keeps the field.
    PendingImageUpload copyWith(vondi::AssessmentImagePtr newResult = nullptr,
                                std::optional<ImageUploadPhase> newPhase = std::nullopt,
                                std::optional<std::string> newErrorMessage = std::nullopt) const {
        PendingImageUpload out = *this;
        if (newResult) out.result = std::move(newResult);
        if (newPhase) out.phase = *newPhase;
        if (newErrorMessage) out.errorMessage = std::move(newErrorMessage);
        return out;
    }

    // Phase uploading with that id and file, the file's bytes as preview
    // (none, with a warning logged, when they cannot be read).
    static engine::Future<PendingImageUpload> create(vondi::PlatformFilePtr file, std::string uploadId);
};

}  // namespace quillory
