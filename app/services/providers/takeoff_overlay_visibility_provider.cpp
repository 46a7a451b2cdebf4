#include "app/services/providers/takeoff_overlay_visibility_provider.h"

#include <functional>

namespace quillory {

std::size_t TakeoffOverlayScope::hash() const {
    std::size_t seed = std::hash<std::string>{}(assessmentId);
    engine::hashCombine(seed, std::hash<std::string>{}(fileId));
    return seed;
}

TakeoffOverlayVisibility TakeoffOverlayVisibilityNotifier::build(const TakeoffOverlayScope&) { return {}; }

void TakeoffOverlayVisibilityNotifier::toggleFocus(const std::set<std::string>& ids) {
    const bool same = state().focusedOverlayIds.items() == ids;
    setState(state().copyWith({.focusedOverlayIds = same ? OverlayIdSet() : OverlayIdSet(ids)}));
}

void TakeoffOverlayVisibilityNotifier::toggleCompared(const std::string& markId) {
    std::optional<std::string> next;
    if (state().comparedMarkId != markId) next = markId;
    setState(state().copyWith({.comparedMarkId = std::optional<std::optional<std::string>>(std::in_place, next)}));
}

void TakeoffOverlayVisibilityNotifier::toggleLayer(const std::string& layerName) {
    std::set<std::string> hidden = state().hiddenLayers.items();
    if (!hidden.erase(layerName)) hidden.insert(layerName);
    setState(state().copyWith({.hiddenLayers = std::move(hidden)}));
}

void TakeoffOverlayVisibilityNotifier::toggleOverlayIds(const std::set<std::string>& ids, bool hidden) {
    std::set<std::string> hiddenIds = state().hiddenOverlayIds.items();
    std::set<std::string> shownIds = state().shownOverlayIds.items();
    std::set<std::string>& from = hidden ? hiddenIds : shownIds;
    std::set<std::string>& to = hidden ? shownIds : hiddenIds;
    for (const std::string& id : ids) {
        from.erase(id);
        to.insert(id);
    }
    setState(state().copyWith({.hiddenOverlayIds = std::move(hiddenIds), .shownOverlayIds = std::move(shownIds)}));
}

void TakeoffOverlayVisibilityNotifier::showOnlyLayer(const std::string& layerName,
                                                     const std::vector<std::string>& allLayers) {
    std::set<std::string> hidden = state().hiddenLayers.items();
    hidden.insert(allLayers.begin(), allLayers.end());
    hidden.erase(layerName);
    setState(state().copyWith({.hiddenLayers = std::move(hidden)}));
}

void TakeoffOverlayVisibilityNotifier::setAllVisible(bool visible, const std::set<std::string>& pageMarkIds) {
    setState(state().copyWith({.hiddenLayers = OverlayIdSet(),
                               .hiddenOverlayIds = visible ? OverlayIdSet() : OverlayIdSet(pageMarkIds),
                               .shownOverlayIds = OverlayIdSet(),
                               .focusedOverlayIds = OverlayIdSet()}));
}

void TakeoffOverlayVisibilityNotifier::cycleLabelDetail() {
    vondi::MeasurementLabelDetail next = vondi::MeasurementLabelDetail::full;
    switch (state().labelDetail) {
    case vondi::MeasurementLabelDetail::full: next = vondi::MeasurementLabelDetail::quantity; break;
    case vondi::MeasurementLabelDetail::quantity: next = vondi::MeasurementLabelDetail::none; break;
    case vondi::MeasurementLabelDetail::none: next = vondi::MeasurementLabelDetail::full; break;
    }
    setState(state().copyWith({.labelDetail = next}));
}

const engine::NotifierFamily<TakeoffOverlayVisibilityNotifier> takeoffOverlayVisibilityProvider =
    engine::notifierFamily<TakeoffOverlayVisibilityNotifier>("takeoffOverlayVisibilityProvider");

}  // namespace quillory
