#include "engine/ui/view.h"

#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/router/page_scope.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/widget.h>

#include <map>
#include <vector>

namespace engine::ui {

struct ViewScopes::State {
    struct Poll {
        Duration period;
        std::function<void()> callback;
        PeriodicTimer timer;
    };
    std::map<std::uint64_t, std::function<void(bool)>> activeListeners;
    std::map<std::uint64_t, Poll> polls;
    std::map<std::uint64_t, guint> frameCallbacks;
    std::uint64_t nextId = 1;
    std::vector<sigc::connection> connections;
    Subscription destroyed;
    Subscription pageLeft;
    Gtk::Widget* widget = nullptr;

    void startPoll(Poll& poll) {
        auto callback = poll.callback;
        poll.timer = PeriodicTimer(poll.period, [callback](int) { callback(); });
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

ViewScopes::ViewScopes(Gtk::Widget& widget, Ref ref)
    : widget_(widget), tasks_(std::make_unique<TaskScope>()), state_(std::make_shared<State>()) {
    // A view made without a container still gets tasks, timers and frame callbacks.
    if (ref.mounted()) listeners_ = std::make_unique<ListenerScope>(ref);
    state_->widget = &widget;
    std::weak_ptr<State> weak = state_;
    state_->connections.push_back(widget.signal_map().connect([weak] {
        if (auto s = weak.lock()) s->setActive(true);
    }));
    state_->connections.push_back(widget.signal_unmap().connect([weak] {
        if (auto s = weak.lock()) s->setActive(false);
    }));
    // GTK destroys a managed view before its C++ members go: end everything there.
    state_->destroyed = onWidgetDestroy(widget, [this] { end(); });
    // Its page left the router's stack: the page is destroyed later, the scopes end now.
    state_->pageLeft = onPageLeft(widget, [this] { end(); });
}

ViewScopes::~ViewScopes() { end(); }

namespace detail {
void reportFirstListenerCall(std::exception_ptr error) {
    reportUncaughtError(std::move(error), ::engine::detail::stackTextForCurrentException(), ErrorOrigin::toolkit);
}
}  // namespace detail

Ref ViewScopes::ref() const {
    if (!listeners_) throw ProviderDisposedError("this view was made without a container Ref");
    return listeners_->ref();
}

void ViewScopes::end() {
    if (ended_) return;
    ended_ = true;
    for (auto& connection : state_->connections) connection.disconnect();
    state_->connections.clear();
    state_->destroyed.cancel();
    state_->pageLeft.cancel();
    state_->polls.clear();
    state_->activeListeners.clear();
    for (auto& [id, tick] : state_->frameCallbacks) gtk_widget_remove_tick_callback(widget_.gobj(), tick);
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
    struct Data {
        std::weak_ptr<State> state;
        std::uint64_t id;
        std::function<void()> callback;
    };
    auto* data = new Data{state_, id, std::move(callback)};
    guint tick = gtk_widget_add_tick_callback(
        widget_.gobj(),
        [](GtkWidget*, GdkFrameClock*, gpointer raw) -> gboolean {
            auto* d = static_cast<Data*>(raw);
            if (auto s = d->state.lock()) s->frameCallbacks.erase(d->id);
            auto callback = std::move(d->callback);
            try {
                if (callback) callback();
            } catch (...) {
                reportUncaughtError(std::current_exception(), captureStackText());
            }
            return G_SOURCE_REMOVE;
        },
        data, [](gpointer raw) { delete static_cast<Data*>(raw); });
    state_->frameCallbacks.emplace(id, tick);
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        auto s = weak.lock();
        if (!s || !s->widget) return;
        auto it = s->frameCallbacks.find(id);
        if (it == s->frameCallbacks.end()) return;
        gtk_widget_remove_tick_callback(s->widget->gobj(), it->second);
        s->frameCallbacks.erase(it);
    });
}

}  // namespace engine::ui
