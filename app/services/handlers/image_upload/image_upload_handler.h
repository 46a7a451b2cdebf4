#pragma once

// A screen's photo handler: deleting a photo of an assessment through the
// shared photo service, with the outcome told to the user while the screen is
// shown ("Image deleted successfully", "Failed to delete image"). The uploads
// themselves go through the detail controller.

#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <string>

namespace quillory {

struct ScreenLink;

class ImageUploadHandler : public std::enable_shared_from_this<ImageUploadHandler> {
public:
    ImageUploadHandler(WidgetHandle context, const engine::Ref& ref);
    ~ImageUploadHandler();

    // Answers whether the photo was deleted; the outcome is shown as a toast
    // while the screen lives. Never fails.
    engine::Future<bool> deleteImage(std::string assessmentId, vondi::AssessmentImagePtr image);

private:
    std::unique_ptr<ScreenLink> link_;
};

std::shared_ptr<ImageUploadHandler> createImageUploadHandler(WidgetHandle context, engine::Ref ref);

}  // namespace quillory
