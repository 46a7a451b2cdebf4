#pragma once

// Photo deletions any screen asks for, through the detail controller of the
// photo's assessment. It holds only the container's reference, so it never
// keeps a screen or a controller alive.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <string>

namespace quillory {

class SharedImageUploadService {
public:
    explicit SharedImageUploadService(engine::Ref ref);

    // True once the controller has deleted the photo; a failure is logged
    // "Error deleting image: <error>" and answered false. Never fails.
    engine::Future<bool> deleteImage(vondi::AssessmentImagePtr image, std::string assessmentId);

private:
    engine::Ref ref_;
};

// Kept for the container's life.
extern const engine::Provider<std::shared_ptr<SharedImageUploadService>> imageUploadServiceProvider;

}  // namespace quillory
