#pragma once

// A property's photo: stored content-addressed, then attached to the
// property on the server and in the record held.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>

namespace vondi {

class PlatformFile;
class S3Object;

class PropertyImageUploadService {
public:
    // Appends the stored object to property->images once the server has it.
    // Any failure is an ApiError "Failed to upload property image: <error>"
    // with the code "PROPERTY_IMAGE_UPLOAD_ERROR".
    engine::Future<S3Object> uploadPropertyImage(std::shared_ptr<const PlatformFile> file, PropertyPtr property);
};

}  // namespace vondi
