#include "vondi_common/navigation/layer_popups.h"

#include "engine/ui/overlay_layer.h"

#include <map>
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
    // A popup still open when the reporting ends (its window closed after the
    // router that reported it was gone) would otherwise stay open in the
    // observer for good, and the next router's pages would count it.
    ~LayerPopups() override {
        for (const auto& [key, kind] : reported_) observer_->didPop(routeOf(key.first, key.second, kind));
    }

    void popupOpened(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        if (gUnreportedDepth > 0) {
            gUnreported.insert({owner, id});
            return;
        }
        reported_.emplace(std::pair{owner, id}, kind);
        observer_->didPush(routeOf(owner, id, kind));
    }
    void popupClosed(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        if (gUnreported.erase({owner, id}) > 0) return;
        reported_.erase({owner, id});
        observer_->didPop(routeOf(owner, id, kind));
    }

private:
    static ObservedRoute routeOf(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) {
        return ObservedRoute{owner, id, kind == engine::ui::PopupKind::dialog ? RouteKind::dialog : RouteKind::popupMenu};
    }
    std::shared_ptr<PopupRouteObserver> observer_;
    std::map<std::pair<const void*, std::uint64_t>, engine::ui::PopupKind> reported_;
};

}  // namespace

UnreportedLayerPopups::UnreportedLayerPopups() { ++gUnreportedDepth; }
UnreportedLayerPopups::~UnreportedLayerPopups() { --gUnreportedDepth; }

engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer) {
    return engine::ui::addPopupListener(std::make_shared<LayerPopups>(std::move(observer)));
}

}  // namespace vondi
