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

AbortSignal AbortController::signal() const { return AbortSignal(state_); }

bool AbortController::aborted() const { return state_->aborted; }

void AbortController::abort(std::string reason) {
    if (state_->aborted) return;
    state_->aborted = true;
    state_->reason = std::move(reason);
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
    Registration reg;
    if (!state_) return reg;
    if (state_->aborted) {
        callback();
        return reg;
    }
    reg.state_ = state_;
    reg.id_ = state_->nextId++;
    state_->callbacks.emplace(reg.id_, std::move(callback));
    return reg;
}

AbortSignal::Registration& AbortSignal::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

AbortSignal::Registration::~Registration() { reset(); }

void AbortSignal::Registration::reset() {
    if (auto s = state_.lock()) s->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

}  // namespace engine
