#include "vondi_common/navigation/layer_popups.h"

#include "engine/ui/overlay_layer.h"

#include <set>
#include <utility>

namespace vondi {

namespace {

// UI thread only.
int gUnreportedDepth = 0;
std::set<std::pair<const void*, std::uint64_t>> gUnreported;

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
    // closing will not be heard, so they close now for the observer, which
    // outlives the router and would hold its flag raised for the next one.
    void stop() {
        for (const auto& [owner, id] : std::exchange(reported_, {})) {
            observer_->didPop(ObservedRoute{owner, id, RouteKind::popupMenu});
        }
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
    auto popups = std::make_shared<LayerPopups>(std::move(observer));
    auto listening = std::make_shared<engine::Subscription>(engine::ui::addPopupListener(popups));
    return engine::Subscription([popups, listening] {
        listening->cancel();
        popups->stop();
    });
}

}  // namespace vondi
