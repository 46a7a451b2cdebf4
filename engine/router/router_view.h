#pragma once

#include "engine/router/router.h"
#include "engine/state/container.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace detail {
class NavigatorWidget;
}

// Shows a router: the root navigator's stack, a shell's frame around its
// branch navigators (a hidden branch keeps its widgets), and pages that cover
// a shell above it. Each navigator shows only its top page; the pages below
// stay alive until they leave the stack. A page is built once and then only
// told its new state (its route's `update`) while it keeps its place.
//
// A page that leaves the stack is taken off at once, its scopes end at once
// (engine/router/page_scope.h) and its widgets are destroyed on the next idle
// turn, so the handler that navigated away (a Back button calling popSelf())
// may go on touching its own widget.
class RouterView : public Gtk::Box {
public:
    // ref is handed to every page builder (the container's, or a view's scope).
    explicit RouterView(std::shared_ptr<Router> router, Ref ref = {});
    ~RouterView() override;

    const std::shared_ptr<Router>& router() const { return router_; }
    const Ref& ref() const { return ref_; }

    // Destroys widget on the next idle turn (or with this view, whichever comes first).
    void destroyLater(Gtk::Widget* widget);

private:
    void sync();
    void destroyPending();


    std::shared_ptr<Router> router_;
    Ref ref_;
    std::vector<Gtk::Widget*> pendingDestroy_;
    sigc::connection destroyIdle_;
    detail::NavigatorWidget* root_ = nullptr;
    bool syncing_ = false;
    bool again_ = false;
    Subscription subscription_;
};

// What a page whose builder throws shows in place of the plain message page,
// given the exception's text (engine::ui::setErrorViewBuilder installs it).
void setPageErrorBuilder(std::function<Gtk::Widget*(const std::string& message)> builder);

// The router of the RouterView that holds the widget, or null when it is in none.
// To close a page from inside it use popSelf: this router may show another page by then.
std::shared_ptr<Router> routerOf(const Gtk::Widget& widget);

// Pops the routed page that holds insidePage, with the pages above it and
// those pushed over it (Router::popPage), covered or on top: what a page whose
// record is gone calls while its own photo page is showing. False (and
// nothing else) once that page has left the stack, or for the first page of
// its navigator.
bool popSelf(const Gtk::Widget& insidePage, std::any result = {});

// The id of the routed page that holds insidePage (for its pop guards), or 0 when it is in none.
std::uint64_t pageIdOf(const Gtk::Widget& insidePage);

}  // namespace engine
