#pragma once

// Files dropped from the desktop onto an assessment's photos: the images among
// them become pending uploads of the assessment and start at once.

#include "app/widgets/shared/pending_image_upload.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class ViewContext;

// A dropped photo's preview is decoded to fit within this many pixels a side.
inline constexpr int kDroppedPreviewSide = 384;

// A dropped file: its local path, and its bytes when the drop carried them.
struct DroppedImageItem {
    std::string path;
    std::shared_ptr<const vondi::Bytes> bytes{};
};

// How the drop speaks to the user: an info toast, and an error toast for a
// file left out. Called only while the view context is mounted.
struct DroppedImageToasts {
    std::function<void(const std::string&)> info;
    std::function<void(const std::string&)> error;
};

// Makes a dropped file's preview in place of the usual decoder while set (tests:
// a preview that takes longer than the drop waits). Empty restores the decoder.
using DroppedPreviewMaker = std::function<std::optional<vondi::Bytes>(const std::string& name, const vondi::Bytes& bytes)>;
void setDroppedPreviewMakerForTesting(DroppedPreviewMaker maker);

// A copy of upload that leaves its preview out: for whatever copies it often.
PendingImageUpload pendingUploadWithoutPreview(const PendingImageUpload& upload);

// The toasts of the toast layer above widget; nothing once widget is gone.
DroppedImageToasts droppedImageToastsOn(Gtk::Widget& widget);

// Completes once the pending uploads are in the assessment's detail state and
// started, not when they end. Non-images are named in an info toast; a rapid
// assessment that would go over its limit takes nothing (the limit dialog
// instead). Each file is checked for size and read on a worker: an empty,
// oversized or unreadable one is left out and named, the others go on. A
// preview that takes over a few seconds is left out and the file uploads without it.
engine::Future<void> processDroppedImageFiles(vondi::AssessmentPtr assessment, std::shared_ptr<ViewContext> context,
                                              engine::Ref ref, std::vector<DroppedImageItem> items,
                                              DroppedImageToasts toasts);

}  // namespace quillory
