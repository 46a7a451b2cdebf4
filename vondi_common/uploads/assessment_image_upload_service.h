#pragma once

// Photos of an assessment: stored content-addressed, then registered as photo
// records; and deleted again.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <vector>

namespace vondi {

class PlatformFile;

class AssessmentImageUploadService {
public:
    // One file after another; a file that fails is logged and skipped, so the
    // list can be shorter than the input. Metadata keys read: "name",
    // "description", "location", "authenticity".
    engine::Future<std::vector<AssessmentImagePtr>> uploadImages(AssessmentPtr assessment, Json metadata,
                                                                 std::vector<std::shared_ptr<const PlatformFile>> files);
    // ApiError "Failed to upload image: <cause>" (IMAGE_UPLOAD_ERROR) on any failure.
    engine::Future<AssessmentImagePtr> uploadSingleImage(AssessmentPtr assessment, Json metadata,
                                                         std::shared_ptr<const PlatformFile> file);
    // DELETE through the shared HTTP client, then drops the photo from the
    // assessment's own list. ApiError "Failed to delete image: <cause>"
    // (IMAGE_DELETE_ERROR) on any failure.
    engine::Future<void> deleteImage(AssessmentPtr assessment, AssessmentImagePtr image);
};

}  // namespace vondi
