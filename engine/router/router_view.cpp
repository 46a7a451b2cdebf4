/*
 * Mirrors a router's page stacks as nested Gtk::Stack widgets. Each router notification makes the
 * view hand a copy of the root navigator to its root widget, which builds widgets for new page
 * ids, updates those whose entry changed and removes the rest; shells pass their own navigators on
 * to further widgets, so one walk covers the tree. Removed pages wait in the view's queue until an
 * idle turn or the view's destructor frees them. The free functions near the end go the other way,
 * climbing from a widget to its page id and router.
 */
#include "engine/router/router_view.h"

#include "engine/async/future.h"
#include "engine/async/uncaught.h"
#include "engine/router/page_scope.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <map>
#include <set>

namespace engine {

namespace {

std::function<Gtk::Widget*(const std::string&)>& pageErrorBuilder() {
    static std::function<Gtk::Widget*(const std::string&)> builder;
    return builder;
}


Gtk::Widget* messagePage(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_line_wrap(true);
    return label;
}

}  // namespace

namespace detail {

// One navigator: a stack of page widgets keyed by page id.
class NavigatorWidget : public Gtk::Stack {
public:
    NavigatorWidget(RouterView& view, std::shared_ptr<NavigatorKey> key) : view_(view), key_(std::move(key)) {
        set_name("navigator-" + key_->label());
        set_hhomogeneous(false);
        set_vhomogeneous(false);
        set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
        key_->widget_ = this;
    }
    ~NavigatorWidget() override {
        // Another widget may have registered under the same key by now, since removed pages are
        // destroyed late; its registration must stay.
        if (key_->widget_ == this) key_->widget_ = nullptr;
    }

    // Brings the children in line with nav, matching by page id. With children 1 and 2 and pages 1
    // and 3, page 1 keeps its widget, 3 is built and shown, then 2 is removed.
    void sync(const Navigator& nav) {
        std::set<std::uint64_t> live;
        for (const auto& entry : nav.pages) {
            live.insert(entry->id);
            auto [it, fresh] = children_.try_emplace(entry->id);
            Child& child = it->second;
            if (fresh) {
                child.entry = entry;
                child.widget = build(*entry, child);
                add(*child.widget, "page-" + std::to_string(entry->id));
                // Gtk::Stack switches only to a child that is itself visible, so this must come
                // before set_visible_child.
                child.widget->show();
            } else if (child.entry != entry) {
                // Same id but another pointer means changed state; an equal pointer skips the page
                // and, for a shell, its whole subtree.
                child.entry = entry;
                if (child.shell) {
                    syncShell(*child.shell, *entry);
                } else if (entry->route && entry->route->update) {
                    try {
                        entry->route->update(*child.widget, entry->state);
                    } catch (...) {
                        // A throwing update costs this page its new state, not the sync: the
                        // widget stays and the remaining pages are still handled.
                        reportUncaughtError(std::current_exception(), captureStackText(), ErrorOrigin::toolkit);
                    }
                }
            }
        }
        if (!nav.pages.empty()) set_visible_child(*children_.at(nav.pages.back()->id).widget);
        for (auto it = children_.begin(); it != children_.end();) {
            if (live.contains(it->first)) {
                ++it;
                continue;
            }
            // Read before erase destroys the record that holds the pointer; the widget itself is
            // untouched by the erase.
            Gtk::Widget* widget = it->second.widget;
            it = children_.erase(it);
            remove(*widget);
            // Off the stack now: its listeners, tasks, dialogs and toast actions end in this turn.
            endPageScopes(*widget);
            // The page's own handler may be what navigated away: it still runs on this widget.
            view_.destroyLater(widget);
        }
    }

    // The id of the page whose widget is child, or 0.
    std::uint64_t pageIdOf(const Gtk::Widget& child) const {
        for (const auto& [id, page] : children_) {
            // A shell's frame yields 0 like an unknown widget, so routedPageOf keeps climbing
            // instead of taking the shell for a page.
            if (page.widget == &child) return page.shell ? 0 : id;
        }
        return 0;
    }

private:
    // Non-owning pointers into the widget tree. Slot b of navigators belongs to
    // entry.navigators[b].
    struct Shell {
        Gtk::Stack* branches = nullptr;            // null for a plain shell
        std::vector<NavigatorWidget*> navigators;  // null until the branch first has pages
    };
    struct Child {
        std::shared_ptr<const PageEntry> entry;
        Gtk::Widget* widget = nullptr;
        std::unique_ptr<Shell> shell;
    };

