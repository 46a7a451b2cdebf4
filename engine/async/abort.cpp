/*
 * Cancels work through one state block shared by a controller and the signals it hands out.
 * abort() marks the block and then runs the registered callbacks, while signals read the flag and
 * reason from it. Nothing here takes a lock, so a controller, its signals and their registrations
 * belong on one thread.
 */
#include "engine/async/abort.h"

#include "engine/async/uncaught.h"

namespace engine {

struct AbortController::State {
    bool aborted = false;
    std::string reason;
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::uint64_t nextId = 1;
};

AbortController::AbortController() : state_(std::make_shared<State>()) {}

AbortController& AbortController::operator=(AbortController&& other) noexcept {
    if (this != &other) {
        if (state_) abort("the controller was replaced");
        state_ = std::move(other.state_);
    }
    return *this;
}

AbortController::~AbortController() {
    if (state_) abort("the controller was destroyed");
}

AbortSignal AbortController::signal() const { return AbortSignal(state_); }

bool AbortController::aborted() const { return state_ && state_->aborted; }

void AbortController::release() {
    if (!state_) return;
    // Signals may still hold the state, so the callbacks are dropped here and not left to its last
    // owner.
    state_->callbacks.clear();
    state_.reset();
}

void AbortController::abort(std::string reason) {
    if (!state_ || state_->aborted) return;
    state_->aborted = true;
    state_->reason = std::move(reason);
    // Moved out before the loop, so a callback that adds or drops a registration does not change
    // the map being walked. The flag is already set, so a nested abort() returns at once.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, cb] : callbacks) {
        try {
            cb();
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText());
        }
    }
}

bool AbortSignal::aborted() const { return state_ && state_->aborted; }

const std::string& AbortSignal::reason() const {
    static const std::string none;
    return state_ ? state_->reason : none;
}

void AbortSignal::throwIfAborted() const {
    if (aborted()) throw AbortedError(state_->reason);
}

AbortSignal::Registration AbortSignal::onAbort(std::function<void()> callback) const {
    if (!state_) return {};
    if (state_->aborted) {
        callback();
        return {};
    }
    auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    // Held weakly so that a handle does not keep the state alive; once the state is gone, ending
    // the registration does nothing.
    std::weak_ptr<AbortController::State> weak = state_;
    return Subscription([weak, id] {
        if (auto s = weak.lock()) s->callbacks.erase(id);
    });
}

}  // namespace engine
