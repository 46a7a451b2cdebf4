#include "vondi_common/navigation/layer_popups.h"

#include "engine/ui/overlay_layer.h"

#include <set>
#include <utility>
#include <vector>

namespace vondi {

namespace {

// UI thread only.
int gUnreportedDepth = 0;
std::set<std::pair<const void*, std::uint64_t>> gUnreported;
// Popups still open when their reporting stopped, with the observer told of them.
std::vector<std::pair<std::weak_ptr<PopupRouteObserver>, std::pair<const void*, std::uint64_t>>> gLeftOpen;

class LayerPopups final : public engine::ui::PopupListener {
public:
    explicit LayerPopups(std::shared_ptr<PopupRouteObserver> observer) : observer_(std::move(observer)) {}

    void popupOpened(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        if (gUnreportedDepth > 0) {
            gUnreported.insert({owner, id});
            return;
        }
        reported_.insert({owner, id});
        observer_->didPush(routeOf(owner, id, kind));
    }
    void popupClosed(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        if (gUnreported.erase({owner, id}) > 0) return;
        reported_.erase({owner, id});
        observer_->didPop(routeOf(owner, id, kind));
    }
    // Reporting stops (its router went) while popups are still open: their
    // closing will not be heard. The observer outlives the router; they are
    // closed for it when the next reporting starts, not now, while the views
    // that listen to it are being taken down.
    void stop() {
        for (const auto& key : std::exchange(reported_, {})) gLeftOpen.push_back({observer_, key});
    }

private:
    static ObservedRoute routeOf(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) {
        return ObservedRoute{owner, id, kind == engine::ui::PopupKind::dialog ? RouteKind::dialog : RouteKind::popupMenu};
    }
    std::shared_ptr<PopupRouteObserver> observer_;
    std::set<std::pair<const void*, std::uint64_t>> reported_;
};

}  // namespace

UnreportedLayerPopups::UnreportedLayerPopups() { ++gUnreportedDepth; }
UnreportedLayerPopups::~UnreportedLayerPopups() { --gUnreportedDepth; }

engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer) {
    for (const auto& [told, key] : std::exchange(gLeftOpen, {})) {
        if (auto alive = told.lock()) alive->didPop(ObservedRoute{key.first, key.second, RouteKind::popupMenu});
    }
    auto popups = std::make_shared<LayerPopups>(std::move(observer));
    auto listening = std::make_shared<engine::Subscription>(engine::ui::addPopupListener(popups));
    return engine::Subscription([popups, listening] {
        listening->cancel();
        popups->stop();
    });
}

}  // namespace vondi
