/*
 * Derives a photo's content type from its extension, hands the file to BaseUploadService, and
 * turns a failure in either step into a runtime_error that carries the cause's text.
 */
#include "vondi_common/uploads/photo_store.h"

#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace vondi {

engine::Future<S3Object> storePhotoContentAddressed(std::shared_ptr<const PlatformFile> file) {
    std::exception_ptr failure;
    try {
        const std::string extension = lowerAscii(file->extension().value_or(""));
        // The type is settled before the next statement moves the file away. "PNG" is looked up as
        // "png", and a name without an extension as "jpg".
        const std::string contentType = BaseUploadService::getContentType(extension.empty() ? "jpg" : extension);
        co_return co_await BaseUploadService::uploadToS3(contentType, std::move(file));
    } catch (...) {
        failure = std::current_exception();
    }
    throw std::runtime_error("Failed to upload to S3: " + errorText(failure));
}

}  // namespace vondi
