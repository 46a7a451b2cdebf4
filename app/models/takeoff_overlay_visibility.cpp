#include "app/models/takeoff_overlay_visibility.h"

#include <utility>

namespace quillory {

namespace {

const std::shared_ptr<const std::set<std::string>>& noIds() {
    static const auto none = std::make_shared<const std::set<std::string>>();
    return none;
}

}  // namespace

OverlayIdSet::OverlayIdSet() : ids_(noIds()) {}

OverlayIdSet::OverlayIdSet(std::set<std::string> ids)
    : ids_(ids.empty() ? noIds() : std::make_shared<const std::set<std::string>>(std::move(ids))) {}

OverlayIdSet::OverlayIdSet(std::initializer_list<std::string> ids) : OverlayIdSet(std::set<std::string>(ids)) {}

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
