#include "engine/ui/view.h"

#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/router/page_scope.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/widget_signals.h"

#include <glibmm/main.h>
#include <gtkmm/object.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace engine::ui {

namespace {

std::size_t liveViews = 0;

// Every live view's scopes, to find those inside a widget that is going.
std::vector<const ViewScopes*>& liveViewScopes() {
    static std::vector<const ViewScopes*> all;
    return all;
}

bool inWindow(Gtk::Widget& widget) { return gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget.gobj())); }

}  // namespace

std::size_t liveViewCount() { return liveViews; }

struct ViewScopes::State {
    struct Poll {
        Duration period;
        std::function<void()> callback;
        PeriodicTimer timer;
    };
    std::map<std::uint64_t, std::function<void(bool)>> activeListeners;
    std::map<std::uint64_t, Poll> polls;
    std::map<std::uint64_t, Subscription> frameCallbacks;
    std::uint64_t nextId = 1;
    std::vector<sigc::connection> connections;
    Subscription destroyed;
    Subscription pageLeft;
    Gtk::Widget* widget = nullptr;
    bool departureCheck = false;
    // Ended while code of its tasks ran: that code is on the stack until the loop's next turn.
    bool endedRunning = false;

    void startPoll(Poll& poll) {
        auto callback = poll.callback;
        poll.timer = PeriodicTimer(poll.period, [callback](int) { callback(); });
    }
    // Out of every window: looked at again on the idle turn, after any move
    // within this turn has found the view its new parent.
    void hierarchyChanged(const std::weak_ptr<State>& weak) {
        if (!widget || departureCheck || inWindow(*widget)) return;
        departureCheck = true;
        Glib::signal_idle().connect_once([weak] {
            auto self = weak.lock();
            if (!self || !self->widget) return;
            self->departureCheck = false;
            if (!inWindow(*self->widget)) self->departed();
        });
    }
    void departed() {
        GtkWidget* root = gtk_widget_get_toplevel(widget->gobj());
        // Taken out of its parent and held by nobody (gtkmm leaves a removed
        // managed widget floating with the one reference it had): it goes,
        // with every view in it, each ending its scopes before its members go.
        // A holder's reference (a member, a unique_ptr, an identity keeping
        // content between panes) means it may come back: it stays as it is.
        if (gtk_widget_get_parent(root) || !g_object_is_floating(root) || G_OBJECT(root)->ref_count != 1) return;
        if (auto* owner = dynamic_cast<Gtk::Object*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(root)))) {
            delete owner;
        } else {
            g_object_ref_sink(root);
            gtk_widget_destroy(root);
            g_object_unref(root);
        }
    }

    void setActive(bool active) {
        for (auto& [id, poll] : polls) {
            if (active) {
                startPoll(poll);
            } else {
                poll.timer.cancel();
            }
        }
        auto listeners = activeListeners;
        for (auto& [id, listener] : listeners) {
            try {
                listener(active);
            } catch (...) {
                reportUncaughtError(std::current_exception(), captureStackText());
            }
        }
    }
};

namespace {
// The scopes of each live view's widget. Not the widget's own data: scopes
// that an owner keeps there go while GTK clears it.
std::unordered_map<const void*, ViewScopes*>& scopesByWidget() {
    static auto* all = new std::unordered_map<const void*, ViewScopes*>();
    return *all;
}
ViewScopes* scopesOf(const void* widget) {
    const auto& all = scopesByWidget();
    const auto at = all.find(widget);
    return at == all.end() ? nullptr : at->second;
}
}  // namespace

ViewScopes::ViewScopes(Gtk::Widget& widget, Ref ref)
    : widget_(widget), containerRef_(ref), tasks_(std::make_unique<TaskScope>()), state_(std::make_shared<State>()) {
    ++liveViews;
    liveViewScopes().push_back(this);
    // A view made without a container still gets tasks, timers and frame callbacks.
    if (ref.mounted()) listeners_ = std::make_unique<ListenerScope>(ref);
    registeredAs_ = widget.gobj();
    scopesByWidget().emplace(registeredAs_, this);  // a second set of scopes on a view's widget leaves the view's
    connectToWidget();
}

