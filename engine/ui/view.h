#pragma once

// The base of screens and components: a view listens to providers and starts
// work through scopes that end with it, so a screen writes listen(...) and
// spawn(...) and nothing else to be safe.
//
//   class TodosTab : public engine::ui::View<Gtk::Box> {
//   public:
//       TodosTab(engine::Ref ref, std::string id) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), id_(id) {}
//   private:
//       void onMount() override {
//           listen(todosProvider(id_), [this](const AsyncValue<Todos>& t) { show(t); }, {.fireImmediately = true});
//           save_.signal_clicked().connect([this] { spawn(save()); });
//       }
//   };

#include "engine/async/clock.h"
#include "engine/async/subscription.h"
#include "engine/async/task_scope.h"
#include "engine/state/container.h"

#include <cstddef>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine::ui {

// The scopes of one view, tied to its widget. They end when the page holding
// it leaves the router's stack (in that turn), when the widget is destroyed
// (its "destroy" signal, or a delete of the view: both come before any C++
// member of the view goes) and when it leaves its window for good: a view
// still out of every window at the idle turn after it left has gone. A
// managed subtree taken out that way, which nobody holds a reference to, is
// destroyed then with everything in it, so removing or replacing a view is all
// a screen does; a subtree that an owner holds (a C++ member, a unique_ptr, a
// reference) stays until that owner lets go. A move to another parent within
// the turn is no end.
class ViewScopes {
public:
    ViewScopes(Gtk::Widget& widget, Ref ref);
    ViewScopes(const ViewScopes&) = delete;
    ViewScopes& operator=(const ViewScopes&) = delete;
    ~ViewScopes();

    // The view's own Ref: what it watches or listens to through it ends with the view.
    Ref ref() const;
    TaskScope& tasks() { return *tasks_; }
    // Whether code of this view's tasks, or of a view inside it, is running now
    // (or is still to act on the user's answer, TaskScope::finishing()).
    bool runningWithin() const;
    // Ends listeners, tasks, timers and frame callbacks now.
    void end();
    bool ended() const { return ended_; }
    // Ended scopes start again, empty, as a new view's would (the view is then mounted again).
    void restart();
    // Called by restart() once the scopes are new: the view mounts again.
    void onRestart(std::function<void()> remount) { remount_ = std::move(remount); }

    // Shown: the widget is mapped (a background tab, a hidden page is not).
    bool active() const;
    // Calls back when the view becomes active or inactive.
    Subscription onActiveChanged(std::function<void(bool active)> callback);
    // A periodic callback that runs only while the view is active; it restarts its period when shown again.
    Subscription every(Duration period, std::function<void()> callback);
    // Runs once after the next frame of this widget is drawn.
    Subscription afterFrame(std::function<void()> callback);

private:
    struct State;
    void connectToWidget();
    Gtk::Widget& widget_;
    Ref containerRef_;
    std::unique_ptr<ListenerScope> listeners_;
    std::unique_ptr<TaskScope> tasks_;
    // Scopes of earlier mounts whose tasks still act on the user's answer.
    std::vector<std::unique_ptr<TaskScope>> retiredTasks_;
    bool finishing() const;
    std::shared_ptr<State> state_;
    std::function<void()> remount_;
    // The widget's GObject, as the registry of views by widget knows it.
    const void* registeredAs_ = nullptr;
    bool ended_ = false;
};

// Every view in root whose scopes ended starts afresh, outermost first: new
// scopes, and onMount again. A list calls it on a row it gives another item
// (a recycler's rebind, a kept row taken over), after ending the row's page
// scopes (engine/router/page_scope.h) as the row left its old item.
void remountEndedViews(Gtk::Widget& root);

// Views alive in this process (a test ends with none once its windows are gone).
std::size_t liveViewCount();

namespace detail {
// Reports the failure of a listener's immediate first call, so the caller's onMount goes on.
void reportFirstListenerCall(std::exception_ptr error);
// Ends a called lambda coroutine with captures before it resumes, and throws std::logic_error.
[[noreturn]] void refuseCalledCapturingLambda(::engine::detail::FutureStateBase& task);
// Takes widget out of its parent now and runs destroy once the running code
// is back at the loop; the widget's GObject stays until then too.
void destroyWhenBackAtTheLoop(Gtk::Widget& widget, std::function<void()> destroy);
}

// A view's member coroutines run in its task scope (MemberTaskOwner): they end
// with the view even when started with unawaited() rather than spawn().
template <typename Base>
class View : public Base, public MemberTaskOwner {
public:
    template <typename... A>
    explicit View(Ref ref, A&&... baseArgs)
        : Base(std::forward<A>(baseArgs)...), containerRef_(ref), scopes_(*this, std::move(ref)) {
        this->signal_realize().connect([this] { mountOnce(); });
        scopes_.onRestart([this] {
            if (!std::exchange(mounted_, false)) return;  // never mounted: it mounts when realized
            mountOnce();
        });
    }
    ~View() override { scopes_.end(); }

