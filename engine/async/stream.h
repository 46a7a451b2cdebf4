#pragma once

#include "engine/async/future.h"
#include "engine/async/scheduler.h"
#include "engine/async/subscription.h"

#include <functional>
#include <map>
#include <memory>

namespace engine {

template <typename T> class StreamController;

template <typename T>
struct StreamListener {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

namespace detail {

inline void runCallback(const std::function<void()>& callback) {
    try {
        callback();
    } catch (...) {
        reportUncaughtError(std::current_exception(), captureStackText());
    }
}

template <typename T>
struct StreamState {
    std::map<std::uint64_t, std::shared_ptr<StreamListener<T>>> listeners;
    std::uint64_t nextId = 1;
    bool closed = false;
    bool sync = false;
    std::function<void()> onListen;  // first listener arrived
    std::function<void()> onCancel;  // last listener left

    template <typename F>
    void deliver(F&& action) {
        // Listeners present now get the event, even if they cancel meanwhile the event is skipped.
        std::vector<std::pair<std::uint64_t, std::weak_ptr<StreamListener<T>>>> targets;
        for (auto& [id, l] : listeners) targets.emplace_back(id, l);
        auto run = [targets = std::move(targets), action = std::forward<F>(action)] {
            for (auto& [id, weak] : targets) {
                auto l = weak.lock();
                if (!l) continue;
                // One failing listener must not cost the others the event, nor fail the producer.
                try {
                    action(*l);
                } catch (...) {
                    reportUncaughtError(std::current_exception(), captureStackText());
                }
            }
        };
        if (sync) {
            run();
        } else {
            postTask(std::move(run));
        }
    }
};

}  // namespace detail

// A broadcast stream: every listener present when an event is added gets it.
// Events are delivered from the main loop, in order, unless the controller is sync.
template <typename T>
class Stream {
public:
    Stream() = default;

    [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                      std::function<void(std::exception_ptr)> onError = nullptr,
                                      std::function<void()> onDone = nullptr) const {
        auto state = state_;
        if (!state) return {};
        auto listener = std::make_shared<StreamListener<T>>(
            StreamListener<T>{std::move(onData), std::move(onError), std::move(onDone)});
        if (state->closed) {
            if (listener->onDone) postTask([listener] { listener->onDone(); });
            return {};
        }
        auto id = state->nextId++;
        bool first = state->listeners.empty();
        state->listeners.emplace(id, std::move(listener));
        if (first && state->onListen) detail::runCallback(state->onListen);
        std::weak_ptr<detail::StreamState<T>> weak = state;
        return Subscription([weak, id] {
            auto s = weak.lock();
            if (!s) return;
            auto it = s->listeners.find(id);
            if (it == s->listeners.end()) return;
            // Destroy the listener only after the map is consistent: its captures may cancel again.
            auto keep = std::move(it->second);
            s->listeners.erase(it);
            // Runs from ~Subscription too, where an exception would terminate.
            if (s->listeners.empty() && !s->closed && s->onCancel) detail::runCallback(s->onCancel);
        });
    }

    // The next event; fails with the next error, or StateError-like runtime_error when the stream ends first.
    Future<T> first() const {
        Completer<T> completer;
        auto holder = std::make_shared<Subscription>();
        *holder = listen(
            [completer, holder](const T& v) {
                if (completer.isCompleted()) return;
                completer.complete(v);
                postTask([holder] { holder->cancel(); });
            },
            [completer, holder](std::exception_ptr e) {
                if (completer.isCompleted()) return;
                completer.completeError(e);
                postTask([holder] { holder->cancel(); });
            },
            [completer] {
                if (!completer.isCompleted()) completer.completeError(std::runtime_error("stream closed without an event"));
            });
        return completer.future();
    }

    bool hasListener() const { return state_ && !state_->listeners.empty(); }

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StreamState<T>> state_;
};

namespace detail {
// Shared by a controller's copies: when the last goes without close(), the
// listeners are dropped, so whoever waits on the stream (first()) fails with
// BrokenPromiseError instead of waiting forever.
template <typename T>
struct StreamOwner {
    std::shared_ptr<StreamState<T>> state;
    explicit StreamOwner(std::shared_ptr<StreamState<T>> s) : state(std::move(s)) {}
    StreamOwner(const StreamOwner&) = delete;
    ~StreamOwner() {
        if (state->closed) return;
        state->closed = true;
        auto listeners = std::move(state->listeners);
        state->listeners.clear();
    }
};
}  // namespace detail

template <typename T>
class StreamController {
public:
    explicit StreamController(bool sync = false)
        : state_(std::make_shared<detail::StreamState<T>>()),
          owner_(std::make_shared<detail::StreamOwner<T>>(state_)) {
        state_->sync = sync;
    }

    Stream<T> stream() const { return Stream<T>(state_); }
    bool hasListener() const { return !state_->listeners.empty(); }
    bool isClosed() const { return state_->closed; }

    void setOnListen(std::function<void()> cb) { state_->onListen = std::move(cb); }
    void setOnCancel(std::function<void()> cb) { state_->onCancel = std::move(cb); }

    void add(T value) {
        if (state_->closed) return;
        state_->deliver([value = std::move(value)](StreamListener<T>& l) {
            if (l.onData) l.onData(value);
        });
    }
    void addError(std::exception_ptr error) {
        if (state_->closed) return;
        state_->deliver([error](StreamListener<T>& l) {
            if (l.onError) {
                l.onError(error);
            } else {
                reportUncaughtError(error);
            }
        });
    }
    void close() {
        if (state_->closed) return;
        state_->closed = true;
        state_->deliver([](StreamListener<T>& l) {
            if (l.onDone) l.onDone();
        });
        auto state = state_;
        auto clear = [state] {
            auto listeners = std::move(state->listeners);
            state->listeners.clear();
        };
        if (state_->sync) {
            clear();
        } else {
            postTask(clear);
        }
    }

private:
    std::shared_ptr<detail::StreamState<T>> state_;
    std::shared_ptr<detail::StreamOwner<T>> owner_;
};

}  // namespace engine
