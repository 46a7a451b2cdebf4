#pragma once

// The storage step photo uploads share: content type of the lower-cased
// extension ("jpg" when there is none), content-addressed, failures raised
// as "Failed to upload to S3: <error>".

#include "engine/async/future.h"

#include <memory>

namespace vondi {

class PlatformFile;
class S3Object;

engine::Future<S3Object> storePhotoContentAddressed(std::shared_ptr<const PlatformFile> file);

}  // namespace vondi