    // A delete of a view ends its scopes before the subclass's destructor
    // runs, so no listener or task sees a member half gone. Deleted from code
    // that one of its own tasks, or a task of a view inside it, is running (a
    // parent's listener that the task set off), the view leaves its parent at
    // once and goes when that code is back at the loop: the task goes on to its
    // next co_await, and never past it.
    static void operator delete(View* view, std::destroying_delete_t) {
        const bool running = view->scopes_.runningWithin();
        view->scopes_.end();
        void* whole = dynamic_cast<void*>(view);
        if (running) {
            detail::destroyWhenBackAtTheLoop(*view, [view, whole] {
                view->~View();
                ::operator delete(whole);
            });
            return;
        }
        view->~View();
        ::operator delete(whole);
    }
    // Frees the memory of a view whose constructor threw.
    static void operator delete(void* memory) { ::operator delete(memory); }

    // Mounts now if it has not yet (else it mounts when first realized).
    void mount() { mountOnce(); }
    ViewScopes& scopes() { return scopes_; }

protected:
    // Called on first realize (or mount()): listen and start work here. A view
    // inside a list row runs it again when the list gives the row another item
    // (VirtualList's recycler, a kept row taken over): its scopes ended as the
    // row left its old item, and the view mounts afresh for the new one, as a
    // new row would. Signal handlers of the view's own child widgets are
    // connected in the constructor, so a second mount does not connect them twice.
    virtual void onMount() {}

    // The Ref the view was made with (the container's, or its parent view's).
    const Ref& containerRef() const { return containerRef_; }
    Ref ref() const { return scopes_.ref(); }

    // A listener whose immediate first call throws is reported and stays
    // registered for later changes; the rest of onMount still runs.
    template <typename L, typename F>
    ListenerHandle listen(const L& listenable, F&& onChange, ListenOptions options = {}) {
        using V = typename L::Value;
        auto callback = ::engine::detail::adaptListener<V>(std::forward<F>(onChange));
        auto first = std::make_shared<bool>(options.fireImmediately);
        return scopes_.ref().listen(
            listenable,
            [callback = std::move(callback), first](const V* previous, const V& next) {
                if (!std::exchange(*first, false)) return callback(previous, next);
                try {
                    callback(previous, next);
                } catch (...) {
                    detail::reportFirstListenerCall(std::current_exception());
                }
            },
            std::move(options));
    }
    // From the view's work after a wait: a user-scoped provider read by work
    // that began for a user who has signed out since throws SignedOutError
    // (engine/state/container.h), so a late reply never reaches the next user.
    template <typename L>
    decltype(auto) read(const L& listenable) const {
        return scopes_.ref().read(listenable);
    }
    // Starts work that belongs to this view: aborted, and never resumed, once
    // the view is gone, with the requests its coroutines started (taskSignal()).
    //
    // The work is a member coroutine, spawn(save()), or a coroutine taking what
    // it needs as arguments: spawn([](Self* self, Note note) -> Future<void> {...}(this, note)).
    // A lambda with captures reads them from the lambda object, which is gone
    // after the statement, so at its first co_await. Hand such a lambda over
    // uncalled, with its arguments if it takes any, and the view keeps it until
    // the work ends: spawn([this, note]() -> Future<void> {...}). Handed over
    // already called, spawn([this, note]() -> Future<void> {...}()), with or
    // without parameters, it is ended before it resumes and refused
    // (std::logic_error). (C++ cannot refuse it when compiled: the called
    // lambda's result is a Future like any other.)
    template <typename T>
    void spawn(const Future<T>& task) {
        if (task.valid() && task.state()->madeByCapturingLambda) detail::refuseCalledCapturingLambda(*task.state());
        scopes_.tasks().spawn(task);
    }
    template <typename F, typename... A>
        requires std::invocable<F&, A...>
    void spawn(F&& coroutine, A&&... arguments) {
        auto held = std::make_shared<std::decay_t<F>>(std::forward<F>(coroutine));
        auto task = std::invoke(*held, std::forward<A>(arguments)...);
        if (!task.valid()) return;
        task.state()->madeByCapturingLambda = false;  // its captures live in held, until the work ends
        task.onComplete([held] {});
        scopes_.tasks().spawn(task);
    }
    // Aborts once the view is gone. Requests and delays started in the view's
    // coroutines take that end without it (taskSignal()); give it to those
    // started from plain code (a signal handler, a callback) that must end with the view.
    AbortSignal signal() const { return const_cast<ViewScopes&>(scopes_).tasks().signal(); }
    bool active() const { return scopes_.active(); }
    Subscription every(Duration period, std::function<void()> callback) {
        return scopes_.every(period, std::move(callback));
    }
    Subscription afterFrame(std::function<void()> callback) { return scopes_.afterFrame(std::move(callback)); }

private:
    void adoptMemberTask(std::shared_ptr<::engine::detail::FutureStateBase> task) final {
        scopes_.tasks().own(std::move(task));
    }

    void mountOnce() {
        if (mounted_ || scopes_.ended()) return;
        mounted_ = true;
        // The view's own: not the work of whatever task realized it.
        ::engine::detail::OutsideTasks outside;
        onMount();
    }

    Ref containerRef_;
    ViewScopes scopes_;
    bool mounted_ = false;
};

}  // namespace engine::ui
