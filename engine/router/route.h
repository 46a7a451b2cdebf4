#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine {

class Router;
class Ref;
namespace detail {
class NavigatorWidget;
}

// What a page builder, a redirect or an observer learns about one matched route.
struct RouteState {
    std::string uri{};              // the full location as navigated: path, query and fragment
    std::string matchedLocation{};  // the part of the path this route matched, parameters filled in
    std::string fullPath{};         // the pattern of this route, e.g. "/claims/:eventId"
    std::string name{};             // the route's name
    std::map<std::string, std::string> pathParameters{};   // decoded
    std::map<std::string, std::string> queryParameters{};  // decoded, first value of each name
    std::map<std::string, std::vector<std::string>> queryParametersAll{};
    std::any extra{};            // whatever the navigating code passed along
    std::string pageKey{};       // the key of the page built for this route
    std::uint64_t pageId = 0;    // the page instance; stays while the page is kept
    std::exception_ptr error{};  // why the error page shows; null elsewhere

    // The extra when it holds a T, else null: routes fall back when it is missing or of another type.
    template <typename T>
    const T* extraAs() const {
        return std::any_cast<T>(&extra);
    }
    // The path parameter, or empty text when absent.
    std::string param(const std::string& name) const {
        auto it = pathParameters.find(name);
        return it == pathParameters.end() ? std::string{} : it->second;
    }
    // The first value of the query parameter, or none.
    std::optional<std::string> query(const std::string& name) const {
        auto it = queryParameters.find(name);
        if (it == queryParameters.end()) return std::nullopt;
        return it->second;
    }
};

// Names one navigator (the root, a shell, a branch). While a RouterView shows
// that navigator, widget() is its container, e.g. to parent dialogs.
class NavigatorKey {
public:
    explicit NavigatorKey(std::string label = {}) : label_(std::move(label)) {}
    NavigatorKey(const NavigatorKey&) = delete;
    NavigatorKey& operator=(const NavigatorKey&) = delete;

    const std::string& label() const { return label_; }
    Gtk::Widget* widget() const { return widget_; }

private:
    friend class detail::NavigatorWidget;
    std::string label_;
    Gtk::Widget* widget_ = nullptr;
};

// Told about page changes on every navigator of a router, after they happen.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const NavigatorKey& /*navigator*/, const RouteState& /*page*/,
                         const RouteState* /*previous*/) {}
    virtual void didPop(const NavigatorKey& /*navigator*/, const RouteState& /*page*/, const RouteState* /*previous*/) {
    }
    virtual void didReplace(const NavigatorKey& /*navigator*/, const RouteState& /*page*/, const RouteState& /*old*/) {}
};

class RouteNotFound : public std::runtime_error {
public:
    explicit RouteNotFound(const std::string& location) : std::runtime_error("no route for location " + location) {}
};

class RedirectLimitExceeded : public std::runtime_error {
public:
    explicit RedirectLimitExceeded(const std::string& chain) : std::runtime_error("too many redirects: " + chain) {}
};

// What a page builder gets: the route's state and the Ref of the container
// the RouterView was given, so screens never reach for the global container.
// A builder may take just the RouteState.
struct PageContext {
    const RouteState& state;
    const Ref& ref;
    operator const RouteState&() const { return state; }
};

// Builds a page's widget; return it with Gtk::manage, children shown.
using PageBuilder = std::function<Gtk::Widget*(const PageContext&)>;
// Tells a kept page (same key) its new state instead of building it again.
using PageUpdater = std::function<void(Gtk::Widget&, const RouteState&)>;
// The location to go to instead, or none to stay.
using Redirect = std::function<std::optional<std::string>(const RouteState&)>;

// What a shell frame is built from.
struct ShellContext {
    Router& router;
    const RouteState& state;
    int currentIndex;        // the branch shown when built; 0 for a plain shell
    Gtk::Widget& navigator;  // holds the branch navigators; the frame must place it
};
// Builds the frame around a shell's navigator(s); return it with Gtk::manage.
using ShellBuilder = std::function<Gtk::Widget*(const ShellContext&)>;

struct Route;
struct ShellRoute;
struct StatefulShellRoute;

// One entry of a route list: a route, a shell, or a shell with branches.
class RouteNode {
public:
    RouteNode(Route route);
    RouteNode(ShellRoute route);
    RouteNode(StatefulShellRoute route);

    const Route* route() const { return route_.get(); }
    const ShellRoute* shell() const { return shell_.get(); }
    const StatefulShellRoute* statefulShell() const { return stateful_.get(); }

private:
    std::shared_ptr<const Route> route_;
    std::shared_ptr<const ShellRoute> shell_;
    std::shared_ptr<const StatefulShellRoute> stateful_;
};

// A path pattern ("/records/:recordId"; relative under another route) and its page.
//
// Page identity: a page's key is pageKey(state) when given, else its matched
// location. When a navigation keeps a page at the same place with the same key,
// the widget is kept: `update` gets the new state, and without `update` the
// page is kept only while its location stays the same (else it is rebuilt).
// Give two routes the same key and an `update` to let them share one page.
struct Route {
    std::string path{};
    std::string name{};
    PageBuilder builder{};  // none: the route only redirects or groups children
    PageUpdater update{};
    std::function<std::string(const RouteState&)> pageKey{};
    Redirect redirect{};
    // The navigator the page goes on, e.g. the root's to cover a shell; default: the enclosing one.
    std::shared_ptr<NavigatorKey> parentNavigator{};
    std::vector<RouteNode> routes{};
};

// A frame around its own navigator holding the pages of its routes.
struct ShellRoute {
    ShellBuilder builder{};                        // none: the navigator alone
    std::shared_ptr<NavigatorKey> navigatorKey{};  // created when absent
    std::vector<RouteNode> routes{};
};

struct ShellBranch {
    std::vector<RouteNode> routes{};
    std::shared_ptr<NavigatorKey> navigatorKey{};  // created when absent
    std::string initialLocation{};                 // empty: the path of the first route
};

// A frame with branches, each with its own navigator whose stack survives
// while another branch is shown.
struct StatefulShellRoute {
    ShellBuilder builder{};
    std::vector<ShellBranch> branches{};
};

}  // namespace engine
