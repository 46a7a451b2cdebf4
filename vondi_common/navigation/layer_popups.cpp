#include "vondi_common/navigation/layer_popups.h"

#include "engine/ui/overlay_layer.h"

namespace vondi {

namespace {

class LayerPopups final : public engine::ui::PopupListener {
public:
    explicit LayerPopups(std::shared_ptr<PopupRouteObserver> observer) : observer_(std::move(observer)) {}

    void popupOpened(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        observer_->didPush(routeOf(owner, id, kind));
    }
    void popupClosed(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) override {
        observer_->didPop(routeOf(owner, id, kind));
    }

private:
    static ObservedRoute routeOf(const void* owner, std::uint64_t id, engine::ui::PopupKind kind) {
        return ObservedRoute{owner, id, kind == engine::ui::PopupKind::dialog ? RouteKind::dialog : RouteKind::popupMenu};
    }
    std::shared_ptr<PopupRouteObserver> observer_;
};

}  // namespace

engine::Subscription reportLayerPopups(std::shared_ptr<PopupRouteObserver> observer) {
    return engine::ui::addPopupListener(std::make_shared<LayerPopups>(std::move(observer)));
}

}  // namespace vondi
