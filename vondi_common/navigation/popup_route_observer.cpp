#include "vondi_common/navigation/popup_route_observer.h"

namespace vondi {

void ListenableFlag::set(bool value) {
    if (value == value_) return;
    value_ = value;
    notifier_.notifyListeners();
}

void PopupRouteObserver::didReplace(const std::optional<ObservedRoute>& newRoute,
                                    const std::optional<ObservedRoute>& oldRoute) {
    untrack(oldRoute);
    if (newRoute) track(*newRoute);
}

void PopupRouteObserver::didPush(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                                 const engine::RouteState*) {
    track(routeOf(navigator, page));
}

void PopupRouteObserver::didPop(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                                const engine::RouteState*) {
    untrack(routeOf(navigator, page));
}

void PopupRouteObserver::didReplace(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                                    const engine::RouteState& old) {
    didReplace(routeOf(navigator, page), routeOf(navigator, old));
}

void PopupRouteObserver::track(const ObservedRoute& route) {
    if (!route.isPopup()) return;
    if (openPopups_.emplace(route.owner, route.id).second) sync();
}

void PopupRouteObserver::untrack(const std::optional<ObservedRoute>& route) {
    if (!route) return;
    if (openPopups_.erase({route->owner, route->id}) > 0) sync();
}

void PopupRouteObserver::sync() { hasOpenPopup_.set(!openPopups_.empty()); }

ObservedRoute PopupRouteObserver::routeOf(const engine::NavigatorKey& navigator,
                                          const engine::RouteState& page) const {
    // Page ids are unique within a router, and a navigator key belongs to one router.
    return {&navigator, page.pageId, classify_ ? classify_(page) : RouteKind::page};
}

const std::shared_ptr<PopupRouteObserver>& popupRouteObserver() {
    static const auto instance = std::make_shared<PopupRouteObserver>();
    return instance;
}

}  // namespace vondi
