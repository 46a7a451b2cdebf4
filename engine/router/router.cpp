#include "engine/router/router.h"

#include "engine/router/location.h"

#include <algorithm>
#include <set>

namespace engine {

namespace detail {

struct Step {
    const Route* route = nullptr;
    const ShellRoute* shell = nullptr;
    const StatefulShellRoute* stateful = nullptr;
    int branch = 0;
    RouteState state{};

    const std::shared_ptr<NavigatorKey>& childNavigator() const {
        return stateful ? stateful->branches[branch].navigatorKey : shell->navigatorKey;
    }
};

struct Resolution {
    std::string location{};  // after redirects
    std::any extra{};
    std::vector<Step> chain{};  // shells and routes from the top level down; ends on a route
    std::exception_ptr error{};
};

}  // namespace detail

namespace {

using detail::Resolution;
using detail::Step;

// "/a/b/" -> {"a", "b"}; "/" -> {}.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> segments;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return segments;
    std::size_t start = 0;
    for (;;) {
        auto slash = path.find('/', start);
        segments.emplace_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

std::string joinPath(const std::string& base, const std::string& path) {
    if (path.starts_with('/')) return path;
    if (base.empty() || base == "/") return "/" + path;
    return base + "/" + path;
}

bool matchNodes(const std::vector<RouteNode>& nodes, const std::vector<std::string>& segments, std::size_t pos,
                const std::string& parentPattern, const std::string& parentMatched,
                const std::map<std::string, std::string>& params, std::vector<Step>& out);

bool matchRoute(const Route& route, const std::vector<std::string>& segments, std::size_t pos,
                const std::string& parentPattern, const std::string& parentMatched,
                std::map<std::string, std::string> params, std::vector<Step>& out) {
    auto pattern = splitPath(route.path);
    if (pos + pattern.size() > segments.size()) return false;
    std::string matched = parentMatched == "/" ? "" : parentMatched;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto& want = pattern[i];
        const auto& got = segments[pos + i];
        if (want.starts_with(':')) {
            if (got.empty()) return false;
            params[want.substr(1)] = decodeComponent(got);
        } else if (want != got) {
            return false;
        }
        matched += "/" + got;
    }
    if (matched.empty()) matched = "/";
    Step step{.route = &route};
    step.state.matchedLocation = matched;
    step.state.fullPath = joinPath(parentPattern, route.path);
    step.state.name = route.name;
    step.state.pathParameters = params;
    out.push_back(std::move(step));
    std::size_t next = pos + pattern.size();
    if (next == segments.size()) return true;
    const auto& state = out.back().state;
    if (matchNodes(route.routes, segments, next, state.fullPath, state.matchedLocation, params, out)) return true;
    out.pop_back();
    return false;
}

bool matchNodes(const std::vector<RouteNode>& nodes, const std::vector<std::string>& segments, std::size_t pos,
                const std::string& parentPattern, const std::string& parentMatched,
                const std::map<std::string, std::string>& params, std::vector<Step>& out) {
    auto matchShell = [&](Step step, const std::vector<RouteNode>& routes) {
        step.state.matchedLocation = parentMatched;
        step.state.fullPath = parentPattern;
        step.state.pathParameters = params;
        out.push_back(std::move(step));
        if (matchNodes(routes, segments, pos, parentPattern, parentMatched, params, out)) return true;
        out.pop_back();
        return false;
    };
    for (const auto& node : nodes) {
        if (auto* route = node.route()) {
            if (matchRoute(*route, segments, pos, parentPattern, parentMatched, params, out)) return true;
        } else if (auto* shell = node.shell()) {
            if (matchShell(Step{.shell = shell}, shell->routes)) return true;
        } else if (auto* stateful = node.statefulShell()) {
            for (std::size_t b = 0; b < stateful->branches.size(); ++b) {
                if (matchShell(Step{.stateful = stateful, .branch = static_cast<int>(b)},
                               stateful->branches[b].routes)) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::string shellKey(const void* shell) { return "shell@" + std::to_string(reinterpret_cast<std::uintptr_t>(shell)); }

std::shared_ptr<PageEntry> routeEntry(const Step& step, const std::string& location, bool pushed, const PageEntry* prev,
                                      std::uint64_t& nextId) {
    auto e = std::make_shared<PageEntry>();
    e->route = step.route;
    e->state = step.state;
    e->location = location;
    e->state.pageKey = e->state.matchedLocation;
    std::uint64_t id = 0;
    if (step.route->pageKey) {
        e->state.pageKey = step.route->pageKey(e->state);
    } else if (pushed) {
        // Pushing the same location twice stacks two pages.
        id = nextId++;
        e->state.pageKey += "#" + std::to_string(id);
    }
    e->key = e->state.pageKey;
    bool keep = prev && !prev->isShell() && prev->key == e->key &&
                (step.route->update || (prev->route == step.route && prev->location == location));
    e->id = keep ? prev->id : id ? id : nextId++;
    e->state.pageId = e->id;
    return e;
}

std::shared_ptr<PageEntry> errorEntry(const Resolution& r, const PageEntry* prev, std::uint64_t& nextId) {
    auto e = std::make_shared<PageEntry>();
    e->state.uri = r.location;
    e->state.matchedLocation = r.location;
    try {
        auto loc = Location::parse(r.location);
        e->state.matchedLocation = loc.path;
        e->state.queryParameters = loc.queryParameters();
        e->state.queryParametersAll = loc.queryParametersAll();
    } catch (const std::invalid_argument&) {
    }
    e->state.extra = r.extra;
    e->state.error = r.error;
    e->key = e->state.pageKey = "error";
    e->location = r.location;
    bool keep = prev && prev->isError() && prev->location == e->location;
    e->id = keep ? prev->id : nextId++;
    e->state.pageId = e->id;
    return e;
}

// Where the pages of one navigation go, before they become entries.
struct Draft {
    struct Item {
        const Step* step;
        std::unique_ptr<Draft> child;  // a shell's navigator
        bool last;
    };
    std::shared_ptr<NavigatorKey> key;
    std::vector<Item> items;
};

Navigator materialize(const Draft& draft, const Navigator* old, const Resolution& r, std::uint64_t& nextId) {
    Navigator nav{draft.key, {}};
    // Pages are kept only while everything below them was kept.
    bool aligned = old != nullptr;
    for (std::size_t i = 0; i < draft.items.size(); ++i) {
        const auto& item = draft.items[i];
        const Step& step = *item.step;
        const PageEntry* prev = aligned && i < old->pages.size() ? old->pages[i].get() : nullptr;
        std::shared_ptr<PageEntry> e;
        if (step.route) {
            e = routeEntry(step, item.last ? r.location : step.state.matchedLocation, false, prev, nextId);
        } else {
            e = std::make_shared<PageEntry>();
            e->shell = step.shell;
            e->statefulShell = step.stateful;
            e->state = step.state;
            e->key = e->state.pageKey = shellKey(step.shell ? static_cast<const void*>(step.shell) : step.stateful);
            e->location = r.location;
            bool keep = prev && prev->key == e->key;
            e->id = keep ? prev->id : nextId++;
            e->state.pageId = e->id;
            if (keep) {
                e->navigators = prev->navigators;
            } else if (step.stateful) {
                for (const auto& branch : step.stateful->branches) e->navigators.push_back({branch.navigatorKey, {}});
            } else {
                e->navigators.push_back({step.shell->navigatorKey, {}});
            }
            e->currentIndex = step.branch;
            // A branch whose pages all went to an outer navigator keeps the stack it had.
            auto& branchNav = e->navigators[step.branch];
            if (!item.child->items.empty()) branchNav = materialize(*item.child, &branchNav, r, nextId);
        }
        aligned = prev && prev->id == e->id;
        nav.pages.push_back(std::move(e));
    }
    return nav;
}

// Copies the path down to the navigator with the key and lets edit change it.
bool rewrite(const Navigator& nav, const NavigatorKey* key, const std::function<void(Navigator&)>& edit,
             Navigator& out) {
    if (nav.key.get() == key) {
        out = nav;
        edit(out);
        return true;
    }
    for (std::size_t i = nav.pages.size(); i-- > 0;) {
        const auto& entry = nav.pages[i];
        for (std::size_t b = 0; b < entry->navigators.size(); ++b) {
            Navigator sub;
            if (rewrite(entry->navigators[b], key, edit, sub)) {
                auto copy = std::make_shared<PageEntry>(*entry);
                copy->navigators[b] = std::move(sub);
                out = nav;
                out.pages[i] = std::move(copy);
                return true;
            }
        }
    }
    return false;
}

// Drops every page above the shell entry and above its ancestors, showing branch index.
bool focus(const Navigator& nav, std::uint64_t shellId, int index, Navigator& out) {
    for (std::size_t i = nav.pages.size(); i-- > 0;) {
        const auto& entry = nav.pages[i];
        std::shared_ptr<PageEntry> copy;
        if (entry->id == shellId) {
            copy = std::make_shared<PageEntry>(*entry);
            copy->currentIndex = index;
        } else {
            for (std::size_t b = 0; b < entry->navigators.size() && !copy; ++b) {
                Navigator sub;
                if (focus(entry->navigators[b], shellId, index, sub)) {
                    copy = std::make_shared<PageEntry>(*entry);
                    copy->navigators[b] = std::move(sub);
                    copy->currentIndex = static_cast<int>(b);
                }
            }
        }
        if (copy) {
            out = nav;
            out.pages.resize(i + 1);
            out.pages[i] = std::move(copy);
            return true;
        }
    }
    return false;
}

void collectIds(const Navigator& nav, std::set<std::uint64_t>& ids) {
    for (const auto& entry : nav.pages) {
        ids.insert(entry->id);
        for (const auto& sub : entry->navigators) collectIds(sub, ids);
    }
}

void collectNavigators(const Navigator& nav, std::vector<const Navigator*>& out) {
    out.push_back(&nav);
    for (const auto& entry : nav.pages) {
        for (const auto& sub : entry->navigators) collectNavigators(sub, out);
    }
}

// The navigator each page of the chain goes on; the last is the leaf's.
std::vector<std::shared_ptr<NavigatorKey>> openNavigators(const Resolution& r,
                                                          const std::shared_ptr<NavigatorKey>& root) {
    std::vector<std::shared_ptr<NavigatorKey>> open{root};
    for (const auto& step : r.chain) {
        if (!step.route) {
            open.push_back(step.childNavigator());
        } else if (step.route->parentNavigator) {
            while (open.back() != step.route->parentNavigator) open.pop_back();
        }
    }
    return open;
}

// Checks the table once, so navigation never meets a malformed route.
class Validator {
public:
    Validator(std::map<const ShellBranch*, std::string>& branchLocations) : branchLocations_(branchLocations) {}

    void nodes(const std::vector<RouteNode>& nodes, const std::string& base, bool relative,
               const std::vector<const NavigatorKey*>& open) {
        for (const auto& node : nodes) {
            if (auto* route = node.route()) {
                this->route(*route, base, relative, open);
            } else if (auto* shell = node.shell()) {
                this->nodes(shell->routes, base, relative, withKey(open, shell->navigatorKey.get()));
            } else if (auto* stateful = node.statefulShell()) {
                if (stateful->branches.empty())
                    throw std::invalid_argument("a shell with branches needs at least one branch");
                for (const auto& branch : stateful->branches) {
                    this->nodes(branch.routes, base, relative, withKey(open, branch.navigatorKey.get()));
                    branchLocations_[&branch] = branchLocation(branch, base);
                }
            }
        }
    }

private:
    void route(const Route& route, const std::string& base, bool relative, std::vector<const NavigatorKey*> open) {
        const auto& path = route.path;
        if (relative ? (path.empty() || path.starts_with('/')) : !path.starts_with('/')) {
            throw std::invalid_argument("route path \"" + path + "\" must be " +
                                        (relative ? "relative under another route" : "absolute at the top"));
        }
        for (const auto& segment : splitPath(path)) {
            if (segment.empty() || segment == ":")
                throw std::invalid_argument("route path \"" + path + "\" has an empty segment");
        }
        if (!route.builder && !route.redirect && route.routes.empty()) {
            throw std::invalid_argument("route \"" + path + "\" has no page, no redirect and no child routes");
        }
        if (auto* parent = route.parentNavigator.get()) {
            auto it = std::find(open.begin(), open.end(), parent);
            if (it == open.end()) {
                throw std::invalid_argument("parent navigator of route \"" + path + "\" does not enclose it");
            }
            open.erase(it + 1, open.end());
        }
        nodes(route.routes, joinPath(base, path), true, open);
    }

    std::vector<const NavigatorKey*> withKey(std::vector<const NavigatorKey*> open, const NavigatorKey* key) {
        if (!seen_.insert(key).second)
            throw std::invalid_argument("navigator key \"" + key->label() + "\" is used twice");
        open.push_back(key);
        return open;
    }

    static const Route* firstRoute(const std::vector<RouteNode>& nodes) {
        for (const auto& node : nodes) {
            if (auto* route = node.route()) return route;
            if (auto* shell = node.shell()) {
                if (auto* found = firstRoute(shell->routes)) return found;
            }
            if (auto* stateful = node.statefulShell()) {
                if (auto* found = firstRoute(stateful->branches.front().routes)) return found;
            }
        }
        return nullptr;
    }

    static std::string branchLocation(const ShellBranch& branch, const std::string& base) {
        if (!branch.initialLocation.empty()) return branch.initialLocation;
        const Route* first = firstRoute(branch.routes);
        if (!first) throw std::invalid_argument("a shell branch needs at least one route");
        auto location = joinPath(base, first->path);
        if (location.find(':') != std::string::npos) {
            throw std::invalid_argument("branch starting at \"" + location + "\" needs an initial location");
        }
        return location;
    }

    std::map<const ShellBranch*, std::string>& branchLocations_;
    std::set<const NavigatorKey*> seen_;
};

}  // namespace

Router::Router(RouterConfig config) : config_(std::move(config)) {
    if (!config_.navigatorKey) config_.navigatorKey = std::make_shared<NavigatorKey>("root");
    if (config_.redirectLimit < 0) throw std::invalid_argument("redirect limit must not be negative");
    Validator(branchLocations_).nodes(config_.routes, "", false, {config_.navigatorKey.get()});
    root_.key = config_.navigatorKey;
    if (config_.refreshListenable) {
        refreshSubscription_ = config_.refreshListenable->addListener([this] { refresh(); });
    }
    go(config_.initialLocation);
}

Router::~Router() {
    refreshSubscription_.cancel();
    for (auto& [id, completers] : waiting_) {
        for (auto& c : completers) c.complete(std::any{});
    }
}

const std::string& Router::location() const { return location_; }
const RouteState& Router::state() const { return state_; }

Resolution Router::resolve(std::string location, std::any extra) {
    // A redirect may make the refresh listenable fire; that refresh runs afterwards.
    navigating_ = true;
    Resolution r;
    r.extra = std::move(extra);
    std::vector<std::string> history{location};
    try {
        for (;;) {
            r.location = location;
            r.chain.clear();
            auto loc = Location::parse(location);
            matchNodes(config_.routes, splitPath(loc.path), 0, "", "", {}, r.chain);
            auto query = loc.queryParameters();
            auto queryAll = loc.queryParametersAll();
            for (auto& step : r.chain) {
                step.state.uri = location;
                step.state.queryParameters = query;
                step.state.queryParametersAll = queryAll;
                step.state.extra = r.extra;
            }
            std::optional<std::string> next;
            if (config_.redirect) {
                RouteState top;
                if (!r.chain.empty()) {
                    top = r.chain.back().state;
                } else {
                    top.uri = location;
                    top.matchedLocation = loc.path;
                    top.queryParameters = query;
                    top.queryParametersAll = queryAll;
                    top.extra = r.extra;
                }
                next = config_.redirect(top);
            }
            if (next == location) next.reset();
            for (const auto& step : r.chain) {
                if (next) break;
                if (step.route && step.route->redirect) {
                    next = step.route->redirect(step.state);
                    if (next == location) next.reset();
                }
            }
            if (!next) break;
            if (history.size() > static_cast<std::size_t>(config_.redirectLimit)) {
                std::string chain;
                for (const auto& l : history) chain += l + " -> ";
                throw RedirectLimitExceeded(chain + *next);
            }
            history.push_back(*next);
            location = *next;
        }
        if (r.chain.empty() || !r.chain.back().route->builder) throw RouteNotFound(location);
    } catch (...) {
        r.error = std::current_exception();
        r.chain.clear();
    }
    navigating_ = false;
    return r;
}

void Router::refreshIfPending() {
    if (std::exchange(refreshPending_, false)) refresh();
}

void Router::go(const std::string& location, std::any extra) {
    goResolved(resolve(location, std::move(extra)));
    refreshIfPending();
}

void Router::goResolved(const Resolution& r) {
    if (r.error) {
        const PageEntry* prev = root_.pages.size() == 1 ? root_.pages.front().get() : nullptr;
        commit(Navigator{root_.key, {errorEntry(r, prev, nextId_)}});
        return;
    }
    Draft root{root_.key, {}};
    std::vector<Draft*> open{&root};
    for (const auto& step : r.chain) {
        if (step.route) {
            if (const auto& parent = step.route->parentNavigator) {
                while (open.back()->key != parent) open.pop_back();
            }
            open.back()->items.push_back({&step, nullptr, &step == &r.chain.back()});
        } else {
            auto child = std::make_unique<Draft>();
            child->key = step.childNavigator();
            Draft* next = child.get();
            open.back()->items.push_back({&step, std::move(child), false});
            open.push_back(next);
        }
    }
    commit(materialize(root, &root_, r, nextId_));
}

std::vector<const Navigator*> Router::visibleNavigators() const {
    std::vector<const Navigator*> out{&root_};
    for (;;) {
        const auto& pages = out.back()->pages;
        if (pages.empty() || !pages.back()->isShell()) return out;
        const auto& top = *pages.back();
        out.push_back(&top.navigators[top.currentIndex]);
    }
}

void Router::place(const Resolution& r, bool replacing, const Completer<std::any>* done) {
    const NavigatorKey* target = root_.key.get();
    if (!r.error) {
        auto own = openNavigators(r, root_.key).back();
        auto visible = visibleNavigators();
        bool shown = std::any_of(visible.begin(), visible.end(), [&](auto* nav) { return nav->key == own; });
        target = shown ? own.get() : visible.back()->key.get();
    }
    std::uint64_t shownTop = 0;
    for (const Navigator* nav : visibleNavigators()) {
        if (!nav->pages.empty() && !nav->pages.back()->isShell()) shownTop = nav->pages.back()->id;
    }
    Navigator newRoot;
    rewrite(
        root_, target,
        [&](Navigator& nav) {
            const PageEntry* top = nav.pages.empty() ? nullptr : nav.pages.back().get();
            auto entry =
                r.error ? errorEntry(r, nullptr, nextId_) : routeEntry(r.chain.back(), r.location, true, top, nextId_);
            // A page in the place of the top one stands where that one did.
            entry->openedOver = top && (replacing || top->id == entry->id) ? top->openedOver : shownTop;
            auto id = entry->id;
            if (done) waiting_[id].push_back(*done);
            if (top && (replacing || top->id == id)) {
                if (top->id != id) {
                    auto waiting = waiting_.extract(top->id);
                    if (!waiting.empty()) {
                        auto& into = waiting_[id];
                        into.insert(into.end(), waiting.mapped().begin(), waiting.mapped().end());
                    }
                }
                nav.pages.back() = std::move(entry);
            } else {
                nav.pages.push_back(std::move(entry));
            }
        },
        newRoot);
    commit(std::move(newRoot));
}

Future<std::any> Router::push(const std::string& location, std::any extra) {
    Completer<std::any> done;
    place(resolve(location, std::move(extra)), false, &done);
    refreshIfPending();
    return done.future();
}

void Router::replace(const std::string& location, std::any extra) {
    place(resolve(location, std::move(extra)), true, nullptr);
    refreshIfPending();
}

bool Router::canPop() const {
    auto visible = visibleNavigators();
    return std::any_of(visible.begin(), visible.end(), [](auto* nav) { return nav->pages.size() > 1; });
}

bool Router::pop(std::any result) {
    auto visible = visibleNavigators();
    auto it = std::find_if(visible.rbegin(), visible.rend(), [](auto* nav) { return nav->pages.size() > 1; });
    if (it == visible.rend()) return false;
    return popTop(**it, std::move(result));
}

bool Router::popPage(std::uint64_t pageId, std::any result) {
    std::vector<const Navigator*> navigators;
    collectNavigators(root_, navigators);
    for (const Navigator* nav : navigators) {
        for (std::size_t i = 1; i < nav->pages.size(); ++i) {
            if (nav->pages[i]->id == pageId) return popFrom(*nav, i, std::move(result));
        }
    }
    return false;
}

namespace {

// The stack without the pages in leaving: each navigator ends before its first one. Entries
// that keep all they hold stay the same objects.
Navigator without(const Navigator& nav, const std::set<std::uint64_t>& leaving) {
    Navigator out{nav.key, {}};
    for (const auto& entry : nav.pages) {
        if (leaving.contains(entry->id)) break;
        std::shared_ptr<PageEntry> copy;
        for (std::size_t b = 0; b < entry->navigators.size(); ++b) {
            Navigator sub = without(entry->navigators[b], leaving);
            if (sub.pages == entry->navigators[b].pages) continue;
            if (!copy) copy = std::make_shared<PageEntry>(*entry);
            copy->navigators[b] = std::move(sub);
        }
        out.pages.push_back(copy ? std::move(copy) : entry);
    }
    return out;
}

}  // namespace

bool Router::popFrom(const Navigator& target, std::size_t index, std::any result) {
    const std::uint64_t poppedId = target.pages[index]->id;
    // The pages from index up, what they hold, and what was pushed over any of them elsewhere.
    std::set<std::uint64_t> leaving;
    const auto take = [&leaving](const Navigator& nav, std::size_t from) {
        for (std::size_t i = from; i < nav.pages.size(); ++i) {
            leaving.insert(nav.pages[i]->id);
            for (const auto& sub : nav.pages[i]->navigators) collectIds(sub, leaving);
        }
    };
    take(target, index);
    std::vector<const Navigator*> navigators;
    collectNavigators(root_, navigators);
    for (bool grew = true; grew;) {
        grew = false;
        for (const Navigator* nav : navigators) {
            for (std::size_t i = 0; i < nav->pages.size(); ++i) {
                const auto& entry = nav->pages[i];
                if (leaving.contains(entry->id) || !entry->openedOver || !leaving.contains(entry->openedOver)) continue;
                take(*nav, i);
                grew = true;
                break;
            }
        }
    }
    auto version = version_;
    for (auto id : leaving) {
        auto found = guards_->find(id);
        if (found == guards_->end()) continue;
        auto guards = found->second;  // a guard may remove itself
        for (auto& [guardId, allow] : guards) {
            if (!allow()) return false;
        }
    }
    if (version != version_) return false;  // a guard navigated instead
    commit(without(root_, leaving), poppedId, result);
    return true;
}

bool Router::popTop(const Navigator& target, std::any result) {
    return popFrom(target, target.pages.size() - 1, std::move(result));
}

const PageEntry* Router::shownStatefulShell() const {
    const PageEntry* found = nullptr;
    const Navigator* nav = &root_;
    for (;;) {
        auto it = std::find_if(nav->pages.rbegin(), nav->pages.rend(), [](const auto& e) { return e->isShell(); });
        if (it == nav->pages.rend()) return found;
        if ((*it)->statefulShell) found = it->get();
        nav = &(*it)->navigators[(*it)->currentIndex];
    }
}

std::optional<int> Router::branchIndex() const {
    auto* shell = shownStatefulShell();
    if (!shell) return std::nullopt;
    return shell->currentIndex;
}

void Router::goBranch(int index, bool initialLocation) {
    auto* shell = shownStatefulShell();
    if (!shell) throw std::logic_error("no shell with branches is shown");
    const auto& branches = shell->statefulShell->branches;
    if (index < 0 || static_cast<std::size_t>(index) >= branches.size()) {
        throw std::out_of_range("branch index " + std::to_string(index) + " out of range");
    }
    if (initialLocation || shell->navigators[index].pages.empty()) {
        go(branchLocations_.at(&branches[index]));
        return;
    }
    Navigator newRoot;
    focus(root_, shell->id, index, newRoot);
    commit(std::move(newRoot));
}

void Router::refresh() {
    if (navigating_) {
        refreshPending_ = true;
        return;
    }
    auto r = resolve(location_, state_.extra);
    if (r.error || r.location != location_) goResolved(r);
    refreshIfPending();
}

Subscription Router::addPopGuard(std::uint64_t pageId, std::function<bool()> allowPop) {
    auto guardId = nextGuardId_++;
    (*guards_)[pageId].emplace(guardId, std::move(allowPop));
    std::weak_ptr<Guards> weak = guards_;
    return Subscription([weak, pageId, guardId] {
        auto guards = weak.lock();
        if (!guards) return;
        auto it = guards->find(pageId);
        if (it == guards->end()) return;
        it->second.erase(guardId);
        if (it->second.empty()) guards->erase(it);
    });
}

void Router::commit(Navigator root, std::uint64_t poppedId, const std::any& result) {
    Navigator before = std::exchange(root_, std::move(root));
    ++version_;
    const PageEntry* top = nullptr;
    for (auto* nav : visibleNavigators()) {
        if (!nav->pages.empty()) top = nav->pages.back().get();
    }
    location_ = top ? top->location : std::string{};
    state_ = top ? top->state : RouteState{};

    std::set<std::uint64_t> live;
    collectIds(root_, live);
    std::vector<std::pair<Completer<std::any>, std::any>> finished;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (live.contains(it->first)) {
            ++it;
            continue;
        }
        for (auto& c : it->second) finished.emplace_back(c, it->first == poppedId ? result : std::any{});
        it = waiting_.erase(it);
    }
    std::erase_if(*guards_, [&](const auto& item) { return !live.contains(item.first); });

    notifyObservers(before);
    for (auto& [c, value] : finished) c.complete(value);
    notifyListeners();
}

void Router::notifyObservers(const Navigator& before) const {
    if (config_.observers.empty()) return;
    std::vector<const Navigator*> oldNavs, newNavs;
    collectNavigators(before, oldNavs);
    collectNavigators(root_, newNavs);
    auto find = [](const std::vector<const Navigator*>& navs, const NavigatorKey* key) -> const Navigator* {
        for (auto* nav : navs) {
            if (nav->key.get() == key) return nav;
        }
        return nullptr;
    };
    std::vector<std::shared_ptr<NavigatorKey>> keys;
    for (auto* nav : newNavs) keys.push_back(nav->key);
    for (auto* nav : oldNavs) {
        if (!find(newNavs, nav->key.get())) keys.push_back(nav->key);
    }
    static const std::vector<std::shared_ptr<const PageEntry>> none;
    for (const auto& key : keys) {
        auto* o = find(oldNavs, key.get());
        auto* n = find(newNavs, key.get());
        const auto& oldPages = o ? o->pages : none;
        const auto& newPages = n ? n->pages : none;
        std::size_t common = 0;
        while (common < oldPages.size() && common < newPages.size() && oldPages[common]->id == newPages[common]->id) {
            ++common;
        }
        auto below = [&](std::size_t i) -> const RouteState* {
            if (i == 0) return nullptr;
            return i - 1 < common ? &newPages[i - 1]->state : &oldPages[i - 1]->state;
        };
        for (const auto& observer : config_.observers) {
            if (oldPages.size() - common == 1 && newPages.size() - common == 1) {
                observer->didReplace(*key, newPages.back()->state, oldPages.back()->state);
                continue;
            }
            for (std::size_t i = oldPages.size(); i-- > common;) observer->didPop(*key, oldPages[i]->state, below(i));
            for (std::size_t i = common; i < newPages.size(); ++i) {
                observer->didPush(*key, newPages[i]->state, i > 0 ? &newPages[i - 1]->state : nullptr);
            }
        }
    }
}

}  // namespace engine
