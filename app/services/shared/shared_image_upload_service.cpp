#include "app/services/shared/shared_image_upload_service.h"

#include "app/services/providers/assessment_detail_provider.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <utility>

namespace quillory {

const engine::Provider<std::shared_ptr<SharedImageUploadService>> imageUploadServiceProvider =
    engine::provider("imageUploadServiceProvider",
                     [](engine::Ref& ref) { return std::make_shared<SharedImageUploadService>(ref); });

SharedImageUploadService::SharedImageUploadService(engine::Ref ref) : ref_(std::move(ref)) {}

engine::Future<bool> SharedImageUploadService::deleteImage(vondi::AssessmentImagePtr image, std::string assessmentId) {
    std::exception_ptr failure;
    try {
        if (!image || image->id.empty() || assessmentId.empty()) throw std::invalid_argument("no photo to delete");
        auto controller = ref_.read(assessmentDetailControllerProvider(assessmentId).notifier());
        co_await controller->deleteImage(image);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logError("Error deleting image: " + vondi::errorText(failure));
        co_return false;
    }
    co_return true;
}

}  // namespace quillory
