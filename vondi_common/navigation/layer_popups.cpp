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
        observer_->didPush(routeOf(owner, id, kind));
    }
    void popupClosed(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        if (gUnreported.erase({owner, id}) > 0) return;
        observer_->didPop(routeOf(owner, id, kind));
    }

private:
    static ObservedRoute routeOf(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) {
        return ObservedRoute{owner, id, kind == engine::ui::PopupKind::dialog ? RouteKind::dialog : RouteKind::popupMenu};
    }
    std::shared_ptr<PopupRouteObserver> observer_;
};

}  // namespace

UnreportedLayerPopups::UnreportedLayerPopups() { ++gUnreportedDepth; }
UnreportedLayerPopups::~UnreportedLayerPopups() { --gUnreportedDepth; }

engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer) {
    return engine::ui::addPopupListener(std::make_shared<LayerPopups>(std::move(observer)));
}

}  // namespace vondi
