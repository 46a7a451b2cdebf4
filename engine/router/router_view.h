#pragma once

#include "engine/router/router.h"

#include <gtkmm.h>

#include <memory>

namespace engine {

namespace detail {
class NavigatorWidget;
}

// Shows a router: the root navigator's stack, a shell's frame around its
// branch navigators (a hidden branch keeps its widgets), and pages that cover
// a shell above it. Each navigator shows only its top page; the pages below
// stay alive until they leave the stack. A page is built once and then only
// told its new state (its route's `update`) while it keeps its place.
class RouterView : public Gtk::Box {
public:
    explicit RouterView(std::shared_ptr<Router> router);
    ~RouterView() override;

    const std::shared_ptr<Router>& router() const { return router_; }

private:
    void sync();

    std::shared_ptr<Router> router_;
    detail::NavigatorWidget* root_ = nullptr;
    bool syncing_ = false;
    bool again_ = false;
    Subscription subscription_;
};

// The router of the RouterView that holds the widget, or null when it is in none.
std::shared_ptr<Router> routerOf(const Gtk::Widget& widget);

}  // namespace engine
