#include "app/widgets/shared/pending_image_upload.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <utility>

namespace quillory {

engine::Future<PendingImageUpload> PendingImageUpload::create(vondi::PlatformFilePtr file, std::string uploadId) {
    PendingImageUpload upload;
    upload.id = std::move(uploadId);
    upload.file = file;
    upload.phase = ImageUploadPhase::uploading;
    std::exception_ptr failure;
    try {
        upload.previewBytes = co_await file->readAsBytes();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("Could not read preview bytes for " + file->name() + ": " + vondi::errorText(failure));
    }
    co_return upload;
}

}  // namespace quillory
