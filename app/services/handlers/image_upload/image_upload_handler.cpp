#include "app/services/handlers/image_upload/image_upload_handler.h"

#include "app/screens/assessments/handlers/handler_support.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "vondi_common/models/assessment_image.h"

#include <exception>

namespace quillory {

ImageUploadHandler::ImageUploadHandler(WidgetHandle context, const engine::Ref& ref)
    : link_(std::make_unique<ScreenLink>(std::move(context), ref, std::string())) {}

ImageUploadHandler::~ImageUploadHandler() = default;

engine::Future<bool> ImageUploadHandler::deleteImage(std::string assessmentId, vondi::AssessmentImagePtr image) {
    auto self = shared_from_this();
    if (!image || image->id.empty() || assessmentId.empty()) {
        handler_support::infoToast(link_->context, "Failed to delete image");
        co_return false;
    }
    std::exception_ptr failure;
    try {
        co_await handler_support::detailController(link_->ref, assessmentId)->deleteImage(image);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        handler_support::errorToast(link_->context, "Error deleting image: ", failure);
        co_return false;
    }
    handler_support::infoToast(link_->context, "Image deleted");
    co_return true;
}

std::shared_ptr<ImageUploadHandler> createImageUploadHandler(WidgetHandle context, engine::Ref ref) {
    return std::make_shared<ImageUploadHandler>(std::move(context), std::move(ref));
}

}  // namespace quillory