void ViewScopes::connectToWidget() {
    Gtk::Widget& widget = widget_;
    state_->widget = &widget;
    std::weak_ptr<State> weak = state_;
    state_->connections.push_back(widget.signal_map().connect([weak] {
        if (auto s = weak.lock()) s->setActive(true);
    }));
    state_->connections.push_back(widget.signal_unmap().connect([weak] {
        if (auto s = weak.lock()) s->setActive(false);
    }));
    state_->connections.push_back(widget.signal_hierarchy_changed().connect([weak](Gtk::Widget*) {
        if (auto s = weak.lock()) s->hierarchyChanged(weak);
    }));
    // GTK destroys a managed view before its C++ members go: end everything there.
    // Destroyed from code one of its tasks (or a task of a view inside it) is
    // running, it is kept (GObject and, for a managed view, the C++ object)
    // until that code is back at the loop.
    state_->destroyed = onWidgetDestroy(widget, [this] {
        if (runningWithin()) {
            GtkWidget* held = GTK_WIDGET(g_object_ref(widget_.gobj()));
            postTask([held] { g_object_unref(held); });
            // gtkmm does not destroy a member view with it: its scopes end here.
            endPageScopes(widget_);
        }
        end();
    });
    // Its page left the router's stack: the page is destroyed later, the scopes end now.
    state_->pageLeft = onPageLeft(widget, [this] { end(); });
}

ViewScopes::~ViewScopes() {
    end();
    if (const auto at = scopesByWidget().find(registeredAs_); at != scopesByWidget().end() && at->second == this) {
        scopesByWidget().erase(at);
    }
    --liveViews;
    std::erase(liveViewScopes(), this);
}

void ViewScopes::restart() {
    end();
    ended_ = false;
    // The ended tasks' scope stays while one still acts on the user's answer: the view is busy until then.
    std::erase_if(retiredTasks_, [](const auto& scope) { return !scope->finishing(); });
    if (tasks_->finishing()) retiredTasks_.push_back(std::move(tasks_));
    tasks_ = std::make_unique<TaskScope>();
    if (!listeners_ && containerRef_.mounted()) listeners_ = std::make_unique<ListenerScope>(containerRef_);
    connectToWidget();
    if (auto remount = remount_) remount();
}

bool ViewScopes::finishing() const {
    if (tasks_->finishing()) return true;
    return std::any_of(retiredTasks_.begin(), retiredTasks_.end(), [](const auto& scope) { return scope->finishing(); });
}

void remountEndedViews(Gtk::Widget& root) {
    std::vector<ViewScopes*> found;
    const auto collect = [&found](GtkWidget* widget, const auto& self) -> void {
        if (ViewScopes* scopes = scopesOf(widget)) found.push_back(scopes);
        if (!GTK_IS_CONTAINER(widget)) return;
        std::vector<GtkWidget*> children;
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); },
            &children);
        for (GtkWidget* child : children) self(child, self);
    };
    collect(root.gobj(), collect);
    for (ViewScopes* scopes : found) {
        // A view an outer one's mount took out meanwhile is gone, or new and not ended.
        const auto& live = liveViewScopes();
        if (std::find(live.begin(), live.end(), scopes) == live.end() || !scopes->ended()) continue;
        scopes->restart();
    }
}

bool ViewScopes::runningWithin() const {
    // Its object may be gone already (a view freed as its GObject is finalised): then only its own tasks count.
    GtkWidget* mine = widget_.gobj();
    for (const ViewScopes* scopes : liveViewScopes()) {
        // Code of its tasks is on the stack, or was when its end cut them off this turn, or is
        // still to act on the user's answer.
        if (!scopes->tasks_->running() && !scopes->state_->endedRunning && !scopes->finishing()) continue;
        if (scopes == this) return true;
        GtkWidget* own = scopes->widget_.gobj();
        if (own && mine && gtk_widget_is_ancestor(own, mine)) return true;
    }
    return false;
}

namespace detail {
void reportFirstListenerCall(std::exception_ptr error) {
    reportUncaughtError(std::move(error), ::engine::detail::stackTextForCurrentException(), ErrorOrigin::toolkit);
}

void refuseCalledCapturingLambda(::engine::detail::FutureStateBase& task) {
    task.markErrorObserved();
    ::engine::detail::cancelTaskChain(task, true);
    throw std::logic_error(
        "spawn was given a lambda with captures, already called: its captures are gone at its first co_await. Pass "
        "the lambda uncalled, spawn([this, note]() -> Future<void> {...}), or take what it needs as arguments, "
        "spawn([](Self* self, Note note) -> Future<void> {...}(this, note))");
}

void destroyWhenBackAtTheLoop(Gtk::Widget& widget, std::function<void()> destroy) {
    GtkWidget* held = GTK_WIDGET(g_object_ref(widget.gobj()));
    // The views inside it end now too, so their running code stops at its next await.
    endPageScopes(widget);
    // Out of its parent now, as the delete would have taken it.
    if (GtkWidget* parent = gtk_widget_get_parent(held)) {
        if (GTK_IS_CONTAINER(parent)) {
            gtk_container_remove(GTK_CONTAINER(parent), held);
        } else {
            gtk_widget_unparent(held);
        }
    }
    struct Pending {
        GtkWidget* held;
        std::function<void()> destroy;
        // A view in it still acting on the user's answer: its step comes first.
        static void at(std::shared_ptr<Pending> pending) {
            postTask([pending] {
                ViewScopes* scopes = scopesOf(pending->held);
                if (scopes && scopes->runningWithin()) return at(pending);
                pending->destroy();
                g_object_unref(pending->held);
            });
        }
    };
    Pending::at(std::make_shared<Pending>(Pending{held, std::move(destroy)}));
}
}  // namespace detail

