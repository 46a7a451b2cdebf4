#include "app/models/takeoff_overlay_visibility.h"

#include <utility>

namespace quillory {

TakeoffOverlayVisibility TakeoffOverlayVisibility::copyWith(Changes changes) const {
    TakeoffOverlayVisibility next = *this;
    if (changes.hiddenLayers) next.hiddenLayers = std::move(*changes.hiddenLayers);
    if (changes.hiddenOverlayIds) next.hiddenOverlayIds = std::move(*changes.hiddenOverlayIds);
    if (changes.shownOverlayIds) next.shownOverlayIds = std::move(*changes.shownOverlayIds);
    if (changes.focusedOverlayIds) next.focusedOverlayIds = std::move(*changes.focusedOverlayIds);
    if (changes.comparedMarkId) next.comparedMarkId = std::move(*changes.comparedMarkId);
    if (changes.labelDetail) next.labelDetail = *changes.labelDetail;
    return next;
}

}  // namespace quillory