    // Falls back in steps: the route's or error builder, then the installed page error builder,
    // then a plain label. Returning null counts as a failure just as throwing does, except that
    // nothing is reported. An error entry with no builder gets its message label at once.
    Gtk::Widget* build(const PageEntry& entry, Child& child) {
        if (entry.isShell()) return buildShell(entry, child);
        const PageBuilder& builder = entry.route ? entry.route->builder : view_.router()->config().errorBuilder;
        Gtk::Widget* widget = nullptr;
        std::string failure;
        try {
            if (builder) {
                widget = builder(PageContext{entry.state, view_.ref()});
            } else if (entry.isError()) {
                return messagePage("router-error", describeException(entry.state.error));
            }
            if (!widget) failure = "the page builder returned no widget";
        } catch (...) {
            failure = describeException(std::current_exception());
            reportUncaughtError(std::current_exception(), captureStackText(), ErrorOrigin::toolkit);
        }
        if (!widget && !failure.empty() && pageErrorBuilder()) widget = pageErrorBuilder()(failure);
        if (!widget) widget = messagePage("router-page-failed", "This page could not be shown: " + failure);
        return widget;
    }

    // Fills the navigators first, then lets the shell's builder wrap the container in a frame. The
    // frame becomes the page's widget, while later syncs reach the navigators through child.shell,
    // wherever the frame put them.
    Gtk::Widget* buildShell(const PageEntry& entry, Child& child) {
        child.shell = std::make_unique<Shell>();
        Gtk::Widget* container;
        if (entry.statefulShell) {
            auto* branches = Gtk::manage(new Gtk::Stack());
            branches->set_name("branches");
            branches->set_hhomogeneous(false);
            branches->set_vhomogeneous(false);
            branches->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
            child.shell->branches = branches;
            child.shell->navigators.resize(entry.navigators.size());
            container = branches;
        } else {
            auto* nav = Gtk::manage(new NavigatorWidget(view_, entry.navigators.front().key));
            child.shell->navigators.push_back(nav);
            container = nav;
        }
        container->show();
        syncShell(*child.shell, entry);
        const ShellBuilder& builder = entry.statefulShell ? entry.statefulShell->builder : entry.shell->builder;
        if (!builder) return container;
        Gtk::Widget* frame = nullptr;
        try {
            frame = builder(ShellContext{*view_.router(), entry.state, entry.currentIndex, *container});
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText(), ErrorOrigin::toolkit);
        }
        if (frame) return frame;
        // Without a frame the navigators still show.
        return container->get_parent() ? messagePage("router-page-failed", "This page could not be shown") : container;
    }

    // Indexes slots sized when the shell was built, so a shell entry must keep its number of
    // navigators for as long as it keeps its id.
    void syncShell(Shell& shell, const PageEntry& entry) {
        if (!shell.branches) {
            shell.navigators.front()->sync(entry.navigators.front());
            return;
        }
        for (std::size_t b = 0; b < entry.navigators.size(); ++b) {
            const auto& nav = entry.navigators[b];
            auto*& widget = shell.navigators[b];
            if (!widget) {
                // Branches are created on first use: of three branches with only the first
                // visited, slots 1 and 2 stay null.
                if (nav.pages.empty()) continue;
                widget = Gtk::manage(new NavigatorWidget(view_, nav.key));
                shell.branches->add(*widget, "branch-" + std::to_string(b));
                widget->show();
            }
            widget->sync(nav);
        }
        if (auto* current = shell.navigators[entry.currentIndex]) shell.branches->set_visible_child(*current);
    }

    RouterView& view_;
    std::shared_ptr<NavigatorKey> key_;
    std::map<std::uint64_t, Child> children_;
};

}  // namespace detail