Ref ViewScopes::ref() const {
    if (!listeners_) throw ProviderDisposedError("this view was made without a container Ref");
    return listeners_->ref();
}

void ViewScopes::end() {
    if (ended_) return;
    ended_ = true;
    // Its tasks go from the scope now, but the running one's code has yet to return.
    if (tasks_->running()) {
        state_->endedRunning = true;
        std::weak_ptr<State> weak = state_;
        postTask([weak] {
            if (auto s = weak.lock()) s->endedRunning = false;
        });
    }
    for (auto& connection : state_->connections) connection.disconnect();
    state_->connections.clear();
    state_->destroyed.cancel();
    state_->pageLeft.cancel();
    state_->polls.clear();
    state_->activeListeners.clear();
    state_->frameCallbacks.clear();
    state_->widget = nullptr;
    if (listeners_) listeners_->closeAll();
    tasks_->close();
}

bool ViewScopes::active() const { return !ended_ && widget_.get_mapped(); }

Subscription ViewScopes::onActiveChanged(std::function<void(bool)> callback) {
    if (ended_) return {};
    auto id = state_->nextId++;
    state_->activeListeners.emplace(id, std::move(callback));
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        if (auto s = weak.lock()) s->activeListeners.erase(id);
    });
}

Subscription ViewScopes::every(Duration period, std::function<void()> callback) {
    if (ended_) return {};
    auto id = state_->nextId++;
    auto& poll = state_->polls[id];
    poll.period = period;
    poll.callback = std::move(callback);
    if (active()) state_->startPoll(poll);
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        if (auto s = weak.lock()) s->polls.erase(id);
    });
}

Subscription ViewScopes::afterFrame(std::function<void()> callback) {
    if (ended_) return {};
    auto id = state_->nextId++;
    std::weak_ptr<State> weak = state_;
    state_->frameCallbacks.emplace(id, afterNextPaint(widget_.gobj(), [weak, id, callback = std::move(callback)] {
        auto run = callback;
        if (auto s = weak.lock()) s->frameCallbacks.erase(id);
        if (run) run();
    }));
    return Subscription([weak, id] {
        if (auto s = weak.lock()) s->frameCallbacks.erase(id);
    });
}

namespace {

// One wait for a painted frame: first the next frame's tick, then that frame's after-paint.
struct PaintWait {
    GtkWidget* widget = nullptr;
    guint tick = 0;
    GdkFrameClock* clock = nullptr;
    gulong painted = 0;
    std::function<void()> callback;

    void cancel() {
        callback = nullptr;
        if (widget) {
            if (tick) gtk_widget_remove_tick_callback(widget, tick);
            g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
            widget = nullptr;
        }
        tick = 0;
        disconnect();
    }
    void disconnect() {
        if (painted) g_signal_handler_disconnect(clock, std::exchange(painted, 0));
        if (clock) g_object_unref(std::exchange(clock, nullptr));
    }
};

void releaseWait(gpointer data) { delete static_cast<std::shared_ptr<PaintWait>*>(data); }
void releaseWaitClosure(gpointer data, GClosure*) { releaseWait(data); }

}  // namespace

Subscription afterNextPaint(GtkWidget* widget, std::function<void()> callback) {
    auto wait = std::make_shared<PaintWait>();
    // Not kept alive by the wait: a widget that goes takes its tick with it.
    wait->widget = widget;
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&wait->widget));
    wait->callback = std::move(callback);
    wait->tick = gtk_widget_add_tick_callback(
        widget,
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
            const auto& w = *static_cast<std::shared_ptr<PaintWait>*>(data);
            w->tick = 0;
            w->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
            w->painted = g_signal_connect_data(
                clock, "after-paint",
                G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                    auto w = *static_cast<std::shared_ptr<PaintWait>*>(data);
                    auto callback = std::exchange(w->callback, nullptr);
                    w->cancel();
                    try {
                        if (callback) callback();
                    } catch (...) {
                        reportUncaughtError(std::current_exception(), captureStackText());
                    }
                }),
                new std::shared_ptr<PaintWait>(w), releaseWaitClosure, GConnectFlags(0));
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<PaintWait>(wait), releaseWait);
    return Subscription([wait] { wait->cancel(); });
}

}  // namespace engine::ui
