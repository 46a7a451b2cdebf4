#pragma once

#include "engine/async/future.h"
#include "engine/async/listenable.h"
#include "engine/router/route.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct PageEntry;
namespace detail {
struct Resolution;
}

// One navigator's page stack, bottom first.
struct Navigator {
    std::shared_ptr<NavigatorKey> key;
    std::vector<std::shared_ptr<const PageEntry>> pages;
};

// A page on a navigator: a route's page, a shell with its navigators, or the
// error page. Entries are immutable: a change makes a new entry with the same
// id, so an unchanged subtree keeps its pointers.
struct PageEntry {
    std::uint64_t id = 0;
    std::string key;
    std::string location;  // the router's location while this page is on top
    RouteState state;
    const Route* route = nullptr;
    const ShellRoute* shell = nullptr;
    const StatefulShellRoute* statefulShell = nullptr;
    std::vector<Navigator> navigators;  // of a shell: one per branch, one for a plain shell
    int currentIndex = 0;               // the branch shown
    // The page the user saw when this one was pushed (0: none, or placed by go): a page that
    // leaves takes the pages pushed over it along, on whatever navigator they went.
    std::uint64_t openedOver = 0;

    bool isShell() const { return shell || statefulShell; }
    bool isError() const { return state.error != nullptr; }
};

struct RouterConfig {
    std::vector<RouteNode> routes{};
    std::string initialLocation = "/";
    Redirect redirect{};                              // runs before the routes' own redirects, on every navigation
    int redirectLimit = 5;                            // redirects in a row before the error page shows
    std::shared_ptr<Listenable> refreshListenable{};  // re-runs the redirects when it notifies
    PageBuilder errorBuilder{};  // for locations that match no route or fail; the state carries the error
    std::shared_ptr<NavigatorKey> navigatorKey{};  // the root navigator; created when absent
    std::vector<std::shared_ptr<NavigatorObserver>> observers{};
};

// The navigation model: which pages each navigator holds. Notifies its
// listeners after every change; location() is the visible page's location.
// All calls on the main loop.
class Router : public ChangeNotifier {
public:
    // Throws std::invalid_argument for a malformed route table, then goes to the initial location.
    explicit Router(RouterConfig config);
    ~Router() override;

    const RouterConfig& config() const { return config_; }
    const Navigator& root() const { return root_; }
    const std::string& location() const;
    // The state of the visible page.
    const RouteState& state() const;

    // Replaces the stacks with the pages the location matches (after redirects).
    void go(const std::string& location, std::any extra = {});
    // Puts the location's page on top of its navigator (the innermost shown one
    // when its own is hidden); completes with the result it is popped with,
    // empty when it goes away otherwise.
    Future<std::any> push(const std::string& location, std::any extra = {});
    // Like push, but takes the place of that navigator's top page, and the
    // replaced page's waiting push completes when this one goes.
    void replace(const std::string& location, std::any extra = {});
    bool canPop() const;
    // Pops the top page of the innermost shown navigator that has more than one.
    // False when nothing can pop or a pop guard refused.
    bool pop(std::any result = {});
    // Removes the page with this id, with every page above it on its navigator
    // and the pages pushed over any of them on other navigators (a photo page
    // it opened, a page covering the shell), as one pop: their pop guards are
    // asked, the page's push completes with result and theirs empty. False,
    // and nothing changes, when the page is the first of its navigator, has
    // left the stack already or a guard refused. What a page uses to close
    // itself, covered or not: a captured router's pop() would take whatever is
    // on top instead.
    bool popPage(std::uint64_t pageId, std::any result = {});

    // Shows branch index of the innermost shell with branches on the visible
    // path, with the stack it had; its initial location the first time or when asked.
    void goBranch(int index, bool initialLocation = false);
    // That shell's shown branch, or none.
    std::optional<int> branchIndex() const;

    // Re-runs the redirects for the current location and follows them.
    void refresh();

    // A guard returning false keeps the page from being popped (pop only; go
    // and replace ignore guards). Cancel it before popping on purpose.
    [[nodiscard]] Subscription addPopGuard(std::uint64_t pageId, std::function<bool()> allowPop);

private:
    detail::Resolution resolve(std::string location, std::any extra);
    void goResolved(const detail::Resolution& r);
    // Puts the resolved page on top of its navigator, in place of the top one when replacing.
    void place(const detail::Resolution& r, bool replacing, const Completer<std::any>* done);
    std::vector<const Navigator*> visibleNavigators() const;
    const PageEntry* shownStatefulShell() const;
    bool popTop(const Navigator& target, std::any result);
    // Pops the page at index of target with what stands above it and what was pushed over those.
    bool popFrom(const Navigator& target, std::size_t index, std::any result);
    void commit(Navigator root, std::uint64_t poppedId = 0, const std::any& result = {});
    void notifyObservers(const Navigator& before) const;
    void refreshIfPending();

    RouterConfig config_;
    Navigator root_;
    std::string location_;
    RouteState state_;
    std::uint64_t nextId_ = 1;
    std::uint64_t version_ = 0;  // counts commits
    std::map<std::uint64_t, std::vector<Completer<std::any>>> waiting_;
    // page id -> guard id -> guard; shared so a guard's subscription may outlive the router
    using Guards = std::map<std::uint64_t, std::map<std::uint64_t, std::function<bool()>>>;
    std::shared_ptr<Guards> guards_ = std::make_shared<Guards>();
    std::uint64_t nextGuardId_ = 1;
    std::map<const ShellBranch*, std::string> branchLocations_;
    Subscription refreshSubscription_;
    bool navigating_ = false;
    bool refreshPending_ = false;
};

}  // namespace engine
