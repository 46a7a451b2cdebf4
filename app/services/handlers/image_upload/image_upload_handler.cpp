#include "app/services/handlers/image_upload/image_upload_handler.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/handlers/handler_support.h"
#include "app/services/shared/shared_image_upload_service.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"

#include <exception>

namespace quillory {

ImageUploadHandler::ImageUploadHandler(WidgetHandle context, const engine::Ref& ref)
    : link_(std::make_unique<ScreenLink>(std::move(context), ref, std::string())) {}

ImageUploadHandler::~ImageUploadHandler() = default;

engine::Future<bool> ImageUploadHandler::deleteImage(std::string assessmentId, vondi::AssessmentImagePtr image) {
    auto self = shared_from_this();
    bool deleted = false;
    try {
        auto service = link_->ref.read(imageUploadServiceProvider);
        deleted = co_await service->deleteImage(std::move(image), std::move(assessmentId));
    } catch (...) {
        deleted = false;  // the caller is told false, never an exception
    }
    // The toasts go through the screen only while it is still shown.
    if (deleted) {
        handler_support::infoToast(link_->context, "Image deleted successfully");
        co_return true;
    }
    const std::string message = "Failed to delete image";
    vondi::logError("Image upload error: " + message);
    if (auto* widget = link_->context.get()) BuildContextExtensions::showErrorToast(*widget, message);
    co_return false;
}

std::shared_ptr<ImageUploadHandler> createImageUploadHandler(WidgetHandle context, engine::Ref ref) {
    return std::make_shared<ImageUploadHandler>(std::move(context), std::move(ref));
}

}  // namespace quillory