RouterView::RouterView(std::shared_ptr<Router> router, Ref ref)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), router_(std::move(router)), ref_(std::move(ref)) {
    if (!router_) throw std::invalid_argument("RouterView needs a router");
    set_name("router-view");
    root_ = Gtk::manage(new detail::NavigatorWidget(*this, router_->root().key));
    root_->set_hexpand(true);
    root_->set_vexpand(true);
    pack_start(*root_, true, true);
    root_->show();
    // Subscribed before the first sync, so a page that navigates while being built there is
    // noticed and shown by a further round.
    subscription_ = router_->addListener([this] { sync(); });
    sync();
}

RouterView::~RouterView() {
    // Both callbacks capture this, so they are cut off first. Queued pages have left the widget
    // tree and would not be freed with it, hence the explicit destroyPending.
    subscription_.cancel();
    destroyIdle_.disconnect();
    destroyPending();
}

void RouterView::destroyLater(Gtk::Widget* widget) {
    // Held until then: nothing else frees a page taken off the stack first.
    g_object_ref(widget->gobj());
    pendingDestroy_.push_back(widget);
    // One idle callback serves every page queued before it runs; returning false disconnects it,
    // so a later page connects a new one.
    if (!destroyIdle_.connected()) {
        destroyIdle_ = Glib::signal_idle().connect([this] {
            destroyPending();
            return false;
        });
    }
}

void RouterView::destroyPending() {
    // Removal alone leaves a managed widget alive; a page's destructor may queue more.
    while (!pendingDestroy_.empty()) {
        // The batch is moved out because a destructor that queues more pages would otherwise grow
        // the vector being iterated.
        auto pages = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (Gtk::Widget* page : pages) {
            // Fetched while the wrapper still exists; the reference taken in destroyLater keeps
            // the GObject alive through the delete and is dropped last.
            GObject* held = G_OBJECT(page->gobj());
            delete page;
            g_object_unref(held);
        }
    }
}

// Not reentrant: a nested call only sets again_, and the outer loop finishes its current copy
// before starting over from the router's new root.
void RouterView::sync() {
    // A page built during a sync may navigate; that change is shown right after.
    if (syncing_) {
        again_ = true;
        return;
    }
    syncing_ = true;
    // Pages are built for themselves, not as part of the task that navigated.
    detail::OutsideTasks outside;
    try {
        do {
            again_ = false;
            Navigator root = router_->root();  // a builder that navigates replaces the router's copy
            root_->sync(root);
        } while (again_);
    } catch (...) {
        // Left set, this flag would turn each later sync into an early return.
        syncing_ = false;
        throw;
    }
    syncing_ = false;
}

std::shared_ptr<Router> routerOf(const Gtk::Widget& widget) {
    for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
        if (auto* view = dynamic_cast<const RouterView*>(w)) return view->router();
    }
    return nullptr;
}

namespace {
// The innermost routed page holding insidePage, with its navigator.
std::pair<const detail::NavigatorWidget*, std::uint64_t> routedPageOf(const Gtk::Widget& insidePage) {
    const Gtk::Widget* child = &insidePage;
    // child trails one step behind parent, because pageIdOf compares against a navigator's direct
    // children, not deeper descendants.
    for (const Gtk::Widget* parent = child->get_parent(); parent; child = parent, parent = parent->get_parent()) {
        auto* navigator = dynamic_cast<const detail::NavigatorWidget*>(parent);
        if (!navigator) continue;
        auto id = navigator->pageIdOf(*child);
        if (!id) continue;  // a shell's frame: the page is further in
        return {navigator, id};
    }
    return {nullptr, 0};
}
}  // namespace

// Fails once the page is off the stack: its widget then has no navigator above it, or, for a page
// inside a removed shell, a navigator with no RouterView above, which makes routerOf return null.
bool popSelf(const Gtk::Widget& insidePage, std::any result) {
    auto [navigator, id] = routedPageOf(insidePage);
    if (!navigator) return false;
    auto router = routerOf(*navigator);
    return router && router->popPage(id, std::move(result));
}

std::uint64_t pageIdOf(const Gtk::Widget& insidePage) { return routedPageOf(insidePage).second; }

// Shared by all views and read when a page fails to build, so pages already built are unaffected.
// An empty function brings back the plain label.
void setPageErrorBuilder(std::function<Gtk::Widget*(const std::string& message)> builder) {
    pageErrorBuilder() = std::move(builder);
}

}  // namespace engine
