/*
 * Builds one-shot timers, periodic timers and an awaitable delay on the clock's schedule and
 * cancel. A timer object owns a shared State, while the clock's callback holds only a weak pointer
 * to it and checks the active flag, so an entry that outlives its timer does nothing.
 */
#include "engine/async/timer.h"

namespace engine {

struct Timer::State {
    // Kept so that id is cancelled on the clock that issued it, even if another clock has become
    // current since.
    std::shared_ptr<Clock> clock;
    Duration delay{0};
    std::function<void()> callback;
    Clock::TimerId id = 0;
    bool active = false;

    ~State() {
        if (active) clock->cancel(id);
    }
};

Timer::Timer(Duration delay, std::function<void()> callback) { start(delay, std::move(callback)); }

Timer::Timer(Timer&& other) noexcept = default;

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
    if (state_ && state_->active) {
        state_->clock->cancel(state_->id);
        state_->active = false;
    }
}

bool Timer::isActive() const { return state_ && state_->active; }

void Timer::start(Duration delay, std::function<void()> callback) {
    cancel();
    if (!state_) state_ = std::make_shared<State>();
    state_->delay = delay;
    state_->callback = std::move(callback);
    restart();
}

void Timer::restart() {
    // Nothing to arm on a moved-from timer or one with an empty callback.
    if (!state_ || !state_->callback) return;
    // Must come before the clock is replaced: the old id means nothing to a new clock.
    cancel();
    state_->clock = Clock::currentShared();
    std::weak_ptr<State> weak = state_;
    state_->active = true;
    state_->id = state_->clock->schedule(state_->delay, [weak] {
        auto s = weak.lock();
        if (!s || !s->active) return;
        // Cleared before the call, because a callback that restarts the timer sets it again.
        s->active = false;
        // Copy first: the callback may restart or destroy this timer.
        auto callback = s->callback;
        callback();
    });
}

struct PeriodicTimer::State : std::enable_shared_from_this<PeriodicTimer::State> {
    std::shared_ptr<Clock> clock;
    Duration period{0};
    std::function<void(int)> callback;
    Clock::TimerId id = 0;
    bool active = false;
    int tick = 0;

    void arm() {
        std::weak_ptr<State> weak = shared_from_this();
        id = clock->schedule(period, [weak] {
            auto s = weak.lock();
            if (!s || !s->active) return;
            ++s->tick;
            // Arming first lets a callback that cancels the timer remove the next tick too.
            s->arm();
            auto callback = s->callback;
            callback(s->tick);
        });
    }
};

PeriodicTimer::PeriodicTimer(Duration period, std::function<void(int)> callback)
    : state_(std::make_shared<State>()) {
    state_->clock = Clock::currentShared();
    // A zero period would spin the loop.
    state_->period = std::max(period, Duration(1000));
    state_->callback = std::move(callback);
    state_->active = true;
    state_->arm();
}

PeriodicTimer::PeriodicTimer(PeriodicTimer&& other) noexcept = default;

PeriodicTimer& PeriodicTimer::operator=(PeriodicTimer&& other) noexcept {
    if (this != &other) {
        // This State has no cancelling destructor, so without this call the old entry would stay
        // on the clock until it fell due.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

PeriodicTimer::~PeriodicTimer() { cancel(); }

void PeriodicTimer::cancel() {
    if (state_ && state_->active) {
        state_->active = false;
        state_->clock->cancel(state_->id);
    }
}

bool PeriodicTimer::isActive() const { return state_ && state_->active; }

Future<void> delay(Duration delay, AbortSignal signal) {
    // A signal that can never fire gives way to the one from taskSignal().
    if (!signal.canAbort()) signal = taskSignal();
    Completer<void> completer;
    if (signal.aborted()) {
        completer.completeError(AbortedError(signal.reason()));
        return completer.future();
    }
    // The clock's entry owns the pending record until it fires or is cancelled.
    struct Pending {
        std::shared_ptr<Clock> clock = Clock::currentShared();
        Clock::TimerId id = 0;
        AbortSignal::Registration registration;
    };
    auto pending = std::make_shared<Pending>();
    pending->id = pending->clock->schedule(delay, [completer, pending] {
        pending->registration.reset();
        if (!completer.isCompleted()) completer.complete();
    });
    // A strong pointer here would let the abort callback keep alive the very record that holds its
    // registration.
    pending->registration = signal.onAbort([completer, weak = std::weak_ptr<Pending>(pending)] {
        // p holds the record while cancel drops the entry that owned it.
        if (auto p = weak.lock()) p->clock->cancel(p->id);
        if (!completer.isCompleted()) completer.completeError(AbortedError("aborted"));
    });
    return completer.future();
}

}  // namespace engine
