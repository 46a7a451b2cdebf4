#pragma once

#include "engine/async/listenable.h"
#include "engine/router/route.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace vondi {

// Dialogs, popup menus and modal sheets float over the current page; pages do not.
enum class RouteKind { page, dialog, popupMenu, modalSheet };

// One route as a navigator reports it. `owner` is whoever numbers the route
// (a router's navigator, a dialog layer) and `id` its number there, so the
// same route reported twice is recognised.
struct ObservedRoute {
    const void* owner = nullptr;
    std::uint64_t id = 0;
    RouteKind kind = RouteKind::page;

    bool isPopup() const { return kind != RouteKind::page; }
};

// A truth value that tells its listeners when it changes, and only then.
class ListenableFlag : public engine::Listenable {
public:
    bool value() const { return value_; }
    [[nodiscard]] engine::Subscription addListener(std::function<void()> listener) override {
        return notifier_.addListener(std::move(listener));
    }

private:
    friend class PopupRouteObserver;
    void set(bool value);

    bool value_ = false;
    engine::ChangeNotifier notifier_;
};

// Keeps `hasOpenPopup` true while at least one popup route is open. Navigators
// report their routes through the ObservedRoute calls; as an observer of an
// engine::Router it takes the router's pages, whose kind the classifier tells
// (the router itself has no popup routes, so without one every page is a page).
// UI thread only.
class PopupRouteObserver : public engine::NavigatorObserver {
public:
    using Classifier = std::function<RouteKind(const engine::RouteState&)>;

    explicit PopupRouteObserver(Classifier classify = {}) : classify_(std::move(classify)) {}

    ListenableFlag& hasOpenPopup() { return hasOpenPopup_; }
    const ListenableFlag& hasOpenPopup() const { return hasOpenPopup_; }

    void didPush(const ObservedRoute& route) { track(route); }
    void didPop(const ObservedRoute& route) { untrack(route); }
    void didRemove(const ObservedRoute& route) { untrack(route); }
    void didReplace(const std::optional<ObservedRoute>& newRoute, const std::optional<ObservedRoute>& oldRoute);

    void setClassifier(Classifier classify) { classify_ = std::move(classify); }

    void didPush(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                 const engine::RouteState* previous) override;
    void didPop(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                const engine::RouteState* previous) override;
    void didReplace(const engine::NavigatorKey& navigator, const engine::RouteState& page,
                    const engine::RouteState& old) override;

private:
    void track(const ObservedRoute& route);
    void untrack(const std::optional<ObservedRoute>& route);
    void sync();
    ObservedRoute routeOf(const engine::NavigatorKey& navigator, const engine::RouteState& page) const;

    Classifier classify_;
    std::set<std::pair<const void*, std::uint64_t>> openPopups_;
    ListenableFlag hasOpenPopup_;
};

// The one process-wide observer, created at first use.
const std::shared_ptr<PopupRouteObserver>& popupRouteObserver();

}  // namespace vondi
